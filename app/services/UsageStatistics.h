// The usage statistics on the Status page: how many scans have run, how many
// junk files they found in all, and when the last one ran. They are kept per
// user in the settings store, each value as text under a section and a key.
//
// When the store cannot keep them (its file is a link, a folder, or cannot be
// written), they are counted on in memory for the rest of the run, and the
// window says so once.
#pragma once

#include "Services.h"

#include <QString>

#include <array>

namespace fernwick {

class cUsageStatistics {
public:
    enum Value { kLastScan, kObjectsFound, kTotalScans, kValueCount };

    struct Address {
        const char* section;
        const char* key;
    };
    // Where each value lives in the store, in the order of Value.
    static constexpr std::array<Address, kValueCount> kAddresses = {{
        {"LastScan", "LS"},
        {"ObjFound", "OF"},
        {"TotalScan", "TS"},
    }};

    explicit cUsageStatistics(cSettingsStore& store) : store_(store) {}

    // Reads the stored values; one that is missing or cannot be read is empty.
    void Load();
    // The value as stored: shown exactly so, with no parsing or formatting.
    const QString& Text(Value value) const { return values_[value]; }

    // Counts a scan that found `filesFound` files and ended at `when`: one more
    // scan, the files added to the objects found, `when` as the last scan. The
    // values the store holds now are counted on, unless it has failed in this
    // run. False when they could not be saved.
    bool CountScan(double filesFound, const QString& when);

    // What went wrong the first time the values could not be saved, and where;
    // empty text when nothing went wrong, and every time after the first, so
    // that the user hears of it once.
    QString TakeProblem();

private:
    QString Read(Value value);
    bool Write(Value value, const QString& text);

    cSettingsStore& store_;
    std::array<QString, kValueCount> values_;
    bool failed_ = false;
    bool reported_ = false;
    QString problem_;
};

} // namespace fernwick

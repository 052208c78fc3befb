// What a walk's thread makes of one whole folder, for a walk that only plays
// back what its threads read (Walk.h): the folder's own details, and in the
// order the folder lists them the entries the walk acts on, each with what
// the walk would have asked of it. A file is there when its name matches the
// pattern list (every file without one), with its details and, with leftover
// kinds, its check's verdict; a subfolder when the walk enters it. Files
// that match nothing are left out: the walk raises nothing for them.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "FolderWork.h is private to the scanner library"
#endif

#include "LeftoverChecks.h"
#include "LeftoverKinds.h"
#include "Pattern.h"
#include "Platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

struct FolderWork {
    struct Item {
        uint32_t nameAt = 0; // in names
        uint32_t nameLength = 0;
        Kind kind = Kind::Unknown;
        // Files: the first pattern the name matched, the check's verdict and
        // its reason (in reasons; only for one offered), and the details (in
        // stats: a folder's items are mostly subfolders, which have none).
        uint16_t pattern = 0;
        bool checked = false;
        Verdict verdict = Verdict::NotLeftover;
        uint32_t reason = 0;
        uint32_t stat = 0;
    };

    platform::EntryStat self;
    // False for a folder that holds the file that makes it a tree a tool
    // manages: the walk neither enters nor reports it.
    bool entered = true;
    std::string names;
    std::vector<Item> items;
    std::vector<platform::EntryStat> stats;
    std::vector<std::string> reasons;

    std::string_view Name(const Item& item) const { return {names.data() + item.nameAt, item.nameLength}; }
    const platform::EntryStat& Stat(const Item& item) const { return stats[item.stat]; }
    // The memory it takes, for the bounds of what waits for the walk.
    std::size_t Bytes() const;
    // Empty again, with the room it had.
    void Clear();
};

// The walk's decisions about the files of a folder, made on any thread: which
// names it acts on, their details, and for leftover kinds the check, which
// runs only where the walk would run it (the attribute rule and both ages
// passed). Shared, read only, by the threads; each brings its own Scratch.
class FolderWorker {
public:
    struct Settings {
        const PatternList* patterns = nullptr;
        std::shared_ptr<const cKindPatterns> kinds;
        int32_t attributes = 0;
        int32_t keepRecentDays = 0;
        int64_t keepAfter = 0; // files written after this second are too recent
        std::string root;
    };
    // What one thread keeps from folder to folder.
    struct Scratch {
        std::unique_ptr<cLeftoverChecker> checker;
        // Work the walk is done with, to fill again: a thread's own, taken
        // from those the walk gave back (ReadAhead).
        std::vector<std::unique_ptr<FolderWork>> spare;
    };

    explicit FolderWorker(Settings settings) : s_(std::move(settings)) {}

    // Whether Process needs the folder's path (for the checks of kinds).
    bool NeedsPaths() const { return s_.kinds != nullptr; }

    // Fills `out` from `folder`, open with its whole listing in memory, whose
    // path as the walk shows it is `path`; `subfolders` are the names of the
    // subfolders the walk enters, in listing order. False when the walk must
    // read the folder itself: the listing leaves an entry's kind out.
    bool Process(const std::string& path, platform::Folder& folder, const std::vector<std::string>& subfolders,
                 FolderWork& out, Scratch& scratch) const;

    // Whether a file whose details are `details` is too recent to report.
    static bool TooRecent(int32_t keepRecentDays, int64_t keepAfter, const platform::EntryStat& details) {
        return keepRecentDays > 0 &&
               (!details.valid || !details.lastWrite.valid || details.lastWrite.seconds > keepAfter);
    }

private:
    void Check(const std::string& path, platform::Folder& folder, std::string_view name, FolderWork::Item& item,
               const platform::EntryStat& stat, FolderWork& out, Scratch& scratch) const;

    Settings s_;
};

} // namespace fernwick

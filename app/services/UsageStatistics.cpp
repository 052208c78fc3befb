/*
 * Keeps running scan totals in memory and in the settings store. CountScan reloads the stored
 * texts, adds the new scan and passes each value to Write, whose first failure sets failed_; from
 * then on CountScan works from values_ alone. TakeProblem hands out the failure text once.
 */
#include "UsageStatistics.h"

#include "NumberText.h"
#include "RunStep.h"

#include <QCoreApplication>
#include <cmath>

namespace fernwick {

QString cUsageStatistics::Read(Value value) {
    QString text;
    RunStep(
        [&] { text = store_.Read(QLatin1String(kAddresses[value].section), QLatin1String(kAddresses[value].key)); });
    return text;
}

bool cUsageStatistics::Write(Value value, const QString& text) {
    // Set before the failed_ check, so that Text still gives the new count when nothing can be
    // stored.
    values_[value] = text;
    if (failed_)
        return false;
    QString problem;
    bool written = false;
    RunStep([&] {
        written =
            store_.Write(QLatin1String(kAddresses[value].section), QLatin1String(kAddresses[value].key), text, problem);
    });
    if (written)
        return true;
    failed_ = true;
    problem_ =
        problem.isEmpty() ? QCoreApplication::translate("fernwick::cUsageStatistics", "it cannot be written") : problem;
    return false;
}

void cUsageStatistics::Load() {
    for (int v = 0; v < kValueCount; ++v)
        values_[v] = Read(static_cast<Value>(v));
}

bool cUsageStatistics::CountScan(double filesFound, const QString& when) {
    // Another run of the program may have counted meanwhile: the store has the
    // latest values, unless it has stopped keeping ours.
    if (!failed_)
        Load();
    const double found = filesFound + LeadingNumber(values_[kObjectsFound]);
    // The scan count is a signed 16-bit number: past 32767 it starts again at 0.
    const double next = std::nearbyint(LeadingNumber(values_[kTotalScans]) + 1);
    // The range is checked before the cast, since converting a double that an int cannot hold is
    // undefined. A stored 32767 gives 32768 here, and so 0.
    const int scans = (next >= -32768 && next <= 32767) ? static_cast<int>(next) : 0;
    bool saved = Write(kTotalScans, StoredNumber(scans));
    // Write stands to the left of && so that it runs, and updates values_, even after an earlier
    // one failed.
    saved = Write(kObjectsFound, StoredNumber(found)) && saved;
    saved = Write(kLastScan, when) && saved;
    return saved;
}

QString cUsageStatistics::TakeProblem() {
    if (!failed_ || reported_)
        return {};
    reported_ = true;
    QString where;
    RunStep([&] { where = store_.Location(); });
    return QCoreApplication::translate("fernwick::cUsageStatistics",
                                       "The usage statistics could not be saved in %1: %2.\n"
                                       "They are counted on until Fernwick ends.")
        .arg(where, problem_);
}

} // namespace fernwick

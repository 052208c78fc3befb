#include "Undo.h"

#include "Output.h"
#include "Paths.h"
#include "RemovalService.h"
#include "StopSignals.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

namespace fernwick::cli {

namespace {

using Trouble = RestoreTally::Trouble;

// One file of the journal tried: named on standard output when it is back,
// on standard error with why when it stays.
void SayRestored(const Options& o, const JournalEntry& entry, const RestoreOutcome& outcome, const std::string& why) {
    const std::string path = paths::Join(entry.folder, entry.name);
    if (outcome.result == RestoreResult::Restored) {
        WritePath(stdout, path);
        std::fputc(o.print0 ? '\0' : '\n', stdout);
        return;
    }
    // Never gone, or back already: nothing to say.
    if (outcome.result == RestoreResult::AlreadyBack)
        return;
    std::fflush(stdout);
    std::fputs("fernwick-scan: not restored: ", stderr);
    WritePath(stderr, path);
    std::fprintf(stderr, ": %s\n", why.c_str());
}

// The exit status of an undo that found no journal to take back, or none
// that it could read: said on standard error; nothing when there was one.
std::optional<int> NoJournalStatus(const Options& o, const RestoreTally& tally) {
    if (tally.trouble == Trouble::NoJournal) {
        std::fputs("fernwick-scan: cannot undo: the system names no data folder for the user, where the journals "
                   "of the removals are kept\n",
                   stderr);
        return 2;
    }
    if (tally.trouble == Trouble::Unreadable && tally.restoredCount + tally.notRestoredCount == 0) {
        std::fprintf(stderr, "fernwick-scan: the journal of the removal cannot be read: %s: %s\n",
                     tally.journal.c_str(), tally.journalProblem.c_str());
        return 2;
    }
    if (tally.restoredCount == 0 && tally.notRestoredCount == 0 && !tally.stopped && tally.trouble == Trouble::None) {
        if (!o.quiet)
            std::fputs("fernwick-scan: nothing to undo\n", stderr);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int Undo(const Options& o) {
    CatchStopSignals();
    cRemovalService service(ProtectedPlaces(), Disposal::Trash, cRemovalJournal::DefaultFolder());
    cRemovalService::UndoRequest request;
    request.keepEntries = false;
    request.stop = [] { return StopSignal() != 0; };
    request.each = [&o](std::size_t, std::size_t, const JournalEntry& entry, const RestoreOutcome& outcome,
                        const std::string& why) { SayRestored(o, entry, outcome, why); };
    RestoreTally tally;
    try {
        tally = service.Undo(request);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return 1;
    }
    if (const auto status = NoJournalStatus(o, tally))
        return *status;
    int status = tally.notRestoredCount == 0 ? 0 : 1;
    std::fflush(stdout);
    if (tally.trouble != Trouble::None) {
        std::fprintf(stderr,
                     "fernwick-scan: the journal of the removal cannot be written or read to its end: %s: %s; "
                     "another --undo will try its files again\n",
                     tally.journal.c_str(), tally.journalProblem.c_str());
        status = 1;
    }
    // Stopped between files: what was not tried waits in the journal.
    status = RunStatus(status != 0);
    if (status != 0 || !o.quiet)
        std::fprintf(stderr, "%lld restored, %lld not restored\n", static_cast<long long>(tally.restoredCount),
                     static_cast<long long>(tally.notRestoredCount));
    return status;
}

} // namespace fernwick::cli

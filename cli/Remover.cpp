/*
 * Hands files to the removal service and says on standard error why one stayed. Remove takes a
 * file the scan found and RemoveListed a line of a report; once there is an outcome, both look for
 * journal trouble. FinishJournal finishes the service and looks once more, so it comes after the
 * last file.
 */
#include "Remover.h"

#include "Options.h"
#include "Output.h"
#include "Paths.h"

#include <cstdio>

namespace fernwick::cli {

// A printer owns a remover even when nothing is to be removed; the disposal then falls back to
// Delete, though no file is handed over.
Remover::Remover(const Options& options)
    : service_(options.allowProtected ? fernwick::ProtectedPlaces() : fernwick::ProtectedPlaces::SystemDefaults(),
               options.removal.value_or(fernwick::Disposal::Delete), fernwick::cRemovalJournal::DefaultFolder()) {
    // Each file that stays is named as it comes: only the count is kept.
    service_.KeepEachNotRemoved(false);
}

bool Remover::Remove(const Found& found) {
    const auto outcome = service_.Remove(found);
    if (outcome.fate == fernwick::FileOutcome::Fate::Removed) {
        SayJournalTrouble();
        return true;
    }
    // The path is joined only for a file that stays, as a removed one is not named here.
    Said(paths::Join(found.folder, found.name), outcome);
    return false;
}

bool Remover::RemoveListed(const fernwick::ReportFields& line, uint64_t place,
                           const fernwick::cListedLines::LineAt& lineAt) {
    const auto outcome = service_.RemoveListed(line, place, lineAt);
    // Without an outcome nothing is said, so false alone does not mean that a reason was printed.
    if (!outcome)
        return false;
    Said(line.path, *outcome);
    return outcome->fate == fernwick::FileOutcome::Fate::Removed;
}

bool Remover::FinishJournal() {
    service_.Finish();
    SayJournalTrouble();
    return service_.Outcomes().journal == fernwick::JournalTrouble::None;
}

void Remover::Said(const std::string& path, const fernwick::FileOutcome& outcome) {
    if (outcome.fate != fernwick::FileOutcome::Fate::Removed) {
        // The listing first, so that a reader of both streams sees the name
        // before the reason it stayed.
        std::fflush(stdout);
        std::fputs("fernwick-scan: not removed: ", stderr);
        WritePath(stderr, path);
        std::fprintf(stderr, ": %s\n", outcome.reason.c_str());
    }
    SayJournalTrouble();
}

void Remover::SayJournalTrouble() {
    const auto& outcomes = service_.Outcomes();
    if (journalSaid_ || outcomes.journal == fernwick::JournalTrouble::None)
        return;
    journalSaid_ = true;
    std::fflush(stdout);
    const std::string& path = service_.JournalPath();
    // With no journal path the message goes straight to the problem, without a stray colon.
    const std::string where = path.empty() ? std::string() : path + ": ";
    std::fprintf(stderr,
                 "fernwick-scan: the journal of this removal cannot be written: %s%s; --undo cannot put "
                 "these files back, but they are in the %s\n",
                 where.c_str(), outcomes.journalProblem.c_str(),
                 OnWindows() ? "Recycle Bin, where Explorer can restore them"
                             : "Trash, where the file manager can restore them");
}

} // namespace fernwick::cli

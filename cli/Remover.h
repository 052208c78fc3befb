// fernwick-scan's removals: the removal service of the scanner library, and
// what it did said on standard error.
#pragma once

#include "Options.h"
#include "RemovalService.h"
#include "Report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fernwick::cli {

// Prints what the removal service did with the files a scan found or a report
// lists: a file that stays is named with why, and a journal that cannot be kept
// is said once, when it happens.
class Remover {
public:
    explicit Remover(const Options& options);

    using Found = fernwick::FoundFile;

    bool Remove(const Found& found);

    // One line of a report: true when its file was removed.
    bool RemoveListed(const fernwick::ReportFields& line, uint64_t place, const fernwick::cListedLines::LineAt& lineAt);

    // Between two roots: the next may list the folder a file went from last.
    void LetGoOfFolder() { service_.LetGoOfFolder(); }

    void ExpectListed(std::size_t lines) { service_.ExpectListed(lines); }

    void CheckLeftoversAs(std::vector<fernwick::LeftoverKind> kinds) { service_.SetLeftoverKinds(std::move(kinds)); }

    // A file that stays without being tried.
    void NotTried(const std::string& path, const std::string& why) { Said(path, service_.NotTried(why)); }

    // Lets go of the journal; false when a journal of files moved to the
    // Trash could not be kept, so that --undo cannot put them back.
    bool FinishJournal();

    int64_t Removed() const { return service_.Outcomes().removed; }
    int64_t NotRemovedCount() const { return service_.Outcomes().notRemovedCount; }

private:
    void Said(const std::string& path, const fernwick::FileOutcome& outcome);

    // Said once: the files go on to the Trash all the same, where the file
    // manager can restore them.
    void SayJournalTrouble();

    // One for the run: the files of a folder share its staging folder.
    fernwick::cRemovalService service_;
    bool journalSaid_ = false;
};

} // namespace fernwick::cli

#include "RemovalService.h"

#include "Paths.h"

namespace fernwick {
cRemovalService::cRemovalService(ProtectedPlaces places, Disposal disposal, std::string journalPath)
    : places_(std::move(places)), disposal_(disposal), journal_(std::move(journalPath)) {}

cRemovalService::~cRemovalService() { Finish(); }

FileOutcome cRemovalService::Remove(const std::string& root, const std::string& folder, std::string_view name,
                                    const FoundIdentity& identity, int64_t size) {
    if (!remover_)
        remover_ = std::make_unique<cSafeRemover>(places_, disposal_);
    FileOutcome outcome;
    outcome.removal = remover_->Remove(root, folder, name, identity);
    if (outcome.removal.result != RemoveResult::Removed) {
        outcome.fate =
            outcome.removal.result == RemoveResult::Gone ? FileOutcome::Fate::Gone : FileOutcome::Fate::Stayed;
        outcome.reason = Describe(outcome.removal);
        return NotRemoved(std::move(outcome));
    }
    outcome.fate = FileOutcome::Fate::Removed;
    ++files_;
    ++outcomes_.removed;
    outcomes_.bytes += size;
    Journal(root, folder, name, identity, size, outcome.removal);
    return outcome;
}

FileOutcome cRemovalService::NotTried(std::string reason) {
    FileOutcome outcome;
    outcome.reason = std::move(reason);
    return NotRemoved(std::move(outcome));
}

FileOutcome cRemovalService::NotRemoved(FileOutcome outcome) {
    if (outcome.fate == FileOutcome::Fate::Gone)
        ++outcomes_.gone;
    outcomes_.notRemoved.push_back({files_++, outcome});
    return outcome;
}

void cRemovalService::Journal(const std::string& root, const std::string& folder, std::string_view name,
                              const FoundIdentity& identity, int64_t size, const RemoveOutcome& removal) {
    // The first file gone starts the journal anew: a removal that removes
    // nothing leaves the last one as it was.
    if (!journalBegun_) {
        journalBegun_ = true;
        if (!journal_.Begin())
            JournalFailed();
    }
    if (journalFailed_ || removal.trashed.Empty())
        return;
    if (!journal_.Add(JournalEntry{root, folder, std::string(name), identity, size, removal.trashed, removal.root}))
        JournalFailed();
}

void cRemovalService::JournalFailed() {
    if (journalFailed_)
        return;
    journalFailed_ = true;
    // Where the system names no data folder there is no journal to empty
    // after a deletion, nor one for an undo to find.
    if (disposal_ != Disposal::Trash && journal_.Path().empty())
        return;
    outcomes_.journal = disposal_ == Disposal::Trash ? JournalTrouble::NotKept : JournalTrouble::NotEmptied;
    outcomes_.journalProblem = journal_.Problem();
}

const RemovalOutcomes& cRemovalService::Finish() {
    if (journalBegun_ && !journalFailed_ && !journal_.Finish())
        JournalFailed();
    return outcomes_;
}

std::optional<FoundFile> cRemovalService::FoundInReport(const ReportFields& f, std::string& why) {
    const auto split = paths::SplitName(f.path);
    FoundFile found;
    found.name = std::string(split.name);
    std::string folder(split.folder);
    // A "." stands for the folder it is in: the folder is written again from
    // its root without them. A ".." cannot go so: after a link it leads
    // elsewhere than the text says, and a link is not followed.
    bool dots = false;
    for (const std::string_view component : paths::Components(folder)) {
        if (component == "..") {
            why = "its path goes up a folder (\"..\"), where a link before it could lead anywhere";
            return std::nullopt;
        }
        dots = dots || component == ".";
    }
    if (dots) {
        std::string plain(paths::Root(folder));
        for (const std::string_view component : paths::Components(folder)) {
            if (component == ".")
                continue;
            if (plain.empty())
                plain.assign(component);
            else
                paths::Append(plain, component);
        }
        folder = std::move(plain);
    }
    std::string root = paths::RootFolder(folder);
    if (root.empty()) {
        // Relative to the current folder, as the report was written.
        root = ".";
        folder = folder.empty() ? std::string(".") : paths::Join(".", folder);
    } else if (folder.size() <= root.size()) {
        folder = root; // "C:" and "C:\\" alike: the drive's root
    }
    found.root = root;
    found.folder = folder;
    found.size = f.size;
    found.identity.device = f.device;
    found.identity.inode = f.inode;
    // The kind the report saw: a link is removed as the link (never what it
    // points to) only while it is still that link.
    found.identity.attributes = AttributesOfKind(f.kind);
    found.identity.birth = f.birth;
    found.identity.size = f.size;
    if (!f.modified.valid) {
        why = "the report gives no last write to check it against";
        return std::nullopt;
    }
    found.identity.written = f.modified;
    return found;
}

std::optional<FileOutcome> cRemovalService::RemoveListed(const ReportFields& line) {
    if (!listed_.insert(ReportLine(line)).second)
        return std::nullopt;
    std::string why;
    const auto found = FoundInReport(line, why);
    if (!found)
        return NotTried(why);
    return Remove(*found);
}

RestoreTally cRemovalService::Undo(const RestoreProgress& each) {
    RestoreTally tally;
    if (journal_.Path().empty()) {
        tally.trouble = RestoreTally::Trouble::NoJournal;
        tally.journalProblem = "the system names no data folder for the user";
        return tally;
    }
    std::vector<JournalEntry> entries;
    if (!journal_.Load(entries)) {
        tally.trouble = RestoreTally::Trouble::Unreadable;
        tally.journalProblem = journal_.Problem();
        return tally;
    }
    for (std::size_t n = 0; n < entries.size(); ++n) {
        JournalEntry& entry = entries[n];
        const RestoreOutcome outcome = RestoreTrashed(entry);
        const std::string why = outcome.result == RestoreResult::Restored ? std::string() : Describe(outcome);
        if (each)
            each(n + 1, entries.size(), entry, outcome, why);
        if (outcome.result == RestoreResult::Restored) {
            tally.restored.push_back(std::move(entry));
            continue;
        }
        // What has left the Trash cannot come back from there; the rest waits
        // there for another try (its folder back, its place free).
        if (outcome.result != RestoreResult::NotInTrash)
            tally.left.push_back(entry);
        tally.notRestored.push_back({std::move(entry), why});
    }
    if (!entries.empty() && !journal_.Replace(tally.left)) {
        tally.trouble = RestoreTally::Trouble::NotRewritten;
        tally.journalProblem = journal_.Problem();
    }
    return tally;
}

} // namespace fernwick

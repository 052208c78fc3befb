#include "RemovalService.h"

#include "Paths.h"

#include <algorithm>
#include <utility>

namespace fernwick {
cRemovalService::cRemovalService(ProtectedPlaces places, Disposal disposal, std::string journalFolder)
    : journalFolder_(journalFolder), places_(std::move(places)), disposal_(disposal),
      journal_(std::move(journalFolder)) {}

cRemovalService::~cRemovalService() { Finish(); }

FileOutcome cRemovalService::Remove(const std::string& root, const std::string& folder, std::string_view name,
                                    const FoundIdentity& identity, int64_t size) {
    if (!remover_) {
        remover_ = std::make_unique<cSafeRemover>(places_, disposal_);
        if (disposal_ == Disposal::Trash)
            remover_->HearBeforeTrash([this](const TrashPlace& place, const FolderIdentity& root,
                                             const FolderIdentity& folder) { return WriteAhead(place, root, folder); });
    }
    FileOutcome outcome;
    inHand_ = InHand{&root, &folder, name, &identity, size};
    outcome.removal = remover_->Remove(root, folder, name, identity);
    Journal(outcome.removal);
    if (outcome.removal.result != RemoveResult::Removed) {
        outcome.fate =
            outcome.removal.result == RemoveResult::Gone ? FileOutcome::Fate::Gone : FileOutcome::Fate::Stayed;
        outcome.reason = Describe(outcome.removal);
        return NotRemoved(std::move(outcome));
    }
    outcome.fate = FileOutcome::Fate::Removed;
    ++files_;
    ++outcomes_.removed;
    // The space recovered is that of what went, as it was checked.
    outcomes_.bytes += outcome.removal.size;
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
    ++outcomes_.notRemovedCount;
    if (keepEachNotRemoved_)
        outcomes_.notRemoved.push_back({files_, outcome});
    ++files_;
    return outcome;
}

bool cRemovalService::WriteAhead(const TrashPlace& place, const FolderIdentity& root, const FolderIdentity& folder) {
    // Another name for the same file (the one asked first was taken meanwhile):
    // the entry of the first never went.
    if (ahead_ && !journal_.Settled(*ahead_))
        JournalFailed();
    ahead_.reset();
    // The first file to go begins the journal: a removal that removes
    // nothing leaves none.
    if (!journalBegun_) {
        journalBegun_ = true;
        if (!journal_.Begin())
            JournalFailed();
    }
    // A journal that cannot be kept does not keep the file from the Trash,
    // where the file manager can restore it; the trouble is said.
    if (journalFailed_)
        return true;
    std::size_t number = 0;
    const InHand& f = inHand_;
    if (!journal_.Add(JournalEntry{*f.root, *f.folder, std::string(f.name), *f.identity, f.size, place, root, folder},
                      number)) {
        JournalFailed();
        return true;
    }
    ahead_ = number;
    aheadPlaced_ = !place.Empty();
    return true;
}

void cRemovalService::Journal(const RemoveOutcome& removal) {
    if (!ahead_)
        return;
    const std::size_t number = *ahead_;
    ahead_.reset();
    if (journalFailed_)
        return;
    // Written ahead, and it did not go (or came back at once, or stands in
    // the Trash as another file than the one found): nothing to undo.
    if (removal.result != RemoveResult::Removed) {
        if (!journal_.Settled(number))
            JournalFailed();
        return;
    }
    if (!aheadPlaced_ && !removal.trashed.Empty() && !journal_.Placed(number, removal.trashed))
        JournalFailed();
}

void cRemovalService::JournalFailed() {
    if (journalFailed_)
        return;
    journalFailed_ = true;
    outcomes_.journal = JournalTrouble::NotKept;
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
    const auto place = static_cast<uint64_t>(listedLines_.size());
    listedLines_.push_back(line);
    const auto at = [this](uint64_t p) -> std::optional<ReportFields> { return listedLines_[p]; };
    if (!listed_.Insert(line, place, at)) {
        listedLines_.pop_back();
        return std::nullopt;
    }
    return RemoveListed(line, place, {});
}

std::optional<FileOutcome> cRemovalService::RemoveListed(const ReportFields& line, uint64_t place,
                                                         const cListedLines::LineAt& lineAt) {
    if (lineAt && !listed_.Insert(line, place, lineAt))
        return std::nullopt;
    std::string why;
    const auto found = FoundInReport(line, why);
    if (!found)
        return NotTried(why);
    // The scan saw it in a protected place (by identity, through a bind
    // mount, say) where the way down from the root may not show one.
    if (line.protectedPlace && !places_.Entries().empty())
        return NotTried(Describe(RemoveOutcome{RemoveResult::Protected}));
    if (auto refused = CheckedAgain(line, *found))
        return refused;
    return Remove(*found);
}

void cRemovalService::SetLeftoverKinds(std::vector<LeftoverKind> kinds) { kinds_ = std::move(kinds); }

// Between the report and now the file may have stopped being junk: its
// original was removed, its editor runs again. The check is the one the scan
// made, of the file the report names (its identity), and its reason is said.
std::optional<FileOutcome> cRemovalService::CheckedAgain(const ReportFields& line, const FoundFile& found) {
    if (line.leftover.empty())
        return std::nullopt;
    const auto kind =
        std::find_if(kinds_.begin(), kinds_.end(), [&](const LeftoverKind& k) { return k.id == line.leftover; });
    if (kind == kinds_.end())
        return NotTried("its kind \"" + line.leftover + "\" is not known now, so it cannot be checked again");
    if (!checker_)
        checker_ = std::make_unique<cLeftoverChecker>();
    CheckVerdict verdict = checker_->Check(*kind, FoundLeftover{found.root, found.folder, found.name, found.identity});
    if (verdict.verdict == Verdict::Offered)
        return std::nullopt;
    return NotTried("checked again as " + kind->id + ": " + verdict.reason);
}

std::size_t cListedLines::Home(uint64_t hash) const { return static_cast<std::size_t>(hash % slots_.size()); }

void cListedLines::Reserve(std::size_t lines) {
    const std::size_t wanted = lines + lines / 4 + 1; // at most four fifths full
    if (wanted > slots_.size())
        Grow(wanted);
}

void cListedLines::Grow(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (const Slot& slot : old) {
        if (slot.hash == 0)
            continue;
        std::size_t i = Home(slot.hash);
        while (slots_[i].hash != 0)
            i = i + 1 == slots_.size() ? 0 : i + 1;
        slots_[i] = slot;
    }
}

bool cListedLines::Insert(const ReportFields& line, uint64_t place, const LineAt& lineAt) {
    if ((used_ + 1) * 5 > slots_.size() * 4)
        Grow(std::max<std::size_t>(64, slots_.size() * 2));
    const std::string text = ReportLine(line);
    uint64_t hash = std::hash<std::string_view>{}(text);
    if (hash == 0)
        hash = 1;
    std::size_t i = Home(hash);
    for (; slots_[i].hash != 0; i = i + 1 == slots_.size() ? 0 : i + 1) {
        if (slots_[i].hash != hash)
            continue;
        // The same hash: the same line only if the line says so itself.
        if (const auto earlier = lineAt(slots_[i].place); earlier && ReportLine(*earlier) == text)
            return false;
    }
    slots_[i] = Slot{hash, place};
    ++used_;
    return true;
}

namespace {

// One entry of an undo counted, and kept with `keep`: back already, restored,
// or not restored (and left in the journal unless settled).
void CountRestore(RestoreTally& tally, const JournalEntry& entry, const RestoreOutcome& outcome, bool settled,
                  const std::string& why, bool keep) {
    if (outcome.result == RestoreResult::AlreadyBack) {
        ++tally.alreadyBack;
        return;
    }
    if (outcome.result == RestoreResult::Restored) {
        ++tally.restoredCount;
        if (keep)
            tally.restored.push_back(entry);
        return;
    }
    ++tally.notRestoredCount;
    if (!settled) {
        ++tally.leftCount;
        if (keep)
            tally.left.push_back(entry);
    }
    if (keep)
        tally.notRestored.push_back({entry, why});
}

} // namespace

RestoreTally cRemovalService::Undo(const UndoRequest& request) {
    RestoreTally tally;
    if (journalFolder_.empty()) {
        tally.trouble = RestoreTally::Trouble::NoJournal;
        tally.journalProblem = "the system names no data folder for the user";
        return tally;
    }
    cUndoJournal journal(journalFolder_);
    const bool taken = journal.Take();
    tally.journal = journal.Path();
    if (!taken) {
        tally.trouble = RestoreTally::Trouble::Unreadable;
        tally.journalProblem = journal.Problem();
        return tally;
    }
    const std::size_t total = journal.Unsettled();
    std::size_t done = 0;
    const bool read = journal.ForEach([&](std::size_t number, const JournalEntry& entry) {
        if (request.stop && request.stop()) {
            tally.stopped = true;
            return false;
        }
        const RestoreOutcome outcome = RestoreTrashed(entry);
        const bool restored = outcome.result == RestoreResult::Restored;
        const std::string why = restored ? std::string() : Describe(outcome);
        if (request.each)
            request.each(++done, total, entry, outcome, why);
        // An entry leaves the journal only when its file is back or proven
        // gone from the Trash; the rest waits there for another try (its
        // folder back, its place free, its Trash within reach again).
        const bool settled =
            restored || outcome.result == RestoreResult::AlreadyBack || outcome.result == RestoreResult::NotInTrash;
        if (settled)
            journal.Settle(number);
        CountRestore(tally, entry, outcome, settled, why, request.keepEntries);
        return true;
    });
    if (!read) {
        tally.trouble = RestoreTally::Trouble::Unreadable;
        tally.journalProblem = journal.Problem();
    }
    if (!journal.Finish(!tally.stopped && read) && tally.trouble == RestoreTally::Trouble::None) {
        tally.trouble = RestoreTally::Trouble::NotRewritten;
        tally.journalProblem = journal.Problem();
    }
    return tally;
}

} // namespace fernwick

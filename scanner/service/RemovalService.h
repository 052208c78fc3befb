// The rules of removing found files, for the window and `fernwick-scan` alike:
// each file goes only if it is still the file that was found (cSafeRemover),
// deleted or moved to the Trash; the journal of the last removal learns where
// each trashed file went, so that Undo can bring the files back; and a line of
// a report (`fernwick-scan --apply`) becomes the file it names. A front end
// hands the files over one at a time, in its own order, and shows what became
// of them: the window writes its removal log and lets its events run between
// files, the command line prints.
//
// Each removal that sends files to the Trash keeps a journal of its own
// (RemovalJournal.h), begun with the first file that goes and written ahead
// of each move, so that removals and undos running at once never lose a file
// from one another's journals, and no ending leaves a trashed file that no
// journal names. A deletion keeps none, and leaves the journals of earlier
// removals as they are: their files are still in the Trash. A journal that
// cannot be kept is a trouble of its own (JournalTrouble), said once: the
// files go on all the same, and those in the Trash can still be restored from
// there by the file manager.
#pragma once

#include "LeftoverChecks.h"
#include "LeftoverKinds.h"
#include "ProtectedPlaces.h"
#include "RemovalJournal.h"
#include "Report.h"
#include "RestoreTrashed.h"
#include "SafeRemove.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

// A file to remove, as a scan reported it (SafeRemove.h) or a report lists it.
struct FoundFile {
    std::string root, folder, name;
    FoundIdentity identity;
    int64_t size = 0;
};

// What became of one file.
struct FileOutcome {
    enum class Fate : uint8_t {
        Removed, // deleted, or moved to the Trash
        Gone,    // already gone when its turn came: nobody's failure, nothing recovered
        Stayed,  // it is where it was (or beside it: removal.movedTo), for `reason`
    };
    Fate fate = Fate::Stayed;
    // Why it was not removed, in a few words (Describe); empty when it was.
    std::string reason = {};
    // What cSafeRemover said; Failed for a file that was never tried.
    RemoveOutcome removal = {};
};

// How the journal of the removal fared.
enum class JournalTrouble : uint8_t {
    None,
    // Files went to the Trash that the journal does not name: Undo cannot
    // bring them back (the file manager can).
    NotKept,
};

// What a removal did, file by file: the count of those removed, and each of
// the others with why.
struct RemovalOutcomes {
    struct NotRemoved {
        std::size_t file; // 0 for the first file handed over, in the order they came
        FileOutcome outcome;
    };
    int64_t removed = 0;
    int64_t bytes = 0; // the sizes of the files removed, together
    int64_t gone = 0;  // of notRemoved, those already gone
    std::vector<NotRemoved> notRemoved;
    // All the files not removed, also where each one is not kept
    // (cRemovalService::KeepEachNotRemoved).
    int64_t notRemovedCount = 0;
    JournalTrouble journal = JournalTrouble::None;
    std::string journalProblem; // why, when there is a trouble
};

// What an undo did.
struct RestoreTally {
    struct NotRestored {
        JournalEntry entry;
        std::string reason;
    };
    enum class Trouble : uint8_t {
        None,
        NoJournal,    // the system names no data folder for the user, where the journal lives
        Unreadable,   // the journal cannot be read: nothing was tried
        NotRewritten, // the journal still names the files put back now
    };
    // The files, where the undo was asked to keep them (UndoRequest).
    std::vector<JournalEntry> restored;
    std::vector<NotRestored> notRestored;
    // What the journal keeps for another try: the files still in the Trash.
    std::vector<JournalEntry> left;
    // How many of each, kept or not.
    std::size_t restoredCount = 0, notRestoredCount = 0, leftCount = 0;
    // Not in the Trash, and at their places already (RestoreResult::AlreadyBack):
    // neither restored nor lost.
    std::size_t alreadyBack = 0;
    // A stop was asked for: the files not tried stay in the journal.
    bool stopped = false;
    Trouble trouble = Trouble::None;
    std::string journalProblem; // why, when there is a trouble
    std::string journal;        // the journal undone (or the one that could not be read)
};

// The report lines handed over so far (cRemovalService::RemoveListed), each
// once, in bounded memory: a 64-bit hash of each line and its place, 16 bytes
// a line. Lines whose hashes are equal are compared themselves, read back
// from their places, so that only a line given before counts as given.
class cListedLines {
public:
    // The line at `place`, read back; nothing when it cannot be read (then
    // the lines count as different: a second try finds the file gone).
    using LineAt = std::function<std::optional<ReportFields>(uint64_t place)>;

    // True when `line` was not given before; `place` names it for `lineAt`.
    bool Insert(const ReportFields& line, uint64_t place, const LineAt& lineAt);
    // Room for `lines` lines without growing.
    void Reserve(std::size_t lines);

private:
    struct Slot {
        uint64_t hash = 0; // 0: empty
        uint64_t place = 0;
    };
    std::size_t Home(uint64_t hash) const;
    void Grow(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

class cRemovalService {
public:
    // `places`: where nothing is removed (ProtectedPlaces.h); `journalFolder`:
    // the folder of the journals, normally cRemovalJournal::DefaultFolder().
    cRemovalService(ProtectedPlaces places, Disposal disposal, std::string journalFolder);
    // Writes out what the journal still holds.
    ~cRemovalService();
    cRemovalService(const cRemovalService&) = delete;
    cRemovalService& operator=(const cRemovalService&) = delete;

    // Removes one file, if it is still the file that was found. Files of one
    // folder that come in a row share the way to it.
    FileOutcome Remove(const std::string& root, const std::string& folder, std::string_view name,
                       const FoundIdentity& identity, int64_t size);
    FileOutcome Remove(const FoundFile& file) {
        return Remove(file.root, file.folder, file.name, file.identity, file.size);
    }
    // Lets go of the folder the files came from last, and of what the
    // system needed there (on POSIX, its staging folder), before a caller
    // lists that folder again: another scan root over the same files.
    void LetGoOfFolder() { remover_.reset(); }
    // A file that stays without being tried, for a reason of the caller's
    // (it ran out of memory): counted with the files not removed.
    FileOutcome NotTried(std::string reason);

    // One line of a report: the file it names, removed only if it is still
    // the file the report saw (its size and last write included), if it is
    // still the leftover the line says (SetLeftoverKinds), and unless the line
    // marks it as in a protected place while this service protects any.
    // Nothing for a line that repeats an earlier one: a file listed twice is
    // removed once.
    std::optional<FileOutcome> RemoveListed(const ReportFields& line);
    // The same for a caller that can read a line back from its `place` (an
    // offset in the report): the service then keeps 16 bytes a line, not
    // the line.
    std::optional<FileOutcome> RemoveListed(const ReportFields& line, uint64_t place,
                                            const cListedLines::LineAt& lineAt);
    // Room for `lines` report lines, said before the first is handed over.
    void ExpectListed(std::size_t lines) { listed_.Reserve(lines); }
    // The leftover kinds that a report's lines are checked as again before
    // their files go (LeftoverChecks.h): a line with a "leftover" stays when
    // its kind is not among them, or when the kind's check does not offer the
    // file now (a swap file whose Vim runs, a backup whose original is gone),
    // with the check's reason. None by default: every such line stays.
    void SetLeftoverKinds(std::vector<LeftoverKind> kinds);
    // Whether Outcomes().notRemoved keeps each file not removed, with why
    // (by default); a caller that tells each one as it comes and needs only
    // the count keeps memory bounded so, however many stay.
    void KeepEachNotRemoved(bool keep) { keepEachNotRemoved_ = keep; }
    // The file a report's line names: its root the top of its file system (or
    // the current folder, for a relative path), so that every folder on the
    // way is reached without following a link. Nothing, and `why`, for a line
    // that gives nothing to check the file against.
    static std::optional<FoundFile> FoundInReport(const ReportFields& line, std::string& why);

    // Writes out the journal; the outcomes are complete then.
    const RemovalOutcomes& Finish();
    const RemovalOutcomes& Outcomes() const { return outcomes_; }
    // The journal of this removal once it was begun, else the folder of the
    // journals.
    const std::string& JournalPath() const { return journal_.Path().empty() ? journalFolder_ : journal_.Path(); }

    // Moves the files of one removal back from the Trash, oldest first, each
    // where it safely can go (RestoreTrashed): the last removal whose journal
    // still names files, and that no removal or undo holds now; a removal
    // that an undo went through before comes after those that none did, so
    // that undo after undo brings back every removal still in the Trash, the
    // last one first. The journal keeps those that may come back at another
    // try (its place taken, its folder gone, its Trash out of reach) and
    // those a stop left untried. `each` hears of every file as its turn ends:
    // how many of how many are done, and its outcome with the reason.
    using RestoreProgress = std::function<void(std::size_t done, std::size_t total, const JournalEntry& entry,
                                               const RestoreOutcome& outcome, const std::string& reason)>;
    struct UndoRequest {
        RestoreProgress each = {};
        // Asked before each file: true ends the undo there.
        std::function<bool()> stop = {};
        // Whether the tally keeps the files (else only their counts, so that
        // an undo of millions of files holds none of them).
        bool keepEntries = true;
    };
    RestoreTally Undo(const RestoreProgress& each = {}) { return Undo(UndoRequest{each}); }
    RestoreTally Undo(const UndoRequest& request);

private:
    // Writes the file in hand ahead of its move (cSafeRemover::BeforeTrash).
    bool WriteAhead(const TrashPlace& place, const FolderIdentity& root, const FolderIdentity& folder);
    // The file in hand, for WriteAhead.
    struct InHand {
        const std::string *root = nullptr, *folder = nullptr;
        std::string_view name;
        const FoundIdentity* identity = nullptr;
        int64_t size = 0;
    } inHand_;
    // Its entry in the journal, once written ahead; whether its place was
    // known then.
    std::optional<std::size_t> ahead_;
    bool aheadPlaced_ = false;
    std::string journalFolder_;

    // Completes the entry written ahead of the file handed over last: its
    // place, where only the move told it, or settled, where it did not go.
    void Journal(const RemoveOutcome& removal);
    void JournalFailed();
    FileOutcome NotRemoved(FileOutcome outcome);

    ProtectedPlaces places_;
    Disposal disposal_;
    // Made with the first file: an undo needs none, and reading the protected
    // places' identities costs a look at each of them.
    std::unique_ptr<cSafeRemover> remover_;
    cRemovalJournal journal_;
    bool journalBegun_ = false, journalFailed_ = false;
    std::size_t files_ = 0;
    RemovalOutcomes outcomes_;
    // The report lines handed over so far, each once; the lines themselves
    // for callers that cannot read them back.
    cListedLines listed_;
    std::vector<ReportFields> listedLines_;
    // Whether a listed file is still the leftover its line says.
    std::optional<FileOutcome> CheckedAgain(const ReportFields& line, const FoundFile& found);
    std::vector<LeftoverKind> kinds_;
    std::unique_ptr<cLeftoverChecker> checker_;
    bool keepEachNotRemoved_ = true;
};

} // namespace fernwick

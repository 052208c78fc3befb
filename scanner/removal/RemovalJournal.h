// The journals of removals to the Trash: one file per removal, in a folder of
// the per-user data folder, so that a removal can be undone after a restart
// too (RestoreTrashed.h brings each file back), and two removals, or a removal
// and an undo, that run at once never write the same file.
//
// Each journal is held under an exclusive lock of the system's while its
// removal or its undo runs (platform::LockedFile), and written ahead: a file
// is in its journal, handed to the system with one write, before it moves
// into the Trash, so that no ending of the program (a kill, a crash) leaves a
// trashed file that no journal names. A journal is a header line and then
// records, each a line of tab-separated, percent-encoded fields:
//
//   E  an entry: a file about to go to the Trash (JournalEntry); numbered by
//      its place among the entries, 0 first
//   P  N PLACE: entry N's place in the Trash, learned only after it moved
//      (the Recycle Bin's name, which the Shell picks)
//   S  N: entry N is settled: it never went, it is back, or it is proven gone
//      from the Trash; an undo passes it by
//   U  an undo went through the journal (what it left may come back later)
//
// A journal is only ever appended to, by the one who holds it, and removed
// once every entry is settled. The journal of an earlier version
// (last-removal.journal beside the folder, a header and bare entries) is read
// as the oldest removal: an undo moves it into the folder first.
#pragma once

#include "SafeRemove.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fernwick {

namespace platform {
class LockedFile;
}

// The per-user data folder: $XDG_DATA_HOME/fernwick (~/.local/share/fernwick)
// on POSIX, %LOCALAPPDATA%\fernwick on Windows. Empty when the system names no
// home for the user.
std::string UserDataFolder();

// One file that a removal moved to the Trash: where it was found, what it was,
// and where it went.
struct JournalEntry {
    std::string root, folder, name; // as the scan reported it (SafeRemove.h)
    FoundIdentity identity;
    int64_t size = 0;
    // Empty where the removal ended before it learned the place (Windows).
    TrashPlace place;
    // The folder the root led to at the removal (RemoveOutcome::root); not
    // known for an entry of a journal written before it was kept.
    FolderIdentity rootIdentity = {};
    // The folder the file left (RemoveOutcome::folder); not known for an
    // entry of an earlier version's journal.
    FolderIdentity folderIdentity = {};
};

// The journal of one removal, as it is written. `folder` is the folder of
// journals, normally DefaultFolder().
class cRemovalJournal {
public:
    explicit cRemovalJournal(std::string folder);
    // Lets go of the journal (Finish).
    ~cRemovalJournal();
    cRemovalJournal(const cRemovalJournal&) = delete;
    cRemovalJournal& operator=(const cRemovalJournal&) = delete;

    static std::string DefaultFolder(); // UserDataFolder()/journals
    // The journal an earlier version kept of its last removal: the file
    // last-removal.journal in the folder above `folder`.
    static std::string EarlierJournal(const std::string& folder);

    // Makes the journal of this removal: a new file of the folder, under a
    // name of its own that sorts by age (the time in UTC, then letters drawn
    // at random), held under its lock until Finish. False (with Problem())
    // when it cannot be made.
    bool Begin();
    // Writes one file ahead of its move, at once; `number` is its number in
    // the journal. A root relative to the current folder is kept as the
    // absolute path it names now, so that an undo from another folder finds
    // the same place.
    bool Add(const JournalEntry& entry, std::size_t& number);
    // The place in the Trash of entry `number`, learned after its move.
    bool Placed(std::size_t number, const TrashPlace& place);
    // Entry `number` never went to the Trash (or came back at once).
    bool Settled(std::size_t number);
    // Lets go of the journal, and removes it when it names no file in the
    // Trash; false when something could not be written.
    bool Finish();

    // Whether any journal of `folder` (or the earlier version's) may name a
    // file to bring back, told by their sizes alone: cheap enough to ask
    // after every removal.
    static bool AnyHoldsFiles(const std::string& folder);

    const std::string& Problem() const { return problem_; }
    // The journal's file, once Begin made it.
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
    std::string problem_;
    std::unique_ptr<platform::LockedFile> file_;
    // The current folder, which relative roots are taken from: asked once
    // for the removal.
    std::string currentFolder_;
    std::size_t entries_ = 0, settled_ = 0;
    bool failed_ = false;
};

// A journal taken for an undo, held under its lock and read entry by entry,
// so that an undo of millions of files holds only a bit for each.
class cUndoJournal {
public:
    explicit cUndoJournal(std::string folder);
    // Lets go of the journal (Finish, not through).
    ~cUndoJournal();
    cUndoJournal(const cUndoJournal&) = delete;
    cUndoJournal& operator=(const cUndoJournal&) = delete;

    // Takes the journal to undo now, of those that name files not yet settled
    // and that no removal or undo holds: the newest that no undo went through
    // yet, else the newest. A journal whose entries are all settled is
    // removed on the way. False (with Problem() and Path()) when a journal
    // cannot be read; true with !Taken() when there is none to undo.
    bool Take();
    bool Taken() const { return file_ != nullptr; }
    // The entries not settled, of the journal taken.
    std::size_t Unsettled() const { return unsettled_; }
    // Hands each entry not settled to `each`, oldest first, until it answers
    // false. False (with Problem()) when the journal cannot be read.
    bool ForEach(const std::function<bool(std::size_t number, const JournalEntry& entry)>& each);
    // Entry `number` needs no other undo: its file is back, or proven gone.
    // Written out in batches: an undo that ends before finds such a file at
    // its place, which settles it again.
    bool Settle(std::size_t number);
    // Writes out what is pending, and removes the journal when every entry is
    // settled; else, when `through`, notes that an undo went through it.
    // False (with Problem()) when something could not be written.
    bool Finish(bool through);

    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return path_; }

private:
    struct Scan;
    bool ScanJournal(platform::LockedFile& file, Scan& scan);
    // Take's steps: the earlier version's journal brought in, and the
    // journal to undo chosen.
    bool AdoptEarlierJournal();
    bool ChooseJournal(const std::vector<std::string>& names, std::unique_ptr<platform::LockedFile>& chosen,
                       Scan& chosenScan);
    bool Flush();

    std::string folder_;
    std::string path_;
    std::string problem_;
    std::unique_ptr<platform::LockedFile> file_;
    std::vector<bool> settled_;
    std::size_t unsettled_ = 0;
    int64_t begin_ = 0, end_ = 0; // the records of the journal, as taken
    std::string pending_;
    bool failed_ = false;
};

} // namespace fernwick

// The Trash: where a removal can send a found file instead of deleting it, and
// where an undo takes it back from.
//
// On POSIX it is the freedesktop.org Trash, written by us so that the checks of
// a safe removal hold there too: a file on the file system of the user's data
// folder goes to $XDG_DATA_HOME/Trash, a file on another file system to that
// file system's $topdir/.Trash/$uid (when .Trash is a real folder with the
// sticky bit) or else $topdir/.Trash-$uid. A file is never copied from one file
// system to another. Each file gets its info file (info/NAME.trashinfo, made
// with O_EXCL before the file moves) with its original path, so the desktop's
// file manager shows it and can restore it. On Windows it is the Recycle Bin,
// through the Shell.
//
// A removal into the Trash keeps a journal in the per-user data folder, so
// that its last removal can be undone, after a restart too.
#pragma once

#include "AppendLog.h"
#include "SafeRemove.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

// The Path= value of an info file: every byte but the unreserved characters of
// a URI and the separator written as %XX, so that any name survives, whatever
// its bytes (not UTF-8, a '%', a '+', a newline).
std::string PercentEncodePath(std::string_view bytes);
// And back; false for text that is not a percent-encoding (a '%' without two
// hexadecimal digits).
bool PercentDecodePath(std::string_view text, std::string& bytes);

// An info file's text, with `deletionDate` as YYYY-MM-DDThh:mm:ss in local time.
std::string TrashInfoText(std::string_view absolutePath, std::string_view deletionDate);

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
    TrashPlace place;
    // The folder the root led to at the removal (RemoveOutcome::root); not
    // known for an entry of a journal written before it was kept.
    FolderIdentity rootIdentity = {};
};

// The journal of the last removal: a file of one line per trashed file, each
// field percent-encoded. A removal that removes anything starts it anew (a
// removal that deletes leaves it empty: there is nothing to take back).
class cRemovalJournal {
public:
    // `path`: the journal's file, normally JournalPath().
    explicit cRemovalJournal(std::string path);
    ~cRemovalJournal();
    cRemovalJournal(const cRemovalJournal&) = delete;
    cRemovalJournal& operator=(const cRemovalJournal&) = delete;

    static std::string DefaultPath(); // UserDataFolder()/last-removal.journal

    // Empties the journal for a new removal; false (with Problem()) when it
    // cannot be written. Called once, before the first file goes.
    bool Begin();
    // Adds one trashed file; written out in batches and by Finish. A root
    // relative to the current folder is kept as the absolute path it names
    // now, so that an undo from another folder finds the same place.
    bool Add(const JournalEntry& entry);
    // Writes out what is pending; false when something could not be written.
    bool Finish();

    // The entries of the last removal, oldest first; false (with Problem())
    // when the journal is unreadable. A missing journal is an empty one.
    bool Load(std::vector<JournalEntry>& entries);
    // Whether the journal names any file, read without taking its lines apart:
    // cheap enough to ask after every removal.
    bool HasEntries();
    // Replaces the journal with `entries` (what an undo left in the Trash).
    bool Replace(const std::vector<JournalEntry>& entries);

    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return path_; }

private:
    bool Flush();

    std::string path_;
    std::string pending_;
    std::string problem_;
    // The current folder, which relative roots are taken from: asked once
    // for the removal.
    std::string currentFolder_;
    AppendLog log_;
    bool failed_ = false;
};

enum class RestoreResult {
    Restored,
    NotInTrash,    // it has left the Trash, or another entry stands in its place there
    PlaceTaken,    // another file stands at its place now: it stays in the Trash
    FolderGone,    // its folder is gone, and is not made anew
    FolderChanged, // the root leads to another folder than at the removal (a link pointed elsewhere)
    Unreachable,   // its folder or the Trash cannot be reached without following a link
    Failed,        // the system refused the move
};

struct RestoreOutcome {
    RestoreResult result = RestoreResult::Failed;
    int error = 0;
};

// Moves a trashed file back to its place, if it is still the file that was
// moved there (device, inode, birth time, kind) and its place is free; then
// removes its info file. Nothing is ever restored over another file.
RestoreOutcome RestoreTrashed(const JournalEntry& entry);

// A short English phrase for the log and for messages.
std::string Describe(const RestoreOutcome& outcome);

} // namespace fernwick

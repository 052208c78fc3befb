// The journal of the last removal: one line per file that a removal moved to
// the Trash, in the per-user data folder, so that the removal can be undone
// after a restart too (RestoreTrashed.h brings each file back).
#pragma once

#include "AppendLog.h"
#include "SafeRemove.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fernwick {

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

} // namespace fernwick

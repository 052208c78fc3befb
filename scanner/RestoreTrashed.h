// Bringing a file that a removal moved to the Trash back to its place: only
// the very file that went, only to a place that is free, in the folder its scan
// root led to at the removal.
#pragma once

#include "RemovalJournal.h"

#include <string>

namespace fernwick {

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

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
    // Not in the Trash, and the very file stands at its place: it never left
    // (the removal ended between its journal and its move) or came back.
    AlreadyBack,
    // The removal ended before it learned where in the Trash the file went
    // (the Recycle Bin's name comes after the move), and it is not found
    // there by its identity either: it stays in the Trash, and in the journal.
    PlaceUnknown,
};

struct RestoreOutcome {
    RestoreResult result = RestoreResult::Failed;
    int error = 0;
};

// Moves a trashed file back to its place, if it is still the file that was
// moved there (device, inode, birth time, kind), its place is free, and the
// folder reached is the one the file left (and the root's, where the journal
// kept them); then removes its info file. Nothing is ever restored over
// another file, nor into a folder that someone made anew under the name.
// NotInTrash only where the Trash was reached and proves it: the user's own
// Trash folder, without the file (a Trash folder that cannot be reached says
// Unreachable).
RestoreOutcome RestoreTrashed(const JournalEntry& entry);

// A short English phrase for the log and for messages.
std::string Describe(const RestoreOutcome& outcome);

} // namespace fernwick

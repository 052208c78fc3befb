// Plain values that the removal's rules (SafeRemove.h, RemovalJournal.h) and
// the system's side of a removal (platform/PlatformRemoval.h) both speak: who a folder
// is, where a file went in the Trash, and the text of the freedesktop.org info
// file that names its original place. Nothing here decides anything, so the
// platform layer can include it without reaching up into the rules.
#pragma once

#include "FileFacts.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fernwick {

// The system's own name for the place a removed file waits in until it is put
// back or emptied: "Trash" on a freedesktop.org desktop, "Recycle Bin" on
// Windows. Every text that names it to the user takes it from here, so that a
// build speaks one word throughout.
extern const std::string_view kTrashName;

// `text` with each "Trash" in it said with kTrashName (and "TRASH" in capitals
// likewise): the same text on a freedesktop.org desktop.
std::string WithTrashName(std::string_view text);

// Who a folder is, whatever path reaches it: its device and inode (Windows: its
// volume's serial number and its file index). A removal keeps the one its scan
// root led to, so that an undo can tell whether a root given as a link still
// leads there; `known` is false where it could not be read (or a journal of an
// earlier version did not keep it).
//
// `birth`, where it is read and the file system keeps it, tells a folder
// made anew from the one that stood under the name before: a file system
// hands the inode number of a folder just removed to the next one made.
struct FolderIdentity {
    uint64_t device = 0, inode = 0;
    bool known = false;
    TimeStamp birth = {};
    // The same folder: device and inode, and birth where both sides know it.
    bool operator==(const FolderIdentity& o) const {
        return device == o.device && inode == o.inode && known == o.known &&
               (!birth.valid || !o.birth.valid ||
                (birth.seconds == o.birth.seconds && birth.nanoseconds == o.birth.nanoseconds));
    }
};

// Where a file went in the Trash: the Trash folder is `within` below `base`
// (`base` reached as it stands, each folder of `within` not followed, and on
// Windows `within` is empty); the file is files/NAME there, its info file
// info/NAME.trashinfo (on Windows: the Recycle Bin's own names).
struct TrashPlace {
    std::string base, within, name;
    bool Empty() const { return name.empty(); }
};

// The Path= value of an info file: every byte but the unreserved characters of
// a URI and the separator written as %XX, so that any name survives, whatever
// its bytes (not UTF-8, a '%', a '+', a newline).
std::string PercentEncodePath(std::string_view bytes);
// And back; false for text that is not a percent-encoding (a '%' without two
// hexadecimal digits).
bool PercentDecodePath(std::string_view text, std::string& bytes);

// An info file's text, with `deletionDate` as YYYY-MM-DDThh:mm:ss in local time.
std::string TrashInfoText(std::string_view absolutePath, std::string_view deletionDate);

} // namespace fernwick

// Deleting a file that a scan found, and only that file. Between the scan and the
// removal the tree may have changed, by accident or by someone hostile: a folder
// on the way swapped for a link, the file replaced by another one or by a link.
// The folder is reached again from the scan's root without following links, and
// the entry must still be the one the scan recorded (device, inode, birth time,
// kind). Where the system can only delete by name (POSIX), the entry is moved
// aside first and checked where nobody else can swap it: an entry that fails
// the check goes back, beside its name if its name was taken meanwhile.
#pragma once

#include "FileFacts.h"
#include "FoundIdentity.h"
#include "ProtectedPlaces.h"
#include "RemovalValues.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

enum class RemoveResult {
    Removed,
    Gone,        // the file (or a folder on its way) no longer exists
    Replaced,    // another file stands under the name now
    KindChanged, // it became a link, a folder or another kind of entry
    ReadOnly,    // refused, as Windows refuses to delete a read-only file
    Unreachable, // a folder on the way is a link now, or cannot be opened
    Failed,      // the system refused the deletion
    Protected,   // it lies in a protected place, where nothing is removed
    NoTrash,     // it was to go to the Trash, and its Trash cannot be used (detail says why)
    Changed,     // its size or last write is not what the identity expects
};

// What a removal does with a file that passed its checks. The Trash, on POSIX,
// is the freedesktop.org Trash, written by us so that the checks of a safe
// removal hold there too: a file on the file system of the user's data folder
// goes to $XDG_DATA_HOME/Trash, a file on another file system to that file
// system's $topdir/.Trash/$uid (when .Trash is a real folder with the sticky
// bit) or else $topdir/.Trash-$uid. A file is never copied from one file system
// to another. Each file gets its info file (info/NAME.trashinfo, made with
// O_EXCL before the file moves) with its original path, so the desktop's file
// manager shows it and can restore it. On Windows it is the Recycle Bin,
// through the Shell.
enum class Disposal { Delete, Trash };

struct RemoveOutcome {
    RemoveResult result = RemoveResult::Failed;
    int error = 0; // the system's error number, where there was one
    // The entry was moved to be checked and could not return to its name:
    // where it stands now, relative to its folder.
    std::string movedTo = {};
    // Where in the Trash it is: set when it went there, and when it was to
    // come back from there and could not.
    TrashPlace trashed = {};
    // The folder the scan root led to when the file went to the Trash, and
    // the folder it left.
    FolderIdentity root = {}, folder = {};
    // Why its Trash cannot be used (NoTrash), or what the entry is now
    // (KindChanged: "a link"), in a few words.
    std::string detail = {};
    // The size of what was removed, as it was read where it was set aside.
    int64_t size = 0;
};

namespace platform {
class Folder;
class RemovalSite;
} // namespace platform

// Removes found files one after another. Files of one folder that come in a
// row share the way to it and what the system needs there (on POSIX, a staging
// folder made once for them), which the remover lets go of when it moves on to
// another folder and when it goes.
//
// Nothing in a protected place is removed, whoever asks: by default the
// system's own folders; a caller that means to clean there must say so with a
// list of its own (an empty one protects nothing). A folder is in a protected
// place by its path or by identity: when the root, a folder above it or a folder
// on the way from it down is a protected folder, whatever name reaches it (a
// bind mount, a container's view). The protected folders are read once, as the
// remover is made.
//
// With Disposal::Trash a file that passes the checks goes to the Trash of its
// file system (RemovalValues.h) instead of being deleted, and the outcome says where.
class cSafeRemover {
public:
    explicit cSafeRemover(ProtectedPlaces places = ProtectedPlaces::SystemDefaults(),
                          Disposal disposal = Disposal::Delete);
    ~cSafeRemover();
    cSafeRemover(const cSafeRemover&) = delete;
    cSafeRemover& operator=(const cSafeRemover&) = delete;

    // `root` is the scan root the file was found under, as the scan took it (a
    // link given as the root itself is followed, as the scan followed it);
    // `folder` is the folder the scan reported for the file and starts with
    // `root`.
    RemoveOutcome Remove(const std::string& root, const std::string& folder, std::string_view name,
                         const FoundIdentity& identity);

    // The same for the file `name` that a walk lists now in the folder it
    // holds open (`open`, reported as `folder` below `root`): the remover works
    // in that very folder instead of reaching it again from the root, where the
    // system lends a folder (POSIX), and checks the protected places by the
    // folder's path; by identity, the walk knows them on its way down and asks
    // for no file there. Elsewhere, and to the Trash, as Remove.
    RemoveOutcome RemoveIn(const platform::Folder& open, const std::string& root, const std::string& folder,
                           std::string_view name, const FoundIdentity& identity);

    // Heard before each move into the Trash, once the file has passed its
    // checks and its place there is known (on Windows: empty, since the Shell
    // names it as it moves it), with the folders the root led to and the file
    // is in: a journal writes the file ahead of its move. A false answer
    // keeps the file where it is (RemoveResult::Failed).
    using BeforeTrash =
        std::function<bool(const TrashPlace& place, const FolderIdentity& root, const FolderIdentity& folder)>;
    void HearBeforeTrash(BeforeTrash hear) { beforeTrash_ = std::move(hear); }

private:
    BeforeTrash beforeTrash_;
    // Remove and RemoveIn once the site holds the folder and its place is
    // known not to be protected.
    RemoveOutcome RemoveReached(const std::string& root, const std::string& folder, std::string_view name,
                                const FoundIdentity& identity);
    // Whether the folder lies in a protected place, asked once for the files of
    // a folder that come in a row.
    bool InProtectedPlace(const std::string& root, const std::string& folder);
    // Whether the folder reached lies in a protected place by the identity of
    // the root, a folder above it or one on the way down (way_).
    bool ByIdentity(const std::string& root);

    // Remove's steps, each with the outcome that ends it early, or nothing:
    // the file's folder reached from the root (kept from the file before when
    // it is the same folder), the entry opened there set aside (in the Trash,
    // or in the folder's staging place), and the entry set aside gone for
    // good (moved to the Trash already, or deleted).
    std::optional<RemoveOutcome> Reach(const std::string& root, const std::string& folder);
    std::optional<RemoveOutcome> SetAside(const std::string& root, const std::string& folder, std::string_view name);
    RemoveOutcome Dispose(std::string_view name);

    // The absolute path of the file, for the Trash's info file; empty when its
    // place cannot be told.
    std::string AbsolutePath(const std::string& root, const std::string& folder, std::string_view name);

    std::unique_ptr<platform::RemovalSite> site_;
    ProtectedPlaces places_;
    PlaceIdentities identities_;
    // The folders on the way to the folder the site holds, the root first.
    std::vector<FolderIdentity> way_;
    // The root last asked about by identity, and whether it lies in a
    // protected place so, by itself or a folder above it.
    bool rootKnown_ = false, rootProtected_ = false;
    std::string identifiedRoot_;
    Disposal disposal_;
    // The folder the site holds, as it was asked for, when it holds one:
    // reached from the root, or lent by a walk (that folder's identity, and
    // whether its path lies in a protected place).
    bool reached_ = false, lent_ = false, lentProtected_ = false;
    uint64_t lentDevice_ = 0, lentInode_ = 0;
    std::string root_, folder_;
    // The folder last asked about, and the answer.
    bool placeKnown_ = false, placeProtected_ = false;
    std::string placeRoot_, placeFolder_;
    // The absolute form of the folder last asked about, and of its root.
    std::string absoluteRoot_, resolvedRoot_, absoluteFolderOf_, absoluteFolder_;
};

// One file, with a remover of its own that protects the system's own folders.
RemoveOutcome RemoveFoundFile(const std::string& root, const std::string& folder, std::string_view name,
                              const FoundIdentity& identity);

// A short English phrase for the log and for messages: "the file is gone", ...
std::string Describe(const RemoveOutcome& outcome);

} // namespace fernwick

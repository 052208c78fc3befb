// Places whose files a scan finds and lists but that are never removed. By
// default they are the system's own folders: names that look like junk belong
// to the system there (an NSS library's integrity file ends in ".chk").
//
// A place is a folder given by its absolute path; it covers itself and
// everything below it. An entry that starts with "!" takes a folder out again
// ("!/var/tmp" inside "/var"): the entry that names the deepest folder above a
// path decides.
//
// A folder can be reached under more than one path: a bind mount, a
// container's or a chroot's view of the same folder, a link given as a root. So
// the places are also known by identity (PlaceIdentities): a folder whose
// device and inode are those of a protected place is protected, and so is
// everything below it, whatever path reached it. A mount can show a folder
// below a place on its own, with no place above it; the mount table tells
// where else the system shows that folder, and a folder seen in a place
// there is known by identity as a place too.
#pragma once

#include "RemovalValues.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

class ProtectedPlaces {
public:
    // Protects nothing.
    ProtectedPlaces() = default;
    explicit ProtectedPlaces(std::vector<std::string> entries);

    // The system's own folders. On Linux: /usr, /etc, /boot, /opt, /var but not
    // /var/tmp, /bin, /sbin, the /lib folders, /snap, and the mount points of the
    // kernel's own file systems (/proc, /sys, /dev). On Windows: the Windows
    // folder, both Program Files folders and ProgramData.
    static ProtectedPlaces SystemDefaults();

    const std::vector<std::string>& Entries() const { return entries_; }

    // True when the folder at `absolutePath` (or a file in it, given by its
    // folder) lies in a protected place.
    bool Covers(std::string_view absolutePath) const;

    // The absolute form of `folder`, a folder a scan reported below `root`: the
    // root resolved as the scan took it (a link given as the root followed), the
    // rest as it stands, since the walk follows no link below the root. Empty
    // when the root cannot be resolved.
    static std::string AbsoluteFolder(const std::string& root, const std::string& folder);
    // The same with the root resolved beforehand (ResolvedRoot), for callers
    // that ask about many folders of one root.
    static std::string AbsoluteFolder(const std::string& root, const std::string& resolvedRoot,
                                      std::string_view folder);
    static std::string ResolvedRoot(const std::string& root);

    // The entries, one a line; and back. Blank lines are passed over.
    std::string Text() const;
    static ProtectedPlaces FromText(std::string_view text);

private:
    std::vector<std::string> entries_;
};

// The folders of a list of places as the system knows them: read once (a stat
// of each place, and the mount table), then asked about each folder a walk or
// a removal passes.
class PlaceIdentities {
public:
    // Knows no folder.
    PlaceIdentities() = default;
    // Reads who each entry's folder is now, a link named by the entry followed
    // (a place named "/bin" is the folder that path leads to). A place that
    // cannot be read is passed over: its path still covers it. A folder that
    // a mount shows and that the system's tree shows at other paths too (the
    // mount table's other mounts of its file system) is a place of its own,
    // known by the folder at the mount point, when any of its paths lies in
    // a place: /var/lib/x bound at /mnt/k is protected at /mnt/k.
    explicit PlaceIdentities(const ProtectedPlaces& places);

    bool Empty() const { return folders_.empty(); }
    // Whether any of the folders lies on `device`: a walk that never leaves
    // its device need not ask about its folders otherwise.
    bool OnDevice(uint64_t device) const;
    // Whether the folder with this identity is protected when its parent folder
    // is (`parentProtected`) or is not: a protected place's folder is, a folder
    // taken out ("!") is not, any other is as its parent. Taken out wins over
    // protected for one folder named both ways, as with paths.
    bool Below(bool parentProtected, uint64_t device, uint64_t inode) const;
    // Whether the folder at `resolvedPath` (absolute, with no link in it, as
    // ProtectedPlaces::ResolvedRoot gives it) is protected by its own identity
    // or by that of a folder above it: a stat of each folder on its path.
    bool Covers(const std::string& resolvedPath) const;

private:
    struct Folder {
        uint64_t device, inode;
        bool protects; // false: taken out
    };
    void AddMountedFolders(const ProtectedPlaces& places);

    std::vector<Folder> folders_;
};

} // namespace fernwick

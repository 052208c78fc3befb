// Places whose files a scan finds and lists but that are never removed. By
// default they are the system's own folders: names that look like junk belong
// to the system there (an NSS library's integrity file ends in ".chk").
//
// A place is a folder given by its absolute path; it covers itself and
// everything below it. An entry that starts with "!" takes a folder out again
// ("!/var/tmp" inside "/var"): the entry that names the deepest folder above a
// path decides.
#pragma once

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

} // namespace fernwick

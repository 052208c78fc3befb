#include "ProtectedPlaces.h"

#include "FileFacts.h"
#include "Paths.h"
#include "Platform.h"

#include <algorithm>

namespace fernwick {
namespace {

using paths::IsSeparator;

char Folded(char c) {
    // Windows compares paths without regard to case; ASCII folding covers the
    // system's own folders, which is what the list holds in practice.
    if (kSeparator == '\\' && c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

// The folder's path without trailing separators (the root itself kept).
std::string_view Trimmed(std::string_view path) {
    while (path.size() > 1 && IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// How many characters of `path` the place `place` covers, or 0 when it does not
// lie in it: the place itself, or the place and a separator and more.
std::size_t Match(std::string_view place, std::string_view path) {
    place = Trimmed(place);
    if (place.empty() || path.size() < place.size())
        return 0;
    for (std::size_t i = 0; i < place.size(); ++i) {
        const bool bothSeparators = IsSeparator(place[i]) && IsSeparator(path[i]);
        if (!bothSeparators && Folded(place[i]) != Folded(path[i]))
            return 0;
    }
    if (path.size() == place.size() || IsSeparator(place.back()) || IsSeparator(path[place.size()]))
        return place.size();
    return 0;
}

} // namespace

ProtectedPlaces::ProtectedPlaces(std::vector<std::string> entries) : entries_(std::move(entries)) {}

ProtectedPlaces ProtectedPlaces::SystemDefaults() { return ProtectedPlaces(platform::SystemFolders()); }

bool ProtectedPlaces::Covers(std::string_view absolutePath) const {
    std::size_t best = 0;
    bool covered = false;
    for (const auto& entry : entries_) {
        const bool exception = !entry.empty() && entry.front() == '!';
        const std::size_t length = Match(exception ? std::string_view(entry).substr(1) : entry, absolutePath);
        // The deeper place decides; at the same depth, taking out wins.
        if (length > best || (length == best && length > 0 && exception)) {
            best = length;
            covered = !exception;
        }
    }
    return covered;
}

std::string ProtectedPlaces::ResolvedRoot(const std::string& root) { return platform::ResolvedPath(root); }

std::string ProtectedPlaces::AbsoluteFolder(const std::string& root, const std::string& folder) {
    return AbsoluteFolder(root, ResolvedRoot(root), folder);
}

std::string ProtectedPlaces::AbsoluteFolder(const std::string& root, const std::string& resolvedRoot,
                                            std::string_view folder) {
    if (resolvedRoot.empty() || folder.compare(0, root.size(), root) != 0)
        return {};
    std::string_view rest = folder.substr(root.size());
    if (!rest.empty() && !root.empty() && !IsSeparator(root.back()) && !IsSeparator(rest.front()))
        return {}; // a sibling whose name starts like the root's
    while (!rest.empty() && IsSeparator(rest.front()))
        rest.remove_prefix(1);
    if (rest.empty())
        return resolvedRoot;
    return paths::Join(resolvedRoot, rest);
}

PlaceIdentities::PlaceIdentities(const ProtectedPlaces& places) {
    for (const auto& entry : places.Entries()) {
        const bool exception = !entry.empty() && entry.front() == '!';
        const std::string path = exception ? entry.substr(1) : entry;
        uint64_t device = 0, inode = 0;
        if (path.empty() || !platform::FolderIdentityOf(path, device, inode))
            continue;
        folders_.push_back(Folder{device, inode, !exception});
    }
    if (!folders_.empty())
        AddMountedFolders(places);
}

void PlaceIdentities::AddMountedFolders(const ProtectedPlaces& places) {
    // A folder that the system shows at more than one path is one folder: in
    // a place at any of them, it is a place at all of them. A folder below a
    // place that a mount shows on its own (/var/lib/x bound at /mnt/k) has no
    // place on the way up from its mount point; one bound into a place from a
    // file system mounted elsewhere too (its folder at /mnt/d/x bound at
    // /opt/x) has none on the way down from that other mount. Known by the
    // identity of the folder at the mount point, both are found wherever a
    // walk or a removal meets them.
    const auto inPlace = [&](const std::string& path) { return places.Covers(path) || Covers(path); };
    std::vector<Folder> mounted;
    for (const auto& mount : platform::MountsSeenElsewhere()) {
        if (!inPlace(mount.mountPoint) && std::none_of(mount.elsewhere.begin(), mount.elsewhere.end(), inPlace))
            continue;
        uint64_t device = 0, inode = 0;
        if (platform::FolderIdentityOf(mount.mountPoint, device, inode))
            mounted.push_back(Folder{device, inode, true});
    }
    folders_.insert(folders_.end(), mounted.begin(), mounted.end());
}

bool PlaceIdentities::OnDevice(uint64_t device) const {
    for (const auto& folder : folders_)
        if (folder.device == device)
            return true;
    return false;
}

bool PlaceIdentities::Below(bool parentProtected, uint64_t device, uint64_t inode) const {
    // A handful of folders: a look at each is quicker than any index.
    bool named = false, protects = true;
    for (const auto& folder : folders_) {
        if (folder.inode != inode || folder.device != device)
            continue;
        named = true;
        protects = protects && folder.protects;
    }
    return named ? protects : parentProtected;
}

bool PlaceIdentities::Covers(const std::string& resolvedPath) const {
    if (folders_.empty() || resolvedPath.empty())
        return false;
    bool covered = false;
    // Each folder from the top down, the path's own last: "/", "/srv",
    // "/srv/data"; "C:\", "C:\Users". A folder that cannot be read (the first
    // parts of a network path) names no place and leaves the answer as it was.
    const auto step = [&](const std::string& folder) {
        uint64_t device = 0, inode = 0;
        if (platform::FolderIdentityOf(folder, device, inode))
            covered = Below(covered, device, inode);
    };
    for (std::size_t i = 0; i < resolvedPath.size(); ++i) {
        if (!IsSeparator(resolvedPath[i]))
            continue;
        if (i == 0 || resolvedPath[i - 1] == ':')
            step(resolvedPath.substr(0, i + 1)); // the root of the file system, with its separator
        else if (!IsSeparator(resolvedPath[i - 1]))
            step(resolvedPath.substr(0, i));
    }
    if (!IsSeparator(resolvedPath.back()))
        step(resolvedPath);
    return covered;
}

std::string ProtectedPlaces::Text() const {
    std::string text;
    for (const auto& entry : entries_) {
        text += entry;
        text += '\n';
    }
    return text;
}

ProtectedPlaces ProtectedPlaces::FromText(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty())
            entries.emplace_back(line);
    }
    return ProtectedPlaces(std::move(entries));
}

} // namespace fernwick

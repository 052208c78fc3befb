#include "ProtectedPlaces.h"

#include "FileFacts.h"
#include "platform/Platform.h"

#include <algorithm>

namespace fernwick {
namespace {

bool IsSeparator(char c) { return c == '/' || (kSeparator == '\\' && c == '\\'); }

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
    std::string out = resolvedRoot;
    if (!IsSeparator(out.back()))
        out += kSeparator;
    out += rest;
    return out;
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

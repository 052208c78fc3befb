#include "Paths.h"

#include "FileFacts.h"

namespace fernwick::paths {
namespace {

// Windows is the system whose separator is "\"; the rules that only it has
// follow from that, so that no file needs to ask which system it is built for.
bool Windows() { return kSeparator == '\\'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the name that starts at `from` ends: at the next separator, or at the end.
std::size_t NameEnd(std::string_view path, std::size_t from) {
    while (from < path.size() && !IsSeparator(path[from]))
        ++from;
    return from;
}

// Past the name that starts at `from` and the separator after it, if any.
std::size_t PastName(std::string_view path, std::size_t from) {
    const std::size_t end = NameEnd(path, from);
    return end < path.size() ? end + 1 : end;
}

// "\\server\share\": the server, the share, and the separator after it.
std::size_t ShareRootLength(std::string_view path, std::size_t server) {
    const std::size_t share = PastName(path, server);
    return share == path.size() ? share : PastName(path, share);
}

// After "\\?\" or "\\.\": "UNC\server\share\", "C:\" or a volume or device name
// and its separator.
std::size_t LongRootLength(std::string_view path) {
    constexpr std::size_t kPrefix = 4;
    const std::string_view rest = path.substr(kPrefix);
    if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
        (rest[2] == 'C' || rest[2] == 'c') && IsSeparator(rest[3]))
        return ShareRootLength(path, kPrefix + 4);
    return PastName(path, kPrefix);
}

std::size_t WindowsRootLength(std::string_view path) {
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':')
        return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    if (path.empty() || !IsSeparator(path[0]))
        return 0;
    if (path.size() < 2 || !IsSeparator(path[1]))
        return 1;
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsSeparator(path[3]))
        return LongRootLength(path);
    return ShareRootLength(path, 2);
}

std::size_t RootLength(std::string_view path) {
    if (Windows())
        return WindowsRootLength(path);
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

} // namespace

bool IsSeparator(char c) { return c == '/' || (c == '\\' && Windows()); }

char Separator() { return kSeparator; }

void Append(std::string& path, std::string_view name) {
    if (path.empty() || !IsSeparator(path.back()))
        path += kSeparator;
    path += name;
}

std::string Join(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    Append(path, name);
    return path;
}

std::string_view Root(std::string_view path) { return path.substr(0, RootLength(path)); }

std::string RootFolder(std::string_view path) {
    std::string root(Root(path));
    if (!root.empty() && !IsSeparator(root.back()))
        root += kSeparator;
    return root;
}

bool IsAbsolute(std::string_view path) { return RootLength(path) > 0; }

std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> names;
    for (std::size_t at = RootLength(path); at < path.size();) {
        const std::size_t end = NameEnd(path, at);
        if (end > at)
            names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::string_view TrimSeparators(std::string_view path) {
    const std::size_t root = RootLength(path);
    while (path.size() > root && IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

FolderAndName SplitName(std::string_view path) {
    const std::size_t root = RootLength(path);
    std::size_t cut = path.size();
    while (cut > root && !IsSeparator(path[cut - 1]))
        --cut;
    return {TrimSeparators(path.substr(0, cut)), path.substr(cut)};
}

std::string_view Parent(std::string_view path) {
    path = TrimSeparators(path);
    if (path.size() == RootLength(path))
        return {};
    return SplitName(path).folder;
}

std::filesystem::path FilesystemPath(const std::string& path) {
    // The standard library takes UTF-8 for what it is on every system: the
    // bytes themselves on POSIX, UTF-16 on Windows.
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

} // namespace fernwick::paths

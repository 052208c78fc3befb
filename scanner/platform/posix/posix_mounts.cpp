// The mount table on POSIX: its lines, and the mounts whose folders the
// system's tree shows under other paths too.
#include "Platform.h"
#include "posix_support.h"

#include "Paths.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace fernwick::platform {
namespace {

constexpr const char* kMountTable = "/proc/self/mountinfo";

// A path as the table writes it: blanks, tabs, newlines and backslashes as
// octal escapes (\040, \011, \012, \134).
std::string Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
                            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7';
        if (!escape) {
            out += text[i];
            continue;
        }
        out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
        i += 3;
    }
    return out;
}

// The field at the start of `rest`, which then starts after the blank behind it.
std::string_view NextField(std::string_view& rest) {
    const std::size_t blank = rest.find(' ');
    const std::string_view field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return field;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end && !text.empty();
}

// The rest of `path` below the folder `folder` (both absolute), without the
// separator in front: empty for the folder itself, nothing when the path does
// not lie in it ("/var/library" is not in "/var/lib").
std::optional<std::string_view> RestBelow(std::string_view folder, std::string_view path) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return std::nullopt;
    std::string_view rest = path.substr(folder.size());
    if (!rest.empty() && folder.back() != '/' && rest.front() != '/')
        return std::nullopt;
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    return rest;
}

std::string Joined(const std::string& folder, std::string_view rest) {
    return rest.empty() ? folder : paths::Join(folder, rest);
}

std::vector<MountLine> ParsedTable(std::string_view text) {
    std::vector<MountLine> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        MountLine line;
        if (ParseMountLine(text.substr(0, end), line))
            lines.push_back(std::move(line));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// The mounts as a tree: the mounts on a mount are its children in the table.
// The top is made of the mounts whose parent the table does not list: the
// root of this process's tree (below a chroot, the mounts inside it).
class MountTree {
public:
    explicit MountTree(const std::vector<MountLine>& table) : mounts_(table.size()) {
        std::unordered_set<uint64_t> listed;
        for (const auto& m : table)
            listed.insert(m.id);
        for (const auto& m : table) {
            if (m.parent == m.id || !listed.count(m.parent))
                top_.push_back(&m);
            else
                children_[m.parent].push_back(&m);
        }
    }

    // The mount that shows `path`. Of the mounts on a mount whose points lie on
    // the way to the path, the first one met going down is the one entered (a
    // mount on /mnt hides one made on /mnt/k before it); a mount on the same
    // point is one of them, and of two on one point the later is on top.
    const MountLine* Showing(std::string_view path) const {
        const MountLine* at = FirstOnTheWay(top_, path);
        // Each step goes one mount deeper; a table with a loop in it ends
        // after as many steps as it has mounts.
        for (std::size_t steps = 0; at && steps < mounts_; ++steps) {
            const auto children = children_.find(at->id);
            const MountLine* next = children == children_.end() ? nullptr : FirstOnTheWay(children->second, path);
            if (!next)
                break;
            at = next;
        }
        return at;
    }

private:
    static const MountLine* FirstOnTheWay(const std::vector<const MountLine*>& mounts, std::string_view path) {
        const MountLine* first = nullptr;
        for (const MountLine* m : mounts)
            if (RestBelow(m->mountPoint, path) && (!first || m->mountPoint.size() <= first->mountPoint.size()))
                first = m;
        return first;
    }

    std::size_t mounts_;
    std::vector<const MountLine*> top_;
    std::unordered_map<uint64_t, std::vector<const MountLine*>> children_;
};

std::vector<MountSeenElsewhere> SeenElsewhere(const std::vector<MountLine>& table) {
    // Only a file system mounted more than once shows a folder twice.
    std::unordered_map<uint64_t, std::vector<const MountLine*>> byFileSystem;
    for (const auto& m : table)
        byFileSystem[uint64_t{m.major} << 32 | m.minor].push_back(&m);
    const MountTree tree(table);
    std::vector<MountSeenElsewhere> mounts;
    for (const auto& mount : table) {
        const auto& same = byFileSystem[uint64_t{mount.major} << 32 | mount.minor];
        if (same.size() < 2)
            continue;
        MountSeenElsewhere seen{mount.mountPoint, {}};
        for (const MountLine* other : same) {
            // The folder the mount shows, as the other mount shows it, if it does.
            const std::optional<std::string_view> rest =
                other == &mount ? std::nullopt : RestBelow(other->root, mount.root);
            if (!rest)
                continue;
            std::string path = Joined(other->mountPoint, *rest);
            if (path != mount.mountPoint &&
                std::find(seen.elsewhere.begin(), seen.elsewhere.end(), path) == seen.elsewhere.end())
                seen.elsewhere.push_back(std::move(path));
        }
        // A mount hidden by one over it shows nothing at its point.
        if (!seen.elsewhere.empty() && tree.Showing(mount.mountPoint) == &mount)
            mounts.push_back(std::move(seen));
    }
    return mounts;
}

} // namespace

bool ParseMountLine(std::string_view line, MountLine& out) {
    std::string_view rest = line;
    const std::string_view id = NextField(rest), parent = NextField(rest), device = NextField(rest);
    const std::string_view root = NextField(rest), mountPoint = NextField(rest), options = NextField(rest);
    if (options.empty())
        return false;
    // Optional fields ("shared:1", "master:2", ...) up to the "-" that ends them.
    std::string_view field;
    do
        field = NextField(rest);
    while (!field.empty() && field != "-");
    const std::string_view type = NextField(rest), source = NextField(rest);
    const std::size_t colon = device.find(':');
    if (field != "-" || type.empty() || colon == std::string_view::npos || !ParseNumber(id, out.id) ||
        !ParseNumber(parent, out.parent) || !ParseNumber(device.substr(0, colon), out.major) ||
        !ParseNumber(device.substr(colon + 1), out.minor))
        return false;
    out.root = Unescaped(root);
    out.mountPoint = Unescaped(mountPoint);
    out.type = std::string(type);
    out.source = Unescaped(source);
    return !out.root.empty() && !out.mountPoint.empty();
}

std::vector<MountSeenElsewhere> MountsSeenElsewhereIn(std::string_view mountTable) {
    return SeenElsewhere(ParsedTable(mountTable));
}

std::vector<MountSeenElsewhere> MountsSeenElsewhere() {
    std::ifstream in(kMountTable);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return MountsSeenElsewhereIn(text.str());
}

} // namespace fernwick::platform

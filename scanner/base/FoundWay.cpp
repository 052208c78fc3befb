/*
 * Judges a found file's name and folder by their text, turning the folder's path into the list of
 * components that lead down from the root.
 */
#include "FoundWay.h"

#include "Paths.h"
#include "PlatformRemoval.h"

namespace fernwick {

bool IsListedName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (paths::IsSeparator(c))
            return false;
    return platform::IsEntryName(name);
}

// Appends to `out` without clearing it; on false, components read before the offending one stay
// there.
bool ComponentsBelow(const std::string& root, const std::string& folder, std::vector<std::string>& out) {
    if (folder.compare(0, root.size(), root) != 0)
        return false;
    std::string_view rest = std::string_view(folder).substr(root.size());
    // Root "/data" is a prefix of "/database", but the rest, "base", starts without a separator.
    if (!rest.empty() && !root.empty() && !paths::IsSeparator(root.back()) && !paths::IsSeparator(rest.front()))
        return false; // a sibling of the root, not a folder below it
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !paths::IsSeparator(rest[end]))
            ++end;
        const std::string_view component = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
        // Leading, doubled and trailing separators leave empty components: "/a" and "/a//b/" give
        // just "b".
        if (component.empty())
            continue;
        if (component == "." || component == "..")
            return false;
        out.emplace_back(component);
    }
    return true;
}

} // namespace fernwick

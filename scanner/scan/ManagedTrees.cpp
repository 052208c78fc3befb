/*
 * Turns a list of text entries into the tests that tell a managed tree from an ordinary folder.
 * Entries come from the built-in list or from text with one entry a line, and stay unexpanded in
 * ManagedTrees. ManagedCheck's constructor sorts them by form into names, files and paths,
 * expanding and resolving the paths once, so a variable or link changed later is not noticed. The
 * tests then only read those lists: names and path ends need no open folder, while the file tests
 * need one or its listing.
 */
#include "ManagedTrees.h"

#include "FileFacts.h"
#include "ManagedCheck.h"
#include "Paths.h"

#include <algorithm>

namespace fernwick {
namespace {

// Decided by the separator and not by the preprocessor, so the branches for both systems are
// compiled everywhere.
bool OnWindows() { return kSeparator == '\\'; }

// Takes the "\r" of a "\r\n" line end as well; blanks inside an entry stay, since a path may hold
// them.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool HasSeparator(std::string_view s) { return std::any_of(s.begin(), s.end(), paths::IsSeparator); }

// Windows compares names without regard to case; ASCII folding covers the
// tools' names.
bool SameName(std::string_view a, std::string_view b) {
    // The loop below indexes both by one counter, so the lengths must agree; folding ASCII letters
    // never changes a length.
    if (a.size() != b.size())
        return false;
    if (!OnWindows())
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

ManagedTrees::ManagedTrees(std::vector<std::string> entries) : entries_(std::move(entries)) {}

ManagedTrees ManagedTrees::Defaults() {
    // A tool's folder is listed both at its usual place and through its variable, as the variable
    // may move it. An entry whose variable is not set expands to nothing and is dropped by
    // ManagedCheck.
    if (OnWindows()) {
        return ManagedTrees({"node_modules", ".git", ".hg", ".svn", "site-packages", "*\\pyvenv.cfg", ".tox",
                             "%USERPROFILE%\\.cargo\\registry", "%USERPROFILE%\\.cargo\\git", "%CARGO_HOME%\\registry",
                             "%CARGO_HOME%\\git", "%USERPROFILE%\\go\\pkg\\mod", "%GOPATH%\\pkg\\mod", "%GOMODCACHE%",
                             "%LOCALAPPDATA%\\go-build", "%USERPROFILE%\\.m2"});
    }
    return ManagedTrees({"node_modules",
                         ".git",
                         ".hg",
                         ".svn",
                         "site-packages",
                         "dist-packages",
                         "*/pyvenv.cfg",
                         ".tox",
                         "~/.cargo/registry",
                         "~/.cargo/git",
                         "$CARGO_HOME/registry",
                         "$CARGO_HOME/git",
                         "~/go/pkg/mod",
                         "$GOPATH/pkg/mod",
                         "$GOMODCACHE",
                         "~/.cache/go-build",
                         "~/.m2",
                         "~/.local/share/flatpak",
                         "/var/lib/flatpak",
                         "~/snap",
                         "/snap",
                         "/var/lib/snapd"});
}

// The entry must not be empty, as its first character is read; FromText lets no blank line
// through.
ManagedTrees::Form ManagedTrees::FormOf(std::string_view entry) {
    if (entry.size() > 2 && entry[0] == '*' && paths::IsSeparator(entry[1]) && !HasSeparator(entry.substr(2)))
        return Form::HoldsFile;
    // The first character is enough without a separator: "$GOMODCACHE" is a Path, ".git" a Name.
    if (HasSeparator(entry) || entry.front() == '~' || entry.front() == '$' || entry.front() == '%')
        return Form::Path;
    return Form::Name;
}

// The result is a view into `entry` and lives no longer than its text.
std::string_view ManagedTrees::Operand(std::string_view entry) {
    return FormOf(entry) == Form::HoldsFile ? entry.substr(2) : entry;
}

// Gives an absolute path or an empty string, which callers take as "no such path". "~name/x" is
// not expanded: only a "~" alone or before a separator stands for the home folder.
std::string ManagedTrees::Expanded(std::string_view entry) {
    std::string start;
    std::string_view rest = entry;
    if (!entry.empty() && entry.front() == '~' && (entry.size() == 1 || paths::IsSeparator(entry[1]))) {
        start = platform::HomeFolder();
        rest.remove_prefix(1);
    } else if (!entry.empty() && (entry.front() == '$' || entry.front() == '%')) {
        const bool percent = entry.front() == '%';
        std::size_t end = 1;
        // With "%GOPATH%\pkg\mod" `end` stops at 7, the closing "%", which is dropped with the
        // name, leaving "\pkg\mod". With "$GOPATH/pkg/mod" it stops at 7 too, but on the
        // separator, which stays.
        while (end < entry.size() && !paths::IsSeparator(entry[end]) && !(percent && entry[end] == '%'))
            ++end;
        if (percent && (end >= entry.size() || entry[end] != '%'))
            return {}; // "%NAME" without its closing "%"
        const std::string name(entry.substr(1, end - 1));
        if (name.empty())
            return {};
        start = platform::EnvironmentValue(name);
        rest.remove_prefix(percent ? end + 1 : end);
    } else {
        return paths::IsAbsolute(entry) ? std::string(entry) : std::string();
    }
    if (start.empty())
        return {}; // the variable is not set
    std::string path = start;
    while (!rest.empty() && paths::IsSeparator(rest.front()))
        rest.remove_prefix(1);
    if (!rest.empty())
        path = paths::Join(path, rest);
    // A variable may hold a relative path; it would depend on the current folder, so it counts as
    // none.
    return paths::IsAbsolute(path) ? path : std::string();
}

std::string ManagedTrees::Text() const {
    std::string text;
    for (const auto& e : entries_) {
        text += e;
        text += '\n';
    }
    return text;
}

ManagedTrees ManagedTrees::FromText(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        // Without a final line break the end of the text closes the last line, and the two
        // minimums keep the cut within it.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        // The first of equal lines keeps its place. Equality is exact here, even where SameName
        // would ignore case.
        if (!line.empty() && std::find(entries.begin(), entries.end(), line) == entries.end())
            entries.emplace_back(line);
    }
    return ManagedTrees(std::move(entries));
}

ManagedCheck::ManagedCheck(const ManagedTrees& trees) {
    for (const auto& entry : trees.Entries()) {
        switch (ManagedTrees::FormOf(entry)) {
        case ManagedTrees::Form::Name: names_.push_back(entry); break;
        case ManagedTrees::Form::HoldsFile: files_.emplace_back(ManagedTrees::Operand(entry)); break;
        case ManagedTrees::Form::Path: {
            const std::string expanded = ManagedTrees::Expanded(entry);
            // A folder that does not exist is never met; one given through a
            // link is met as the folder it leads to.
            const std::string resolved = expanded.empty() ? std::string() : platform::ResolvedPath(expanded);
            // `path` and `end` are views into `resolved`, which must live until both are copied
            // below.
            const std::string_view path = paths::TrimSeparators(resolved);
            const std::string_view end = paths::SplitName(path).name;
            // Without a last name EndsAPath could not find the path, so it is left out of both
            // lists.
            if (path.empty() || end.empty())
                break;
            paths_.emplace_back(path);
            pathEnds_.emplace_back(end);
            break;
        }
        }
    }
}

bool ManagedCheck::IsNamed(std::string_view name) const {
    for (const auto& n : names_)
        if (SameName(n, name))
            return true;
    return false;
}

bool ManagedCheck::HoldsAFile(const platform::Folder& parent, std::string_view name, platform::Folder& child) const {
    for (const auto& file : files_) {
        // The breaks leave only the switch: a file that is not there leads on to the next one, and
        // only a hit ends the loop.
        switch (child.ListsFile(file)) {
        case platform::Folder::Listed::Yes: return true;
        case platform::Folder::Listed::No: break;
        case platform::Folder::Listed::Unknown:
            if (parent.HoldsFile(name, file))
                return true;
            break;
        }
    }
    return false;
}

bool ManagedCheck::ListingHoldsAFile(const platform::Folder& folder) const {
    std::size_t cursor = 0;
    std::string_view entry;
    Kind kind;
    // An entry counts only when listed as a file, so a folder named "pyvenv.cfg" marks nothing.
    while (folder.Peek(cursor, entry, kind))
        if (kind == Kind::File &&
            std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return SameName(f, entry); }))
            return true;
    return false;
}

// A cheap first test: a "registry" anywhere passes it, and IsPath then settles whether it is the
// one meant.
bool ManagedCheck::EndsAPath(std::string_view name) const {
    for (const auto& end : pathEnds_)
        if (SameName(end, name))
            return true;
    return false;
}

bool ManagedCheck::IsPath(std::string_view absolute) const {
    absolute = paths::TrimSeparators(absolute);
    for (const auto& path : paths_) {
        // Only the whole path matches, not a folder below it; the equal lengths also keep the
        // index below within both.
        if (path.size() != absolute.size())
            continue;
        bool same = true;
        // Compared byte by byte so that any two separators count as equal, which SameName on the
        // whole path would not allow.
        for (std::size_t i = 0; i < path.size() && same; ++i)
            same = (paths::IsSeparator(path[i]) && paths::IsSeparator(absolute[i])) ||
                   SameName(std::string_view(&path[i], 1), std::string_view(&absolute[i], 1));
        if (same)
            return true;
    }
    return false;
}

} // namespace fernwick

// Folders whose contents belong to a tool: a package manager's install
// (node_modules, site-packages), a version control system's store (.git), a
// virtual environment, a module cache, Flatpak's and Snap's trees. Their
// files only look like junk (a package's "~Cache.js", a ".orig" of a test
// fixture): the tool removes them, not a cleaner. A scan leaves such folders
// out as it leaves an excluded folder out: neither entered nor reported.
//
// One entry a line, in three forms:
// - a name without a separator ("node_modules", ".git"): every folder of that
//   name, wherever it stands (on Windows without regard to ASCII case);
// - "*/NAME" ("*\NAME" on Windows too): every folder that holds a file NAME
//   ("*/pyvenv.cfg", a Python virtual environment);
// - a path: that folder. It may start with "~" (the home folder) or a
//   variable ("$GOMODCACHE", "%LOCALAPPDATA%"); a path whose variable is not
//   set, that is not absolute once expanded, or that does not exist is passed
//   over.
// A scan's roots are walked whatever the list says: a root named by the user
// is scanned even inside a managed tree; the list applies to the folders the
// walk comes upon below it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

class ManagedTrees {
public:
    enum class Form { Name, HoldsFile, Path };

    // Leaves nothing out.
    ManagedTrees() = default;
    explicit ManagedTrees(std::vector<std::string> entries);

    // The trees of this platform's common tools.
    static ManagedTrees Defaults();

    const std::vector<std::string>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

    // The form of one entry, and the name or path it gives: the folder's
    // name, the file's name, or the path as written.
    static Form FormOf(std::string_view entry);
    static std::string_view Operand(std::string_view entry);
    // A path entry with its "~" or leading variable expanded; empty when it
    // cannot be (the variable is not set) or is not absolute then.
    static std::string Expanded(std::string_view entry);

    // The entries, one a line; and back. Blank lines and surrounding spaces
    // are passed over.
    std::string Text() const;
    static ManagedTrees FromText(std::string_view text);

    bool operator==(const ManagedTrees& other) const = default;

private:
    std::vector<std::string> entries_;
};

} // namespace fernwick

// The walk's and read-ahead's one test of whether a subfolder is a managed
// tree (ManagedTrees.h), made once per walk: names compared as they are,
// paths expanded and resolved, those that do not exist dropped. Asked for
// each subfolder before the walk opens it, so that a tree left out is never
// opened, reported nor read ahead, as an excluded folder.
//
// The cost per subfolder: a comparison of its name with the names and with
// the last names of the paths; only a folder named as a path ends
// ("registry", ".m2") has its absolute path built and compared. While the
// list has a "*/NAME" entry, the folder's own listing tells whether it holds
// the file: its first part is read once the folder is opened, before its
// event (the only system call the walk makes earlier than it would), and a
// listing longer than that part, or one that does not give kinds, costs one
// look for the file (POSIX statx; Windows, whose listing comes entry by
// entry, always GetFileAttributesExW).
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "ManagedCheck.h is private to the scanner library"
#endif

#include "ManagedTrees.h"
#include "Platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

class ManagedCheck {
public:
    // Leaves nothing out.
    ManagedCheck() = default;
    explicit ManagedCheck(const ManagedTrees& trees);

    bool Empty() const { return names_.empty() && files_.empty() && paths_.empty(); }
    // Whether a subfolder's absolute path is ever needed: only for paths.
    bool HasPaths() const { return !paths_.empty(); }

    // Whether the subfolder `name` is left out by its name or its path, which
    // is told before it is opened. `absolute` gives its absolute path (empty
    // when it cannot be told), and is called only when a path ends in
    // `name`. Safe to call from several threads at once.
    template <class AbsolutePath>
    bool LeavesOut(std::string_view name, AbsolutePath&& absolute) const {
        if (IsNamed(name))
            return true;
        return EndsAPath(name) && IsPath(absolute());
    }

    // The files that make a folder holding one a managed tree ("*/NAME").
    const std::vector<std::string>& Files() const { return files_; }
    // Whether the folder `child`, just opened, holds one of them: told by its
    // own listing where that is in memory whole (read now, as the walk would
    // read it next), else by one look below `parent` for each.
    bool HoldsAFile(const platform::Folder& parent, std::string_view name, platform::Folder& child) const;
    // Whether a listing read ahead holds one: by its entries, no look.
    bool ListingHoldsAFile(const platform::Folder& folder) const;

private:
    bool IsNamed(std::string_view name) const;
    bool EndsAPath(std::string_view name) const;
    bool IsPath(std::string_view absolute) const;

    std::vector<std::string> names_;
    std::vector<std::string> files_;
    std::vector<std::string> paths_;    // absolute and resolved, without a trailing separator
    std::vector<std::string> pathEnds_; // the last name of each
};

} // namespace fernwick

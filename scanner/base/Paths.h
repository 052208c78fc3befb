// Paths as the scanner and its front ends write them: which characters
// separate folders, where a path's root ends, how a folder and a name are put
// together and taken apart. Decided here once for every system, from the
// platform's separator (FileFacts.h's kSeparator).
//
// On POSIX only "/" separates, and the only root is "/". On Windows "\" and
// "/" both separate, and a root is one of
//   "\"                          the current drive's root
//   "C:" or "C:\"                a drive ("C:x" is relative to C:'s current folder)
//   "\\server\share\"            a share; "\\server\share" alone is one too
//   "\\?\C:\", "\\?\UNC\server\share\", "\\.\device\"
//                                the long and device forms, whose rest the
//                                system takes as it is
// Paths are bytes; nothing here reads the file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::paths {

// Whether `c` separates two folders of a path.
bool IsSeparator(char c);

// The separator a path built here gets: kSeparator.
char Separator();

// `folder` and `name` with one separator between them, none added after a
// folder that ends in one ("/", "C:\", "Downloads/"). An empty folder gives
// a separator and the name, as the root of the file system would.
std::string Join(std::string_view folder, std::string_view name);
// The same in place, for a path that is built up name by name.
void Append(std::string& path, std::string_view name);

// The root at the start of `path` as it is written (see above), with the
// separator that ends it when there is one; empty for a relative path.
std::string_view Root(std::string_view path);
// The root as a folder to open: its separator added where it has none ("C:"
// would be drive C's current folder, "\\server\share" is the share's root).
// Empty for a relative path.
std::string RootFolder(std::string_view path);
// Whether `path` names the same place whatever the current folder is: it
// starts with a root.
bool IsAbsolute(std::string_view path);

// The names after the root, in order; doubled and trailing separators name
// nothing. "." and ".." are kept: what they mean is the caller's to decide.
std::vector<std::string_view> Components(std::string_view path);

// `path` without separators at its end; a root keeps its own ("/", "C:\").
std::string_view TrimSeparators(std::string_view path);

// A path taken apart before its last name: "a/b/c.tmp" is "a/b" and
// "c.tmp", "/c.tmp" is "/" and "c.tmp", "c.tmp" is "" and "c.tmp". The
// folder loses its separators at the end except a root's own; a path that
// ends in a separator has an empty name.
struct FolderAndName {
    std::string_view folder;
    std::string_view name;
};
FolderAndName SplitName(std::string_view path);

// The folder above `path`; empty for a root, or for a relative path of one name.
std::string_view Parent(std::string_view path);

// A path in UTF-8 (as ProgramArguments and the reports have it; on POSIX any
// bytes) as the standard library's path of the same file.
std::filesystem::path FilesystemPath(const std::string& path);

} // namespace fernwick::paths

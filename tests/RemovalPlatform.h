// What the removal tests make that each system makes its own way: links and
// read-only files. CMake picks the file (removal_platform_posix.cpp,
// removal_platform_win32.cpp).
#pragma once

#include <filesystem>

namespace fernwick::test {

// Makes `link` a symbolic link to the file `target`; false where the tests
// cannot make one here (Windows wants a privilege for it, Wine shows a Unix link
// to a file as the file itself).
bool LinkFile(const std::filesystem::path& link, const std::filesystem::path& target);

// Makes `link` a link to the folder `target`: a symbolic link on POSIX, a
// junction on Windows (under Wine, a Unix link, which it shows as a reparse
// point). UnlinkFolder removes it, and nothing it leads to.
bool LinkFolder(const std::filesystem::path& link, const std::filesystem::path& target);
void UnlinkFolder(const std::filesystem::path& link);

// Makes a file read-only as the system has it (Windows: the attribute; POSIX:
// no write permission for its owner), or writable again.
void SetReadOnly(const std::filesystem::path& file, bool readOnly);

} // namespace fernwick::test

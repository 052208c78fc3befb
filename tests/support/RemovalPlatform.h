// What the removal tests make that each system makes its own way: links,
// read-only files, and a Trash of the tests' own. CMake picks the file
// (removal_platform_posix.cpp, removal_platform_win32.cpp).
#pragma once

#include "RemovalValues.h"

#include <filesystem>
#include <memory>
#include <string>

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

// The Trash a test removes into, and the per-user data folder around it, for
// as long as it lives: on POSIX a freedesktop.org Trash in a temporary folder
// of its own ($XDG_DATA_HOME), on Windows the Recycle Bin (under Wine, the one
// the tests' environment names, made when missing).
class TestTrash {
public:
    TestTrash();
    ~TestTrash();
    TestTrash(const TestTrash&) = delete;
    TestTrash& operator=(const TestTrash&) = delete;

    // Where the contents of a trashed file stand.
    std::filesystem::path FileAt(const TrashPlace& place) const;
    // Whether its info file is there, which the desktop reads to show and
    // restore it (info/NAME.trashinfo; the Recycle Bin's $I file).
    bool HasInfoFile(const TrashPlace& place) const;
    // A folder of journals of the test's own, which does not exist yet (the
    // earlier version's journal would be last-removal.journal beside it).
    std::string JournalFolder() const;
    // Removes what a test left in the Trash at `place`.
    void Empty(const TrashPlace& place) const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

} // namespace fernwick::test

// What the POSIX files of the platform layer share.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include "FileFacts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace fernwick::platform {

// The kind of entry a file mode describes.
Kind KindFromMode(mode_t mode);

// Writes all of `contents` to `fd`: 0, or the system's error number.
int WriteAll(int fd, std::string_view contents);

// One line of a mount table in mountinfo's form ("ID PARENT MAJOR:MINOR ROOT
// MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS"), its paths
// unescaped (the table writes blanks, tabs, newlines and backslashes as \ooo).
struct MountLine {
    uint64_t id = 0, parent = 0;
    unsigned major = 0, minor = 0;
    std::string root;       // the folder of its file system that the mount shows
    std::string mountPoint; // where the mount shows it
    std::string type, source;
};
// False for a line that is not one.
bool ParseMountLine(std::string_view line, MountLine& out);

// A test's hands inside the removal (posix_remove.cpp); empty outside tests.
struct RemovalSeams {
    // The names staging folders are tried under, one per call, instead of
    // random ones: to plant something under them first.
    std::function<std::string()> stagingName = {};
    // Called once an entry stands in the staging folder (`staging`, its handle,
    // under `name`) and before it is read there: to change things in between.
    std::function<void(int staging, const std::string& name)> setAside = {};
    // Called once the entry has passed its first check and before it is moved
    // (to the staging folder or the Trash): to take it away in between.
    std::function<void()> beforeMove = {};
};
RemovalSeams& TestSeams();

} // namespace fernwick::platform

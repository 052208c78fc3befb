// What the POSIX files of the platform layer share.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include "FileFacts.h"
#include "Owned.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace fernwick::platform {

// The kind of entry a file mode describes.
Kind KindFromMode(mode_t mode);

// The system calls whose failures the layer handles itself (an interrupted
// call tried again, an error reported with the system's number), made through
// this table so that a test can make one of them fail. Holds the system's own
// functions unless a test changed them; tests change it only while no scan,
// read or removal runs.
struct SystemCalls {
    ssize_t (*read)(int fd, void* data, size_t size) = ::read;
    ssize_t (*pread)(int fd, void* data, size_t size, off_t offset) = ::pread;
    ssize_t (*write)(int fd, const void* data, size_t size) = ::write;
    ssize_t (*getdents64)(int fd, void* buffer, size_t size) = ::getdents64;
};
extern SystemCalls systemCalls;

// Closes a descriptor that a class outside this layer keeps as a plain number
// (its header is the window's too), and leaves -1 there: 0, or the close's
// error.
inline int CloseKept(intptr_t& handle) { return Fd(static_cast<int>(std::exchange(handle, -1))).Close(); }

// Writes all of `contents` to `fd`: 0, or the system's error number.
// `written` tells how much of it went out before an error.
int WriteAll(int fd, std::string_view contents);
int WriteAll(int fd, std::string_view contents, std::size_t& written);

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

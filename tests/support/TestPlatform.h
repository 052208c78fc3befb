// The few things a test asks of the system that differ between POSIX and
// Windows. CMake picks the file (test_platform_posix.cpp, test_platform_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace fernwick::test {

// How many files, folders and other handles the process holds open now.
std::size_t OpenHandleCount();

// How many threads the process runs now.
std::size_t ThreadCount();

// A file name the system takes but that naive code mangles, as UTF-8 text on
// Windows and as bytes on POSIX: bytes that are not UTF-8 there, characters
// outside the ANSI code page here.
std::string AwkwardFileName();

// The name of the account the tests run as, asked of the system itself (the
// password database, GetUserNameW), not of the environment; empty if unknown.
std::string SystemAccountName();

// Makes a fifo at `path` (UTF-8); false where the system has none to make
// (Windows has no named pipe in a folder).
bool MakeFifo(const std::string& path);

} // namespace fernwick::test

/*
 * Answers questions about the running process from Linux's /proc/self and the user database, and
 * makes awkward file names and fifos.
 */
#include "TestPlatform.h"

#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fernwick::test {

// Includes the descriptor the iteration itself holds open, so compare one count with another.
std::size_t OpenHandleCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The bytes FF and FE never occur in valid UTF-8.
std::string AwkwardFileName() { return "bad-\xFF\xFE-name"; }

std::string SystemAccountName() {
    const passwd* account = ::getpwuid(::getuid());
    return account ? account->pw_name : std::string();
}

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

} // namespace fernwick::test

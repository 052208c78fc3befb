/*
 * Counts the process's open descriptors and supplies a file name that is not valid UTF-8.
 */
#include "TestPlatform.h"

#include <filesystem>

namespace fernwick::test {

std::size_t OpenHandleCount() {
    std::size_t count = 0;
    // The count includes the iterator's own descriptor.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::string AwkwardFileName() { return "bad-\xFF\xFE-name"; }

} // namespace fernwick::test

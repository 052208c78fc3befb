/*
 * Makes links and switches write permission for the removal tests on POSIX, where one symlink call
 * serves files and folders alike.
 */
#include "RemovalPlatform.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fernwick::test {

bool LinkFile(const std::filesystem::path& link, const std::filesystem::path& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool LinkFolder(const std::filesystem::path& link, const std::filesystem::path& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

// unlink takes away the link itself; the folder it points to stays.
void UnlinkFolder(const std::filesystem::path& link) { ::unlink(link.c_str()); }

void SetReadOnly(const std::filesystem::path& file, bool readOnly) { ::chmod(file.c_str(), readOnly ? 0444 : 0644); }

} // namespace fernwick::test

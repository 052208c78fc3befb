// The removal log on POSIX.
#include "AppendLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fernwick {
namespace {

constexpr const char* kLineEnd = "\n";

} // namespace

bool AppendLog::Open(const std::string& path) {
    Close();
    // O_NONBLOCK so that a fifo planted at the name cannot hang the open; it is
    // refused below like every other kind of entry that is not a regular file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        error_ = stated ? EINVAL : errno;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    handle_ = fd;
    error_ = 0;
    return true;
}

bool AppendLog::AppendLine(std::string_view line) {
    if (handle_ < 0)
        return false;
    std::string record(line);
    record += kLineEnd;
    std::string_view rest = record;
    while (!rest.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle_), rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void AppendLog::Close() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

} // namespace fernwick

// The removal log on POSIX.
#include "AppendLog.h"
#include "PlatformRemoval.h"
#include "posix_support.h"

#include <string>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

namespace fernwick::platform {
namespace {

// Makes the folders of `path` (all but its last component) that are missing,
// mode 0700: they hold what is the user's alone.
int MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

} // namespace

int WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

const int kMissingFileError = ENOENT;

int ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st;
    int error = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
    char buffer[65536];
    while (error == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return error;
}

int ReplaceWholeFile(const std::string& path, std::string_view contents) {
    if (const int error = MakeParents(path))
        return error;
    // Written beside it under a name of its own, then renamed over it: a crash
    // leaves the old file or the new one, never half of one.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // Not synced: a journal that a crash takes back to its last state costs an
    // undo that finds fewer files, never a file; and a sync would hold up the
    // removal that starts it anew.
    int error = WriteAll(fd, contents);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

} // namespace fernwick::platform

namespace fernwick::platform {

const int kFileExistsError = EEXIST;

LockedFile::~LockedFile() { Close(); }

int LockedFile::Create(const std::string& path) {
    Close();
    if (const int error = MakeParents(path))
        return error;
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // Nobody else knows the name yet: the lock is free.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        ::close(fd);
        return error;
    }
    handle_ = fd;
    path_ = path;
    return 0;
}

LockedFile::Opened LockedFile::Open(const std::string& path, int& error) {
    Close();
    error = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return error == ENOENT ? Opened::Missing : Opened::Failed;
    }
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        error = ::fstat(fd, &held) != 0 ? errno : EINVAL;
        ::close(fd);
        return Opened::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Opened::Busy : Opened::Failed;
    }
    // The one who held it before may have removed or renamed it meanwhile:
    // then what is held is no longer the file of that name.
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        ::close(fd);
        return Opened::Missing;
    }
    ::fcntl(fd, F_SETFL, O_RDWR | O_APPEND);
    handle_ = fd;
    path_ = path;
    return Opened::Done;
}

int LockedFile::Append(std::string_view bytes) {
    if (handle_ < 0)
        return EBADF;
    return WriteAll(static_cast<int>(handle_), bytes);
}

int LockedFile::ReadAt(int64_t offset, char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (true) {
        const ssize_t n = ::pread(static_cast<int>(handle_), buffer, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        got = static_cast<std::size_t>(n);
        return 0;
    }
}

int64_t LockedFile::Size() {
    struct stat st;
    return handle_ >= 0 && ::fstat(static_cast<int>(handle_), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int LockedFile::Truncate(int64_t size) {
    return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int LockedFile::Rename(const std::string& to) {
    if (const int error = MakeParents(to))
        return error;
    // A link where the new name should be is not ours to replace: the rename
    // refuses a taken name (or, where the file system cannot refuse, a link
    // and an unlink of our own name do).
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL)
            return errno;
        if (::link(path_.c_str(), to.c_str()) != 0)
            return errno;
        ::unlink(path_.c_str());
    }
    path_ = to;
    return 0;
}

int LockedFile::Remove() {
    // Removed while it is held: whoever waits for it finds it gone.
    const int error = ::unlink(path_.c_str()) == 0 ? 0 : errno;
    Close();
    return error;
}

void LockedFile::Close() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_)); // the lock goes with it
    handle_ = -1;
    path_.clear();
}

} // namespace fernwick::platform

// The removal log on POSIX.
#include "AppendLog.h"
#include "PlatformRemoval.h"
#include "posix_support.h"

#include <string>
#include <utility>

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
    platform::Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!fd.Valid()) {
        error_ = errno;
        return false;
    }
    struct stat st;
    const bool stated = ::fstat(fd.Get(), &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        error_ = stated ? EINVAL : errno;
        return false;
    }
    ::fcntl(fd.Get(), F_SETFL, O_WRONLY | O_APPEND);
    handle_ = fd.Release();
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
        const ssize_t n = platform::systemCalls.write(static_cast<int>(handle_), rest.data(), rest.size());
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

void AppendLog::Close() { platform::CloseKept(handle_); }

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

int WriteAll(int fd, std::string_view contents, std::size_t& written) {
    written = 0;
    while (written < contents.size()) {
        const ssize_t n = systemCalls.write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteAll(int fd, std::string_view contents) {
    std::size_t written = 0;
    return WriteAll(fd, contents, written);
}

const int kMissingFileError = ENOENT;

int ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        return errno;
    struct stat st;
    int error = ::fstat(fd.Get(), &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
    char buffer[65536];
    while (error == 0) {
        const ssize_t n = systemCalls.read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    fd.Reset();
    return error;
}

int ReplaceWholeFile(const std::string& path, std::string_view contents) {
    if (const int error = MakeParents(path))
        return error;
    // Written beside it under a name of its own, then renamed over it: a crash
    // leaves the old file or the new one, never half of one.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid())
        return errno;
    // Not synced: a journal that a crash takes back to its last state costs an
    // undo that finds fewer files, never a file; and a sync would hold up the
    // removal that starts it anew.
    int error = WriteAll(fd.Get(), contents);
    if (const int closed = fd.Close(); closed != 0 && error == 0)
        error = closed;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

} // namespace fernwick::platform

namespace fernwick::platform {

const int kFileExistsError = EEXIST;

int LockedFile::Create(const std::string& path) {
    Close();
    if (const int error = MakeParents(path))
        return error;
    Fd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid())
        return errno;
    // Nobody else knows the name yet: the lock is free.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return error;
    }
    handle_ = std::move(fd);
    path_ = path;
    return 0;
}

LockedFile::Opened LockedFile::Open(const std::string& path, int& error) {
    Close();
    error = 0;
    Fd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        error = errno;
        return error == ENOENT ? Opened::Missing : Opened::Failed;
    }
    struct stat held, named;
    if (::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode)) {
        error = ::fstat(fd.Get(), &held) != 0 ? errno : EINVAL;
        return Opened::Failed;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        return error == EWOULDBLOCK ? Opened::Busy : Opened::Failed;
    }
    // The one who held it before may have removed or renamed it meanwhile:
    // then what is held is no longer the file of that name.
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return Opened::Missing;
    ::fcntl(fd.Get(), F_SETFL, O_RDWR | O_APPEND);
    handle_ = std::move(fd);
    path_ = path;
    return Opened::Done;
}

int LockedFile::Append(std::string_view bytes) {
    if (!handle_.Valid())
        return EBADF;
    std::size_t written = 0;
    const int error = WriteAll(handle_.Get(), bytes, written);
    // A full disk may take part of a record: what went out of it is cut off
    // again, so that the file ends with its last whole record (the lock keeps
    // every other writer out meanwhile). Where even that fails, the journal's
    // reader drops the torn record when it opens the file.
    struct stat st;
    if (error != 0 && written > 0 && ::fstat(handle_.Get(), &st) == 0 &&
        static_cast<std::size_t>(st.st_size) >= written) {
        [[maybe_unused]] const int cut = ::ftruncate(handle_.Get(), st.st_size - static_cast<off_t>(written));
    }
    return error;
}

int LockedFile::ReadAt(int64_t offset, char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (true) {
        const ssize_t n = systemCalls.pread(handle_.Get(), buffer, size, offset);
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
    return handle_.Valid() && ::fstat(handle_.Get(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int LockedFile::Truncate(int64_t size) { return ::ftruncate(handle_.Get(), static_cast<off_t>(size)) == 0 ? 0 : errno; }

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
    handle_.Reset(); // the lock goes with it
    path_.clear();
}

} // namespace fernwick::platform

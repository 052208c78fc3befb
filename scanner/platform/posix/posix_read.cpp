// Reading a found file's contents on POSIX. O_NOFOLLOW refuses a link at the
// end of the path, and O_NONBLOCK keeps the open of a fifo from waiting for a
// writer (and of a serial line from waiting for a carrier); what was opened is
// then read from the descriptor itself, so nothing is looked up by name twice.
#include "Platform.h"
#include "posix_support.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fernwick::platform {
namespace {

TimeStamp Stamp(const struct statx_timestamp& t) { return TimeStamp{t.tv_sec, static_cast<int32_t>(t.tv_nsec), true}; }

void FillWhat(const struct statx& st, EntryStat& what) {
    what.valid = true;
    what.kind = KindFromMode(st.stx_mode);
    what.size = static_cast<int64_t>(st.stx_size);
    what.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    what.inode = st.stx_ino;
    what.birth = (st.stx_mask & STATX_BTIME) ? Stamp(st.stx_btime) : TimeStamp{};
    what.lastWrite = Stamp(st.stx_mtime);
}

} // namespace

const int kNoSuchEntry = ENOENT;

void ReadFolder::Close() { fd_.Reset(); }

bool ReadFolder::IsOpen() const { return fd_.Valid(); }

bool IsNoSuchEntry(int error) { return error == ENOENT || error == ENOTDIR; }

int ReadFolder::StatEntry(const std::string& name, EntryStat& what) const {
    what = EntryStat{};
    if (!fd_.Valid())
        return EBADF;
    struct statx st;
    if (::statx(fd_.Get(), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0)
        return errno;
    FillWhat(st, what);
    return 0;
}

int ReadFolder::ListNames(std::vector<std::string>& names, std::size_t most) const {
    names.clear();
    if (!fd_.Valid())
        return EBADF;
    // The held handle reads nothing (O_PATH): the folder itself, opened anew
    // through it, is listed.
    Fd fd(::openat(fd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid())
        return errno;
    DIR* dir = ::fdopendir(fd.Get());
    if (!dir)
        return errno; // read before the descriptor is closed
    fd.Release();     // closed with the listing from here on
    errno = 0;
    while (names.size() < most) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

int ReadFolder::Reach(const std::string& root, const std::vector<std::string>& components) {
    Close();
    // O_PATH reads nothing and waits for nothing: a folder without leave to
    // list it may still be gone through, as the walk went through it.
    Fd fd(::open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        return errno;
    for (const auto& component : components) {
        Fd next(::openat(fd.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int error = errno;
        fd.Reset();
        if (!next.Valid())
            return error;
        fd = std::move(next);
    }
    fd_ = std::move(fd);
    return 0;
}

int ReadHandle::Open(const std::string& path, EntryStat& what) { return OpenAt(AT_FDCWD, path, what); }

int ReadHandle::OpenIn(const ReadFolder& folder, const std::string& name, EntryStat& what) {
    if (!folder.IsOpen())
        return EBADF;
    return OpenAt(folder.fd_.Get(), name, what);
}

int ReadHandle::OpenAt(int at, const std::string& path, EntryStat& what) {
    what = EntryStat{};
    handle_.Reset();
    const int fd = ::openat(at, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ELOOP (EMLINK on some BSDs) also comes from too many links on the
        // way; the entry itself tells whether it is the link at the end.
        struct stat st;
        if ((error == ELOOP || error == EMLINK) && ::fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            what.valid = true;
            what.kind = Kind::Link;
            return 0;
        }
        return error;
    }
    handle_.Reset(fd);
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return errno;
    FillWhat(st, what);
    // A regular file reads the same either way; blocking again keeps a lease
    // or a lock from turning a read into EAGAIN.
    if (what.kind == Kind::File) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
            return errno;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    return 0;
}

int ReadHandle::Read(char* data, std::size_t size, std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = systemCalls.read(handle_.Get(), data, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

} // namespace fernwick::platform

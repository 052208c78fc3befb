// Folder listings on POSIX: one directory handle per level, subfolders opened
// relative to their parent's handle, names read in batches with getdents64.
#include "Platform.h"
#include "posix_support.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace fernwick {

const char kSeparator = '/';

} // namespace fernwick

namespace fernwick::platform {
namespace {

constexpr std::size_t kBufferSize = 32 * 1024;

// Listing buffers are reused: a walk opens and closes a folder for every folder
// it meets, and a fresh 32 KiB allocation each time shows in the profile.
// A buffer goes back as its folder closes, which may be while an exception
// (out of memory in the listener, say) unwinds the walk: giving one back
// needs no memory, so the pool's room is taken when it is made.
struct BufferPool {
    static constexpr std::size_t kKept = 256;
    BufferPool() { free.reserve(kKept); }
    std::vector<std::unique_ptr<char[]>> free;
    std::unique_ptr<char[]> Take() {
        if (free.empty())
            return std::unique_ptr<char[]>(new char[kBufferSize]);
        auto b = std::move(free.back());
        free.pop_back();
        return b;
    }
    void Give(std::unique_ptr<char[]> b) noexcept {
        if (free.size() < free.capacity())
            free.push_back(std::move(b));
    }
};

BufferPool& Pool() {
    thread_local BufferPool pool;
    return pool;
}

Kind KindFromDirentType(unsigned char type) {
    switch (type) {
    case DT_DIR: return Kind::Folder;
    case DT_REG: return Kind::File;
    case DT_LNK: return Kind::Link;
    case DT_UNKNOWN: return Kind::Unknown;
    default: return Kind::Other;
    }
}

TimeStamp Stamp(const struct statx_timestamp& t) { return TimeStamp{t.tv_sec, static_cast<int32_t>(t.tv_nsec), true}; }

void FillStat(std::string_view name, const struct statx& sx, EntryStat& out) {
    out.valid = true;
    out.kind = KindFromMode(sx.stx_mode);
    out.size = static_cast<int64_t>(sx.stx_size);
    out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.inode = sx.stx_ino;
    out.lastWrite = Stamp(sx.stx_mtime);
    out.lastAccess = Stamp(sx.stx_atime);
    // File systems that keep no birth time get the last change instead: the
    // oldest stamp a POSIX system is sure to have.
    out.birth = (sx.stx_mask & STATX_BTIME) ? Stamp(sx.stx_btime) : TimeStamp{};
    out.creation = out.birth.valid ? out.birth : out.lastWrite;
    uint32_t attributes = AttributesFromKind(name, out.kind);
    if (out.kind != Kind::Link && !(sx.stx_mode & S_IWUSR))
        attributes = (attributes & ~kNormal) | kReadOnly;
    out.attributes = attributes;
}

constexpr unsigned kStatMask = STATX_BASIC_STATS | STATX_BTIME;

bool StatAt(int dirfd, const char* name, int flags, std::string_view shownName, EntryStat& out) {
    struct statx sx;
    if (statx(dirfd, name, flags | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0)
        return false;
    FillStat(shownName, sx, out);
    return true;
}

// Names handed in as string_view are not NUL-terminated; the syscalls want them so.
struct CName {
    char text[NAME_MAX + 1];
    bool ok;
    explicit CName(std::string_view name) : ok(name.size() <= NAME_MAX) {
        if (!ok) {
            text[0] = 0;
            return;
        }
        std::memcpy(text, name.data(), name.size());
        text[name.size()] = 0;
    }
};

bool IsMountRoot(const struct statx& sx) {
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// File systems on which every folder of a mount carries the mount's device
// number. There a refusal to cross a mount point is the whole test for "another
// file system", and a subfolder needs no statx of its own before it is read: a
// tenth of a plain walk's time. Not so on btrfs, whose subvolumes have device
// numbers of their own without being mounts; everything not listed here gets
// the full test.
bool HasUniformDevice(int fd) {
    struct statfs sf;
    if (::fstatfs(fd, &sf) != 0)
        return false;
    switch (sf.f_type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC: return true;
    default: return false;
    }
}

// Kernels before 5.6 lack openat2, and some sandboxes refuse it.
std::atomic<bool> openat2Usable{true};

// Opens the subfolder `name` unless that means crossing into another mount
// (EXDEV) or following a link (ELOOP). -1 with errno ENOSYS when openat2 cannot
// be used here.
int OpenSameMount(int dirfd, const char* name) {
    if (!openat2Usable.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, dirfd, name, &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        openat2Usable.store(false, std::memory_order_relaxed);
        errno = ENOSYS;
    }
    return static_cast<int>(fd);
}

// Why a subfolder could not be opened, with what can be read about it.
Folder::Open OpenFailure(int error, int dirfd, const char* cname, std::string_view name, EntryStat& self) {
    if (error == EMFILE || error == ENFILE)
        return Folder::Open::NoHandles;
    // A link (ELOOP, or ENOTDIR for a link to a file) is never entered.
    if (error == ELOOP || error == ENOTDIR)
        return Folder::Open::NotEntered;
    StatAt(dirfd, cname, AT_SYMLINK_NOFOLLOW, name, self);
    return Folder::Open::Failed;
}

} // namespace

Kind KindFromMode(mode_t mode) {
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISLNK(mode))
        return Kind::Link;
    return Kind::Other;
}

uint32_t AttributesFromKind(std::string_view name, Kind kind) {
    uint32_t a = 0;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        a |= kHidden;
    switch (kind) {
    case Kind::Folder: a |= kDirectory; break;
    case Kind::Link: a |= kReparsePoint; break;
    case Kind::Other: a |= kSystem; break;
    default: break;
    }
    return a ? a : kNormal;
}

Folder::~Folder() { Close(); }

Folder::Folder(Folder&& other) noexcept { *this = std::move(other); }

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this == &other)
        return *this;
    Close();
    handle_ = other.handle_;
    buffer_ = std::move(other.buffer_);
    capacity_ = other.capacity_;
    pos_ = other.pos_;
    end_ = other.end_;
    peekable_ = other.peekable_;
    exhausted_ = other.exhausted_;
    parts_ = other.parts_;
    changed_ = other.changed_;
    listedInode_ = other.listedInode_;
    error_ = other.error_;
    device_ = other.device_;
    inode_ = other.inode_;
    uniformDevice_ = other.uniformDevice_;
    other.handle_ = -1;
    other.capacity_ = other.pos_ = other.end_ = 0;
    other.exhausted_ = true;
    other.parts_ = 0;
    return *this;
}

void Folder::Close() {
    changed_ = TimeStamp{};
    listedInode_ = 0;
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_)); // never retried: the descriptor is gone either way
    handle_ = -1;
    if (buffer_ && capacity_ == kBufferSize)
        Pool().Give(std::move(buffer_));
    buffer_.reset();
    capacity_ = pos_ = end_ = 0;
    exhausted_ = true;
    peekable_ = false;
}

bool Folder::IsOpen() const { return handle_ >= 0; }

Folder::Open Folder::OpenRoot(const std::string& path, EntryStat& self) {
    Close();
    error_ = 0;
    int fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return (errno == EMFILE || errno == ENFILE) ? Open::NoHandles : Open::Failed;
    }
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0) {
        error_ = errno;
        ::close(fd);
        return Open::Failed;
    }
    FillStat(".", sx, self);
    handle_ = fd;
    device_ = self.device;
    inode_ = self.inode;
    uniformDevice_ = HasUniformDevice(fd);
    buffer_ = Pool().Take();
    capacity_ = kBufferSize;
    exhausted_ = false;
    return Open::Ok;
}

Folder::Open Folder::OpenChild(const Folder& parent, std::string_view name, EntryStat& self) {
    Close();
    error_ = 0;
    CName cname(name);
    if (!cname.ok || parent.handle_ < 0) {
        error_ = cname.ok ? EBADF : ENAMETOOLONG;
        return Open::Failed;
    }
    const int dirfd = static_cast<int>(parent.handle_);
    if (parent.uniformDevice_) {
        // `self` stays unread: whoever wants the details reads them through the
        // parent, which lists the folder.
        const int fd = OpenSameMount(dirfd, cname.text);
        if (fd >= 0) {
            handle_ = fd;
            device_ = parent.device_;
            inode_ = 0;
            uniformDevice_ = true;
            buffer_ = Pool().Take();
            capacity_ = kBufferSize;
            exhausted_ = false;
            return Open::Ok;
        }
        if (errno == EXDEV)
            return Open::NotEntered;
        if (errno != ENOSYS) {
            error_ = errno;
            return OpenFailure(error_, dirfd, cname.text, name, self);
        }
    }
    int fd = ::openat(dirfd, cname.text, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return OpenFailure(error_, dirfd, cname.text, name, self);
    }
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0) {
        error_ = errno;
        ::close(fd);
        return Open::Failed;
    }
    FillStat(name, sx, self);
    if (self.device != parent.device_ || IsMountRoot(sx)) {
        ::close(fd);
        return Open::NotEntered;
    }
    handle_ = fd;
    device_ = self.device;
    inode_ = self.inode;
    uniformDevice_ = parent.uniformDevice_;
    buffer_ = Pool().Take();
    capacity_ = kBufferSize;
    exhausted_ = false;
    return Open::Ok;
}

bool Folder::Fill() {
    if (exhausted_ || handle_ < 0)
        return false;
    ssize_t n;
    do {
        n = ::getdents64(static_cast<int>(handle_), buffer_.get(), capacity_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        if (n < 0)
            error_ = errno;
        exhausted_ = true; // end of listing, or an error that ends this folder only
        return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    ++parts_;
    peekable_ = true;
    return true;
}

bool Folder::Next(std::string_view& name, Kind& kind) {
    if (pos_ >= end_ && !Fill())
        return false;
    auto* d = reinterpret_cast<const struct dirent64*>(buffer_.get() + pos_);
    pos_ += d->d_reclen;
    name = std::string_view(d->d_name);
    kind = KindFromDirentType(d->d_type);
    if (kind == Kind::Unknown) {
        // Some file systems leave the type out of the listing.
        EntryStat st;
        kind = Stat(name, st) ? st.kind : Kind::Other;
    }
    return true;
}

uint64_t Folder::Identify() {
    if (inode_ == 0 && handle_ >= 0) {
        struct stat st;
        if (::fstat(static_cast<int>(handle_), &st) == 0)
            inode_ = st.st_ino;
    }
    return inode_;
}

void Folder::Drain() {
    if (handle_ < 0)
        return;
    // Opened without its details: learn who it is while the handle is here,
    // so that Reopen can tell it again.
    Identify();
    if (exhausted_ && pos_ == 0 && end_ == capacity_) {
        // The whole listing is in memory already, at its size.
        ::close(static_cast<int>(handle_));
        handle_ = -1;
        peekable_ = false;
        return;
    }
    // Keep what is left of the current batch, then append every later batch.
    // The listing in memory is no new part: what Peek showed of the current
    // batch is all it shows.
    const uint32_t parts = parts_;
    std::vector<char> rest(buffer_.get() + pos_, buffer_.get() + end_);
    while (!exhausted_) {
        if (!Fill())
            break;
        rest.insert(rest.end(), buffer_.get(), buffer_.get() + end_);
    }
    ::close(static_cast<int>(handle_));
    handle_ = -1;
    if (capacity_ == kBufferSize)
        Pool().Give(std::move(buffer_));
    capacity_ = rest.size();
    buffer_.reset(new char[capacity_ ? capacity_ : 1]);
    if (!rest.empty())
        std::memcpy(buffer_.get(), rest.data(), rest.size());
    pos_ = 0;
    end_ = rest.size();
    exhausted_ = true;
    parts_ = parts;
    peekable_ = false;
}

bool Folder::OpenAhead(const Folder& anchor, const std::string& relative) {
    Close();
    error_ = 0;
    if (anchor.handle_ < 0 || relative.empty() || !openat2Usable.load(std::memory_order_relaxed))
        return false;
    // No link in any part of the path, no other mount, nothing above the anchor:
    // the folder the walk reaches one name at a time, or none.
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const long opened = ::syscall(SYS_openat2, static_cast<int>(anchor.handle_), relative.c_str(), &how, sizeof how);
    if (opened < 0) {
        if (errno == ENOSYS || errno == EPERM)
            openat2Usable.store(false, std::memory_order_relaxed);
        return false;
    }
    const int fd = static_cast<int>(opened);
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_CTIME, &sx) != 0) {
        ::close(fd);
        return false;
    }
    // A change within the clock's last tick may not move the stamp again: a
    // folder changed that lately is left to the walk.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t sinceChange = (static_cast<int64_t>(now.tv_sec) - sx.stx_ctime.tv_sec) * 1'000'000'000 +
                                (now.tv_nsec - static_cast<int64_t>(sx.stx_ctime.tv_nsec));
    if (sinceChange < kSettledNanoseconds) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    changed_ = Stamp(sx.stx_ctime);
    inode_ = listedInode_ = sx.stx_ino;
    device_ = anchor.device_;
    uniformDevice_ = anchor.uniformDevice_;
    // Read into a buffer the thread keeps, then kept at the size it takes.
    thread_local std::unique_ptr<char[]> scratch(new char[kAheadBytes]);
    std::size_t end = 0;
    for (;;) {
        // Room for the longest entry, or the listing is left to the walk.
        if (kAheadBytes - end < sizeof(struct dirent64) + NAME_MAX + 1) {
            Close();
            return false;
        }
        const ssize_t n = ::getdents64(fd, scratch.get() + end, kAheadBytes - end);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Close();
            return false;
        }
        if (n == 0)
            break;
        end += static_cast<std::size_t>(n);
    }
    buffer_.reset(new char[end ? end : 1]);
    std::memcpy(buffer_.get(), scratch.get(), end);
    capacity_ = end;
    end_ = end;
    exhausted_ = true;
    parts_ = 1;
    peekable_ = true;
    return true;
}

namespace {

// A second handle on the open folder `handle`, or -1.
int SecondHandle(intptr_t handle) { return handle < 0 ? -1 : ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0); }

} // namespace

bool Folder::LendTo(ReadFolder& out) const {
    const int fd = SecondHandle(handle_);
    if (fd < 0)
        return false;
    out.Close();
    // The reader opens and looks up entries through it, and lists the folder
    // through a handle opened anew, never through this one's position.
    out.fd_ = fd;
    return true;
}

bool Folder::Duplicate(Folder& out) const {
    const int fd = SecondHandle(handle_);
    if (fd < 0)
        return false;
    out.Close();
    // The copy shares the listing's position, so it never reads the listing:
    // it is only there to open subfolders through.
    out.handle_ = fd;
    out.device_ = device_;
    out.inode_ = inode_;
    out.uniformDevice_ = uniformDevice_;
    out.error_ = 0;
    return true;
}

void Folder::TakeListing(Folder& ahead) {
    if (handle_ < 0 || !ahead.changed_.valid || !ahead.buffer_)
        return;
    if (buffer_ && capacity_ == kBufferSize)
        Pool().Give(std::move(buffer_));
    buffer_ = std::move(ahead.buffer_);
    capacity_ = ahead.capacity_;
    pos_ = ahead.pos_;
    end_ = ahead.end_;
    exhausted_ = true;
    parts_ = ahead.parts_;
    peekable_ = false;
    changed_ = ahead.changed_;
    listedInode_ = ahead.listedInode_;
    ahead.Close();
}

bool Folder::ReadAgainIfChanged() {
    if (!changed_.valid || handle_ < 0)
        return false;
    const TimeStamp then = changed_;
    changed_ = TimeStamp{};
    struct statx sx;
    if (statx(static_cast<int>(handle_), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_CTIME, &sx) == 0 &&
        sx.stx_ino == listedInode_ && sx.stx_ctime.tv_sec == then.seconds &&
        static_cast<int32_t>(sx.stx_ctime.tv_nsec) == then.nanoseconds)
        return false;
    // Listed anew from the beginning, as the walk would have listed it.
    buffer_ = Pool().Take();
    capacity_ = kBufferSize;
    pos_ = end_ = 0;
    peekable_ = false;
    error_ = 0;
    exhausted_ = ::lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0;
    if (exhausted_)
        error_ = errno;
    return true;
}

std::size_t Folder::ListingBytes() const { return buffer_ ? capacity_ : 0; }

std::size_t Folder::PartBytes() const { return buffer_ ? end_ : 0; }

bool Folder::Peek(std::size_t& cursor, std::string_view& name, Kind& kind) const {
    if (!peekable_ || !buffer_ || cursor >= end_)
        return false;
    auto* d = reinterpret_cast<const struct dirent64*>(buffer_.get() + cursor);
    cursor += d->d_reclen;
    name = std::string_view(d->d_name);
    kind = KindFromDirentType(d->d_type);
    return true;
}

bool Folder::Reopen(const Folder& child) {
    if (handle_ >= 0)
        return true;
    if (child.handle_ < 0)
        return false;
    int fd = ::openat(static_cast<int>(child.handle_), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

bool Folder::Stat(std::string_view name, EntryStat& out) const {
    CName cname(name);
    if (handle_ < 0 || !cname.ok)
        return false;
    return StatAt(static_cast<int>(handle_), cname.text, AT_SYMLINK_NOFOLLOW, name, out);
}

Folder::Listed Folder::ListsFile(std::string_view file) {
    if (parts_ == 0 && !exhausted_ && handle_ >= 0 && Fill()) {
        // The rest of the buffer too: for a folder of a few hundred entries
        // the one further call says the listing ends, which Next would have
        // made at its end.
        while (capacity_ - end_ >= sizeof(struct dirent64) + NAME_MAX + 1) {
            ssize_t n;
            do {
                n = ::getdents64(static_cast<int>(handle_), buffer_.get() + end_, capacity_ - end_);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                if (n < 0)
                    error_ = errno;
                exhausted_ = true;
                break;
            }
            end_ += static_cast<std::size_t>(n);
        }
    }
    if (!exhausted_ || error_ != 0 || !buffer_)
        return Listed::Unknown;
    for (std::size_t cursor = pos_; cursor < end_;) {
        auto* d = reinterpret_cast<const struct dirent64*>(buffer_.get() + cursor);
        cursor += d->d_reclen;
        if (std::string_view(d->d_name) != file)
            continue;
        if (d->d_type == DT_UNKNOWN)
            return Listed::Unknown;
        return d->d_type == DT_REG ? Listed::Yes : Listed::No;
    }
    return Listed::No;
}

bool Folder::HoldsFile(std::string_view folder, std::string_view file) const {
    // One lookup of "folder/file" relative to this folder: the walk asks it of
    // every subfolder, before it opens one, so it must cost no more than a
    // look. Only the type is asked for, of the entry itself (not followed).
    char path[2 * (NAME_MAX + 1)];
    if (handle_ < 0 || folder.empty() || file.empty() || folder.size() > NAME_MAX || file.size() > NAME_MAX)
        return false;
    std::memcpy(path, folder.data(), folder.size());
    path[folder.size()] = '/';
    std::memcpy(path + folder.size() + 1, file.data(), file.size());
    path[folder.size() + 1 + file.size()] = 0;
    struct statx sx;
    if (statx(static_cast<int>(handle_), path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE,
              &sx) != 0)
        return false;
    return S_ISREG(sx.stx_mode);
}

bool Folder::DeleteFile(std::string_view name) const {
    EntryStat st;
    if (!Stat(name, st) || st.kind == Kind::Folder || (st.attributes & kReadOnly))
        return false;
    CName cname(name);
    return ::unlinkat(static_cast<int>(handle_), cname.text, 0) == 0;
}

namespace {

bool IsFolder(const struct stat& st, uint64_t device, uint64_t inode) {
    return S_ISDIR(st.st_mode) && static_cast<uint64_t>(st.st_dev) == device &&
           static_cast<uint64_t>(st.st_ino) == inode;
}

} // namespace

// POSIX removes a folder only by its name: the look just before narrows the
// time another folder could take the name to the two calls, and what it could
// lose then is an empty folder.
bool Folder::RemoveFolder(std::string_view name, uint64_t device, uint64_t inode) const {
    CName cname(name);
    if (handle_ < 0 || !cname.ok)
        return false;
    struct stat st;
    if (::fstatat(static_cast<int>(handle_), cname.text, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsFolder(st, device, inode))
        return false;
    return ::unlinkat(static_cast<int>(handle_), cname.text, AT_REMOVEDIR) == 0;
}

bool RemoveFolderPath(const std::string& path, uint64_t device, uint64_t inode) {
    const char* const at = path.empty() ? "/" : path.c_str();
    struct stat st;
    if (::stat(at, &st) != 0 || !IsFolder(st, device, inode))
        return false;
    return ::rmdir(at) == 0;
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return ::stat(path.empty() ? "/" : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace fernwick::platform

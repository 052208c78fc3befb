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

} // namespace

// Kept with the size it was made with: at the walk's usual size it goes back
// to the pool.
std::unique_ptr<char[], Folder::BufferDeleter> Folder::PooledBuffer() {
    return {Pool().Take().release(), BufferDeleter{kBufferSize}};
}

namespace {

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

void Folder::BufferDeleter::operator()(char* data) const noexcept {
    if (size == kBufferSize)
        Pool().Give(std::unique_ptr<char[]>(data));
    else
        delete[] data;
}

void Folder::Close() {
    changed_ = TimeStamp{};
    listedInode_ = 0;
    handle_.Reset();
    buffer_.reset();
    capacity_ = pos_ = end_ = 0;
    exhausted_ = true;
    peekable_ = false;
}

bool Folder::IsOpen() const { return handle_.Valid(); }

Folder::Open Folder::OpenRoot(const std::string& path, EntryStat& self) {
    Close();
    error_ = 0;
    Fd fd(::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) {
        error_ = errno;
        return (errno == EMFILE || errno == ENFILE) ? Open::NoHandles : Open::Failed;
    }
    struct statx sx;
    if (statx(fd.Get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0) {
        error_ = errno;
        return Open::Failed;
    }
    FillStat(".", sx, self);
    handle_ = std::move(fd);
    device_ = self.device;
    inode_ = self.inode;
    uniformDevice_ = HasUniformDevice(handle_.Get());
    buffer_ = PooledBuffer();
    capacity_ = kBufferSize;
    exhausted_ = false;
    return Open::Ok;
}

Folder::Open Folder::OpenChild(const Folder& parent, std::string_view name, EntryStat& self) {
    Close();
    error_ = 0;
    CName cname(name);
    if (!cname.ok || !parent.handle_.Valid()) {
        error_ = cname.ok ? EBADF : ENAMETOOLONG;
        return Open::Failed;
    }
    const int dirfd = parent.handle_.Get();
    if (parent.uniformDevice_) {
        // `self` stays unread: whoever wants the details reads them through the
        // parent, which lists the folder.
        Fd fd(OpenSameMount(dirfd, cname.text));
        if (fd.Valid()) {
            handle_ = std::move(fd);
            device_ = parent.device_;
            inode_ = 0;
            uniformDevice_ = true;
            buffer_ = PooledBuffer();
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
    Fd fd(::openat(dirfd, cname.text, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) {
        error_ = errno;
        return OpenFailure(error_, dirfd, cname.text, name, self);
    }
    struct statx sx;
    if (statx(fd.Get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0) {
        error_ = errno;
        return Open::Failed;
    }
    FillStat(name, sx, self);
    if (self.device != parent.device_ || IsMountRoot(sx))
        return Open::NotEntered;
    handle_ = std::move(fd);
    device_ = self.device;
    inode_ = self.inode;
    uniformDevice_ = parent.uniformDevice_;
    buffer_ = PooledBuffer();
    capacity_ = kBufferSize;
    exhausted_ = false;
    return Open::Ok;
}

bool Folder::Fill() {
    if (exhausted_ || !handle_.Valid())
        return false;
    ssize_t n;
    do {
        n = systemCalls.getdents64(handle_.Get(), buffer_.get(), capacity_);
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
    if (inode_ == 0 && handle_.Valid()) {
        struct stat st;
        if (::fstat(handle_.Get(), &st) == 0)
            inode_ = st.st_ino;
    }
    return inode_;
}

void Folder::Drain() {
    if (!handle_.Valid())
        return;
    // Opened without its details: learn who it is while the handle is here,
    // so that Reopen can tell it again.
    Identify();
    if (exhausted_ && pos_ == 0 && end_ == capacity_) {
        // The whole listing is in memory already, at its size.
        handle_.Reset();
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
    handle_.Reset();
    buffer_.reset();
    capacity_ = rest.size();
    buffer_ = {new char[capacity_ ? capacity_ : 1], BufferDeleter{capacity_}};
    if (!rest.empty())
        std::memcpy(buffer_.get(), rest.data(), rest.size());
    pos_ = 0;
    end_ = rest.size();
    exhausted_ = true;
    parts_ = parts;
    peekable_ = false;
}

namespace {

// The folder `relative` below `anchor`, opened with no link in any part of the
// path, no other mount and nothing above the anchor: the folder the walk
// reaches one name at a time, or none (-1).
Fd OpenBelow(int anchor, const std::string& relative) {
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const long opened = ::syscall(SYS_openat2, anchor, relative.c_str(), &how, sizeof how);
    if (opened < 0) {
        if (errno == ENOSYS || errno == EPERM)
            openat2Usable.store(false, std::memory_order_relaxed);
        return Fd();
    }
    return Fd(static_cast<int>(opened));
}

// The same, refusing a folder changed within the clock's last tick: it may
// not move its stamp again, and is left to the walk (-1) too.
Fd OpenSettledBelow(int anchor, const std::string& relative, struct statx& sx) {
    Fd owned = OpenBelow(anchor, relative);
    if (!owned.Valid())
        return Fd();
    if (statx(owned.Get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_CTIME, &sx) != 0)
        return Fd();
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t sinceChange = (static_cast<int64_t>(now.tv_sec) - sx.stx_ctime.tv_sec) * 1'000'000'000 +
                                (now.tv_nsec - static_cast<int64_t>(sx.stx_ctime.tv_nsec));
    if (sinceChange < Folder::kSettledNanoseconds)
        return Fd();
    return owned;
}
bool ReadWholeListing(int fd, char* scratch, std::size_t& end) {
    end = 0;
    for (;;) {
        // Room for the longest entry, or the listing is left to the walk.
        if (Folder::kAheadBytes - end < sizeof(struct dirent64) + NAME_MAX + 1)
            return false;
        const ssize_t n = systemCalls.getdents64(fd, scratch + end, Folder::kAheadBytes - end);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        end += static_cast<std::size_t>(n);
    }
}

} // namespace

bool Folder::OpenAhead(const Folder& anchor, const std::string& relative) {
    Close();
    error_ = 0;
    if (!anchor.handle_.Valid() || relative.empty() || !openat2Usable.load(std::memory_order_relaxed))
        return false;
    struct statx sx;
    Fd owned = OpenSettledBelow(anchor.handle_.Get(), relative, sx);
    if (!owned.Valid())
        return false;
    handle_ = std::move(owned);
    changed_ = Stamp(sx.stx_ctime);
    inode_ = listedInode_ = sx.stx_ino;
    device_ = anchor.device_;
    uniformDevice_ = anchor.uniformDevice_;
    return ReadListingWhole();
}

bool Folder::ReadsBelow() { return openat2Usable.load(std::memory_order_relaxed); }

bool Folder::ReadBelow(const Folder& anchor, const std::string& relative, std::string_view name, EntryStat& self) {
    Close();
    error_ = 0;
    self = {};
    if (!anchor.handle_.Valid() || relative.empty() || !openat2Usable.load(std::memory_order_relaxed))
        return false;
    Fd owned = OpenBelow(anchor.handle_.Get(), relative);
    struct statx sx;
    if (!owned.Valid() || statx(owned.Get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0)
        return false;
    FillStat(name, sx, self);
    // A folder that another mount covers is the walk's to find out about.
    if (self.device != anchor.device_ || IsMountRoot(sx))
        return false;
    handle_ = std::move(owned);
    changed_ = Stamp(sx.stx_ctime);
    inode_ = listedInode_ = self.inode;
    device_ = self.device;
    uniformDevice_ = anchor.uniformDevice_;
    return ReadListingWhole();
}

bool Folder::ReadListingWhole() {
    // Read into a buffer the thread keeps, then kept at the size it takes.
    thread_local std::unique_ptr<char[]> scratch(new char[kAheadBytes]);
    std::size_t end = 0;
    if (!ReadWholeListing(handle_.Get(), scratch.get(), end)) {
        Close();
        return false;
    }
    buffer_ = {new char[end ? end : 1], BufferDeleter{end}};
    std::memcpy(buffer_.get(), scratch.get(), end);
    capacity_ = end;
    end_ = end;
    exhausted_ = true;
    parts_ = 1;
    peekable_ = true;
    return true;
}

void Folder::ForgetListing() {
    buffer_.reset();
    capacity_ = pos_ = end_ = 0;
    peekable_ = false;
    exhausted_ = true;
}

bool Folder::ReopenBelow(const Folder& anchor, const std::string& relative, uint64_t device, uint64_t inode) {
    if (handle_.Valid())
        return true;
    if (!anchor.handle_.Valid() || relative.empty() || inode == 0 || !openat2Usable.load(std::memory_order_relaxed))
        return false;
    Fd fd = OpenBelow(anchor.handle_.Get(), relative);
    struct stat st;
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || st.st_dev != device || st.st_ino != inode)
        return false;
    handle_ = std::move(fd);
    device_ = device;
    inode_ = inode;
    uniformDevice_ = anchor.uniformDevice_;
    return true;
}

namespace {

// A second handle on the open folder `handle`, or -1.
int SecondHandle(const Fd& handle) { return handle.Valid() ? ::fcntl(handle.Get(), F_DUPFD_CLOEXEC, 0) : -1; }

} // namespace

bool Folder::LendTo(ReadFolder& out) const {
    const int fd = SecondHandle(handle_);
    if (fd < 0)
        return false;
    out.Close();
    // The reader opens and looks up entries through it, and lists the folder
    // through a handle opened anew, never through this one's position.
    out.fd_.Reset(fd);
    return true;
}

bool Folder::Duplicate(Folder& out) const {
    const int fd = SecondHandle(handle_);
    if (fd < 0)
        return false;
    out.Close();
    // The copy shares the listing's position, so it never reads the listing:
    // it is only there to open subfolders through.
    out.handle_.Reset(fd);
    out.device_ = device_;
    out.inode_ = inode_;
    out.uniformDevice_ = uniformDevice_;
    out.error_ = 0;
    return true;
}

void Folder::TakeListing(Folder& ahead) {
    if (!handle_.Valid() || !ahead.changed_.valid || !ahead.buffer_)
        return;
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
    if (!changed_.valid || !handle_.Valid())
        return false;
    const TimeStamp then = changed_;
    changed_ = TimeStamp{};
    struct statx sx;
    if (statx(handle_.Get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_CTIME, &sx) == 0 &&
        sx.stx_ino == listedInode_ && sx.stx_ctime.tv_sec == then.seconds &&
        static_cast<int32_t>(sx.stx_ctime.tv_nsec) == then.nanoseconds)
        return false;
    // Listed anew from the beginning, as the walk would have listed it.
    buffer_ = PooledBuffer();
    capacity_ = kBufferSize;
    pos_ = end_ = 0;
    peekable_ = false;
    error_ = 0;
    exhausted_ = ::lseek(handle_.Get(), 0, SEEK_SET) != 0;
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
    if (handle_.Valid())
        return true;
    if (!child.handle_.Valid())
        return false;
    Fd fd(::openat(child.handle_.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        return false;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
        return false;
    handle_ = std::move(fd);
    return true;
}

bool Folder::Stat(std::string_view name, EntryStat& out) const {
    CName cname(name);
    if (!handle_.Valid() || !cname.ok)
        return false;
    return StatAt(handle_.Get(), cname.text, AT_SYMLINK_NOFOLLOW, name, out);
}

Folder::Listed Folder::ListsFile(std::string_view file) {
    if (parts_ == 0 && !exhausted_ && handle_.Valid() && Fill()) {
        // The rest of the buffer too: for a folder of a few hundred entries
        // the one further call says the listing ends, which Next would have
        // made at its end.
        while (capacity_ - end_ >= sizeof(struct dirent64) + NAME_MAX + 1) {
            ssize_t n;
            do {
                n = systemCalls.getdents64(handle_.Get(), buffer_.get() + end_, capacity_ - end_);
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
    if (!handle_.Valid() || folder.empty() || file.empty() || folder.size() > NAME_MAX || file.size() > NAME_MAX)
        return false;
    std::memcpy(path, folder.data(), folder.size());
    path[folder.size()] = '/';
    std::memcpy(path + folder.size() + 1, file.data(), file.size());
    path[folder.size() + 1 + file.size()] = 0;
    struct statx sx;
    if (statx(handle_.Get(), path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &sx) != 0)
        return false;
    return S_ISREG(sx.stx_mode);
}

bool Folder::DeleteFile(std::string_view name) const {
    EntryStat st;
    if (!Stat(name, st) || st.kind == Kind::Folder || (st.attributes & kReadOnly))
        return false;
    CName cname(name);
    return ::unlinkat(handle_.Get(), cname.text, 0) == 0;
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
    if (!handle_.Valid() || !cname.ok)
        return false;
    struct stat st;
    if (::fstatat(handle_.Get(), cname.text, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsFolder(st, device, inode))
        return false;
    return ::unlinkat(handle_.Get(), cname.text, AT_REMOVEDIR) == 0;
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

// A pass-through file system for the removal tests: it shows a folder of the
// machine's own file system at a mount point, as NFS, 9p and many FUSE file
// systems show theirs, with the limits of theirs that a removal must live with:
//
//   --refuse-rename-flags  renameat2 with any flag (RENAME_NOREPLACE,
//                          RENAME_EXCHANGE) fails with EINVAL; plain renames work
//   --reuse-inodes         the inode number of a file that is gone is given to
//                          the next new file at once, as ext4 often does
//   --slow-listings        each listing of a folder takes a millisecond more,
//                          as on a disk that seeks or a far server
//
// It never gives a birth time (the kernel asks for one only of file systems
// that answer statx, and this one does not). Nothing is cached: every lookup
// and every attribute goes to the folder behind it, so that a change made
// there (another writer of the folder, another NFS client) is seen at once.
//
//   fuse_passthrough [--refuse-rename-flags] [--reuse-inodes] [--slow-listings] BACKING MOUNTPOINT
//
// Runs in the foreground until the mount point is unmounted.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string backing;
bool refuseRenameFlags = false;
bool reuseInodes = false;
bool slowListings = false;

std::string Real(const char* path) { return backing + path; }

int Fail() { return -errno; }

// The numbers shown for the folder's inodes, with --reuse-inodes: a number
// whose file is gone goes back to the pool, and the next new file takes it.
class InodeNumbers {
public:
    ino_t Shown(dev_t dev, ino_t ino) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto key = std::make_pair(dev, ino);
        if (const auto it = shown_.find(key); it != shown_.end())
            return it->second;
        ino_t number;
        if (!free_.empty()) {
            number = free_.back();
            free_.pop_back();
        } else {
            number = next_++;
        }
        shown_.emplace(key, number);
        return number;
    }
    // The file `st` describes lost its last name.
    void Gone(const struct stat& st) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = shown_.find(std::make_pair(st.st_dev, st.st_ino));
        if (it == shown_.end())
            return;
        free_.push_back(it->second);
        shown_.erase(it);
    }

private:
    std::mutex mutex_;
    std::map<std::pair<dev_t, ino_t>, ino_t> shown_;
    std::vector<ino_t> free_;
    ino_t next_ = 1000;
};

InodeNumbers inodes;

void Show(struct stat& st) {
    if (reuseInodes)
        st.st_ino = inodes.Shown(st.st_dev, st.st_ino);
}

// Before a name goes: what it names, so that its number is freed once the
// name was its last.
struct Leaving {
    bool known = false;
    struct stat st {};
    explicit Leaving(const std::string& real) {
        if (reuseInodes)
            known = ::lstat(real.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && st.st_nlink == 1;
    }
    void Gone() const {
        if (known)
            inodes.Gone(st);
    }
};

// New entries belong to whoever made them, as on a real file system.
void OwnToCaller(const std::string& real) {
    const fuse_context* caller = fuse_get_context();
    if (::lchown(real.c_str(), caller->uid, caller->gid) != 0) {
        // Left to root's: the tests that look at owners run as root.
    }
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
    cfg->use_ino = 1;
    cfg->readdir_ino = 0;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->hard_remove = 1; // an open file that is deleted goes, as on a local disk
    cfg->direct_io = 1;
    return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    if (::lstat(Real(path).c_str(), st) != 0)
        return Fail();
    Show(*st);
    return 0;
}

int ReadLink(const char* path, char* buffer, size_t size) {
    const ssize_t n = ::readlink(Real(path).c_str(), buffer, size - 1);
    if (n < 0)
        return Fail();
    buffer[n] = '\0';
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    if (slowListings)
        ::usleep(1000);
    DIR* dir = ::opendir(Real(path).c_str());
    if (!dir)
        return Fail();
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        const std::string child = Real(path) + (std::strcmp(path, "/") == 0 ? "" : "/") + entry->d_name;
        if (::lstat(child.c_str(), &st) != 0) {
            st.st_ino = entry->d_ino;
            st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        } else {
            Show(st);
        }
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)))
            break;
    }
    ::closedir(dir);
    return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
    const std::string real = Real(path);
    if (::mknod(real.c_str(), mode, device) != 0)
        return Fail();
    OwnToCaller(real);
    return 0;
}

int MakeDir(const char* path, mode_t mode) {
    const std::string real = Real(path);
    if (::mkdir(real.c_str(), mode) != 0)
        return Fail();
    OwnToCaller(real);
    return 0;
}

int Unlink(const char* path) {
    const std::string real = Real(path);
    const Leaving leaving(real);
    if (::unlink(real.c_str()) != 0)
        return Fail();
    leaving.Gone();
    return 0;
}

int RemoveDir(const char* path) { return ::rmdir(Real(path).c_str()) == 0 ? 0 : Fail(); }

int SymLink(const char* target, const char* path) {
    const std::string real = Real(path);
    if (::symlink(target, real.c_str()) != 0)
        return Fail();
    OwnToCaller(real);
    return 0;
}

int Rename(const char* from, const char* to, unsigned int flags) {
    if (flags != 0) {
        if (refuseRenameFlags)
            return -EINVAL;
        return ::renameat2(AT_FDCWD, Real(from).c_str(), AT_FDCWD, Real(to).c_str(), flags) == 0 ? 0 : Fail();
    }
    const std::string target = Real(to);
    const Leaving replaced(target);
    if (::rename(Real(from).c_str(), target.c_str()) != 0)
        return Fail();
    replaced.Gone();
    return 0;
}

int Link(const char* from, const char* to) { return ::link(Real(from).c_str(), Real(to).c_str()) == 0 ? 0 : Fail(); }

int ChangeMode(const char* path, mode_t mode, fuse_file_info*) {
    return ::chmod(Real(path).c_str(), mode) == 0 ? 0 : Fail();
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    return ::lchown(Real(path).c_str(), uid, gid) == 0 ? 0 : Fail();
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    const int result = fi ? ::ftruncate(static_cast<int>(fi->fh), size) : ::truncate(Real(path).c_str(), size);
    return result == 0 ? 0 : Fail();
}

int Times(const char* path, const struct timespec times[2], fuse_file_info*) {
    return ::utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : Fail();
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    const std::string real = Real(path);
    const int fd = ::open(real.c_str(), fi->flags | O_NOFOLLOW, mode);
    if (fd < 0)
        return Fail();
    OwnToCaller(real);
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    const int fd = ::open(Real(path).c_str(), fi->flags | O_NOFOLLOW);
    if (fd < 0)
        return Fail();
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? Fail() : static_cast<int>(n);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? Fail() : static_cast<int>(n);
}

int StatFs(const char* path, struct statvfs* st) { return ::statvfs(Real(path).c_str(), st) == 0 ? 0 : Fail(); }

int Release(const char*, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int Fsync(const char*, int, fuse_file_info* fi) { return ::fsync(static_cast<int>(fi->fh)) == 0 ? 0 : Fail(); }

int Access(const char* path, int mask) { return ::access(Real(path).c_str(), mask) == 0 ? 0 : Fail(); }

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    std::vector<char*> places;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--refuse-rename-flags") == 0)
            refuseRenameFlags = true;
        else if (std::strcmp(argv[i], "--reuse-inodes") == 0)
            reuseInodes = true;
        else if (std::strcmp(argv[i], "--slow-listings") == 0)
            slowListings = true;
        else
            places.push_back(argv[i]);
    }
    if (places.size() != 2) {
        std::fprintf(stderr,
                     "usage: %s [--refuse-rename-flags] [--reuse-inodes] [--slow-listings] BACKING MOUNTPOINT\n",
                     argv[0]);
        return 2;
    }
    char* resolved = ::realpath(places[0], nullptr);
    if (!resolved) {
        std::perror(places[0]);
        return 2;
    }
    backing = resolved;
    std::free(resolved);
    static char foreground[] = "-f";
    static char options[] = "-o";
    // The kernel checks permissions as it would on a local disk, and users
    // other than the one who mounted it may come in (tests of a second user).
    static char mountOptions[] = "default_permissions,allow_other,fsname=fernwick-test,max_threads=16";
    rest.push_back(foreground);
    rest.push_back(options);
    rest.push_back(mountOptions);
    rest.push_back(places[1]);
    fuse_operations ops{};
    ops.init = Init;
    ops.getattr = GetAttr;
    ops.readlink = ReadLink;
    ops.readdir = ReadDir;
    ops.mknod = MakeNode;
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.symlink = SymLink;
    ops.rename = Rename;
    ops.link = Link;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.truncate = Truncate;
    ops.utimens = Times;
    ops.create = Create;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.release = Release;
    ops.fsync = Fsync;
    ops.access = Access;
    umask(0);
    return fuse_main(static_cast<int>(rest.size()), rest.data(), &ops, nullptr);
}

// Removing a found file on POSIX: the folder is reached component by component
// with openat(O_NOFOLLOW) from the root, so a folder swapped for a link is not
// followed; the entry is read with statx(AT_SYMLINK_NOFOLLOW) and removed with
// unlinkat relative to that folder's handle.
#include "Removal.h"
#include "posix_support.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fernwick::platform {
namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_); // never retried: the descriptor is gone either way
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

Step Done() { return Step{}; }

// A folder on the way that cannot be opened: missing, or unreachable (a link
// answers ELOOP or ENOTDIR, and says so in its error).
Step WayFailed(int error) { return Step{error == ENOENT ? Step::Result::Missing : Step::Result::Unreachable, error}; }

} // namespace

struct PinnedEntry::Held {
    Fd folder;
    std::string name;
};

PinnedEntry::PinnedEntry() : held_(new Held) {}

PinnedEntry::~PinnedEntry() = default;

Step PinnedEntry::ReachFolder(const std::string& root, const std::vector<std::string>& components) {
    held_->folder.Reset(::open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (held_->folder.Get() < 0)
        return WayFailed(errno);
    for (const auto& component : components) {
        const int next =
            ::openat(held_->folder.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return WayFailed(errno);
        held_->folder.Reset(next);
    }
    return Done();
}

Step PinnedEntry::Open(std::string_view name) {
    held_->name.assign(name);
    struct statx st;
    // statx on a name of an open folder fails for reasons of the way (no search
    // permission, a name too long), not of the entry.
    if (::statx(held_->folder.Get(), held_->name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0)
        return WayFailed(errno);
    facts_.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    facts_.inode = st.stx_ino;
    facts_.birth = (st.stx_mask & STATX_BTIME)
                       ? TimeStamp{st.stx_btime.tv_sec, static_cast<int32_t>(st.stx_btime.tv_nsec), true}
                       : TimeStamp{};
    facts_.kind = KindFromMode(st.stx_mode);
    // Read-only as Windows has it: the owner may not write. A link has no
    // permissions of its own.
    facts_.readOnly = facts_.kind != Kind::Link && !(st.stx_mode & S_IWUSR);
    return Done();
}

Step PinnedEntry::Delete() {
    if (::unlinkat(held_->folder.Get(), held_->name.c_str(), 0) != 0)
        return Step{errno == ENOENT ? Step::Result::Missing : Step::Result::Refused, errno};
    return Done();
}

bool IsSeparator(char c) { return c == '/'; }

bool IsEntryName(std::string_view name) { return name.size() <= NAME_MAX; }

Kind KindOfFound(uint32_t attributes) {
    if (attributes & kReparsePoint)
        return Kind::Link;
    if (attributes & kDirectory)
        return Kind::Folder;
    if (attributes & kSystem)
        return Kind::Other; // a device, a fifo or a socket
    return Kind::File;
}

} // namespace fernwick::platform

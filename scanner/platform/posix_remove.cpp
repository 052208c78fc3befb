// Removing a found file on POSIX. The folder is reached component by component
// with openat(O_NOFOLLOW) from the root, so a folder swapped for a link is not
// followed.
//
// POSIX has no "unlink this inode": unlinkat deletes whatever stands under the
// name at that instant, and anyone who may write the folder can put another
// file there between a check and the deletion (an editor saving by rename does
// it by accident, renameat2(RENAME_EXCHANGE) in a loop does it at will). So the
// entry is first moved, with renameat2(RENAME_NOREPLACE), into a staging folder
// beside it (same file system, mode 0700, ours), where only we and root can
// rename it. What stands there cannot change any more: it is checked there and
// deleted, or put back. The staging folder serves every file of its folder
// until the site moves on, and is removed then if it is empty.
#include "Removal.h"
#include "posix_support.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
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
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    int fd_;
};

constexpr const char* kStagingPrefix = ".fernwick-removing-";
// Names tried before giving up: a clash means someone planted the name, or
// luck beyond reason.
constexpr int kStagingTries = 64;

Step Done() { return Step{}; }

// A folder on the way that cannot be opened: missing, or unreachable (a link
// answers ELOOP or ENOTDIR, and says so in its error).
Step WayFailed(int error) { return Step{error == ENOENT ? Step::Result::Missing : Step::Result::Unreachable, error}; }

// A move or deletion of the entry itself that did not happen.
Step EntryFailed(int error) {
    if (error == ENOENT)
        return Step{Step::Result::Missing, error};
    if (error == EEXIST)
        return Step{Step::Result::Taken, error};
    return Step{Step::Result::Refused, error};
}

// Moves an entry to a name that must be free. A file system without
// RENAME_NOREPLACE (EINVAL) gets a link and an unlink instead: linkat refuses
// a taken name just as well.
int MoveToFreeName(int fromFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL || ::linkat(fromFolder, from, toFolder, to, 0) != 0)
        return -1;
    ::unlinkat(fromFolder, from, 0);
    return 0;
}

std::string StagingName() {
    if (TestSeams().stagingName)
        return TestSeams().stagingName();
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (auto& b : bytes) // the kernel's pool is not ready: a clash only costs a try
            b = static_cast<unsigned char>(::rand());
    std::string name = kStagingPrefix;
    for (unsigned char b : bytes)
        name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

// Reads an entry's facts without following a link.
bool ReadFacts(int folder, const std::string& name, EntryFacts& facts, int& error) {
    struct statx st;
    if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        error = errno;
        return false;
    }
    facts.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    facts.inode = st.stx_ino;
    facts.birth = (st.stx_mask & STATX_BTIME)
                      ? TimeStamp{st.stx_btime.tv_sec, static_cast<int32_t>(st.stx_btime.tv_nsec), true}
                      : TimeStamp{};
    facts.kind = KindFromMode(st.stx_mode);
    // Read-only as Windows has it: the owner may not write. A link has no
    // permissions of its own.
    facts.readOnly = facts.kind != Kind::Link && !(st.stx_mode & S_IWUSR);
    return true;
}

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

RemovalSeams& TestSeams() {
    static RemovalSeams seams;
    return seams;
}

struct RemovalSite::Held {
    Fd folder;
    std::string name; // of the entry Open took hold of
    Fd staging;       // the staging folder in `folder`, once one was needed
    std::string stagingName;
    bool aside = false; // the entry stands in the staging folder

    ~Held() { LeaveStaging(); }

    // Makes a staging folder under a name nobody took, and makes sure that what
    // it holds is that folder: anyone who may write the folder can put a folder
    // or a link of their own under the name between mkdirat and openat.
    Step MakeStaging() {
        int error = EEXIST;
        for (int i = 0; i < kStagingTries; ++i) {
            const std::string candidate = StagingName();
            if (::mkdirat(folder.Get(), candidate.c_str(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                return EntryFailed(errno);
            }
            Fd made(::openat(folder.Get(), candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st;
            if (!made.Valid() || ::fstat(made.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
                error = made.Valid() ? EPERM : errno;
                continue; // not ours, or no longer there: the folder we made is left where it went
            }
            // The umask may have taken bits away; nobody else may have any.
            if ((st.st_mode & 0777) != 0700 && ::fchmod(made.Get(), 0700) != 0) {
                error = errno;
                continue;
            }
            staging.Reset(made.Release());
            stagingName = candidate;
            return Done();
        }
        return Step{Step::Result::Refused, error};
    }

    // Removes the staging folder if it is still ours, where we made it, and
    // empty; an entry that could not be put back keeps it.
    void LeaveStaging() {
        if (!staging.Valid())
            return;
        struct stat ours, named;
        if (::fstat(staging.Get(), &ours) == 0 &&
            ::fstatat(folder.Get(), stagingName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(ours, named))
            ::unlinkat(folder.Get(), stagingName.c_str(), AT_REMOVEDIR);
        staging.Reset(-1);
        aside = false;
    }
};

RemovalSite::RemovalSite() : held_(new Held) {}

RemovalSite::~RemovalSite() = default;

Step RemovalSite::ReachFolder(const std::string& root, const std::vector<std::string>& components) {
    Held& h = *held_;
    h.LeaveStaging();
    h.folder.Reset(::open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!h.folder.Valid())
        return WayFailed(errno);
    for (const auto& component : components) {
        const int next = ::openat(h.folder.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return WayFailed(errno);
        h.folder.Reset(next);
    }
    return Done();
}

Step RemovalSite::Open(std::string_view name) {
    held_->name.assign(name);
    int error = 0;
    // statx on a name of an open folder fails for reasons of the way (no search
    // permission, a name too long), not of the entry.
    if (!ReadFacts(held_->folder.Get(), held_->name, facts_, error))
        return WayFailed(error);
    return Done();
}

Step RemovalSite::SetAside() {
    Held& h = *held_;
    if (h.aside)
        h.LeaveStaging(); // it holds an entry that could not be put back: start a new one
    if (!h.staging.Valid())
        if (const Step made = h.MakeStaging(); made.result != Step::Result::Done)
            return made;
    if (MoveToFreeName(h.folder.Get(), h.name.c_str(), h.staging.Get(), h.name.c_str()) != 0)
        return EntryFailed(errno);
    h.aside = true;
    if (TestSeams().setAside)
        TestSeams().setAside(h.staging.Get(), h.name);
    // Facts that cannot be read here belong to no file that was found: the
    // entry goes back.
    int error = 0;
    if (!ReadFacts(h.staging.Get(), h.name, facts_, error))
        facts_ = EntryFacts{};
    return Done();
}

Step RemovalSite::Delete() {
    Held& h = *held_;
    if (::unlinkat(h.staging.Get(), h.name.c_str(), 0) != 0)
        return EntryFailed(errno);
    h.aside = false;
    return Done();
}

Step RemovalSite::PutBack(std::string_view name) {
    Held& h = *held_;
    const std::string to(name);
    if (MoveToFreeName(h.staging.Get(), h.name.c_str(), h.folder.Get(), to.c_str()) != 0)
        return EntryFailed(errno);
    h.aside = false;
    return Done();
}

std::string RemovalSite::Place() const {
    const Held& h = *held_;
    return h.aside ? h.stagingName + "/" + h.name : h.name;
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

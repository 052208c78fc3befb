#include "SafeRemove.h"

#include "Platform.h"

#include <cerrno>
#include <cstring>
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
            ::close(fd_);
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

RemoveOutcome Outcome(RemoveResult r, int error = 0) { return RemoveOutcome{r, error}; }

RemoveOutcome FromOpenError(int error) {
    if (error == ENOENT)
        return Outcome(RemoveResult::Gone, error);
    return Outcome(RemoveResult::Unreachable, error);
}

bool SameKind(mode_t mode, uint32_t attributes) {
    if (attributes & kReparsePoint)
        return S_ISLNK(mode);
    if (attributes & kDirectory)
        return S_ISDIR(mode);
    if (attributes & kSystem)
        return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode);
    return S_ISREG(mode);
}

} // namespace

RemoveOutcome RemoveFoundFile(const std::string& root, const std::string& folder, std::string_view name,
                              const FoundIdentity& identity) {
    if (folder.compare(0, root.size(), root) != 0 || name.empty() || name.size() > NAME_MAX ||
        name.find('/') != std::string_view::npos || name == "." || name == "..")
        return Outcome(RemoveResult::Unreachable);

    Fd dir(::open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return FromOpenError(errno);

    // Below the root, every folder is entered without following links.
    std::string_view rest = std::string_view(folder).substr(root.size());
    if (!rest.empty() && !root.empty() && root.back() != '/' && rest.front() != '/')
        return Outcome(RemoveResult::Unreachable); // a sibling of the root, not a folder below it
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty())
            continue;
        if (component == "..")
            return Outcome(RemoveResult::Unreachable);
        const int next = ::openat(dir.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return FromOpenError(errno);
        dir.Reset(next);
    }

    const std::string entry(name);
    struct statx st;
    if (::statx(dir.Get(), entry.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return FromOpenError(errno);
    if (makedev(st.stx_dev_major, st.stx_dev_minor) != identity.device || st.stx_ino != identity.inode)
        return Outcome(RemoveResult::Replaced);
    if (identity.birth.valid && (st.stx_mask & STATX_BTIME) &&
        (st.stx_btime.tv_sec != identity.birth.seconds ||
         static_cast<int32_t>(st.stx_btime.tv_nsec) != identity.birth.nanoseconds))
        return Outcome(RemoveResult::Replaced);
    if (!SameKind(st.stx_mode, identity.attributes) || S_ISDIR(st.stx_mode))
        return Outcome(RemoveResult::KindChanged);
    if (!S_ISLNK(st.stx_mode) && !(st.stx_mode & S_IWUSR))
        return Outcome(RemoveResult::ReadOnly);
    if (::unlinkat(dir.Get(), entry.c_str(), 0) != 0)
        return Outcome(errno == ENOENT ? RemoveResult::Gone : RemoveResult::Failed, errno);
    return Outcome(RemoveResult::Removed);
}

std::string Describe(const RemoveOutcome& outcome) {
    switch (outcome.result) {
    case RemoveResult::Removed: return "removed";
    case RemoveResult::Gone: return "the file is gone";
    case RemoveResult::Replaced: return "another file stands under this name now";
    case RemoveResult::KindChanged: return "the entry is no longer the file that was found (now a link or a folder)";
    case RemoveResult::ReadOnly: return "the file is read-only";
    case RemoveResult::Unreachable:
        return outcome.error ? std::string("its folder cannot be reached: ") + std::strerror(outcome.error)
                             : std::string("its folder cannot be reached without following a link");
    case RemoveResult::Failed: return std::string("the system refused: ") + std::strerror(outcome.error);
    }
    return "not removed";
}

} // namespace fernwick::platform

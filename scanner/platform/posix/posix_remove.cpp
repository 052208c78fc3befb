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
//
// Where the file system refuses renameat2's flags (NFS, 9p, many FUSE file
// systems), nothing is ever unlinked by name in a folder that others can
// write: between a link and an unlink there, another writer can put any file
// under the name, and the unlink would destroy it. A move out of such a folder
// is a plain rename into a folder that is ours and brand new, where nothing
// stands under the name (the staging folder); a move out of a folder of ours
// is a link, which never replaces, and an unlink there. The Trash, which is
// ours but not new, is reached through the staging folder so.
#include "Platform.h"
#include "PlatformRemoval.h"
#include "posix_support.h"

#include "RemovalValues.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fernwick {

const std::string_view kTrashName = "Trash";

} // namespace fernwick

namespace fernwick::platform {
namespace {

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

// Whether renameat2 failed for a flag the file system does not know.
bool FlagsRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Moves an entry out of a folder of ours (the staging folder, the Trash) to a
// name that must be free. Where the file system refuses RENAME_NOREPLACE it
// is linked there, which refuses a taken name just as well, and unlinked here,
// where nobody else can have put anything under its name.
int MoveOutOfOwnFolder(int ownFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(ownFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (!FlagsRefused(errno) || ::linkat(ownFolder, from, toFolder, to, 0) != 0)
        return -1;
    // Should the unlink fail, the entry stands under both names, and the one
    // in our folder keeps it from being removed as empty: nothing is lost.
    ::unlinkat(ownFolder, from, 0);
    return 0;
}

// Moves an entry of a folder others may write into a folder of ours made for
// it (the staging folder), under a name free there. Where the file system
// refuses RENAME_NOREPLACE a plain rename does it: nobody but us can have put
// anything under the name in our folder, so it replaces nothing; and whatever
// stands under the name where it was moves as one, nothing is unlinked there.
int MoveIntoOwnFolder(int fromFolder, const char* from, int ownFolder, const char* to) {
    if (::renameat2(fromFolder, from, ownFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (!FlagsRefused(errno))
        return -1;
    struct stat st;
    if (::fstatat(ownFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::renameat(fromFolder, from, ownFolder, to);
}

// Letters and digits drawn at random, for names nobody can guess.
std::string RandomLetters(std::size_t count) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[16] = {};
    count = std::min(count, sizeof bytes);
    if (::getrandom(bytes, count, 0) != static_cast<ssize_t>(count))
        for (auto& b : bytes) // the kernel's pool is not ready: a clash only costs a try
            b = static_cast<unsigned char>(::rand());
    std::string letters;
    for (std::size_t i = 0; i < count; ++i)
        letters += kLetters[bytes[i] % (sizeof kLetters - 1)];
    return letters;
}

std::string StagingName() {
    if (TestSeams().stagingName)
        return TestSeams().stagingName();
    return std::string(kStagingPrefix) + RandomLetters(6);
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
    facts.size = static_cast<int64_t>(st.stx_size);
    facts.lastWrite = TimeStamp{st.stx_mtime.tv_sec, static_cast<int32_t>(st.stx_mtime.tv_nsec), true};
    // Read-only as Windows has it: the owner may not write. A link has no
    // permissions of its own.
    facts.readOnly = facts.kind != Kind::Link && !(st.stx_mode & S_IWUSR);
    return true;
}

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The mount an open folder belongs to: the kernel's mount id where it tells
// it, else the device (which two mounts of one file system share).
uint64_t MountOf(int fd, bool& isMountId) {
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &st) != 0)
        return 0;
    isMountId = (st.stx_mask & STATX_MNT_ID) != 0;
    return isMountId ? st.stx_mnt_id : makedev(st.stx_dev_major, st.stx_dev_minor);
}

// Where the mount `mount` (a mount id, or a device) is mounted, from
// /proc/self/mountinfo.
std::string MountPoint(uint64_t mount, bool isMountId) {
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    MountLine parsed;
    while (std::getline(info, line)) {
        if (!ParseMountLine(line, parsed))
            continue;
        if (isMountId ? parsed.id == mount : makedev(parsed.major, parsed.minor) == mount)
            return parsed.mountPoint;
    }
    return {};
}

// A Trash folder could not be used: why, and which.
Step NoTrash(const char* what, std::string where, int error = 0) {
    Step step{Step::Result::NoTrash, error};
    step.what = what;
    step.where = std::move(where);
    return step;
}

// Opens the folder `name` of `parent`, making it (mode 0700) when it is
// missing and `make` says so. It must be a real folder, the user's own, that
// nobody else may write: a Trash that others can write would let them swap
// what we check there. `shown` names it in a refusal.
Step OwnFolder(int parent, const std::string& name, bool make, const std::string& shown, Fd& out) {
    if (make && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return NoTrash("the Trash folder cannot be made", shown, errno);
    Fd fd(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.Valid()) {
        const int error = errno;
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return NoTrash("the Trash folder is a link", shown);
        if (error == ENOTDIR)
            return NoTrash("the Trash folder is not a folder", shown);
        return NoTrash("the Trash folder cannot be opened", shown, error);
    }
    if (::fstat(fd.Get(), &st) != 0)
        return NoTrash("the Trash folder cannot be opened", shown, errno);
    if (st.st_uid != ::geteuid())
        return NoTrash("the Trash folder belongs to another user", shown);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return NoTrash("the Trash folder may be written by others", shown);
    out.Reset(fd.Release());
    return Done();
}

// The files/ and info/ folders of the Trash folder `trash`.
Step TrashParts(int trash, const std::string& shown, Fd& files, Fd& info) {
    if (const Step step = OwnFolder(trash, "files", true, shown + "/files", files); step.result != Step::Result::Done)
        return step;
    return OwnFolder(trash, "info", true, shown + "/info", info);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

constexpr const char* kInfoSuffix = ".trashinfo";
// The longest name a file may have in the Trash: its info file's name adds
// the suffix, and must still be a name.
constexpr std::size_t kLongestTrashName = NAME_MAX - 10;
// How many names an entry tries in the Trash before it gives up.
constexpr int kTrashNames = 100;

// How many numbered names ("NAME.2", ...) an entry tries in the Trash before
// it takes random ones: a name that many files share (every folder's
// "~$temp.tmp") must not cost a try for each of them.
constexpr int kNumberedTrashNames = 9;

// The name tried in the Trash the `n`th time: the name itself, then "NAME.2"
// to "NAME.9", then "NAME.XXXXXXXX" at random; cut short (never inside a UTF-8
// character) where the info file's name would pass the limit. The info file
// keeps the full path.
std::string TrashName(const std::string& name, int n) {
    const std::string suffix = n == 1                     ? std::string()
                               : n <= kNumberedTrashNames ? "." + std::to_string(n)
                                                          : "." + RandomLetters(8);
    std::string kept = name;
    if (kept.size() + suffix.size() > kLongestTrashName) {
        kept.resize(kLongestTrashName - suffix.size());
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80)
            kept.pop_back();
        if (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0x80))
            kept.pop_back(); // the lead byte of the character cut off
    }
    return kept + suffix;
}

// The local date and time for DeletionDate=, worked out once a second.
const std::string& DeletionDate() {
    static time_t second = -1;
    static std::string text;
    const time_t now = ::time(nullptr);
    if (now != second) {
        second = now;
        text = LocalDateTimeNow();
    }
    return text;
}

} // namespace

RemovalSeams& TestSeams() {
    static RemovalSeams seams;
    return seams;
}

// A Trash, as far as it was looked for: held open, or why it cannot be used.
struct TrashFolder {
    Step state;
    Fd files, info;
    TrashPlace place; // base and within; the name is the entry's
};

struct RemovalSite::Held {
    Fd folder;
    std::string name; // of the entry Open took hold of
    Fd staging;       // the staging folder in `folder`, once one was needed
    std::string stagingName;
    bool aside = false; // the entry stands in the staging folder

    // The Trash of each mount a file went from, looked for once; and the one
    // of the folder reached, once it was asked for.
    std::map<uint64_t, TrashFolder> trashes;
    TrashFolder* folderTrash = nullptr;
    // The Trash the entry stands in (it moved there, or an undo took hold of
    // it there), and under which name.
    TrashFolder* trash = nullptr;
    TrashPlace trashed;
    TrashFolder restoreTrash; // held for an undo
    TrashPlace missing;       // what OpenTrashed found missing last

    ~Held() { LeaveStaging(); }

    // The Trash for files of the folder reached.
    TrashFolder& TrashOfFolder() {
        if (folderTrash)
            return *folderTrash;
        bool isMountId = false;
        const uint64_t mount = MountOf(folder.Get(), isMountId);
        auto [it, added] = trashes.try_emplace(mount);
        if (added)
            FindTrash(mount, isMountId, it->second);
        folderTrash = &it->second;
        return it->second;
    }

    // The home Trash when the folder lies on the mount of the user's data
    // folder; else the mount's own, at its top folder.
    static void FindTrash(uint64_t mount, bool isMountId, TrashFolder& trash) {
        const std::string dataHome = UserDataHome();
        if (dataHome.empty()) {
            trash.state = NoTrash("the user has no home folder", {});
            return;
        }
        // The data folder is the user's own choice: reached as it stands, and
        // made when it is missing. What lies below it is not followed.
        for (std::size_t slash = dataHome.find('/', 1); slash != std::string::npos;
             slash = dataHome.find('/', slash + 1))
            ::mkdir(dataHome.substr(0, slash).c_str(), 0700);
        ::mkdir(dataHome.c_str(), 0700);
        Fd home(::open(dataHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        bool homeIsMountId = false;
        if (home.Valid() && MountOf(home.Get(), homeIsMountId) == mount && homeIsMountId == isMountId) {
            const std::string shown = JoinPath(dataHome, "Trash");
            Fd own;
            trash.state = OwnFolder(home.Get(), "Trash", true, shown, own);
            if (trash.state.result == Step::Result::Done)
                trash.state = TrashParts(own.Get(), shown, trash.files, trash.info);
            trash.place = TrashPlace{dataHome, "Trash", {}};
            return;
        }
        const std::string top = MountPoint(mount, isMountId);
        Fd topFd(top.empty() ? -1 : ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        bool topIsMountId = false;
        if (!topFd.Valid() || MountOf(topFd.Get(), topIsMountId) != mount) {
            trash.state = NoTrash("the top folder of its file system cannot be found", top);
            return;
        }
        const std::string uid = std::to_string(::geteuid());
        // $topdir/.Trash/$uid, when .Trash is a real folder with the sticky
        // bit (nobody may rename another's entries there) ...
        struct stat st;
        if (::fstatat(topFd.Get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            (st.st_mode & S_ISVTX)) {
            Fd shared(::openat(topFd.Get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened;
            Fd own;
            const std::string shown = JoinPath(JoinPath(top, ".Trash"), uid);
            if (shared.Valid() && ::fstat(shared.Get(), &opened) == 0 && SameEntry(st, opened) &&
                OwnFolder(shared.Get(), uid, true, shown, own).result == Step::Result::Done &&
                TrashParts(own.Get(), shown, trash.files, trash.info).result == Step::Result::Done) {
                trash.state = Done();
                trash.place = TrashPlace{top, ".Trash/" + uid, {}};
                return;
            }
        }
        // ... else $topdir/.Trash-$uid.
        const std::string name = ".Trash-" + uid;
        const std::string shown = JoinPath(top, name);
        Fd own;
        trash.state = OwnFolder(topFd.Get(), name, true, shown, own);
        if (trash.state.result == Step::Result::Done)
            trash.state = TrashParts(own.Get(), shown, trash.files, trash.info);
        trash.place = TrashPlace{top, name, {}};
    }

    std::string InfoName() const { return trashed.name + kInfoSuffix; }

    // Moves the entry into the staging folder (made when there is none yet).
    Step MoveToStaging() {
        if (aside)
            LeaveStaging(); // it holds an entry that could not be put back: start a new one
        if (!staging.Valid())
            if (const Step made = MakeStaging(); made.result != Step::Result::Done)
                return made;
        if (MoveIntoOwnFolder(folder.Get(), name.c_str(), staging.Get(), name.c_str()) != 0)
            return EntryFailed(errno);
        aside = true;
        return Done();
    }

    // Reserves an info file and moves the entry into files/ under the same
    // name, trying names until one is free in both. Where the file system
    // refuses RENAME_NOREPLACE the entry goes through the staging folder, and
    // from there into files/ by a link: should it not get there, it is left in
    // the staging folder (`aside`), for the caller to put back.
    Step MoveToTrash(TrashFolder& into, const std::string& absolutePath, const BeforeTrash& ahead) {
        const std::string info = TrashInfoText(absolutePath, DeletionDate());
        const std::string shownInfo = JoinPath(into.place.base, into.place.within) + "/info";
        for (int n = 1; n <= kTrashNames; ++n) {
            const std::string candidate = TrashName(name, n);
            const std::string infoName = candidate + kInfoSuffix;
            // Told before anything is made in the Trash, so that no ending
            // leaves there a file, or an info file, unknown to whoever asked.
            if (ahead && !ahead(TrashPlace{into.place.base, into.place.within, candidate}))
                return Step{Step::Result::Refused, ECANCELED};
            Fd fd(::openat(into.info.Get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
            if (!fd.Valid()) {
                if (errno == EEXIST)
                    continue;
                return NoTrash("its info file cannot be made", shownInfo, errno);
            }
            int error = WriteAll(fd.Get(), info);
            if (const int closed = fd.Close(); closed != 0 && error == 0)
                error = closed;
            if (error != 0) {
                ::unlinkat(into.info.Get(), infoName.c_str(), 0);
                return NoTrash("its info file cannot be written", shownInfo, error);
            }
            int moved = -1;
            if (!aside) {
                moved = ::renameat2(folder.Get(), name.c_str(), into.files.Get(), candidate.c_str(), RENAME_NOREPLACE);
                if (moved != 0 && FlagsRefused(errno)) {
                    if (const Step set = MoveToStaging(); set.result != Step::Result::Done) {
                        ::unlinkat(into.info.Get(), infoName.c_str(), 0);
                        return set;
                    }
                }
            }
            if (aside) {
                moved = ::linkat(staging.Get(), name.c_str(), into.files.Get(), candidate.c_str(), 0);
                if (moved == 0) {
                    ::unlinkat(staging.Get(), name.c_str(), 0);
                    aside = false;
                }
            }
            if (moved != 0) {
                const int moveError = errno;
                ::unlinkat(into.info.Get(), infoName.c_str(), 0);
                if (moveError == EEXIST)
                    continue; // a file without its info file: left alone, another name taken
                if (moveError == EXDEV)
                    return NoTrash("the Trash is on another file system", JoinPath(into.place.base, into.place.within));
                return EntryFailed(moveError);
            }
            trash = &into;
            trashed = into.place;
            trashed.name = candidate;
            return Done();
        }
        return NoTrash("no free name is left in the Trash", JoinPath(into.place.base, into.place.within));
    }

    // Removes the staging folders of earlier removals that a killed run left
    // empty here. One that a removal still uses is locked by it; one that is
    // not empty keeps what it holds; one that is not ours is not touched.
    void ClearStaleStaging() {
        // A folder without subfolders has no staging folder left: where the
        // file system counts them in its link count, nothing is listed.
        struct stat here;
        if (::fstat(folder.Get(), &here) == 0 && here.st_nlink == 2)
            return;
        Fd listing(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!listing.Valid())
            return;
        DIR* dir = ::fdopendir(listing.Get());
        if (!dir)
            return;
        listing.Release(); // closed with the listing from here on
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(dir))
            if ((entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) && IsStagingFolderName(entry->d_name))
                stale.emplace_back(entry->d_name);
        ::closedir(dir);
        for (const auto& candidate : stale) {
            Fd left(::openat(folder.Get(), candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st, named;
            if (!left.Valid() || ::fstat(left.Get(), &st) != 0 || st.st_uid != ::geteuid() ||
                (st.st_mode & 0777) != 0700)
                continue;
            if (::flock(left.Get(), LOCK_EX | LOCK_NB) != 0)
                continue; // in use by a removal that runs, or a file system that cannot tell
            if (::fstatat(folder.Get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(st, named))
                ::unlinkat(folder.Get(), candidate.c_str(), AT_REMOVEDIR); // refused unless empty
        }
    }

    // Makes a staging folder under a name nobody took, and makes sure that what
    // it holds is that folder: anyone who may write the folder can put a folder
    // or a link of their own under the name between mkdirat and openat.
    Step MakeStaging() {
        ClearStaleStaging();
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
            // Locked while it serves, so that a removal beside us does not
            // take it for one a killed run left (where the file system has
            // no locks, it is left alone by the others all the same).
            if (::flock(made.Get(), LOCK_EX | LOCK_NB) == 0) {
                struct stat named;
                if (::fstatat(folder.Get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !SameEntry(st, named)) {
                    error = EEXIST;
                    continue; // taken away before the lock held
                }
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

Step RemovalSite::ReachFolder(const std::string& root, const std::vector<std::string>& components,
                              std::vector<FolderIdentity>* way) {
    Held& h = *held_;
    h.LeaveStaging();
    h.trash = nullptr;
    h.folderTrash = nullptr;
    root_ = FolderIdentity{};
    reached_ = FolderIdentity{};
    if (way)
        way->clear();
    const auto identify = [&]() {
        struct stat st;
        if (!way)
            return 0;
        if (::fstat(h.folder.Get(), &st) != 0)
            return errno;
        way->push_back(FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true});
        return 0;
    };
    h.folder.Reset(::open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!h.folder.Valid())
        return WayFailed(errno);
    if (struct stat st; ::fstat(h.folder.Get(), &st) == 0)
        root_ = FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
    else if (way)
        return WayFailed(errno);
    if (way)
        way->push_back(root_);
    for (const auto& component : components) {
        const int next = ::openat(h.folder.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return WayFailed(errno);
        h.folder.Reset(next);
        if (const int error = identify())
            return WayFailed(error);
    }
    // With its birth, where the file system keeps it: a folder made anew
    // under the name may get the inode number of the one removed.
    if (struct statx st; ::statx(h.folder.Get(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) == 0) {
        reached_ = FolderIdentity{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, true};
        if (st.stx_mask & STATX_BTIME)
            reached_.birth = TimeStamp{st.stx_btime.tv_sec, static_cast<int32_t>(st.stx_btime.tv_nsec), true};
    }
    return Done();
}

bool RemovalSite::HoldLent(ReadFolder& lent) {
    if (!lent.fd_.Valid())
        return false;
    Held& h = *held_;
    h.LeaveStaging();
    h.trash = nullptr;
    h.folderTrash = nullptr;
    root_ = FolderIdentity{};
    reached_ = FolderIdentity{};
    h.folder = std::move(lent.fd_);
    if (struct statx st; ::statx(h.folder.Get(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) == 0) {
        reached_ = FolderIdentity{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, true};
        if (st.stx_mask & STATX_BTIME)
            reached_.birth = TimeStamp{st.stx_btime.tv_sec, static_cast<int32_t>(st.stx_btime.tv_nsec), true};
    }
    return true;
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
    if (TestSeams().beforeMove)
        TestSeams().beforeMove();
    if (const Step moved = h.MoveToStaging(); moved.result != Step::Result::Done)
        return moved;
    if (TestSeams().setAside)
        TestSeams().setAside(h.staging.Get(), h.name);
    // Facts that cannot be read here belong to no file that was found: the
    // entry goes back.
    int error = 0;
    if (!ReadFacts(h.staging.Get(), h.name, facts_, error))
        facts_ = EntryFacts{};
    return Done();
}

Step RemovalSite::SetAsideInTrash(const std::string& absolutePath, const BeforeTrash& ahead) {
    Held& h = *held_;
    h.trash = nullptr;
    h.trashed = TrashPlace{};
    if (h.aside)
        h.LeaveStaging(); // it holds an entry that could not be put back: start a new one
    TrashFolder& trash = h.TrashOfFolder();
    if (trash.state.result != Step::Result::Done)
        return trash.state;
    if (TestSeams().beforeMove)
        TestSeams().beforeMove();
    if (const Step moved = h.MoveToTrash(trash, absolutePath, ahead); moved.result != Step::Result::Done)
        return moved;
    if (TestSeams().setAside)
        TestSeams().setAside(trash.files.Get(), h.trashed.name);
    int error = 0;
    if (!ReadFacts(trash.files.Get(), h.trashed.name, facts_, error))
        facts_ = EntryFacts{};
    return Done();
}

const TrashPlace& RemovalSite::Trashed() const {
    static const TrashPlace none;
    return held_->trash ? held_->trashed : none;
}

Step RemovalSite::OpenTrashed(const TrashPlace& place) {
    Held& h = *held_;
    h.trash = nullptr;
    h.missing = TrashPlace{};
    TrashFolder& trash = h.restoreTrash;
    // Only a Trash folder reached and the user's own can tell that a file is
    // not in it: whoever may rename the way to it (the owner of a shared
    // $topdir/.Trash) could otherwise make an undo forget its files.
    const auto unreachable = [](int error) { return Step{Step::Result::Unreachable, error}; };
    if (trash.place.base != place.base || trash.place.within != place.within || !trash.files.Valid()) {
        trash.files.Reset(-1);
        trash.info.Reset(-1);
        trash.place = TrashPlace{place.base, place.within, {}};
        Fd at(::open(place.base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!at.Valid())
            return unreachable(errno);
        std::string_view rest = place.within;
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const std::string component(rest.substr(0, slash));
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            if (component.empty() || component == "." || component == "..")
                return Step{Step::Result::NotPlain};
            const int next = ::openat(at.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0)
                return unreachable(errno);
            at.Reset(next);
        }
        for (auto [part, fd] : {std::pair{"files", &trash.files}, std::pair{"info", &trash.info}}) {
            const int opened = ::openat(at.Get(), part, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (opened < 0)
                return unreachable(errno);
            fd->Reset(opened);
        }
        for (const int fd : {at.Get(), trash.files.Get()}) {
            struct stat st;
            if (::fstat(fd, &st) != 0)
                return unreachable(errno);
            if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
                trash.files.Reset(-1);
                trash.info.Reset(-1);
                return unreachable(EPERM);
            }
        }
    }
    if (place.name.find('/') != std::string::npos || place.name == "." || place.name == "..")
        return Step{Step::Result::NotPlain};
    int error = 0;
    if (!ReadFacts(trash.files.Get(), place.name, facts_, error)) {
        if (error == ENOENT)
            h.missing = place;
        return WayFailed(error);
    }
    h.trash = &trash;
    h.trashed = place;
    return Done();
}

// The name in the Trash is reserved before the move and goes ahead to the
// journal: there is never a place to look for.
bool RemovalSite::FindTrashed(std::string_view, uint64_t, uint64_t, TrashPlace&) { return false; }

void RemovalSite::ForgetTrashed(const std::string& absolutePath) {
    Held& h = *held_;
    if (h.missing.Empty() || !h.restoreTrash.info.Valid())
        return;
    const std::string infoName = h.missing.name + kInfoSuffix;
    h.missing = TrashPlace{};
    // Only an info file that names this very file: the name may have been
    // another's when the removal tried it.
    Fd info(::openat(h.restoreTrash.info.Get(), infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // An info file is small: its path percent-encoded, at most three bytes
    // a byte of PATH_MAX, and two short lines.
    std::string text(4 * PATH_MAX, '\0');
    const ssize_t n = info.Valid() ? ::read(info.Get(), text.data(), text.size()) : -1;
    if (n < 0)
        return;
    // Whole, or cut short where the removal ended while it wrote it.
    const std::string_view read(text.data(), static_cast<std::size_t>(n));
    const std::string ours = TrashInfoText(absolutePath, {});
    const std::string_view named = std::string_view(ours).substr(0, ours.find("DeletionDate="));
    if (named.starts_with(read) || read.starts_with(named))
        ::unlinkat(h.restoreTrash.info.Get(), infoName.c_str(), 0);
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
    if (h.trash) {
        // Out of the Trash; its info file goes only once the file is out.
        if (MoveOutOfOwnFolder(h.trash->files.Get(), h.trashed.name.c_str(), h.folder.Get(), to.c_str()) != 0)
            return EntryFailed(errno);
        ::unlinkat(h.trash->info.Get(), h.InfoName().c_str(), 0);
        h.trash = nullptr;
        return Done();
    }
    if (MoveOutOfOwnFolder(h.staging.Get(), h.name.c_str(), h.folder.Get(), to.c_str()) != 0)
        return EntryFailed(errno);
    h.aside = false;
    return Done();
}

bool RemovalSite::InStaging() const { return held_->aside; }

std::string RemovalSite::Place() const {
    const Held& h = *held_;
    return h.aside ? h.stagingName + "/" + h.name : h.name;
}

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

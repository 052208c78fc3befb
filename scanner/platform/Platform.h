// The scanner's window on the operating system. One POSIX and one Win32
// implementation stand behind this header; CMake picks the file. Nothing else in
// the scanner talks to the OS, and nothing outside the scanner sees this layer:
// what the outside needs of it has a neutral header in scanner/.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include "FileFacts.h"
#include "Owned.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::platform {

struct EntryStat {
    bool valid = false;
    Kind kind = Kind::Unknown;
    uint32_t attributes = 0;
    int64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    TimeStamp lastWrite;
    TimeStamp creation;
    TimeStamp lastAccess;
    TimeStamp birth; // when the entry came to be; valid only where the file system keeps it
};

// The attribute word of an entry whose details could not be read: what its name
// and kind alone say.
uint32_t AttributesFromKind(std::string_view name, Kind kind);

class ReadFolder;

// One open folder listing. Entries come in the order the file system gives them,
// "." and ".." included where it lists them.
class Folder {
public:
    enum class Open { Ok, Failed, NotEntered, NoHandles };

    // A folder moved from may only be opened again, assigned to or dropped.
    Folder() = default;

    // Opens a scan's root; a link given as the root itself is followed.
    // `self` receives the folder's own details.
    Open OpenRoot(const std::string& path, EntryStat& self);
    // Opens the subfolder `name` of `parent` without following links. A link, or a
    // folder on another file system (a mount point), answers NotEntered.
    // NoHandles: the process is out of handles; close some and try again.
    Open OpenChild(const Folder& parent, std::string_view name, EntryStat& self);

    // The next entry; the name stays valid until the next call of Next or Drain.
    // Returns false when the listing is exhausted or cannot be read further.
    bool Next(std::string_view& name, Kind& kind);

    // Reads the rest of the listing into memory and gives the OS handle back.
    // Next keeps working; Stat, DeleteFile, RemoveFolder and OpenChild need the
    // handle again (Reopen).
    void Drain();
    // Takes a handle on this folder again through `child`'s parent link, and checks
    // that it is the same folder it was. False when it is not (it moved).
    bool Reopen(const Folder& child);
    bool IsOpen() const;

    // Read-ahead. A folder's listing is read on a read-ahead thread, then
    // handed to the walk, which opens the folder itself and uses the listing
    // only while the folder is unchanged.
    //
    // Opens the folder at `relative`, a path below the folder `anchor` with
    // kSeparator between names, without following a link in any part of it or
    // leaving the anchor's file system, and reads its whole listing into
    // memory. The handle stays open for Stat until Drain gives it back (Win32
    // keeps none: Stat goes by path until Drain, which keeps only the listing).
    // False when it cannot be had so, or the listing is longer than
    // kAheadBytes: the walk then reads the folder itself, the usual way.
    bool OpenAhead(const Folder& anchor, const std::string& relative);
    static constexpr std::size_t kAheadBytes = 256 * 1024;
    // For a walk whose threads hand on whole folders as they read them: the
    // same as OpenAhead, at any age of the folder, with the folder's own
    // details in `self` (its entry being `name`). False where it cannot be
    // had so, also for a listing longer than kAheadBytes: the walk then
    // opens and reads the folder itself. ReadsBelow: whether this system can
    // at all (POSIX with openat2; on Win32 folders are read the usual way).
    bool ReadBelow(const Folder& anchor, const std::string& relative, std::string_view name, EntryStat& self);
    static bool ReadsBelow();
    // The listing in memory goes; the handle stays, for the subfolders to be
    // opened through it (as the anchor of ReadBelow with a name).
    void ForgetListing();
    // Takes a handle on this folder again at `relative` below `anchor` (the
    // same way as ReadBelow; "." for the anchor itself), when it is still the
    // folder `device`/`inode`; a listing in memory stays as it is. False when
    // it is not, or cannot be reached so.
    bool ReopenBelow(const Folder& anchor, const std::string& relative, uint64_t device, uint64_t inode);
    // The memory the listing held in memory takes.
    std::size_t ListingBytes() const;
    // The length of the part of the listing read last, in bytes; 0 where a
    // listing comes one entry at a time (Win32).
    std::size_t PartBytes() const;
    // A second handle on this open folder, for read-ahead threads to open
    // subfolders through while the walk goes on with this one.
    bool Duplicate(Folder& out) const;
    // The same for a reader of found files (ReadFolder), which then reads
    // this very folder instead of reaching it by its path again. False where
    // it cannot: the handle was given back, or the system keeps folders by
    // their paths (Windows), where the reader reaches it as before.
    bool LendTo(ReadFolder& out) const;
    // For a folder just opened the usual way: the listing `ahead` read of it
    // stands in for its own, until ReadAgainIfChanged.
    void TakeListing(Folder& ahead);
    // Before the first entry of a folder with a listing read ahead: when it is
    // not the folder that was read ahead, or has changed since, what was read
    // is forgotten and the listing starts again, as it would have started now.
    // True when it did. A folder changed shortly before it was read ahead
    // cannot be told from one changed after, and is never read ahead.
    bool ReadAgainIfChanged();
    static constexpr int64_t kSettledNanoseconds = 100'000'000;
    // How many parts of the listing have been read into memory so far; the
    // entries of the part read last can be looked at with Peek.
    uint32_t Parts() const { return parts_; }
    // The entries of the part read last, from its first, without handing them
    // out: `cursor` starts at 0. False after the last.
    bool Peek(std::size_t& cursor, std::string_view& name, Kind& kind) const;

    // Details of the entry `name` of this folder, links not followed.
    bool Stat(std::string_view name, EntryStat& out) const;
    // Whether the subfolder `folder` of this folder holds a file (not a
    // folder, nor a link) named `file`: one look, without opening the
    // subfolder, not following a link at `file` and starting no automount.
    bool HoldsFile(std::string_view folder, std::string_view file) const;
    // Whether this folder, just opened, lists a file (not a folder, nor a
    // link) named `file`, told from its listing: the first part is read now
    // if none was read yet (as the first Next would read it), with as much
    // more as the buffer holds, so that a small folder is read to its end
    // with the calls the walk makes anyway. Unknown where the listing goes
    // on beyond what is in memory, could not be read, gives no kind for the
    // entry, or comes entry by entry (Win32).
    enum class Listed { Yes, No, Unknown };
    Listed ListsFile(std::string_view file);
    // Deletes the file `name`; a read-only file is refused. Links are removed,
    // never their targets.
    bool DeleteFile(std::string_view name) const;
    // Removes the empty subfolder `name` when it is still the folder
    // `device`/`inode` (a walk's folder, as it opened it): a folder that took
    // its name meanwhile, or a link, stays.
    bool RemoveFolder(std::string_view name, uint64_t device, uint64_t inode) const;

    // Why the folder could not be opened, or why its listing ended before its
    // end: the system's error number; 0 when neither happened.
    int Error() const { return error_; }

    uint64_t Device() const { return device_; }
    // 0 while not known: a folder may be opened without reading its own details.
    uint64_t Inode() const { return inode_; }
    // The inode, read from the open folder when it is not known yet; 0 when
    // it cannot be read.
    uint64_t Identify();

private:
    void Close();
    bool Fill();
#ifndef _WIN32
    // The whole listing of the open folder into memory, at its size; false
    // (and closed) when it is longer than kAheadBytes or cannot be read.
    bool ReadListingWhole();
#endif

#ifdef _WIN32
    FindHandle handle_;
    // Win32 has no openat: a folder is known by its path, and the find data of the
    // entry read last lives beside it.
    struct Listing;
    struct ListingDeleter {
        void operator()(Listing* listing) const;
    };
    std::unique_ptr<Listing, ListingDeleter> listing_;
    uint32_t listedVolume_ = 0; // the volume serial number of the folder OpenAhead read
#else
    Fd handle_; // the directory's descriptor
    // A listing buffer of the walk's usual size goes back to its thread's
    // pool of them: a walk opens and closes one folder for every folder.
    struct BufferDeleter {
        BufferDeleter() noexcept : size(0) {}
        explicit BufferDeleter(std::size_t bytes) noexcept : size(bytes) {}
        void operator()(char* data) const noexcept;
        std::size_t size;
    };
    std::unique_ptr<char[], BufferDeleter> buffer_;
    static std::unique_ptr<char[], BufferDeleter> PooledBuffer();
    std::size_t capacity_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool peekable_ = false; // the buffer holds the part read last, as read
#endif
    bool exhausted_ = false;
    uint32_t parts_ = 0;
    TimeStamp changed_;        // the folder's last change as OpenAhead found it
    uint64_t listedInode_ = 0; // and who it was
    int error_ = 0;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    // Every folder of this folder's mount has the mount's device number, so
    // only a mount point leads to another file system (POSIX only).
    bool uniformDevice_ = false;
};

// The system's error number for a path that names nothing (ENOENT; Windows:
// ERROR_PATH_NOT_FOUND).
extern const int kNoSuchEntry;
// True for an error number that says the entry is not there (POSIX: ENOENT,
// ENOTDIR; Windows: file or path not found).
bool IsNoSuchEntry(int error);

// The folder of files to read, reached from a scan's root without following
// a link on any part of the way below it (posix_read.cpp, win32_read.cpp): a
// folder of the tree swapped for a link since the walk is not gone through.
class ReadFolder {
public:
    ReadFolder() = default;

    // Opens `root` (a link given as the root itself followed, as the walk
    // follows it), then each of `components` below it, none a link. 0, or the
    // system's error number; a component that is a link or no folder fails.
    int Reach(const std::string& root, const std::vector<std::string>& components);
    void Close();
    bool IsOpen() const;
    // The entry `name` of this folder, a link not followed: what it is. 0, or
    // the system's error number (the kNoSuchEntry of a name that is not there
    // may also come as the other "not found" word of the system).
    int StatEntry(const std::string& name, EntryStat& what) const;
    // The names of this folder's entries, "." and ".." left out; at most
    // `most` of them. 0, or the system's error number.
    int ListNames(std::vector<std::string>& names, std::size_t most) const;

private:
    friend class Folder;
    friend class ReadHandle;
    friend class RemovalSite;
#ifdef _WIN32
    // Each folder of the way held open without leave to rename or delete it,
    // so that the path of the last one names it while it is held.
    std::vector<OwnedHandle> pinned_;
    std::wstring path_;
#else
    Fd fd_;
#endif
};

// A file held open to read its contents (posix_read.cpp, win32_read.cpp).
class ReadHandle {
public:
    ReadHandle() = default;

    // Opens the entry at `path` itself for reading: a link at its end is not
    // followed, and opening a fifo or a device waits for nobody. 0, with `what`
    // telling what stands there, read from the handle; or the system's error
    // number. A link is told (Kind::Link) but may be left unopened: POSIX opens
    // none so. Read only from a regular file.
    int Open(const std::string& path, EntryStat& what);
    // The same for the entry `name` of an open folder.
    int OpenIn(const ReadFolder& folder, const std::string& name, EntryStat& what);
    // Reads up to `size` bytes; `got` is 0 at the end. 0, or the system's
    // error number.
    int Read(char* data, std::size_t size, std::size_t& got);

private:
#ifdef _WIN32
    int OpenPath(const std::wstring& path, EntryStat& what);
    OwnedHandle handle_;
#else
    int OpenAt(int at, const std::string& path, EntryStat& what);
    Fd handle_;
#endif
};

// This computer's name as its programs write it into their files (POSIX: the
// host name; Windows: the computer's NetBIOS name); empty when unknown.
std::string HostName();
enum class ProcessState { Running, NotRunning, Unknown };
// Whether a process with the id `pid` runs on this computer now (posix_process.cpp,
// win32_process.cpp). One that runs under another account counts as running.
ProcessState ProcessStateOf(uint32_t pid);
// The per-user configuration folder (POSIX: an absolute $XDG_CONFIG_HOME, else
// ~/.config; Windows: the roaming application data folder); empty when unknown.
std::string UserConfigHome();

// How many threads suit a walk of `root`: the walking thread and those that
// read ahead, by the number of cores and the kind of device the root lies on.
int DefaultThreads(const std::string& root);
// The cores this process may run on (its affinity, not the machine's count).
int UsableCores();
// How many handles this process may hold open at once (POSIX: its soft
// RLIMIT_NOFILE); a large number where the system sets no such limit.
int HandleLimit();

// Removes the empty folder at `path` when it is still the folder
// `device`/`inode`; a link at `path` itself is followed, as a walk's root is.
bool RemoveFolderPath(const std::string& path, uint64_t device, uint64_t inode);

// True for an existing folder, following a link given as the path itself. The
// empty path answers for the root of the file system.
bool FolderExists(const std::string& path);

std::string CurrentDirectory();
// The value of the environment variable `name` (UTF-8); empty when it is not
// set.
std::string EnvironmentValue(const std::string& name);
// The user's home folder: POSIX $HOME, else the account's; Windows
// %USERPROFILE%. Empty when none is known.
std::string HomeFolder();

// The absolute path of an existing `path` with every link in it resolved; empty
// when it cannot be had.
std::string ResolvedPath(const std::string& path);
// Who the folder at `path` is: its device and inode (Windows: its volume's
// serial number and its file index), a link at its end followed as a scan
// follows a link given as its root. False when it cannot be read.
bool FolderIdentityOf(const std::string& path, uint64_t& device, uint64_t& inode);

// The system's own folders, for the protected places: entries as
// ProtectedPlaces takes them ("!" before a folder taken out again).
std::vector<std::string> SystemFolders();

// A mount whose folder the system's tree shows under other paths too. A mount
// can show a folder below the top of its file system (/var/lib/x bound at
// /mnt/k), and a file system can be mounted more than once: the folder a
// mount shows (its root, the fourth field of /proc/self/mountinfo) is seen
// through each other mount of that file system whose root holds it, at that
// mount's point and the rest (/var/lib/x through the mount of the whole file
// system at /).
struct MountSeenElsewhere {
    std::string mountPoint;             // where the mount shows the folder
    std::vector<std::string> elsewhere; // where the other mounts show it
};
// Each mount of the mount table (POSIX: /proc/self/mountinfo) that shows its
// folder at its mount point (no mount over it hides it there) and whose
// folder is seen elsewhere; read when asked. None when the table cannot be
// read, and none on Windows, which has no bind mounts.
std::vector<MountSeenElsewhere> MountsSeenElsewhere();
// The same from a mount table given as its text (POSIX: mountinfo's lines).
std::vector<MountSeenElsewhere> MountsSeenElsewhereIn(std::string_view mountTable);

// The upper case of a character beyond ASCII by the rules of the user's locale,
// as the system's own upper-casing gives it; the character itself when it has
// no single upper-case form.
char32_t UpperCase(char32_t c);
// The lower case, by the same rules.
char32_t LowerCase(char32_t c);

// The folder that a special-folder code stands for, or empty text.
std::string SpecialFolderPath(int32_t code);

struct Drive {
    std::string name; // as listed (a mount point, a drive letter)
    std::string root; // the path the walk starts from
    int32_t kindBit = 0;
};

// Every drive with its kind, in the system's order; nullopt when the list of
// drives cannot be had.
std::optional<std::vector<Drive>> ListDrives(const std::string& mountTable, const std::string& deviceRoot);
// The drives named by the owner ("|"-separated mount points on POSIX, letters on
// Windows), without any test.
std::vector<Drive> DrivesFromLetters(const std::string& letters);

struct LocalTime {
    int year = 1601, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};
// The local calendar time of a UTC time stamp; false when it cannot be had.
bool ToLocalTime(const TimeStamp& stamp, LocalTime& out);
// The C library's local time of `seconds` since 1970 (UTC), and the zone's
// offset from UTC then, in seconds east; false when it cannot be had. What a
// report's times are written in: the zone the C library takes from TZ.
bool CLocalTime(int64_t seconds, std::tm& local, long& offset);

} // namespace fernwick::platform

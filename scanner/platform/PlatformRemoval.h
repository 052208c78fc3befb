// The system's side of removing a found file (SafeRemove.cpp decides): reach the
// file's folder without following links, read what the entry is now, set it
// aside and read it again there, then delete it or put it back. Whatever a
// platform needs to keep the way from changing between the reading and the
// deletion lives in the RemovalSite, which serves one folder at a time and may
// keep what it made there (a staging folder on POSIX) until it moves on.
//
// POSIX cannot delete "this inode": it deletes whatever stands under a name.
// So the entry is first moved out of everyone else's reach, checked where
// nobody else can swap it, and only then deleted. Windows checks and deletes
// through one handle and has nothing to move.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include "FileFacts.h"
#include "Owned.h"
#include "RemovalValues.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::platform {

class ReadFolder;

// How one step of a removal went.
struct Step {
    enum class Result : uint8_t {
        Done,
        Missing,     // the entry, or a folder on the way, does not exist
        NotPlain,    // a folder on the way is a link or a junction
        Unreachable, // the way to the entry failed (error says why)
        Refused,     // the system refused the entry itself (error says why)
        Taken,       // another entry stands under the name asked for
        NoTrash,     // the Trash of the entry's file system cannot be used (what says why)
    };
    Result result = Result::Done;
    int error = 0;
    const char* what = nullptr; // NoTrash: a few words on why; the Trash folder's name follows
    std::string where = {};     // NoTrash: the Trash folder concerned, when there is one
};

// What an entry is now, read without following a link.
struct EntryFacts {
    uint64_t device = 0;
    uint64_t inode = 0;
    TimeStamp birth; // valid only where the file system keeps it
    Kind kind = Kind::Unknown;
    bool readOnly = false;
    int64_t size = 0;
    TimeStamp lastWrite;
};

class RemovalSite {
public:
    RemovalSite();
    // Leaves the folder as it was found, but for the files deleted from it.
    ~RemovalSite();
    RemovalSite(const RemovalSite&) = delete;
    RemovalSite& operator=(const RemovalSite&) = delete;

    // Reaches the folder: `root` as the scan took it (a link given as the root
    // itself followed), then each of `components` below it, none followed. Lets
    // go of the folder reached before, and of what was made there. With `way`,
    // the identity of each folder reached (the root first) goes there, read
    // from the very handle the way goes on from.
    Step ReachFolder(const std::string& root, const std::vector<std::string>& components,
                     std::vector<FolderIdentity>* way = nullptr);
    // Works in the folder `lent` holds (Folder::LendTo: a walk's own folder,
    // open) instead of reaching one, and takes its handle over; lets go of
    // the folder reached before, as ReachFolder does. False where a folder
    // cannot be lent so (Windows keeps folders by their paths): the folder
    // is then reached.
    bool HoldLent(ReadFolder& lent);
    // The folder `root` led to, read by ReachFolder as it opened it.
    const FolderIdentity& Root() const { return root_; }
    // The folder ReachFolder reached last (the root itself when there were no
    // components).
    const FolderIdentity& Reached() const { return reached_; }
    // Takes hold of the entry `name` of that folder and reads its facts.
    Step Open(std::string_view name);
    const EntryFacts& Facts() const { return facts_; }
    // Moves the entry Open took hold of where nobody else can rename it or put
    // another in its place, and reads its facts again there. Missing when it
    // left its name meanwhile.
    Step SetAside();
    // Moves the entry Open took hold of into the Trash of its file system,
    // after reserving its info file there (which names `absolutePath`), and
    // reads its facts again there. NoTrash when that Trash cannot be used,
    // Missing when the entry left its name meanwhile. Trashed() then says
    // where it is; PutBack takes it out again and removes the info file.
    // Where the way into the Trash leads through the staging folder and ends
    // there, InStaging() says so, and PutBack returns it from there.
    //
    // `ahead`, when given, hears of the move before anything is made in the
    // Trash, with the place tried there (POSIX: the name its info file is
    // reserved under next; told again for each other name tried; Windows,
    // where the Shell picks the name only as it moves the file: an empty
    // place). A false answer stops it: Refused.
    using BeforeTrash = std::function<bool(const TrashPlace& place)>;
    Step SetAsideInTrash(const std::string& absolutePath, const BeforeTrash& ahead = {});
    const TrashPlace& Trashed() const;
    // Takes hold of an entry that a removal moved to the Trash, and reads its
    // facts there: Missing when it is no longer there. PutBack then returns it
    // to the folder reached, and removes its info file.
    // Missing only when the Trash folder was reached, is the user's own, and
    // has no entry of that name: a Trash folder that cannot be reached, or is
    // not the user's, proves nothing (Unreachable).
    Step OpenTrashed(const TrashPlace& place);
    // Looks for the entry `device`/`inode` among the entries that a file of
    // that name may have become in the Trash of the folder reached: where a
    // removal ended after the move and before it learned the place (Windows,
    // whose Shell names the file in the Recycle Bin as it moves it). POSIX
    // reserves the name before the move and always knows it: false there.
    bool FindTrashed(std::string_view name, uint64_t device, uint64_t inode, TrashPlace& place);
    // After OpenTrashed said Missing: removes the info file that a removal
    // reserved for the entry at that place, if it is there and names
    // `absolutePath`, since its file never arrived (the removal ended in
    // between).
    void ForgetTrashed(const std::string& absolutePath);
    // Deletes the entry (from where it was set aside).
    Step Delete();
    // Returns the entry set aside (in the staging folder or in the Trash) to
    // its folder under `name`, never over another entry: Taken when the name
    // is taken.
    Step PutBack(std::string_view name);
    // Where the entry stands now, relative to the folder: its name, or the
    // place it was set aside to when it could not be put back.
    std::string Place() const;
    // Whether the entry stands in the staging folder.
    bool InStaging() const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
    EntryFacts facts_;
    FolderIdentity root_, reached_;
};

// Whether `name` (not empty, not "." or "..", without a separator) can name an
// entry of a folder here: not too long, no stream of another file.
bool IsEntryName(std::string_view name);
// The kind of entry a scan meant by the attribute word it recorded for a file.
Kind KindOfFound(uint32_t attributes);

// The folder the user's data lives in ($XDG_DATA_HOME, %LOCALAPPDATA%); empty
// when the system names none.
std::string UserDataHome();
// The local date and time now as YYYY-MM-DDThh:mm:ss.
std::string LocalDateTimeNow();
// A whole small file: read, or replaced at once (written beside it, then
// renamed over it; a link at its name is replaced, never followed). The
// folders on the way are made when missing. 0 or the system's error number.
int ReadWholeFile(const std::string& path, std::string& contents);
extern const int kMissingFileError; // what ReadWholeFile gives for a file that is not there
int ReplaceWholeFile(const std::string& path, std::string_view contents);

// A file held under an exclusive lock of the system's (POSIX flock, Windows
// LockFileEx) for as long as the object holds it: a journal, which one removal
// or one undo writes at a time. The lock is advisory on POSIX: it binds those
// who ask for it, which every journal's writer does. A link at the file's name
// is never followed.
class LockedFile {
public:
    enum class Opened : uint8_t { Done, Missing, Busy, Failed };

    LockedFile() = default;

    // Makes `path` anew, locked: it must not exist (Taken-like EEXIST, the
    // platform's error, otherwise). The folders on the way are made. 0 or the
    // system's error number.
    int Create(const std::string& path);
    // Opens the existing `path` and locks it without waiting: Busy while
    // another holds it, Missing when it is gone (or was removed while the lock
    // was waited for). `error` says why on Failed.
    Opened Open(const std::string& path, int& error);
    bool IsOpen() const { return handle_.Valid(); }
    // Appends all of `bytes` at the end, handed to the system at once.
    int Append(std::string_view bytes);
    // Reads up to `size` bytes at `offset`; `got` is 0 at the end.
    int ReadAt(int64_t offset, char* buffer, std::size_t size, std::size_t& got);
    // The file's size now; -1 when it cannot be told.
    int64_t Size();
    // Cuts the file to `size` bytes.
    int Truncate(int64_t size);
    // Gives the file the free name `to` (never over another file), keeping
    // the lock; the folders on the way are made.
    int Rename(const std::string& to);
    // Removes the file from its folder and lets go of it.
    int Remove();
    void Close();
    const std::string& Path() const { return path_; }

private:
#ifdef _WIN32
    OwnedHandle handle_;
#else
    Fd handle_;
#endif
    std::string path_;
};
extern const int kFileExistsError; // what LockedFile::Create gives for a name that is taken

} // namespace fernwick::platform

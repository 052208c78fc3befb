// Folder listings on Windows: FindFirstFileExW with the basic information and
// large fetches, by path in the "\\?\" form so that no depth of folders is too
// long to list. Names cross the boundary as UTF-16 and live inside as UTF-8.
#include "Platform.h"
#include "win32_support.h"

#include <windows.h>
// windows.h names DeleteFile as a macro for DeleteFileW; here it is Folder's own.
#undef DeleteFile

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace fernwick {

const char kSeparator = '\\';

} // namespace fernwick

namespace fernwick::platform {
namespace {

using win32::Join;
using win32::LongPath;
using win32::Wide;

// One directory entry as the scanner keeps it: what the find data says.
struct Entry {
    std::string name;
    DWORD attributes = 0;
    FILETIME creation{}, access{}, write{};
    uint64_t size = 0;
};

Entry FromFindData(const WIN32_FIND_DATAW& d) {
    Entry e;
    e.name = win32::Narrow(d.cFileName);
    e.attributes = d.dwFileAttributes;
    e.creation = d.ftCreationTime;
    e.access = d.ftLastAccessTime;
    e.write = d.ftLastWriteTime;
    e.size = (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    return e;
}

void FillStat(const Entry& e, EntryStat& out) {
    out.valid = true;
    out.kind = win32::KindOfAttributes(e.attributes);
    out.attributes = e.attributes; // the attribute word as the system gives it
    out.size = static_cast<int64_t>(e.size);
    out.lastWrite = win32::StampFromTicks(win32::Ticks(e.write));
    out.creation = win32::StampFromTicks(win32::Ticks(e.creation));
    out.birth = out.creation;
    out.lastAccess = win32::StampFromTicks(win32::Ticks(e.access));
}

uint64_t FileIndex(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

void FillIdentity(const BY_HANDLE_FILE_INFORMATION& info, EntryStat& out) {
    out.device = info.dwVolumeSerialNumber;
    out.inode = FileIndex(info);
}

void FillStat(const BY_HANDLE_FILE_INFORMATION& info, EntryStat& out) {
    Entry e;
    e.attributes = info.dwFileAttributes;
    e.creation = info.ftCreationTime;
    e.access = info.ftLastAccessTime;
    e.write = info.ftLastWriteTime;
    e.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    FillStat(e, out);
    FillIdentity(info, out);
}

// The details of the file or folder at `path` from a handle that asks for
// attributes only (no sharing conflict with whoever has the file open).
// `follow` false: a reparse point is examined itself, not its target.
bool ByHandle(const std::wstring& path, bool follow, BY_HANDLE_FILE_INFORMATION& info, DWORD& error) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const OwnedHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      flags, nullptr));
    if (!h.Valid()) {
        error = ::GetLastError();
        return false;
    }
    const BOOL ok = ::GetFileInformationByHandle(h.Get(), &info);
    error = ok ? ERROR_SUCCESS : ::GetLastError();
    return ok;
}

bool IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// What OpenAhead records of a folder and ReadAgainIfChanged compares: the
// details of the folder at `path` and its change time in FILETIME ticks, which
// moves whenever an entry of the folder comes, goes or is renamed. False for
// anything but a folder that is no reparse point, by its name and by a handle
// on the entry itself: Wine shows a Unix link as a reparse point only to a look
// by name.
bool IdentifyFolder(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info, int64_t& changed) {
    if (!IsPlainFolder(::GetFileAttributesW(path.c_str())))
        return false;
    OwnedHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.Valid())
        return false;
    FILE_BASIC_INFO basic{};
    const bool ok = ::GetFileInformationByHandle(h.Get(), &info) &&
                    ::GetFileInformationByHandleEx(h.Get(), FileBasicInfo, &basic, sizeof basic);
    h.Reset();
    changed = basic.ChangeTime.QuadPart;
    return ok && IsPlainFolder(info.dwFileAttributes);
}

// Whether the folders of the volume that `path` lies on show in their change
// time that an entry came or went. NTFS and ReFS stamp a folder so; FAT and
// exFAT leave a folder's times alone when its entries change, so a listing read
// ahead there could not be told from a stale one.
bool FolderChangesStamped(const std::wstring& path) {
    OwnedHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid())
        return false;
    wchar_t system[MAX_PATH + 1] = {};
    const BOOL ok =
        ::GetVolumeInformationByHandleW(h.Get(), nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1);
    h.Reset();
    return ok && (std::wstring_view(system) == L"NTFS" || std::wstring_view(system) == L"ReFS");
}

// The memory an entry's name takes beyond the entry itself: none while it fits
// in the string.
std::size_t NameBytes(const std::string& name) {
    static const std::size_t inPlace = std::string().capacity();
    return name.capacity() > inPlace ? name.capacity() + 1 : 0;
}
// The entries of one part of a listing the walk reads itself: in memory, so
// that the subfolders among them can be read ahead while the walk goes
// through the part.
constexpr std::size_t kPartEntries = 512;

Folder::Open OpenFailure(DWORD error) {
    switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NOT_ENOUGH_QUOTA: return Folder::Open::NoHandles;
    default: return Folder::Open::Failed;
    }
}

// Removes an empty folder, but never through a reparse point: RemoveDirectoryW
// would take away a junction whose target is full, and a removal is meant to
// succeed for an empty folder only.
bool RemoveEmptyFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return ::RemoveDirectoryW(path.c_str()) != 0;
}

// Where a folder is: its name below its parent's place (a root: its whole long
// path). A folder whose listing has been given back keeps only its place, so
// that the levels of a very deep walk share their parents' paths instead of
// each holding a whole one, which would take memory growing with the square of
// the depth.
struct Place {
    std::shared_ptr<const Place> parent;
    std::wstring name;
};

std::wstring PathOf(const Place& place) {
    std::vector<const Place*> chain;
    for (const Place* p = &place; p; p = p->parent.get())
        chain.push_back(p);
    std::wstring path = chain.back()->name;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        path = Join(path, (*it)->name);
    return path;
}

} // namespace

struct Folder::Listing {
    std::shared_ptr<const Place> place;
    std::wstring path;     // the folder, as LongPath gives it; kept only while usable
    bool followed = false; // opened through a link (a root): identified the same way again
    bool usable = false;   // false once Drain gave the listing back, until Reopen
    bool started = false;  // the system's listing is opened by the first Next
    Entry current;         // the entry Next handed out last, which Stat describes
    bool hasCurrent = false;
    // The entries in memory, handed out from `pos` on: the part of the
    // system's listing read last, or, once drained, all that is left of it.
    std::vector<Entry> entries;
    std::size_t pos = 0;
    bool drained = false;
    // `entries` is a part as read, from its first entry, for Peek; Next hands
    // out copies. Until Drain.
    bool peekable = false;
    // An anchor of read-ahead: its volume stamps folder changes (set by
    // Duplicate).
    bool changesStamped = false;

    // Opens the system's listing. An empty drive root has no entry at all, not
    // even "." (FindFirstFileExW answers "file not found"): an empty listing. Any
    // other failure ends the listing as a read error would: the folder has been
    // reported, and yields nothing.
    bool Start(WIN32_FIND_DATAW& first, FindHandle& handle, bool& exhausted, int& error) {
        started = true;
        const std::wstring pattern = Join(path, L"*");
        HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                      FIND_FIRST_EX_LARGE_FETCH);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD why = ::GetLastError();
            if (why != ERROR_FILE_NOT_FOUND && why != ERROR_NO_MORE_FILES)
                error = static_cast<int>(why);
            exhausted = true;
            return false;
        }
        handle.Reset(h);
        exhausted = false;
        return true;
    }
};

void Folder::ListingDeleter::operator()(Listing* listing) const { delete listing; }

uint32_t AttributesFromKind(std::string_view, Kind kind) {
    switch (kind) {
    case Kind::Folder: return kDirectory;
    case Kind::Link: return kReparsePoint;
    case Kind::Other: return kSystem;
    default: return kNormal;
    }
}

void Folder::Close() {
    handle_.Reset();
    listing_.reset();
    exhausted_ = true;
    parts_ = 0;
    changed_ = TimeStamp{};
    listedInode_ = 0;
    listedVolume_ = 0;
}

bool Folder::IsOpen() const { return listing_ && listing_->usable; }

// Every open reads the folder's identity through its handle.
uint64_t Folder::Identify() { return inode_; }

Folder::Open Folder::OpenRoot(const std::string& path, EntryStat& self) {
    Close();
    error_ = 0;
    std::unique_ptr<Listing, ListingDeleter> l(new Listing);
    l->place = std::make_shared<const Place>(Place{nullptr, LongPath(path)});
    l->path = l->place->name;
    l->followed = true;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    if (!ByHandle(l->path, true, info, error)) {
        error_ = static_cast<int>(error);
        return OpenFailure(error);
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error_ = ERROR_DIRECTORY;
        return Open::Failed;
    }
    FillStat(info, self);
    device_ = self.device;
    inode_ = self.inode;
    l->usable = true;
    listing_ = std::move(l);
    exhausted_ = false;
    return Open::Ok;
}

Folder::Open Folder::OpenChild(const Folder& parent, std::string_view name, EntryStat& self) {
    Close();
    error_ = 0;
    if (!parent.IsOpen())
        return Open::Failed;
    const Listing& pl = *parent.listing_;
    const Entry* listed = (pl.hasCurrent && pl.current.name == name) ? &pl.current : nullptr;
    // The listing already tells a junction or a folder link: never entered.
    if (listed && (listed->attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return Open::NotEntered;

    std::unique_ptr<Listing, ListingDeleter> l(new Listing);
    l->place = std::make_shared<const Place>(Place{pl.place, Wide(name)});
    l->path = Join(pl.path, l->place->name);
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    if (!ByHandle(l->path, false, info, error)) {
        if (listed)
            FillStat(*listed, self); // the record still describes the subfolder
        error_ = static_cast<int>(error);
        return OpenFailure(error);
    }
    // Checked again on the folder itself: it may have been swapped for a link
    // since it was listed.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Open::NotEntered;
    if (listed) {
        FillStat(*listed, self);
        FillIdentity(info, self);
    } else {
        FillStat(info, self);
    }
    device_ = self.device;
    inode_ = self.inode;
    l->usable = true;
    listing_ = std::move(l);
    exhausted_ = false;
    return Open::Ok;
}

bool Folder::Fill() {
    if (!listing_)
        return false;
    Listing& l = *listing_;
    l.entries.clear();
    l.pos = 0;
    WIN32_FIND_DATAW data;
    // The listing is opened only when its first entry is wanted: a folder that
    // its listener removes in its own event must not be held open by us, or the
    // removal would fail (Wine refuses it, Windows leaves it pending).
    if (!l.started) {
        if (!l.Start(data, handle_, exhausted_, error_))
            return false;
        l.entries.push_back(FromFindData(data));
    }
    while (l.entries.size() < kPartEntries && !exhausted_ && handle_.Valid()) {
        if (::FindNextFileW(handle_.Get(), &data)) {
            l.entries.push_back(FromFindData(data));
            continue;
        }
        // The end, or an error that ends this folder only. The handle is not
        // needed for anything else: operations on entries go by path.
        if (const DWORD why = ::GetLastError(); why != ERROR_NO_MORE_FILES)
            error_ = static_cast<int>(why);
        exhausted_ = true;
        handle_.Reset();
    }
    if (l.entries.empty())
        return false;
    ++parts_;
    l.peekable = true;
    return true;
}

bool Folder::Next(std::string_view& name, Kind& kind) {
    if (!listing_)
        return false;
    Listing& l = *listing_;
    if (l.pos >= l.entries.size() && (l.drained || !Fill()))
        return false;
    Entry& e = l.entries[l.pos++];
    if (l.peekable)
        l.current = e;
    else
        l.current = std::move(e);
    l.hasCurrent = true;
    name = l.current.name;
    kind = win32::KindOfAttributes(l.current.attributes);
    return true;
}

void Folder::Drain() {
    if (!IsOpen())
        return;
    Listing& l = *listing_;
    if (!l.drained) {
        // Keep what is left of the current part, then append every later part.
        // The listing in memory is no new part: what Peek showed of the
        // current one is all it shows.
        const uint32_t parts = parts_;
        std::vector<Entry> rest(std::make_move_iterator(l.entries.begin() + static_cast<std::ptrdiff_t>(l.pos)),
                                std::make_move_iterator(l.entries.end()));
        while (Fill())
            std::move(l.entries.begin(), l.entries.end(), std::back_inserter(rest));
        l.entries = std::move(rest);
        l.pos = 0;
        l.drained = true;
        parts_ = parts;
    }
    l.peekable = false;
    handle_.Reset();
    l.usable = false;
    l.path.clear();
    l.path.shrink_to_fit();
}

namespace {

// The path of `below` (names separated by "\\") under the folder `from`. Every
// folder on the way is looked at itself, so that the path passes through no
// junction, link or mounted volume; false when one is not a plain folder, or a
// name is empty, "." or "..".
bool PlainPathBelow(const std::wstring& from, const std::wstring& below, std::wstring& path) {
    path = from;
    for (std::size_t start = 0;;) {
        const std::size_t end = below.find(L'\\', start);
        const std::wstring_view name =
            std::wstring_view(below).substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (name.empty() || name == L"." || name == L"..")
            return false;
        path = Join(path, name);
        if (end == std::wstring::npos)
            return true;
        if (!IsPlainFolder(::GetFileAttributesW(path.c_str())))
            return false;
        start = end + 1;
    }
}

// A change within the stamp's last tick may not move it again: a folder
// changed that lately is left to the walk. So is one whose volume keeps no
// change time.
bool SettledSince(int64_t changed) {
    FILETIME now;
    ::GetSystemTimePreciseAsFileTime(&now);
    return changed > 0 && static_cast<int64_t>(win32::Ticks(now)) - changed >= Folder::kSettledNanoseconds / 100;
}

// The whole listing, read now and given back at once: a folder that its
// listener removes in its own event must not be held open by us. One that
// would take more than Folder::kAheadBytes is left to the walk (false), which reads it
// a part at a time instead of holding it all.
bool ReadWholeListing(const std::wstring& path, std::vector<Entry>& entries) {
    WIN32_FIND_DATAW data;
    FindHandle h(::FindFirstFileExW(Join(path, L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH));
    if (!h.Valid()) {
        // The walk meets any other error itself and reports it.
        const DWORD why = ::GetLastError();
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_NO_MORE_FILES;
    }
    bool whole = false;
    std::size_t bytes = 0;
    for (;;) {
        entries.push_back(FromFindData(data));
        bytes += sizeof(Entry) + NameBytes(entries.back().name);
        if (bytes > Folder::kAheadBytes)
            break;
        if (!::FindNextFileW(h.Get(), &data)) {
            whole = ::GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
    }
    h.Reset();
    entries.shrink_to_fit();
    return whole;
}

} // namespace

// Folders are held by their paths here: the walk reads each one itself, with
// the listings read ahead that it checks before it takes them.
bool Folder::ReadsBelow() { return false; }

bool Folder::ReadBelow(const Folder&, const std::string&, std::string_view, EntryStat& self) {
    self = {};
    return false;
}

bool Folder::ReopenBelow(const Folder&, const std::string&, uint64_t, uint64_t) { return false; }

// Never asked for here: ReadsBelow is false.
void Folder::ForgetListing() {}

bool Folder::OpenAhead(const Folder& anchor, const std::string& relative) {
    Close();
    error_ = 0;
    if (!anchor.IsOpen() || !anchor.listing_->changesStamped || relative.empty())
        return false;
    // A folder swapped for a link after its look is no longer the folder read
    // here, which ReadAgainIfChanged tells.
    const std::wstring below = Wide(relative);
    std::wstring path;
    if (!PlainPathBelow(anchor.listing_->path, below, path))
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    int64_t changed = 0;
    if (!IdentifyFolder(path, info, changed) || info.dwVolumeSerialNumber != anchor.device_)
        return false;
    if (!SettledSince(changed))
        return false;
    std::unique_ptr<Listing, ListingDeleter> l(new Listing);
    if (!ReadWholeListing(path, l->entries))
        return false;
    l->place = std::make_shared<const Place>(Place{anchor.listing_->place, below});
    l->path = std::move(path);
    l->usable = true; // for Stat, by path, until Drain
    l->started = true;
    l->drained = true;
    l->peekable = true;
    listing_ = std::move(l);
    device_ = listedVolume_ = info.dwVolumeSerialNumber;
    inode_ = listedInode_ = FileIndex(info);
    changed_ = win32::StampFromTicks(static_cast<uint64_t>(changed));
    parts_ = 1;
    exhausted_ = true; // the system's listing is read to its end
    return true;
}

std::size_t Folder::PartBytes() const { return 0; }

std::size_t Folder::ListingBytes() const {
    if (!listing_)
        return 0;
    const std::vector<Entry>& entries = listing_->entries;
    std::size_t bytes = entries.capacity() * sizeof(Entry);
    for (const Entry& e : entries)
        bytes += NameBytes(e.name);
    return bytes;
}

bool Folder::LendTo(ReadFolder&) const {
    // A reader holds each folder of the way from the root, so that the path
    // it reads names the folder it holds: it reaches the folder itself.
    return false;
}

bool Folder::Duplicate(Folder& out) const {
    if (!IsOpen())
        return false;
    // Read-ahead relies on a folder's change time to tell that a listing read
    // ahead is still the folder's: no anchor where it cannot.
    if (!FolderChangesStamped(listing_->path))
        return false;
    out.Close();
    // Folders are known by their path here: the copy is the same place, with a
    // listing of its own that is never read.
    std::unique_ptr<Listing, ListingDeleter> l(new Listing);
    l->place = listing_->place;
    l->path = listing_->path;
    l->followed = listing_->followed;
    l->usable = true;
    l->started = true;
    l->drained = true;
    l->changesStamped = true;
    out.listing_ = std::move(l);
    out.device_ = device_;
    out.inode_ = inode_;
    out.error_ = 0;
    return true;
}

void Folder::TakeListing(Folder& ahead) {
    if (!IsOpen() || !ahead.changed_.valid || !ahead.listing_)
        return;
    // The entries stand in for the system's listing, which is never opened:
    // the folder keeps its own place and path, and its own name for the walk.
    Listing& l = *listing_;
    Listing& a = *ahead.listing_;
    handle_.Reset();
    l.entries = std::move(a.entries);
    l.pos = a.pos;
    l.started = true;
    l.drained = true;
    l.peekable = false;
    l.hasCurrent = false;
    exhausted_ = true;
    parts_ = ahead.parts_;
    changed_ = ahead.changed_;
    listedInode_ = ahead.listedInode_;
    listedVolume_ = ahead.listedVolume_;
    ahead.Close();
}

bool Folder::ReadAgainIfChanged() {
    if (!changed_.valid || !IsOpen())
        return false;
    const TimeStamp then = changed_;
    changed_ = TimeStamp{};
    Listing& l = *listing_;
    // The folder at the walk's path now: the one read ahead, unchanged, or the
    // listing read then is not the one it gives.
    BY_HANDLE_FILE_INFORMATION info;
    int64_t changed = 0;
    uint64_t recorded = 0;
    if (IdentifyFolder(l.path, info, changed) && win32::TicksFromStamp(then, recorded) &&
        info.dwVolumeSerialNumber == listedVolume_ && FileIndex(info) == listedInode_ &&
        changed == static_cast<int64_t>(recorded))
        return false;
    // Listed anew from its start, as the walk would have listed it: the
    // system's listing is opened by the next Next, a part at a time.
    std::vector<Entry>().swap(l.entries);
    l.pos = 0;
    l.started = false;
    l.drained = false;
    l.peekable = false;
    l.hasCurrent = false;
    exhausted_ = false;
    error_ = 0;
    return true;
}

bool Folder::Peek(std::size_t& cursor, std::string_view& name, Kind& kind) const {
    if (!listing_ || !listing_->peekable || cursor >= listing_->entries.size())
        return false;
    const Entry& e = listing_->entries[cursor++];
    name = e.name;
    kind = win32::KindOfAttributes(e.attributes);
    return true;
}

bool Folder::Reopen(const Folder&) {
    if (!listing_)
        return false;
    if (listing_->usable)
        return true;
    // Operations go by path here, so taking the folder back means checking that
    // the path still leads to the same folder.
    const std::wstring path = PathOf(*listing_->place);
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    if (!ByHandle(path, listing_->followed, info, error))
        return false;
    EntryStat st;
    FillStat(info, st);
    if (st.kind != Kind::Folder || st.device != device_ || st.inode != inode_)
        return false;
    listing_->path = path;
    listing_->usable = true;
    return true;
}

bool Folder::Stat(std::string_view name, EntryStat& out) const {
    if (!IsOpen())
        return false;
    const Listing& l = *listing_;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    if (l.hasCurrent && l.current.name == name) {
        // The entry just listed: its find data is the record. Its identity is
        // asked of the file only now, as few readers need it.
        FillStat(l.current, out);
        out.device = out.inode = 0;
        if (name == ".") {
            out.device = device_;
            out.inode = inode_;
        } else if (name != ".." && ByHandle(Join(l.path, Wide(name)), false, info, error)) {
            FillIdentity(info, out);
        }
        return true;
    }
    if (name.empty() || name == "." || name == "..")
        return false;
    if (!ByHandle(Join(l.path, Wide(name)), false, info, error))
        return false;
    FillStat(info, out);
    return true;
}

Folder::Listed Folder::ListsFile(std::string_view) {
    // The system's listing comes entry by entry: the look by path decides.
    return Listed::Unknown;
}

bool Folder::HoldsFile(std::string_view folder, std::string_view file) const {
    // One look by path, without opening the subfolder: the walk asks it of
    // every subfolder before it opens one.
    if (!IsOpen() || folder.empty() || file.empty())
        return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(Join(Join(listing_->path, Wide(folder)), Wide(file)).c_str(), GetFileExInfoStandard,
                                &data))
        return false;
    return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool Folder::DeleteFile(std::string_view name) const {
    if (!IsOpen() || name.empty())
        return false;
    // DeleteFileW refuses a read-only file and a folder, and removes a link
    // itself, never its target.
    return ::DeleteFileW(Join(listing_->path, Wide(name)).c_str()) != 0;
}

namespace {

// Whether the entry at `path` is the folder `device`/`inode` (a volume serial
// number and a file index), looked at by a handle on the entry itself.
bool IsFolder(const std::wstring& path, bool follow, uint64_t device, uint64_t inode) {
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    if (!ByHandle(path, follow, info, error) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    EntryStat identity;
    FillIdentity(info, identity);
    return identity.device == device && identity.inode == inode;
}

} // namespace

// RemoveDirectoryW goes by the name: the look just before narrows the time
// another folder could take it to the two calls, and what it could lose then
// is an empty folder.
bool Folder::RemoveFolder(std::string_view name, uint64_t device, uint64_t inode) const {
    if (!IsOpen() || name.empty())
        return false;
    const std::wstring path = Join(listing_->path, Wide(name));
    return IsFolder(path, false, device, inode) && RemoveEmptyFolder(path);
}

bool RemoveFolderPath(const std::string& path, uint64_t device, uint64_t inode) {
    const std::wstring at = LongPath(path);
    return IsFolder(at, true, device, inode) && RemoveEmptyFolder(at);
}

bool FolderExists(const std::string& path) {
    const std::wstring w = LongPath(path);
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // A link given as the path itself is followed: it exists when its target does.
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = ERROR_SUCCESS;
    return ByHandle(w, true, info, error) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace fernwick::platform

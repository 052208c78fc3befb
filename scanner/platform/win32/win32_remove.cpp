// Removing a found file on Windows. Win32 has no openat, so the folders on the
// way are pinned instead: each is opened without following reparse points and
// held, without letting anyone delete or rename it, until the file is gone. The
// path through them then leads where it led when they were checked. The file
// itself is read and deleted through one handle, so that what is deleted is
// what was checked: nothing needs to be set aside for that, and nothing is.
//
// A file sent to the Trash goes to the Recycle Bin, through the Shell
// (win32_recycle.cpp), which moves it by its path. Between the last look at
// the file through our handle and the Shell's own opening of that path there
// is a moment that Win32 gives no way to close: the Shell cannot be handed our
// handle, and keeping a handle that denies others the right to rename the file
// would deny it to the Shell as well. So the name is checked once more to lead
// to the file held just before the Shell is asked, and what arrives in the
// Recycle Bin is read and checked again there (SafeRemove.cpp). Someone who may
// write the folder can still swap the entry within that moment; the swapped-in
// file then fails the check and is moved back, never over another entry. A
// file never leaves the Recycle Bin but through its handle, with
// NtSetInformationFile relative to the folder held: the rename cannot be led
// elsewhere by a name.
#include "PlatformRemoval.h"

#include "win32_recycle.h"
#include "win32_support.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <thread>
#include <utility>

namespace fernwick {

const std::string_view kTrashName = "Recycle Bin";

} // namespace fernwick

namespace fernwick::platform {
namespace {

using win32::Join;
using win32::Narrow;
using win32::Recycling;
using win32::Wide;

Step Done() { return Step{}; }

Step Failed(Step::Result result, DWORD error) { return Step{result, static_cast<int>(error)}; }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

Step WayFailed(DWORD error) {
    return Failed(IsMissing(error) ? Step::Result::Missing : Step::Result::Unreachable, error);
}

// Opens a folder on the way and pins it: reading and writing inside it stay
// allowed, deleting or renaming it does not while the handle lives.
OwnedHandle PinFolder(const std::wstring& path, bool followLink, DWORD& error) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    OwnedHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, flags, nullptr));
    error = h.Valid() ? ERROR_SUCCESS : ::GetLastError();
    return h;
}

// A folder on the way must be a folder of its own, not a junction or a link:
// by its handle, and by its entry (Wine shows a Unix link as a reparse point in
// the entry only).
bool IsPlainFolder(HANDLE h, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        return false;
    const DWORD listed = ::GetFileAttributesW(path.c_str());
    const DWORD notWanted = FILE_ATTRIBUTE_REPARSE_POINT;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(info.dwFileAttributes & notWanted) &&
           listed != INVALID_FILE_ATTRIBUTES && !(listed & notWanted);
}

// The facts of an entry held open.
bool ReadFacts(HANDLE h, EntryFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        return false;
    facts.device = info.dwVolumeSerialNumber;
    facts.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // A file index can come back for a new file (Wine hands on the Unix inode
    // number, which is reused at once); the creation time tells them apart.
    facts.birth = win32::StampFromTicks(win32::Ticks(info.ftCreationTime));
    facts.kind = win32::KindOfAttributes(info.dwFileAttributes);
    facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    facts.lastWrite = win32::StampFromTicks(win32::Ticks(info.ftLastWriteTime));
    return true;
}

bool SameEntry(const EntryFacts& a, const EntryFacts& b) {
    return a.device == b.device && a.inode == b.inode && a.kind == b.kind && a.birth.valid == b.birth.valid &&
           a.birth.seconds == b.birth.seconds && a.birth.nanoseconds == b.birth.nanoseconds;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens an entry itself (a reparse point is not followed), with the right to
// move or delete it.
OwnedHandle OpenEntry(const std::wstring& path, DWORD& error) {
    OwnedHandle h(::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    error = h.Valid() ? ERROR_SUCCESS : ::GetLastError();
    return h;
}

// Whether `path` names the entry whose facts are `facts`, now. `sameVolume`:
// the path reaches the volume of `facts` through another drive, whose serial
// number is not the one the facts have (Wine numbers each drive letter).
bool LeadsTo(const std::wstring& path, const EntryFacts& facts, bool sameVolume = false) {
    OwnedHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    EntryFacts now;
    if (!h.Valid() || !ReadFacts(h.Get(), now))
        return false;
    if (sameVolume)
        now.device = facts.device;
    return SameEntry(now, facts);
}

// Moves the entry held by `file` into the folder held by `folder` under
// `name`, never over another entry: relative to the folder's handle, so that
// no name on the way is looked up again. (SetFileInformationByHandle would do
// the same, but Wine refuses it a root folder.)
DWORD MoveInto(HANDLE file, HANDLE folder, std::wstring_view name) {
    std::string buffer(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t), '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()),
                                                   static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
    return status == 0 ? ERROR_SUCCESS : ::RtlNtStatusToDosError(status);
}

// Deletes the entry held (the name it was opened by).
bool DeleteHeld(HANDLE h) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof(disposition));
}

Step NoTrash(const char* what, std::wstring where, DWORD error = ERROR_SUCCESS) {
    Step step{Step::Result::NoTrash, static_cast<int>(error)};
    step.what = what;
    step.where = Narrow(where);
    return step;
}

// A path in the usual form, for the Shell and for people: without "\\?\".
std::wstring ShortForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

// The root of the volume a path lies on ("C:\"), as the system has it.
std::wstring VolumeRoot(const std::wstring& path) {
    std::wstring root(path.size() + 2, L'\0');
    if (!::GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return {};
    root.resize(std::char_traits<wchar_t>::length(root.c_str()));
    return ShortForm(root);
}

// The nearest entry at or above `path` (long form) that exists: a Recycle
// Bin's folder is made only as it is first used.
std::wstring NearestExisting(const std::wstring& path) {
    std::wstring at = path;
    while (::GetFileAttributesW(at.c_str()) == INVALID_FILE_ATTRIBUTES) {
        while (!at.empty() && at.back() == L'\\')
            at.pop_back();
        const std::size_t slash = at.find_last_of(L'\\');
        if (slash == std::wstring::npos || slash < 4)
            return {};
        at.resize(slash + 1); // "\\?\C:\" stays a root
    }
    return at;
}

// The volume that really holds `path` (long form), as a name to compare; empty
// when it cannot be told. Under Wine, a drive letter is only a way into the
// Unix side: C: and Z: may both reach one file system, whose serial number
// Wine gives per letter. There the path is seen through the drive that shows
// the Unix root, where the system's volume root is the mount point of the
// file system that holds it. Elsewhere, the volume's GUID path, which names a
// volume mounted in a folder as well as at its letter.
std::wstring VolumeOf(const std::wstring& path) {
    std::wstring existing = NearestExisting(path);
    if (existing.empty())
        return {};
    if (const std::wstring unixRoot = win32::UnixRootDrive(); !unixRoot.empty()) {
        const std::string unixPath = win32::WineUnixPath(existing);
        if (unixPath.empty() || unixPath.front() != '/')
            return {};
        std::wstring through = unixRoot + Wide(unixPath.substr(1));
        std::replace(through.begin(), through.end(), L'/', L'\\');
        return VolumeRoot(win32::LongPath(Narrow(through)));
    }
    std::wstring root = VolumeRoot(existing);
    if (root.empty())
        return {};
    if (root.back() != L'\\')
        root += L'\\';
    wchar_t name[MAX_PATH];
    if (::GetVolumeNameForVolumeMountPointW(root.c_str(), name, MAX_PATH))
        return name;
    return root;
}

bool SameVolume(const std::wstring& volume, const std::wstring& path) {
    if (volume.empty())
        return false;
    const std::wstring other = VolumeOf(path);
    return ::CompareStringOrdinal(other.c_str(), static_cast<int>(other.size()), volume.c_str(),
                                  static_cast<int>(volume.size()), TRUE) == CSTR_EQUAL;
}

// Asks the Shell on a thread that COM serves apartment-threaded: this one, or
// one of our own when this one is multithreaded already.
template <typename Ask>
Recycling AskTheShell(Ask ask) {
    {
        win32::ShellApartment apartment;
        if (apartment.Usable())
            return ask();
    }
    Recycling answer{Recycling::Result::Unusable, static_cast<DWORD>(RPC_E_CHANGED_MODE)};
    std::thread helper([&] {
        win32::ShellApartment apartment;
        if (apartment.Usable())
            answer = ask();
    });
    helper.join();
    return answer;
}

// The name a kept link takes beside the file while the Shell works.
std::wstring KeepingName() {
    static std::random_device random;
    wchar_t text[16];
    std::swprintf(text, 16, L"%08x", static_cast<unsigned>(random()));
    return L".fernwick-keeping-" + std::wstring(text);
}

// How many keeping names are tried before giving up.
constexpr int kKeepingTries = 16;

// Whether one of the Recycle Bin's folders lies on `volume` (VolumeOf): a
// file moves there, and never across volumes.
bool RecycleBinOnVolume(const std::vector<win32::RecycleBinFolder>& candidates, const std::wstring& volume) {
    for (const auto& candidate : candidates)
        if (SameVolume(volume, candidate.folder))
            return true;
    return false;
}

// A hard link to `own` beside it, under a name of its own (in `keeping`): the
// system's error, or ERROR_SUCCESS.
DWORD MakeKeepingLink(const std::wstring& folder, const std::wstring& own, std::wstring& keeping) {
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int i = 0; i < kKeepingTries && error == ERROR_ALREADY_EXISTS; ++i) {
        keeping = KeepingName();
        error =
            ::CreateHardLinkW(Join(folder, keeping).c_str(), own.c_str(), nullptr) ? ERROR_SUCCESS : ::GetLastError();
    }
    return error;
}

// The entry of the Recycle Bin's folders that is the file `checked`, by its
// birth and identity; empty when none is.
std::wstring FindRecycled(const std::vector<win32::RecycleBinFolder>& candidates, const EntryFacts& checked,
                          const std::wstring& volume) {
    for (const auto& candidate : candidates) {
        if (!SameVolume(volume, candidate.folder))
            continue;
        WIN32_FIND_DATAW entry;
        FindHandle find(::FindFirstFileExW((candidate.folder + L"\\" + candidate.namePrefix + L"*").c_str(),
                                           FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
        if (!find.Valid())
            continue;
        std::wstring found;
        do {
            const std::wstring item = candidate.folder + L"\\" + entry.cFileName;
            if (win32::StampFromTicks(win32::Ticks(entry.ftCreationTime)).seconds == checked.birth.seconds &&
                LeadsTo(item, checked, true))
                found = item;
        } while (found.empty() && ::FindNextFileW(find.Get(), &entry));
        if (!found.empty())
            return found;
    }
    return {};
}

} // namespace

struct RemovalSite::Held {
    std::wstring path; // the folder reached
    std::vector<OwnedHandle> pinned;
    OwnedHandle file;
    std::string name; // of the file Open took hold of
    bool mayDelete = false;

    // The Recycle Bin item the file became, or that an undo took hold of.
    bool inTrash = false;
    OwnedHandle trashed;
    TrashPlace place;
    std::wstring infoFile;   // its info file, long form; empty when it has none
    OwnedHandle trashFolder; // the Recycle Bin folder an undo reached

    void LeaveTrash() {
        inTrash = false;
        trashed = OwnedHandle();
        place = TrashPlace{};
        infoFile.clear();
    }

    HANDLE Folder() const { return pinned.empty() ? INVALID_HANDLE_VALUE : pinned.back().Get(); }

    // The facts of the Recycle Bin's item at `item` (long form) as of the
    // folder reached: one volume has one serial number, whichever drive
    // reaches it (Wine gives one per drive letter, and keeps its Recycle Bin
    // on the Unix side, seen through Z:).
    void AsOfFolder(EntryFacts& facts, const std::wstring& item) const {
        BY_HANDLE_FILE_INFORMATION info;
        if (pinned.empty() || !::GetFileInformationByHandle(Folder(), &info))
            return;
        if (facts.device != info.dwVolumeSerialNumber && SameVolume(VolumeOf(path), item))
            facts.device = info.dwVolumeSerialNumber;
    }

    // Takes hold of the item at `recycled` (a path in the usual form) in the
    // Recycle Bin and reads its facts. Facts that cannot be read belong to no
    // file that was found: the check that follows fails, and the file goes
    // back if it can be held.
    void HoldRecycled(const std::wstring& recycled, EntryFacts& facts) {
        const std::wstring item = win32::LongPath(Narrow(recycled));
        const std::size_t slash = item.find_last_of(L'\\');
        DWORD error = ERROR_SUCCESS;
        trashed = OpenEntry(item, error);
        if (!trashed.Valid() || !ReadFacts(trashed.Get(), facts))
            facts = EntryFacts{};
        else
            AsOfFolder(facts, item);
        const std::wstring folder = ShortForm(item.substr(0, slash));
        place = TrashPlace{Narrow(folder), {}, Narrow(item.substr(slash + 1))};
        infoFile = win32::RecycleInfoFile(item.substr(0, slash), item.substr(slash + 1));
        inTrash = true;
    }

    // Where SHFileOperationW is all there is. It reports nothing of where the
    // file went, and deletes a file outright, without asking, where the
    // Recycle Bin cannot take it. So a hard link to the file is kept beside it
    // while the Shell works: a file deleted outright lives on through it and
    // goes back under its name. Afterwards the file is looked for, by its
    // identity, among the entries of the Recycle Bin's folders.
    Step RecycleKeepingALink(const std::wstring& shellPath, const EntryFacts& checked, EntryFacts& facts) {
        const std::wstring own = Join(path, Wide(name));
        const std::wstring volume = VolumeRoot(own);
        const auto candidates = win32::RecycleBinFolders(volume, Wide(name));
        const std::wstring holding = VolumeOf(own);
        if (!RecycleBinOnVolume(candidates, holding))
            return NoTrash("it lies on another drive",
                           candidates.empty() ? volume : ShortForm(candidates.back().folder));
        std::wstring keeping;
        DWORD error = MakeKeepingLink(path, own, keeping);
        if (error != ERROR_SUCCESS)
            return NoTrash("the file cannot be kept safe while the Shell recycles it", ShortForm(path), error);
        OwnedHandle kept = OpenEntry(Join(path, keeping), error);
        EntryFacts keptFacts;
        if (!kept.Valid() || !ReadFacts(kept.Get(), keptFacts) || !SameEntry(keptFacts, checked)) {
            // Another entry took the name between the check and the link: the
            // link is only another name of it, and goes.
            if (kept.Valid())
                DeleteHeld(kept.Get());
            return Step{Step::Result::Missing, static_cast<int>(ERROR_FILE_NOT_FOUND)};
        }
        const Recycling answer = AskTheShell([&] { return win32::RecycleWithFileOperationW(shellPath); });
        // Our handle goes before anything is read: a deletion still pending
        // on the file (Wine ends one only with the last handle to it) must be
        // over, or the name would look taken, and the count of links be one
        // too many. The kept link is then taken hold of again, and must still
        // be the file.
        kept = OwnedHandle();
        kept = OpenEntry(Join(path, keeping), error);
        if (!kept.Valid() || !ReadFacts(kept.Get(), keptFacts) || !SameEntry(keptFacts, checked))
            return NoTrash("the file left the link kept to it while the Shell worked", Join(ShortForm(path), keeping));
        if (LeadsTo(own, checked)) {
            DeleteHeld(kept.Get());
            return NoTrash("the Shell refused to recycle it", volume,
                           answer.error != ERROR_SUCCESS ? answer.error : ERROR_CAN_NOT_COMPLETE);
        }
        BY_HANDLE_FILE_INFORMATION info;
        const DWORD links = ::GetFileInformationByHandle(kept.Get(), &info) ? info.nNumberOfLinks : 1;
        if (links >= 2) {
            if (const std::wstring found = FindRecycled(candidates, checked, holding); !found.empty()) {
                DeleteHeld(kept.Get());
                HoldRecycled(ShortForm(found), facts);
                return Done();
            }
        }
        // Deleted outright, or gone where it cannot be found: the kept link
        // takes its name again.
        // (A Shell that copies a file it cannot move, as Wine's does across
        // file systems, leaves a copy in the Recycle Bin: not the file found,
        // and not ours to touch.)
        const char* why = links >= 2 ? "its place in the Recycle Bin cannot be found"
                                     : "the Recycle Bin cannot take it as it is (the Shell deleted or copied it); it "
                                       "was kept in its folder";
        if (const DWORD moved = MoveInto(kept.Get(), Folder(), Wide(name)); moved != ERROR_SUCCESS)
            return NoTrash(links >= 2 ? "its place in the Recycle Bin cannot be found; it stays in its folder as"
                                      : "the Recycle Bin cannot take it as it is (the Shell deleted or copied "
                                        "it); it stays in its folder as",
                           keeping, moved);
        return NoTrash(why, volume);
    }
};

RemovalSite::RemovalSite() : held_(new Held) {}

RemovalSite::~RemovalSite() = default;

Step RemovalSite::ReachFolder(const std::string& root, const std::vector<std::string>& components,
                              std::vector<FolderIdentity>* way) {
    Held& h = *held_;
    h.file = OwnedHandle();
    h.LeaveTrash();
    h.pinned.clear();
    // The root as the scan took it, a link given as the root itself followed.
    h.path = win32::LongPath(root);
    DWORD error = ERROR_SUCCESS;
    root_ = FolderIdentity{};
    reached_ = FolderIdentity{};
    if (way)
        way->clear();
    // Who the folder pinned last is, by the handle that holds it.
    const auto identify = [&]() -> DWORD {
        BY_HANDLE_FILE_INFORMATION info;
        if (!way)
            return ERROR_SUCCESS;
        if (!::GetFileInformationByHandle(h.pinned.back().Get(), &info))
            return ::GetLastError();
        way->push_back(FolderIdentity{info.dwVolumeSerialNumber,
                                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true});
        return ERROR_SUCCESS;
    };
    h.pinned.push_back(PinFolder(h.path, true, error));
    if (!h.pinned.back().Valid())
        return WayFailed(error);
    if (BY_HANDLE_FILE_INFORMATION info; ::GetFileInformationByHandle(h.pinned.back().Get(), &info))
        root_ = FolderIdentity{info.dwVolumeSerialNumber,
                               (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
    else if (way)
        return WayFailed(::GetLastError());
    if (way)
        way->push_back(root_);
    for (const auto& component : components) {
        h.path = Join(h.path, Wide(component));
        h.pinned.push_back(PinFolder(h.path, false, error));
        if (!h.pinned.back().Valid())
            return WayFailed(error);
        if (!IsPlainFolder(h.pinned.back().Get(), h.path))
            return Failed(Step::Result::NotPlain, ERROR_SUCCESS);
        if (const DWORD failed = identify(); failed != ERROR_SUCCESS)
            return WayFailed(failed);
    }
    // Without its creation time: Wine hands on the Unix inode's change time
    // for it, which every file that leaves the folder moves on; and NTFS does
    // not hand a file index on to the next folder made at once.
    if (BY_HANDLE_FILE_INFORMATION info; ::GetFileInformationByHandle(h.pinned.back().Get(), &info))
        reached_ = FolderIdentity{info.dwVolumeSerialNumber,
                                  (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
    return Done();
}

bool RemovalSite::HoldLent(ReadFolder&) {
    // A folder is held by each folder of its way from the root, pinned, so
    // that its path names it: it is reached that way.
    return false;
}

Step RemovalSite::Open(std::string_view name) {
    Held& h = *held_;
    h.name.assign(name);
    const std::wstring file = Join(h.path, Wide(name));
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    h.file = OwnedHandle(
        ::CreateFileW(file.c_str(), DELETE | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr));
    h.LeaveTrash();
    h.mayDelete = h.file.Valid();
    if (!h.mayDelete) {
        const DWORD error = ::GetLastError();
        if (IsMissing(error))
            return Failed(Step::Result::Missing, error);
        if (error != ERROR_ACCESS_DENIED)
            return Failed(Step::Result::Refused, error); // in use, or refused
        // No right to delete it: open it only to tell why it stays.
        h.file = OwnedHandle(
            ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr));
        if (!h.file.Valid())
            return Failed(Step::Result::Refused, error);
    }
    if (!ReadFacts(h.file.Get(), facts_))
        return Failed(Step::Result::Refused, ::GetLastError());
    return Done();
}

// The handle Open took already holds the file: no other can take its place.
Step RemovalSite::SetAside() { return Done(); }

Step RemovalSite::Delete() {
    Held& h = *held_;
    if (!h.mayDelete)
        return Failed(Step::Result::Refused, ERROR_ACCESS_DENIED);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(h.file.Get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
        const DWORD error = ::GetLastError();
        return Failed(error == ERROR_FILE_NOT_FOUND ? Step::Result::Missing : Step::Result::Refused, error);
    }
    // The file goes when its last handle closes: this one, now.
    h.file = OwnedHandle();
    return Done();
}

Step RemovalSite::SetAsideInTrash(const std::string& absolutePath, const BeforeTrash& ahead) {
    Held& h = *held_;
    h.LeaveTrash();
    if (!h.file.Valid())
        return Failed(Step::Result::Refused, ERROR_INVALID_HANDLE);
    if (!h.mayDelete)
        return Failed(Step::Result::Refused, ERROR_ACCESS_DENIED);
    const EntryFacts checked = facts_;
    const std::wstring own = Join(h.path, Wide(h.name));
    const std::wstring shellPath = ShortForm(win32::LongPath(absolutePath));
    // Our handle goes, so that nothing of ours stands in the Shell's way; the
    // name must still lead to the file it held.
    h.file = OwnedHandle();
    h.mayDelete = false;
    if (!LeadsTo(own, checked))
        return Failed(Step::Result::Missing, ERROR_FILE_NOT_FOUND);
    // The Shell names the file in the Recycle Bin only as it moves it: what
    // is known goes ahead, the place follows.
    if (ahead && !ahead(TrashPlace{}))
        return Failed(Step::Result::Refused, ERROR_CANCELLED);
    const Recycling answer = AskTheShell([&] { return win32::RecycleWithFileOperation(shellPath); });
    const std::wstring volume = VolumeRoot(own);
    switch (answer.result) {
    case Recycling::Result::Recycled:
        if (answer.recycled.empty())
            return NoTrash("the Shell did not say where in the Recycle Bin it went", volume);
        h.HoldRecycled(answer.recycled, facts_);
        return Done();
    case Recycling::Result::Outright:
        return NoTrash("the Recycle Bin cannot take it (it would be deleted outright)", volume);
    case Recycling::Result::Deleted:
        // Refused before it happens by the sink; should the Shell do it all the
        // same, it is told as it is, never as a file recycled.
        return NoTrash("the Shell deleted it outright instead of recycling it", volume);
    case Recycling::Result::Refused:
        if (answer.error == ERROR_FILE_NOT_FOUND || answer.error == ERROR_PATH_NOT_FOUND)
            return Failed(Step::Result::Missing, answer.error);
        return NoTrash("the Shell refused to recycle it", volume, answer.error);
    case Recycling::Result::Unusable: break;
    }
    return h.RecycleKeepingALink(shellPath, checked, facts_);
}

const TrashPlace& RemovalSite::Trashed() const {
    static const TrashPlace none;
    return held_->inTrash ? held_->place : none;
}

Step RemovalSite::OpenTrashed(const TrashPlace& place) {
    Held& h = *held_;
    h.LeaveTrash();
    // The Recycle Bin's folder holds its items directly; a name is one entry.
    if (!place.within.empty() || place.base.empty() || place.name.empty() || place.name == "." || place.name == ".." ||
        place.name.find_first_of("\\/:") != std::string::npos)
        return Failed(Step::Result::NotPlain, ERROR_SUCCESS);
    // The folder as it stands (the Recycle Bin's own path), held while the
    // item is; the item itself is not followed.
    // Only the Recycle Bin's folder reached can tell that the file is not in
    // it: a folder that cannot be reached proves nothing.
    const std::wstring folder = win32::LongPath(place.base);
    DWORD error = ERROR_SUCCESS;
    h.trashFolder = PinFolder(folder, true, error);
    if (!h.trashFolder.Valid())
        return Failed(Step::Result::Unreachable, error);
    const std::wstring name = Wide(place.name);
    h.trashed = OpenEntry(Join(folder, name), error);
    if (!h.trashed.Valid())
        return error == ERROR_FILE_NOT_FOUND ? Failed(Step::Result::Missing, error)
                                             : Failed(Step::Result::Refused, error);
    if (!ReadFacts(h.trashed.Get(), facts_))
        return Failed(Step::Result::Refused, ::GetLastError());
    h.AsOfFolder(facts_, Join(folder, name));
    h.inTrash = true;
    h.place = place;
    h.infoFile = win32::RecycleInfoFile(folder, name);
    return Done();
}

// The Recycle Bin learns of a file only as the Shell moves it there: there
// is no info file reserved ahead of a move that did not happen.
void RemovalSite::ForgetTrashed(const std::string&) {}

bool RemovalSite::FindTrashed(std::string_view name, uint64_t device, uint64_t inode, TrashPlace& place) {
    Held& h = *held_;
    const std::wstring own = Join(h.path, Wide(name));
    for (const auto& candidate : win32::RecycleBinFolders(VolumeRoot(own), Wide(name))) {
        WIN32_FIND_DATAW entry;
        FindHandle find(::FindFirstFileExW((candidate.folder + L"\\" + candidate.namePrefix + L"*").c_str(),
                                           FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
        if (!find.Valid())
            continue;
        bool found = false;
        do {
            const std::wstring item = candidate.folder + L"\\" + entry.cFileName;
            DWORD error = ERROR_SUCCESS;
            OwnedHandle held = OpenEntry(item, error);
            EntryFacts facts;
            // Who it is decides; whether it is still the file found is the
            // undo's check, made as for any entry.
            found = held.Valid() && ReadFacts(held.Get(), facts);
            if (found)
                h.AsOfFolder(facts, item);
            found = found && facts.device == device && facts.inode == inode;
            if (found)
                place = TrashPlace{Narrow(ShortForm(candidate.folder)), {}, Narrow(entry.cFileName)};
        } while (!found && ::FindNextFileW(find.Get(), &entry));
        find.Reset();
        if (found)
            return true;
    }
    return false;
}

Step RemovalSite::PutBack(std::string_view name) {
    Held& h = *held_;
    // Nothing else was moved: a file checked for deletion is still under its name.
    if (!h.inTrash)
        return Done();
    if (!h.trashed.Valid())
        return Failed(Step::Result::Refused, ERROR_INVALID_HANDLE);
    const DWORD error = MoveInto(h.trashed.Get(), h.Folder(), Wide(name));
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return Failed(Step::Result::Taken, error);
    if (error != ERROR_SUCCESS)
        return Failed(IsMissing(error) ? Step::Result::Missing : Step::Result::Refused, error);
    // Its info file goes once the file is out, and only a file: a link there
    // is deleted itself, never what it leads to.
    if (!h.infoFile.empty()) {
        DWORD infoError = ERROR_SUCCESS;
        OwnedHandle info = OpenEntry(h.infoFile, infoError);
        if (info.Valid())
            DeleteHeld(info.Get());
    }
    h.LeaveTrash();
    return Done();
}

std::string RemovalSite::Place() const { return held_->name; }

// Windows deletes and recycles through the entry's handle: nothing is set aside.
bool RemovalSite::InStaging() const { return false; }

// "name:stream" would reach an alternate data stream of another file.
bool IsEntryName(std::string_view name) { return name.find(':') == std::string_view::npos; }

Kind KindOfFound(uint32_t attributes) {
    // The attribute word as the system gave it: a system or hidden file is a
    // file like any other.
    if (attributes & kReparsePoint)
        return Kind::Link;
    if (attributes & kDirectory)
        return Kind::Folder;
    return Kind::File;
}

} // namespace fernwick::platform

// Reading a found file's contents on Windows. FILE_FLAG_OPEN_REPARSE_POINT opens
// a link or a junction itself instead of what it leads to; backup semantics
// lets a folder be opened too, so that what stands there can be told rather
// than refused with "access denied". Others may go on reading, writing,
// renaming and deleting the file meanwhile, as they could before.
#include "Platform.h"

#include "win32_support.h"

#include <windows.h>

#include <algorithm>

namespace fernwick::platform {
namespace {

void FillWhat(const BY_HANDLE_FILE_INFORMATION& info, EntryStat& what) {
    what.valid = true;
    what.kind = win32::KindOfAttributes(info.dwFileAttributes);
    what.attributes = info.dwFileAttributes;
    what.size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    what.device = info.dwVolumeSerialNumber;
    what.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    what.birth = win32::StampFromTicks(win32::Ticks(info.ftCreationTime));
    what.lastWrite = win32::StampFromTicks(win32::Ticks(info.ftLastWriteTime));
}

// Opens a folder of the way, without leave for anyone to rename or delete it
// while it is held, so that its path names it meanwhile.
HANDLE PinFolder(const std::wstring& path, bool followLink) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         flags, nullptr);
}

// A folder of its own, not a junction or a link: by its handle, and by its
// entry (Wine shows a Unix link as a reparse point in the entry only).
bool IsPlainFolder(HANDLE h, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        return false;
    const DWORD listed = ::GetFileAttributesW(path.c_str());
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && listed != INVALID_FILE_ATTRIBUTES &&
           !(listed & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

const int kNoSuchEntry = ERROR_PATH_NOT_FOUND;

void ReadFolder::Close() {
    pinned_.clear(); // from the first of the way on

    path_.clear();
}

bool ReadFolder::IsOpen() const { return !pinned_.empty(); }

bool IsNoSuchEntry(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

int ReadFolder::StatEntry(const std::string& name, EntryStat& what) const {
    what = EntryStat{};
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    // The entry's own attributes: a link or a junction is told as a reparse
    // point, never followed.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(win32::Join(path_, win32::Wide(name)).c_str(), GetFileExInfoStandard, &data))
        return static_cast<int>(::GetLastError());
    what.valid = true;
    what.kind = win32::KindOfAttributes(data.dwFileAttributes);
    what.attributes = data.dwFileAttributes;
    what.size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    what.lastWrite = win32::StampFromTicks(win32::Ticks(data.ftLastWriteTime));
    return 0;
}

int ReadFolder::ListNames(std::vector<std::string>& names, std::size_t most) const {
    names.clear();
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileExW(win32::Join(path_, L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
    }
    int error = 0;
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(win32::Narrow(std::wstring(name)));
        if (names.size() >= most)
            break;
        if (!::FindNextFileW(find.Get(), &data)) {
            const DWORD last = ::GetLastError();
            error = last == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(last);
            break;
        }
    } while (true);
    find.Reset();
    return error;
}

int ReadFolder::Reach(const std::string& root, const std::vector<std::string>& components) {
    Close();
    std::wstring path = win32::LongPath(root);
    for (std::size_t i = 0; i <= components.size(); ++i) {
        if (i > 0)
            path = win32::Join(path, win32::Wide(components[i - 1]));
        OwnedHandle pinned(PinFolder(path, i == 0));
        if (!pinned.Valid()) {
            const int error = static_cast<int>(::GetLastError());
            Close();
            return error;
        }
        const HANDLE h = pinned.Get();
        pinned_.push_back(std::move(pinned));
        if (i > 0 && !IsPlainFolder(h, path)) {
            Close();
            return ERROR_CANT_ACCESS_FILE; // a junction or a link where a folder was
        }
    }
    path_ = std::move(path);
    return 0;
}

int ReadHandle::Open(const std::string& path, EntryStat& what) { return OpenPath(win32::LongPath(path), what); }

int ReadHandle::OpenIn(const ReadFolder& folder, const std::string& name, EntryStat& what) {
    if (!folder.IsOpen())
        return ERROR_INVALID_HANDLE;
    return OpenPath(win32::Join(folder.path_, win32::Wide(name)), what);
}

int ReadHandle::OpenPath(const std::wstring& path, EntryStat& what) {
    what = EntryStat{};
    handle_.Reset();
    const HANDLE h = ::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return static_cast<int>(::GetLastError());
    handle_.Reset(h);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        return static_cast<int>(::GetLastError());
    FillWhat(info, what);
    // A named pipe or a console opened by name has no file information to
    // speak of; its type says what it is.
    if (what.kind == Kind::File && ::GetFileType(h) != FILE_TYPE_DISK)
        what.kind = Kind::Other;
    return 0;
}

int ReadHandle::Read(char* data, std::size_t size, std::size_t& got) {
    got = 0;
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(handle_.Get(), data, wanted, &read, nullptr))
        return static_cast<int>(::GetLastError());
    got = read;
    return 0;
}

} // namespace fernwick::platform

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

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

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

} // namespace

ReadHandle::~ReadHandle() {
    if (handle_ != -1)
        ::CloseHandle(HandleOf(handle_));
}

int ReadHandle::Open(const std::string& path, EntryStat& what) {
    what = EntryStat{};
    const HANDLE h = ::CreateFileW(
        win32::LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return static_cast<int>(::GetLastError());
    handle_ = reinterpret_cast<intptr_t>(h);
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
    if (!::ReadFile(HandleOf(handle_), data, wanted, &read, nullptr))
        return static_cast<int>(::GetLastError());
    got = read;
    return 0;
}

} // namespace fernwick::platform

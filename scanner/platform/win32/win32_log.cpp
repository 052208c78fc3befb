// The removal log on Windows: opened for appending only, so that every write
// lands at the end whoever else appends; readers (notepad) may open it meanwhile.
// And the small files of the per-user data folder (the journal of the last
// removal), read and replaced whole.
#include "AppendLog.h"
#include "PlatformRemoval.h"

#include "win32_support.h"

#include <windows.h>

#include <algorithm>

namespace fernwick {
namespace {

constexpr const char* kLineEnd = "\r\n";
// Put at the start of a log this program creates, so that every Notepad reads
// it as UTF-8 (older ones, and Wine's, take a file without it for the ANSI
// code page).
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Writes all of `bytes` at the end of the file; the system's error, or 0.
DWORD AppendBytes(HANDLE h, std::string_view rest) {
    while (!rest.empty()) {
        DWORD written = 0;
        const DWORD chunk = rest.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(rest.size());
        if (!::WriteFile(h, rest.data(), chunk, &written, nullptr) || written == 0) {
            const DWORD error = ::GetLastError();
            return error ? error : ERROR_WRITE_FAULT;
        }
        rest.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

} // namespace

bool AppendLog::Open(const std::string& path) {
    Close();
    // A reparse point at the name is opened itself, not followed, and refused
    // below with everything else that is not a plain file on a disk.
    platform::OwnedHandle h(::CreateFileW(platform::win32::LongPath(path).c_str(),
                                          FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    // OPEN_ALWAYS tells an existing file (appended to as it is, mark or none)
    // from the one it has just made.
    const bool created = h.Valid() && ::GetLastError() != ERROR_ALREADY_EXISTS;
    if (!h.Valid()) {
        error_ = static_cast<int>(::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        h.Reset();
        error_ = ERROR_CANT_ACCESS_FILE;
        return false;
    }
    if (created) {
        if (const DWORD error = AppendBytes(h.Get(), kUtf8Mark)) {
            error_ = static_cast<int>(error);
            return false;
        }
    }
    handle_ = reinterpret_cast<intptr_t>(h.Release());
    error_ = 0;
    return true;
}

bool AppendLog::AppendLine(std::string_view line) {
    if (handle_ == -1)
        return false;
    std::string record(line);
    record += kLineEnd;
    if (const DWORD error = AppendBytes(reinterpret_cast<HANDLE>(handle_), record)) {
        error_ = static_cast<int>(error);
        return false;
    }
    return true;
}

void AppendLog::Close() { platform::win32::CloseKept(handle_); }

} // namespace fernwick

namespace fernwick::platform {
namespace {

using win32::LongPath;

// Whether an open handle is a plain file on a disk: not a reparse point (which
// FILE_FLAG_OPEN_REPARSE_POINT opened itself), not a folder, not a device.
bool IsPlainFile(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// The length of the root of a long path: "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t RootLength(const std::wstring& path) {
    constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
    if (path.compare(0, kUnc.size(), kUnc) == 0) {
        std::size_t end = kUnc.size();
        for (int part = 0; part < 2 && end != std::wstring::npos; ++part) {
            end = path.find(L'\\', end);
            if (end != std::wstring::npos)
                ++end;
        }
        return end == std::wstring::npos ? path.size() : end;
    }
    return std::min<std::size_t>(path.size(), 7); // "\\?\C:\"
}

// Makes the folders of `path` (a long path; all but its last component) that
// are missing.
DWORD MakeParents(const std::wstring& path) {
    for (std::size_t end = path.find(L'\\', RootLength(path)); end != std::wstring::npos;
         end = path.find(L'\\', end + 1)) {
        const std::wstring folder = path.substr(0, end);
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS)
                return error;
        }
    }
    return ERROR_SUCCESS;
}

DWORD WriteAll(HANDLE h, std::string_view contents, std::size_t& done) {
    done = 0;
    while (!contents.empty()) {
        DWORD written = 0;
        const DWORD chunk = contents.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(contents.size());
        if (!::WriteFile(h, contents.data(), chunk, &written, nullptr) || written == 0) {
            const DWORD error = ::GetLastError();
            return error ? error : ERROR_WRITE_FAULT;
        }
        contents.remove_prefix(written);
        done += written;
    }
    return ERROR_SUCCESS;
}

DWORD WriteAll(HANDLE h, std::string_view contents) {
    std::size_t done = 0;
    return WriteAll(h, contents, done);
}

} // namespace

const int kMissingFileError = ERROR_FILE_NOT_FOUND;

int ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    OwnedHandle h(::CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.Valid()) {
        const DWORD error = ::GetLastError();
        // A file whose folder is missing is missing too.
        return static_cast<int>(error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
    }
    if (!IsPlainFile(h.Get()))
        return ERROR_CANT_ACCESS_FILE;
    char buffer[65536];
    while (true) {
        DWORD n = 0;
        if (!::ReadFile(h.Get(), buffer, sizeof buffer, &n, nullptr))
            return static_cast<int>(::GetLastError());
        if (n == 0)
            return 0;
        contents.append(buffer, n);
    }
}

int ReplaceWholeFile(const std::string& path, std::string_view contents) {
    const std::wstring target = LongPath(path);
    if (const DWORD error = MakeParents(target))
        return static_cast<int>(error);
    // Only a file (or a link, which the rename replaces) may stand at the name:
    // a folder there is not ours to replace.
    {
        OwnedHandle existing(
            ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (existing.Valid() &&
            (::GetFileType(existing.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(existing.Get(), &info) ||
             (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))))
            return ERROR_CANT_ACCESS_FILE;
    }
    // Written beside it under a name of its own, then renamed over it: a crash
    // leaves the old file or the new one, never half of one. A link planted at
    // the temporary name is deleted itself (DeleteFileW does not follow it) and
    // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT makes a new file or fails.
    const std::wstring temporary = target + L".new";
    ::DeleteFileW(temporary.c_str());
    DWORD error = ERROR_SUCCESS;
    {
        OwnedHandle h(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h.Valid())
            return static_cast<int>(::GetLastError());
        error = WriteAll(h.Get(), contents);
        if (error == ERROR_SUCCESS && !::FlushFileBuffers(h.Get()))
            error = ::GetLastError();
    }
    if (error == ERROR_SUCCESS &&
        !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    if (error != ERROR_SUCCESS)
        ::DeleteFileW(temporary.c_str());
    return static_cast<int>(error);
}

} // namespace fernwick::platform

namespace fernwick::platform {

const int kFileExistsError = ERROR_FILE_EXISTS;

namespace {

// The whole file, locked for one holder; LOCKFILE_FAIL_IMMEDIATELY: never
// waited for.
bool LockWhole(HANDLE h) {
    OVERLAPPED at{};
    return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

constexpr DWORD kJournalAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
// Others may open it (to find it locked), and it may be removed or renamed
// while it is open.
constexpr DWORD kJournalShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

int LockedFile::Create(const std::string& path) {
    Close();
    const std::wstring target = LongPath(path);
    if (const DWORD error = MakeParents(target))
        return static_cast<int>(error);
    OwnedHandle h(::CreateFileW(target.c_str(), kJournalAccess, kJournalShare, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.Valid())
        return static_cast<int>(::GetLastError());
    if (!LockWhole(h.Get())) {
        const DWORD error = ::GetLastError();
        FILE_DISPOSITION_INFO gone{TRUE};
        ::SetFileInformationByHandle(h.Get(), FileDispositionInfo, &gone, sizeof gone);
        return static_cast<int>(error);
    }
    handle_ = std::move(h);
    path_ = path;
    return 0;
}

LockedFile::Opened LockedFile::Open(const std::string& path, int& error) {
    Close();
    error = 0;
    const std::wstring target = LongPath(path);
    OwnedHandle h(::CreateFileW(target.c_str(), kJournalAccess, kJournalShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.Valid()) {
        const DWORD failed = ::GetLastError();
        error = static_cast<int>(failed);
        // A file being removed cannot be opened again: it is as good as gone.
        if (failed == ERROR_FILE_NOT_FOUND || failed == ERROR_PATH_NOT_FOUND || failed == ERROR_ACCESS_DENIED)
            return Opened::Missing;
        return failed == ERROR_SHARING_VIOLATION ? Opened::Busy : Opened::Failed;
    }
    if (!IsPlainFile(h.Get())) {
        h.Reset();
        error = ERROR_CANT_ACCESS_FILE;
        return Opened::Failed;
    }
    if (!LockWhole(h.Get())) {
        const DWORD failed = ::GetLastError();
        h.Reset();
        error = static_cast<int>(failed);
        return failed == ERROR_LOCK_VIOLATION || failed == ERROR_IO_PENDING ? Opened::Busy : Opened::Failed;
    }
    // The one who held it before may have renamed it meanwhile (removed, it
    // could not have been opened).
    BY_HANDLE_FILE_INFORMATION held, named;
    OwnedHandle again(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kJournalShare, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!again.Valid() || !::GetFileInformationByHandle(h.Get(), &held) ||
        !::GetFileInformationByHandle(again.Get(), &named) || held.nFileIndexLow != named.nFileIndexLow ||
        held.nFileIndexHigh != named.nFileIndexHigh || held.dwVolumeSerialNumber != named.dwVolumeSerialNumber) {
        h.Reset(); // before the second look goes
        return Opened::Missing;
    }
    handle_ = std::move(h);
    path_ = path;
    return Opened::Done;
}

int LockedFile::Append(std::string_view bytes) {
    if (!handle_.Valid())
        return ERROR_INVALID_HANDLE;
    LARGE_INTEGER none{}, end{};
    if (!::SetFilePointerEx(handle_.Get(), none, &end, FILE_END))
        return static_cast<int>(::GetLastError());
    std::size_t done = 0;
    const DWORD error = WriteAll(handle_.Get(), bytes, done);
    // A full disk may take part of a record: what went out of it is cut off
    // again, so that the file ends with the last whole record.
    if (error != ERROR_SUCCESS && done > 0 && ::SetFilePointerEx(handle_.Get(), end, nullptr, FILE_BEGIN))
        ::SetEndOfFile(handle_.Get());
    return static_cast<int>(error);
}

int LockedFile::ReadAt(int64_t offset, char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD n = 0;
    const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    if (!::ReadFile(handle_.Get(), buffer, want, &n, &at)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_HANDLE_EOF ? 0 : static_cast<int>(error);
    }
    got = n;
    return 0;
}

int64_t LockedFile::Size() {
    LARGE_INTEGER size;
    return handle_.Valid() && ::GetFileSizeEx(handle_.Get(), &size) ? size.QuadPart : -1;
}

int LockedFile::Truncate(int64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = size;
    if (!::SetFilePointerEx(handle_.Get(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_.Get()))
        return static_cast<int>(::GetLastError());
    return 0;
}

int LockedFile::Rename(const std::string& to) {
    const std::wstring target = LongPath(to);
    if (const DWORD error = MakeParents(target))
        return static_cast<int>(error);
    // Never over another file; the handle, opened to share its removal, may
    // stay open across the move, and the lock with it.
    if (!::MoveFileExW(LongPath(path_).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return static_cast<int>(::GetLastError());
    path_ = to;
    return 0;
}

int LockedFile::Remove() {
    FILE_DISPOSITION_INFO gone{TRUE};
    const int error = ::SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &gone, sizeof gone)
                          ? 0
                          : static_cast<int>(::GetLastError());
    Close();
    return error;
}

void LockedFile::Close() {
    handle_.Reset(); // the lock goes with it
    path_.clear();
}

} // namespace fernwick::platform

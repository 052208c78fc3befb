// A file saved over its name on Windows: written to a new file in the same
// folder (CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: never an entry that
// stands there, never through a link), then moved over the name with
// MOVEFILE_REPLACE_EXISTING, which replaces the entry there itself (a
// symbolic link too, not the file it leads to).
#include "ReplacingFile.h"

#include "win32_support.h"

#include <windows.h>

#include <cstdio>
#include <random>

namespace fernwick {
namespace {

using platform::win32::LongPath;
using platform::win32::Narrow;
using platform::win32::Wide;

// ERROR_DIRECTORY_NOT_SUPPORTED, which MinGW's headers lack: "An operation is
// not supported on a directory."
constexpr int kIsAFolder = 336;

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The new file's path: hidden, after the name it is for (cut short, so that
// it stays within a name's 255 characters), and letters nobody can guess.
std::wstring TemporaryPath(const std::wstring& folder, const std::wstring& name) {
    static std::random_device random;
    wchar_t letters[24];
    std::swprintf(letters, 24, L"%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return folder + L"\\." + name.substr(0, 200) + L"." + letters;
}

} // namespace

bool ReplacingFile::Open(const std::string& path) {
    Cancel();
    error_ = 0;
    const std::wstring target = LongPath(path);
    const std::size_t slash = target.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == target.size()) {
        error_ = kIsAFolder;
        return false;
    }
    name_ = Narrow(target);
    // What stands at the name now, itself: a folder is not replaced, and a
    // read-only file is refused, as writing into it would be. A link, or any
    // other file, is only an entry that the move replaces.
    platform::OwnedHandle existing(
        ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (existing.Valid()) {
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileInformationByHandle(existing.Get(), &info)) {
            if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                error_ = kIsAFolder;
            else if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                error_ = ERROR_ACCESS_DENIED;
        }
        existing.Reset();
    }
    for (int tries = 0; error_ == 0 && handle_ == -1; ++tries) {
        const std::wstring temporary = TemporaryPath(target.substr(0, slash), target.substr(slash + 1));
        const HANDLE h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<intptr_t>(h);
            temporary_ = Narrow(temporary);
            continue;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || tries == 100)
            error_ = static_cast<int>(error);
    }
    if (error_ == 0)
        return true;
    Cancel();
    return false;
}

bool ReplacingFile::Write(std::string_view bytes) {
    if (error_ == 0 && handle_ == -1)
        error_ = ERROR_INVALID_HANDLE;
    while (error_ == 0 && !bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        if (!::WriteFile(Handle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
            const DWORD error = ::GetLastError();
            error_ = static_cast<int>(error ? error : ERROR_WRITE_FAULT);
        }
        bytes.remove_prefix(written);
    }
    return error_ == 0;
}

bool ReplacingFile::Commit() {
    if (error_ == 0 && handle_ == -1)
        error_ = ERROR_INVALID_HANDLE;
    // On the disk before it takes the name: after a crash the name holds the
    // old file or the whole new one.
    if (error_ == 0 && !::FlushFileBuffers(Handle(handle_)))
        error_ = static_cast<int>(::GetLastError());
    platform::win32::CloseKept(handle_);
    if (error_ == 0 && ::MoveFileExW(Wide(temporary_).c_str(), Wide(name_).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        temporary_.clear();
    else if (error_ == 0)
        error_ = static_cast<int>(::GetLastError());
    const bool committed = error_ == 0;
    Cancel();
    return committed;
}

void ReplacingFile::Cancel() {
    platform::win32::CloseKept(handle_);
    if (!temporary_.empty())
        ::DeleteFileW(Wide(temporary_).c_str());
    temporary_.clear();
}

} // namespace fernwick

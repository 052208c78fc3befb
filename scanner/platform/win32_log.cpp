// The removal log on Windows: opened for appending only, so that every write
// lands at the end whoever else appends; readers (notepad) may open it meanwhile.
#include "AppendLog.h"

#include "win32_support.h"

#include <windows.h>

namespace fernwick {
namespace {

constexpr const char* kLineEnd = "\r\n";

} // namespace

bool AppendLog::Open(const std::string& path) {
    Close();
    // A reparse point at the name is opened itself, not followed, and refused
    // below with everything else that is not a plain file on a disk.
    HANDLE h = ::CreateFileW(platform::win32::LongPath(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        ::CloseHandle(h);
        error_ = ERROR_CANT_ACCESS_FILE;
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    error_ = 0;
    return true;
}

bool AppendLog::AppendLine(std::string_view line) {
    if (handle_ == -1)
        return false;
    std::string record(line);
    record += kLineEnd;
    std::string_view rest = record;
    while (!rest.empty()) {
        DWORD written = 0;
        const DWORD chunk = rest.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(rest.size());
        if (!::WriteFile(reinterpret_cast<HANDLE>(handle_), rest.data(), chunk, &written, nullptr) || written == 0) {
            error_ = static_cast<int>(::GetLastError());
            if (error_ == 0)
                error_ = ERROR_WRITE_FAULT;
            return false;
        }
        rest.remove_prefix(written);
    }
    return true;
}

void AppendLog::Close() {
    if (handle_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

} // namespace fernwick

// Deleting a found file on Windows. Win32 has no openat, so the folders on the
// way are pinned instead: each is opened without following reparse points and
// held, without letting anyone delete or rename it, until the file is gone. The
// path through them then leads where it led when they were checked. The file
// itself is checked and deleted through one handle, so that what is deleted is
// what was checked.
#include "SafeRemove.h"

#include "Platform.h"
#include "win32_support.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace fernwick::platform {
namespace {

using win32::Join;
using win32::Wide;

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

RemoveOutcome Outcome(RemoveResult r, DWORD error = 0) { return RemoveOutcome{r, static_cast<int>(error)}; }

RemoveOutcome FromOpenError(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return Outcome(RemoveResult::Gone, error);
    return Outcome(RemoveResult::Unreachable, error);
}

// Opens a folder on the way and pins it: reading and writing inside it stay
// allowed, deleting or renaming it does not while the handle lives.
Handle PinFolder(const std::wstring& path, bool followLink, DWORD& error) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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

bool SameKind(DWORD attributes, uint32_t found) {
    const bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT, folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (found & kReparsePoint)
        return link && !folder;
    if (found & kDirectory)
        return folder;
    return !link && !folder && !(attributes & FILE_ATTRIBUTE_DEVICE);
}

// The pieces of `folder` below `root`, or false when it is not below it.
bool ComponentsBelow(const std::string& root, const std::string& folder, std::vector<std::string>& out) {
    if (folder.compare(0, root.size(), root) != 0)
        return false;
    std::string_view rest = std::string_view(folder).substr(root.size());
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    if (!rest.empty() && !root.empty() && !isSeparator(root.back()) && !isSeparator(rest.front()))
        return false; // a sibling of the root, not a folder below it
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        const std::string_view component = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
        if (component.empty())
            continue;
        if (component == "." || component == "..")
            return false;
        out.emplace_back(component);
    }
    return true;
}

} // namespace

RemoveOutcome RemoveFoundFile(const std::string& root, const std::string& folder, std::string_view name,
                              const FoundIdentity& identity) {
    // A name from a listing has no separator, and no colon: "name:stream" would
    // reach an alternate data stream of another file.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos)
        return Outcome(RemoveResult::Unreachable);
    std::vector<std::string> components;
    if (!ComponentsBelow(root, folder, components))
        return Outcome(RemoveResult::Unreachable);

    // The root as the scan took it, a link given as the root itself followed.
    std::wstring path = win32::LongPath(root);
    DWORD error = ERROR_SUCCESS;
    std::vector<Handle> pinned;
    pinned.push_back(PinFolder(path, true, error));
    if (!pinned.back().Valid())
        return FromOpenError(error);
    for (const auto& component : components) {
        path = Join(path, Wide(component));
        pinned.push_back(PinFolder(path, false, error));
        if (!pinned.back().Valid())
            return FromOpenError(error);
        if (!IsPlainFolder(pinned.back().Get(), path))
            return Outcome(RemoveResult::Unreachable);
    }

    const std::wstring file = Join(path, Wide(name));
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    Handle h(::CreateFileW(file.c_str(), DELETE | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr));
    const bool mayDelete = h.Valid();
    if (!mayDelete) {
        error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Outcome(RemoveResult::Gone, error);
        if (error != ERROR_ACCESS_DENIED)
            return Outcome(RemoveResult::Failed, error); // in use, or refused
        // No right to delete it: open it only to tell why it stays.
        h = Handle(::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr));
        if (!h.Valid())
            return Outcome(RemoveResult::Failed, error);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h.Get(), &info))
        return Outcome(RemoveResult::Failed, ::GetLastError());
    const uint64_t index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (info.dwVolumeSerialNumber != identity.device || index != identity.inode)
        return Outcome(RemoveResult::Replaced);
    // A file index can come back for a new file (Wine hands on the Unix inode
    // number, which is reused at once); its creation time then tells.
    if (identity.birth.valid) {
        const uint64_t created =
            (static_cast<uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) | info.ftCreationTime.dwLowDateTime;
        const TimeStamp birth = win32::StampFromTicks(created);
        if (birth.seconds != identity.birth.seconds || birth.nanoseconds != identity.birth.nanoseconds)
            return Outcome(RemoveResult::Replaced);
    }
    if (!SameKind(info.dwFileAttributes, identity.attributes) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Outcome(RemoveResult::KindChanged);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return Outcome(RemoveResult::ReadOnly);
    if (!mayDelete)
        return Outcome(RemoveResult::Failed, ERROR_ACCESS_DENIED);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(h.Get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
        error = ::GetLastError();
        return Outcome(error == ERROR_FILE_NOT_FOUND ? RemoveResult::Gone : RemoveResult::Failed, error);
    }
    return Outcome(RemoveResult::Removed);
}

namespace {

std::string SystemMessage(int error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
    if (text)
        ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                                message.back() == L' '))
        message.pop_back();
    return win32::Narrow(message);
}

} // namespace

std::string Describe(const RemoveOutcome& outcome) {
    switch (outcome.result) {
    case RemoveResult::Removed: return "removed";
    case RemoveResult::Gone: return "the file is gone";
    case RemoveResult::Replaced: return "another file stands under this name now";
    case RemoveResult::KindChanged: return "the entry is no longer the file that was found (now a link or a folder)";
    case RemoveResult::ReadOnly: return "the file is read-only";
    case RemoveResult::Unreachable:
        return outcome.error ? "its folder cannot be reached: " + SystemMessage(outcome.error)
                             : std::string("its folder cannot be reached without following a link");
    case RemoveResult::Failed: return "the system refused: " + SystemMessage(outcome.error);
    }
    return "not removed";
}

} // namespace fernwick::platform

// Removing a found file on Windows. Win32 has no openat, so the folders on the
// way are pinned instead: each is opened without following reparse points and
// held, without letting anyone delete or rename it, until the file is gone. The
// path through them then leads where it led when they were checked. The file
// itself is read and deleted through one handle, so that what is deleted is
// what was checked: nothing needs to be set aside for that, and nothing is.
#include "Removal.h"

#include "win32_support.h"

#include <windows.h>

#include <utility>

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

Step Done() { return Step{}; }

Step Failed(Step::Result result, DWORD error) { return Step{result, static_cast<int>(error)}; }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

Step WayFailed(DWORD error) {
    return Failed(IsMissing(error) ? Step::Result::Missing : Step::Result::Unreachable, error);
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

} // namespace

struct RemovalSite::Held {
    std::wstring path; // the folder reached
    std::vector<Handle> pinned;
    Handle file;
    std::string name; // of the file Open took hold of
    bool mayDelete = false;
};

RemovalSite::RemovalSite() : held_(new Held) {}

RemovalSite::~RemovalSite() = default;

Step RemovalSite::ReachFolder(const std::string& root, const std::vector<std::string>& components) {
    Held& h = *held_;
    h.file = Handle();
    h.pinned.clear();
    // The root as the scan took it, a link given as the root itself followed.
    h.path = win32::LongPath(root);
    DWORD error = ERROR_SUCCESS;
    h.pinned.push_back(PinFolder(h.path, true, error));
    if (!h.pinned.back().Valid())
        return WayFailed(error);
    for (const auto& component : components) {
        h.path = Join(h.path, Wide(component));
        h.pinned.push_back(PinFolder(h.path, false, error));
        if (!h.pinned.back().Valid())
            return WayFailed(error);
        if (!IsPlainFolder(h.pinned.back().Get(), h.path))
            return Failed(Step::Result::NotPlain, ERROR_SUCCESS);
    }
    return Done();
}

Step RemovalSite::Open(std::string_view name) {
    Held& h = *held_;
    h.name.assign(name);
    const std::wstring file = Join(h.path, Wide(name));
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    h.file = Handle(
        ::CreateFileW(file.c_str(), DELETE | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr));
    h.mayDelete = h.file.Valid();
    if (!h.mayDelete) {
        const DWORD error = ::GetLastError();
        if (IsMissing(error))
            return Failed(Step::Result::Missing, error);
        if (error != ERROR_ACCESS_DENIED)
            return Failed(Step::Result::Refused, error); // in use, or refused
        // No right to delete it: open it only to tell why it stays.
        h.file =
            Handle(::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr));
        if (!h.file.Valid())
            return Failed(Step::Result::Refused, error);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h.file.Get(), &info))
        return Failed(Step::Result::Refused, ::GetLastError());
    facts_.device = info.dwVolumeSerialNumber;
    facts_.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // A file index can come back for a new file (Wine hands on the Unix inode
    // number, which is reused at once); the creation time tells them apart.
    facts_.birth = win32::StampFromTicks(win32::Ticks(info.ftCreationTime));
    facts_.kind = win32::KindOfAttributes(info.dwFileAttributes);
    facts_.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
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
    h.file = Handle();
    return Done();
}

// Nothing was moved: the file is still under its name.
Step RemovalSite::PutBack(std::string_view) { return Done(); }

std::string RemovalSite::Place() const { return held_->name; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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

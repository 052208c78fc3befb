// What the tests ask of Wine itself: whether they run under it, the Unix path of
// a Windows path and the Windows path of a Unix path, and drives of any kind
// defined for the length of a test, each one a folder of the test's own. Needs
// only the Win32 headers, so that the window's tests use it too.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::test {

// A function that only Wine's build of a system DLL exports, or null.
template <typename Fn>
Fn WineExport(const wchar_t* module, const char* name) {
    // Through void(*)(): the one cast between function types GCC takes as meant.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(module), name)));
}

inline bool UnderWine() { return WineExport<const char*(__cdecl*)()>(L"ntdll.dll", "wine_get_version") != nullptr; }

// The Unix path of a Windows path, under Wine.
inline std::optional<std::string> UnixPath(const std::wstring& path) {
    using Fn = char*(__cdecl*)(const wchar_t*);
    auto fn = WineExport<Fn>(L"kernel32.dll", "wine_get_unix_file_name");
    if (!fn)
        return std::nullopt;
    char* unix = fn(path.c_str());
    if (!unix)
        return std::nullopt;
    std::string out = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return out;
}

// The Windows path Wine gives a Unix path, under Wine.
inline std::optional<std::wstring> WineDosPath(const std::string& path) {
    using Fn = wchar_t*(__cdecl*)(const char*);
    auto fn = WineExport<Fn>(L"kernel32.dll", "wine_get_dos_file_name");
    if (!fn || path.empty() || path[0] != '/')
        return std::nullopt;
    wchar_t* dos = fn(path.c_str());
    if (!dos)
        return std::nullopt;
    std::wstring out = dos;
    ::HeapFree(::GetProcessHeap(), 0, dos);
    return out;
}

// Wine's mount manager defines drives as its configuration tool does; this is
// the request it takes (Wine's own extension of the mount manager).
struct WineUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
constexpr DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

// Drives of the kinds a test asks for, each one a folder of its tree, for the
// length of the test.
class WineDrives {
public:
    WineDrives() = default;
    WineDrives(const WineDrives&) = delete;
    WineDrives& operator=(const WineDrives&) = delete;
    ~WineDrives() {
        for (wchar_t letter : defined_)
            Define(letter, DRIVE_NO_ROOT_DIR, {});
    }

    bool Add(wchar_t letter, UINT type, const std::filesystem::path& folder) {
        const auto unix = UnixPath(folder.wstring());
        if (!unix || !Define(letter, type, *unix))
            return false;
        defined_.push_back(letter);
        return true;
    }

private:
    static bool Define(wchar_t letter, UINT type, const std::string& unixPath) {
        HANDLE h = ::CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        std::vector<char> buf(sizeof(WineUnixDrive) + (unixPath.empty() ? 0 : unixPath.size() + 1));
        auto* d = reinterpret_cast<WineUnixDrive*>(buf.data());
        d->size = static_cast<ULONG>(buf.size());
        d->type = type;
        d->letter = static_cast<WCHAR>(towlower(letter));
        if (!unixPath.empty()) {
            d->mountPointOffset = sizeof(WineUnixDrive);
            std::memcpy(buf.data() + sizeof(WineUnixDrive), unixPath.c_str(), unixPath.size() + 1);
        }
        DWORD returned = 0;
        const BOOL ok = ::DeviceIoControl(h, kDefineUnixDrive, buf.data(), static_cast<DWORD>(buf.size()), nullptr, 0,
                                          &returned, nullptr);
        ::CloseHandle(h);
        return ok;
    }

    std::vector<wchar_t> defined_;
};

// Letters that name no drive now, in order from `first` (tests that run at the
// same time start from letters of their own).
inline std::vector<wchar_t> FreeLetters(std::size_t count, wchar_t first = L'M') {
    std::vector<wchar_t> free;
    const DWORD used = ::GetLogicalDrives();
    for (int i = first - L'A'; i < 26 && free.size() < count; ++i)
        if (!(used & (1u << i)))
            free.push_back(static_cast<wchar_t>(L'A' + i));
    return free;
}

} // namespace fernwick::test

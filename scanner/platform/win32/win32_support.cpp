/*
 * Converts between the scanner's own forms and those of the Windows API. A UTF-8 path is widened,
 * made absolute and given its prefix before a call, while names from the system are narrowed on
 * their way back; attribute words, ticks and drive types are translated in the same spirit.
 * Nothing is remembered between calls, so no order of calls is needed. The Wine helpers look up
 * their entry points on each call and build on one another: the Unix root's drive is found first,
 * and the protected folders are then spelled through it.
 */
#include "win32_support.h"

#include "Drives.h"
#include "SpecialFolder.h"
#include "Utf8.h"

#include <windows.h>

#include <algorithm>

namespace fernwick::platform::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr int64_t kEpochDifference = 11'644'473'600;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// From U+10000 on, a character takes two units: U+1F600 less 0x10000 is 0xF600, whose upper bits
// (0x3D) give 0xD83D and lower ten (0x200) give 0xDE00. Anything smaller is one unit, a lone
// surrogate included.
void AppendUtf16(char32_t c, std::wstring& out) {
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
        return;
    }
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

// One character of generalised UTF-8 at `i`: a lone surrogate in its
// three-byte form is taken as itself, so that Narrow's output comes back whole.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const char32_t c = utf8::Decode(s, i, utf8::Surrogates::Accepted);
    return c == utf8::kNotUtf8 ? kReplacement : c;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::string WithoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

} // namespace

std::string Narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t u = static_cast<char16_t>(text[i]);
        // A pair is joined only when both halves are there; the length test comes first so that a
        // high surrogate at the very end is not read past. 0xD83D 0xDE00 becomes 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600, and the inner ++i consumes the second half.
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
            const char32_t low = static_cast<char16_t>(text[++i]);
            utf8::Append(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
        } else {
            utf8::Append(u, out); // a lone surrogate keeps its own three bytes
        }
    }
    return out;
}

std::wstring Wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    // The loop has no step of its own: decoding moves `i` past what it has read.
    for (std::size_t i = 0; i < text.size();)
        AppendUtf16(DecodeUtf8(text, i), out);
    return out;
}

std::wstring FullPathName(const std::wstring& path) {
    // Asked with no buffer, the call counts the terminating null; the second call does not. "C:\a"
    // gives 5, then 4, hence the resize.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // The current folder is shared by the whole process and may change between the two calls; a
    // result that no longer fits is given up as empty.
    if (written == 0 || written >= needed)
        return {};
    full.resize(written);
    return full;
}

std::wstring LongPath(std::string_view path, std::wstring (*absolute)(const std::wstring&)) {
    std::wstring w = Wide(path);
    if (w.empty())
        w = L"\\";
    else if (w.size() == 2 && w[1] == L':' && IsLetter(w[0]))
        w += L'\\'; // "C:" alone would be the current folder of drive C
    // Already in the system's own namespaces: handed on as it is.
    if (StartsWith(w, L"\\\\?\\") || StartsWith(w, L"\\\\.\\") || StartsWith(w, L"\\??\\"))
        return w;
    // The prefix turns off Windows' own tidying of paths, so "..", "." and forward slashes must be
    // resolved before it is added.
    std::wstring full = absolute(w);
    // On failure the widened path goes back without a prefix, so the result is not empty even
    // then.
    if (full.empty())
        return w;
    // A share's two leading backslashes give way to the prefix: "\\srv\pub\a" becomes
    // "\\?\UNC\srv\pub\a".
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

std::wstring LongPath(std::string_view path) { return LongPath(path, &FullPathName); }

std::wstring Join(const std::wstring& folder, std::wstring_view name) {
    std::wstring out;
    out.reserve(folder.size() + 1 + name.size());
    out = folder;
    // A drive root such as "\\?\C:\" already ends in a backslash, and a doubled one would not be
    // collapsed behind that prefix.
    if (out.empty() || out.back() != L'\\')
        out += L'\\';
    out += name;
    return out;
}

Kind KindOfAttributes(DWORD attributes) {
    // The folder test must stay first: a junction carries both the directory and the reparse
    // attribute, and would otherwise come out as a link.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return Kind::Other;
    return Kind::File;
}

TimeStamp StampFromTicks(uint64_t ticks) {
    const int64_t sinceUnix = static_cast<int64_t>(ticks) - kEpochDifference * kTicksPerSecond;
    int64_t seconds = sinceUnix / kTicksPerSecond;
    int64_t rest = sinceUnix % kTicksPerSecond;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. One tick before
    // 1970 gives 0 and -1, corrected to second -1 with 9,999,999 ticks, or 999,999,900 ns.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    return TimeStamp{seconds, static_cast<int32_t>(rest * 100), true};
}

bool TicksFromStamp(const TimeStamp& stamp, uint64_t& ticks) {
    if (!stamp.valid || stamp.nanoseconds < 0 || stamp.nanoseconds >= 1'000'000'000)
        return false;
    // The upper bound keeps the multiplication below within int64_t, and its last -1 leaves room
    // for the ticks of a part second. `ticks` is left untouched on refusal.
    if (stamp.seconds < -kEpochDifference || stamp.seconds > INT64_MAX / kTicksPerSecond - kEpochDifference - 1)
        return false;
    // Nanoseconds below a full tick are dropped: 150 ns counts as 1 tick.
    ticks = static_cast<uint64_t>((stamp.seconds + kEpochDifference) * kTicksPerSecond + stamp.nanoseconds / 100);
    return true;
}

bool LocalTimeOf(uint64_t ticks, const TIME_ZONE_INFORMATION* zone, LocalTime& out) {
    const FILETIME stamp{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc, local;
    if (!::FileTimeToSystemTime(&stamp, &utc))
        return false;
    if (!::SystemTimeToTzSpecificLocalTime(zone, &utc, &local)) {
        FILETIME shifted;
        if (!::FileTimeToLocalFileTime(&stamp, &shifted) || !::FileTimeToSystemTime(&shifted, &local))
            return false;
    }
    out = LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    return true;
}

int32_t KindBitOfDriveType(unsigned driveType) {
    switch (driveType) {
    case DRIVE_FIXED: return kHardDiskDrive;
    case DRIVE_REMOVABLE: return kRemovableDrive;
    case DRIVE_CDROM: return kCdRomDrive;
    case DRIVE_RAMDISK: return kRamDiskDrive;
    case DRIVE_REMOTE: return kNetworkDrive;
    default: return 0; // DRIVE_UNKNOWN, DRIVE_NO_ROOT_DIR
    }
}

std::string FallbackFolderPath(int32_t code, const SystemFolders& folders) {
    switch (code) {
    case kWindowsFolder: return WithoutTrailingBackslash(folders.windows);
    case kSystemFolder: return WithoutTrailingBackslash(folders.system);
    case kTemporaryFolder: return WithoutTrailingBackslash(folders.temp);
    case kProgramFilesFolder:
        if (!folders.programFilesVariable.empty())
            return folders.programFilesVariable;
        // The Windows folder's drive ("C:\"); without one, no guess at a relative
        // "Program Files" below whatever the current folder is.
        if (folders.windows.size() < 3)
            return {};
        // "C:\Windows" gives "C:\" and so "C:\Program Files".
        return folders.windows.substr(0, 3) + "Program Files";
    default: return {};
    }
}

// ntdll is loaded in every process, so its handle needs neither loading nor releasing.
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring WineDosPath(const std::string& unixPath) {
    using Fn = wchar_t*(__cdecl*)(const char*);
    const auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!fn)
        return {};
    wchar_t* dos = fn(unixPath.c_str());
    if (!dos)
        return {};
    // Copied before the buffer is released; Wine allocates it on the process heap, so it must go
    // back through HeapFree.
    std::wstring path = dos;
    ::HeapFree(::GetProcessHeap(), 0, dos);
    // "\\?\C:\x" becomes "C:\x". A UNC path keeps its prefix, since cutting four characters would
    // leave "UNC\...", a relative path.
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.rfind(L"\\\\?\\UNC\\", 0) != 0)
        path.erase(0, 4);
    return path;
}

// The reverse of WineDosPath, with the same lookup and the same ownership of the returned buffer.
std::string WineUnixPath(const std::wstring& path) {
    using Fn = char*(__cdecl*)(const wchar_t*);
    const auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn)
        return {};
    char* unixPath = fn(path.c_str());
    if (!unixPath)
        return {};
    std::string text = unixPath;
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return text;
}

std::wstring UnixRootDrive() {
    if (!UnderWine())
        return {};
    // A prefix without a drive for "/" shows it as \\?\unix\...: no drive.
    const std::wstring root = WineDosPath("/");
    // Just a letter, a colon and a backslash pass, so a root shown as a folder deeper in a drive
    // is refused too.
    if (root.size() != 3 || root[1] != L':' || root[2] != L'\\' ||
        !((root[0] >= L'A' && root[0] <= L'Z') || (root[0] >= L'a' && root[0] <= L'z')))
        return {};
    return root;
}

std::vector<std::string> UnixSystemFoldersThrough(const std::wstring& drive, bool (*exists)(const std::wstring&)) {
    std::vector<std::string> folders;
    if (drive.empty())
        return folders;
    const std::wstring root = drive.back() == L'\\' ? drive : drive + L'\\';
    const auto add = [&](std::wstring_view unixFolder) {
        const bool out = unixFolder.front() == L'!';
        std::wstring rest(unixFolder.substr(out ? 2 : 1));
        std::replace(rest.begin(), rest.end(), L'/', L'\\');
        folders.push_back((out ? "!" : "") + Narrow(root + rest));
    };
    for (const wchar_t* folder : {L"/usr", L"/etc", L"/boot", L"/opt", L"/var", L"!/var/tmp", L"/bin", L"/sbin"})
        add(folder);
    // Which /lib folders there are depends on the system's architectures.
    for (const wchar_t* lib : {L"/lib", L"/lib32", L"/lib64", L"/libx32"})
        if (exists(root + (lib + 1)))
            add(lib);
    for (const wchar_t* folder : {L"/snap", L"/proc", L"/sys", L"/dev"})
        add(folder);
    return folders;
}

} // namespace fernwick::platform::win32

namespace fernwick::platform {

int HandleTraits::Close(Value handle) noexcept {
    return ::CloseHandle(handle) ? 0 : static_cast<int>(::GetLastError());
}

// Search handles come from FindFirstFile and must be closed with FindClose, not CloseHandle, which
// is why they have traits of their own.
int FindTraits::Close(Value handle) noexcept { return ::FindClose(handle) ? 0 : static_cast<int>(::GetLastError()); }

} // namespace fernwick::platform

/*
 * Turns the program's UTF-8 text, timestamps and folder codes into the forms Win32 works with, and
 * back. Wide and Narrow carry names across; a path goes through Wide, is made absolute and gets
 * the prefix that lifts the usual length limit, after which Join adds further names to it. Times
 * pass between 100-nanosecond FILETIME ticks and seconds counted from 1970. Nothing here keeps
 * state between calls, and failure shows as an empty string, false or, in LongPath, a path left
 * without the prefix.
 */
#include "win32_support.h"

#include <windows.h>

namespace fernwick::platform::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// One tick is 100 nanoseconds.
constexpr int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr int64_t kEpochDifference = 11'644'473'600;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Surrogate values are not turned away: they take the three-byte branch, which lets a file name
// with a lone surrogate survive Narrow and then Wide unchanged.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(char32_t c, std::wstring& out) {
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
        return;
    }
    // U+1F600 leaves 0xF600 here: the upper ten bits give 0xD83D, the lower ten 0xDE00.
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

// One character of generalised UTF-8 at `i`: surrogates in their three-byte form
// are accepted, overlong forms are not. kReplacement, one byte consumed, for
// anything else.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and anything above 0xF4 would pass U+10FFFF,
    // so they keep len at 0, as does a stray continuation byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; }
    // The length is checked before any later byte is read, so a sequence cut off at the end of the
    // text is not read past. Consuming a single byte lets the next one start a character of its
    // own.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Two-byte forms need no test here, since a lead of 0xC2 or more already gives at least 0x80.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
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
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
            const char32_t low = static_cast<char16_t>(text[++i]);
            AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
        } else {
            AppendUtf8(u, out); // a lone surrogate keeps its own three bytes
        }
    }
    return out;
}

std::wstring Wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        AppendUtf16(DecodeUtf8(text, i), out);
    return out;
}

// The first call returns the size with the terminating null, the second the length without it. A
// second result that is not smaller means the answer grew in between, for instance because the
// current folder changed, and counts as failure.
std::wstring FullPathName(const std::wstring& path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return {};
    full.resize(written);
    return full;
}

// The path must be absolute before the prefix goes on, because Windows no longer resolves "..",
// forward slashes or relative parts behind it. "C:" becomes "\\?\C:\", and "\\server\share"
// becomes "\\?\UNC\server\share".
std::wstring LongPath(std::string_view path, std::wstring (*absolute)(const std::wstring&)) {
    std::wstring w = Wide(path);
    if (w.empty())
        w = L"\\";
    else if (w.size() == 2 && w[1] == L':' && IsLetter(w[0]))
        w += L'\\'; // "C:" alone would be the current folder of drive C
    // Already in the system's own namespaces: handed on as it is.
    if (StartsWith(w, L"\\\\?\\") || StartsWith(w, L"\\\\.\\") || StartsWith(w, L"\\??\\"))
        return w;
    std::wstring full = absolute(w);
    if (full.empty())
        return w;
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

std::wstring LongPath(std::string_view path) { return LongPath(path, &FullPathName); }

// Adds a backslash only where none stands, so a drive root such as "\\?\C:\" does not get two.
std::wstring Join(const std::wstring& folder, std::wstring_view name) {
    std::wstring out;
    out.reserve(folder.size() + 1 + name.size());
    out = folder;
    if (out.empty() || out.back() != L'\\')
        out += L'\\';
    out += name;
    return out;
}

TimeStamp StampFromTicks(uint64_t ticks) {
    const int64_t sinceUnix = static_cast<int64_t>(ticks) - kEpochDifference * kTicksPerSecond;
    int64_t seconds = sinceUnix / kTicksPerSecond;
    int64_t rest = sinceUnix % kTicksPerSecond;
    // Division rounds toward zero, so times before 1970 need a borrow: one tick before it gives
    // rest -1, which becomes second -1 with 999,999,900 nanoseconds.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    return TimeStamp{seconds, static_cast<int32_t>(rest * 100), true};
}

bool TicksFromStamp(const TimeStamp& stamp, uint64_t& ticks) {
    if (!stamp.valid || stamp.nanoseconds < 0 || stamp.nanoseconds >= 1'000'000'000)
        return false;
    // Ticks are unsigned, so nothing before 1601 fits. The upper bound stops one second short,
    // leaving room for the fraction without overflowing the multiplication.
    if (stamp.seconds < -kEpochDifference || stamp.seconds > INT64_MAX / kTicksPerSecond - kEpochDifference - 1)
        return false;
    ticks = static_cast<uint64_t>((stamp.seconds + kEpochDifference) * kTicksPerSecond + stamp.nanoseconds / 100);
    return true;
}

bool LocalTimeOf(uint64_t ticks, const TIME_ZONE_INFORMATION* zone, LocalTime& out) {
    const FILETIME stamp{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc, local;
    if (!::FileTimeToSystemTime(&stamp, &utc))
        return false;
    if (!::SystemTimeToTzSpecificLocalTime(zone, &utc, &local)) {
        // The fallback ignores the zone passed in and applies the system's present offset, even to
        // a date in the other half of the daylight saving year.
        FILETIME shifted;
        if (!::FileTimeToLocalFileTime(&stamp, &shifted) || !::FileTimeToSystemTime(&shifted, &local))
            return false;
    }
    out = LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    return true;
}

// Each kind has a bit of its own, so several can be combined in one mask.
int32_t KindBitOfDriveType(unsigned driveType) {
    switch (driveType) {
    case DRIVE_FIXED: return 2;
    case DRIVE_REMOVABLE: return 4;
    case DRIVE_CDROM: return 8;
    case DRIVE_RAMDISK: return 16;
    case DRIVE_REMOTE: return 32;
    default: return 0; // DRIVE_UNKNOWN, DRIVE_NO_ROOT_DIR
    }
}

// Reads just the fields that belong to the code; a field left empty gives an empty path.
std::string FallbackFolderPath(int32_t code, const SystemFolders& folders) {
    switch (code) {
    case 36: return WithoutTrailingBackslash(folders.windows);
    case 37: return WithoutTrailingBackslash(folders.system);
    case 255: return WithoutTrailingBackslash(folders.temp);
    case 38:
        if (!folders.programFilesVariable.empty())
            return folders.programFilesVariable;
        // The Windows folder's drive ("C:\"); without one, no guess at a relative
        // "Program Files" below whatever the current folder is.
        if (folders.windows.size() < 3)
            return {};
        // "C:\Windows" gives "C:\Program Files".
        return folders.windows.substr(0, 3) + "Program Files";
    default: return {};
    }
}

} // namespace fernwick::platform::win32

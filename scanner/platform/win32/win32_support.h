// The pieces of the Win32 layer that need no system call of their own: text at
// the API boundary, the long form of a path, time stamps, the table of drive
// kinds and the fall-backs for special folders. Kept apart so that the Win32
// tests can hold them to their rules directly.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include "Platform.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>
#include <utility>

namespace fernwick::platform::win32 {

// Closes a HANDLE that a class outside this layer keeps as a plain number (its
// header is the window's too), and leaves -1 there: 0, or the close's error.
inline int CloseKept(intptr_t& handle) {
    return OwnedHandle(reinterpret_cast<HANDLE>(std::exchange(handle, intptr_t{-1}))).Close();
}

// UTF-16 from the wide API to the scanner's UTF-8. NTFS names are sequences of
// 16-bit units that need not be valid UTF-16; an unpaired surrogate is written
// as its own three-byte form (as WTF-8 does), so that Wide() gives the very same
// name back and such a file can still be opened and deleted.
std::string Narrow(std::wstring_view text);

// UTF-8 (and the three-byte form of a lone surrogate) to UTF-16. A byte that is
// not part of either becomes U+FFFD.
std::wstring Wide(std::string_view text);

// How a path is handed to the wide API: absolute, with the "\\?\" prefix
// ("\\?\UNC\" for a share), so that no length limit applies. A bare drive such
// as "C:" names the drive's root (a drive root is written without its
// backslash); the empty path is the root of the current drive. `absolute` turns
// a relative path into an absolute one (GetFullPathNameW in the layer itself).
std::wstring LongPath(std::string_view path, std::wstring (*absolute)(const std::wstring&));
// The same with the system's own GetFullPathNameW.
std::wstring LongPath(std::string_view path);
std::wstring FullPathName(const std::wstring& path);

// `folder` (as LongPath gives it) and one more name below it.
std::wstring Join(const std::wstring& folder, std::wstring_view name);

// FILETIME ticks (100 ns since 1601-01-01 UTC) and the scanner's time stamps.
inline uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
TimeStamp StampFromTicks(uint64_t ticks);
// False for a stamp before 1601, which no FILETIME can hold.
bool TicksFromStamp(const TimeStamp& stamp, uint64_t& ticks);

// The local calendar time of a FILETIME in `zone` (null: the system's own zone),
// by the zone's rules for the stamp's own date: a summer stamp gets summer time
// whenever it is read. (FileTimeToLocalFileTime would apply the offset in force
// today, and put half a year's stamps an hour off.)
bool LocalTimeOf(uint64_t ticks, const TIME_ZONE_INFORMATION* zone, LocalTime& out);

// The kind of entry an attribute word from the system describes. Junctions and
// folder links are folders: the walk asks to enter them and is told no.
Kind KindOfAttributes(DWORD attributes);

// The scanner's DriveKind for a GetDriveTypeW answer; 0 for a drive of no kind
// the scanner knows.
int32_t KindBitOfDriveType(unsigned driveType);

// What a special folder falls back to when the shell knows no path for it: the
// Windows folder (36), the system folder (37), the temporary folder (255), each
// without one trailing backslash; for 38 the "ProgramFiles" variable, or the
// Windows folder's drive followed by "Program Files". Empty for other codes.
struct SystemFolders {
    std::string windows;
    std::string system;
    std::string temp;
    std::string programFilesVariable;
};
std::string FallbackFolderPath(int32_t code, const SystemFolders& folders);

// Whether the program runs under Wine (ntdll has wine_get_version).
bool UnderWine();

// The Windows path Wine gives a Unix path (without "\\?\"); empty where
// there is none, or not under Wine.
std::wstring WineDosPath(const std::string& unixPath);

// The Unix path Wine gives a Windows path; empty where there is none, or not
// under Wine.
std::string WineUnixPath(const std::wstring& path);

// The drive through which Wine shows the Unix root ("Z:\"), or empty: the
// drive whose root is "/", not a folder below a drive that maps it further
// down.
std::wstring UnixRootDrive();

// The Linux system's own folders seen through `drive` ("Z:\"), as the Linux
// build protects them ("!" before a folder taken out). `exists` tells which
// of the /lib folders the system has.
std::vector<std::string> UnixSystemFoldersThrough(const std::wstring& drive, bool (*exists)(const std::wstring&));

} // namespace fernwick::platform::win32

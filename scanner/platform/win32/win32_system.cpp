// Drives, special folders, the current directory, the arguments, the system's
// error texts, local time and the user's data folder on Windows.
#include "Platform.h"
#include "win32_support.h"

#include "Account.h"
#include "ProgramArguments.h"
#include "SpecialFolder.h"
#include "StopSignals.h"
#include "SystemError.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace fernwick::platform {
namespace {

using win32::Narrow;
using win32::Wide;

// A wide API that fills a buffer and answers with the length it wrote, or with
// the size it needs when the buffer is too small.
template <typename Call>
std::wstring Filled(Call call) {
    std::wstring buf(MAX_PATH + 1, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const UINT n = call(buf.data(), static_cast<UINT>(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.assign(n + 1, L'\0');
    }
    return {};
}

std::string EnvironmentVariable(const wchar_t* name) {
    return Narrow(Filled([&](wchar_t* b, UINT n) { return ::GetEnvironmentVariableW(name, b, n); }));
}

// The shell's path for a folder code: the item-id list first, then
// SHGetFolderPathW. Only plain codes go to the shell: the flag bits above them
// (CSIDL_FLAG_CREATE and its kin) would make a lookup create folders.
std::string ShellFolderPath(int32_t code) {
    if (code < 0 || code > 0xFF)
        return {};
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, code, &pidl)) && pidl) {
        std::wstring buf(32768, L'\0');
        const BOOL ok = ::SHGetPathFromIDListEx(pidl, buf.data(), static_cast<DWORD>(buf.size()), GPFIDL_DEFAULT);
        ::CoTaskMemFree(pidl);
        if (ok) {
            buf.resize(std::char_traits<wchar_t>::length(buf.c_str()));
            if (!buf.empty())
                return Narrow(buf);
        }
    }
    wchar_t path[MAX_PATH + 1] = {};
    if (::SHGetFolderPathW(nullptr, code, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
        return Narrow(path);
    return {};
}

std::string WindowsFolder() {
    return Narrow(Filled([](wchar_t* b, UINT n) { return ::GetWindowsDirectoryW(b, n); }));
}

} // namespace

std::string EnvironmentValue(const std::string& name) { return EnvironmentVariable(Wide(name).c_str()); }

std::string HomeFolder() { return EnvironmentVariable(L"USERPROFILE"); }

std::string CurrentDirectory() {
    return Narrow(Filled([](wchar_t* b, UINT n) { return ::GetCurrentDirectoryW(n, b); }));
}

namespace {

// The system's case mapping of one character, by the user's locale; the
// character itself when it has no single other form.
char32_t MapCase(char32_t c, DWORD flags) {
    wchar_t in[2];
    int n = 1;
    if (c < 0x10000) {
        in[0] = static_cast<wchar_t>(c);
    } else {
        in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        n = 2;
    }
    wchar_t out[4] = {};
    const int m = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, in, n, out, 4, nullptr, nullptr, 0);
    if (m == 1 && n == 1)
        return static_cast<char16_t>(out[0]);
    if (m == 2 && n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
    return c;
}

} // namespace

char32_t UpperCase(char32_t c) { return MapCase(c, LCMAP_UPPERCASE); }

char32_t LowerCase(char32_t c) { return MapCase(c, LCMAP_LOWERCASE); }

std::string ResolvedPath(const std::string& path) {
    OwnedHandle h(::CreateFileW(win32::LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid())
        return {};
    std::wstring buf(32768, L'\0');
    const DWORD n =
        ::GetFinalPathNameByHandleW(h.Get(), buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    h.Reset();
    if (n == 0 || n >= buf.size())
        return {};
    buf.resize(n);
    // The final path comes in the long form; the places compare with the usual one.
    if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0)
        buf = L"\\\\" + buf.substr(8);
    else if (buf.rfind(L"\\\\?\\", 0) == 0)
        buf = buf.substr(4);
    return Narrow(buf);
}

bool FolderIdentityOf(const std::string& path, uint64_t& device, uint64_t& inode) {
    OwnedHandle h(::CreateFileW(win32::LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid())
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = ::GetFileInformationByHandle(h.Get(), &info);
    h.Reset();
    if (!ok || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    device = info.dwVolumeSerialNumber;
    inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

std::vector<std::string> SystemFolders() {
    std::vector<std::string> folders;
    // The Windows folder, Program Files, Program Files (x86), ProgramData.
    for (const SpecialFolder code : {kWindowsFolder, kProgramFilesFolder, kProgramFilesX86Folder, kProgramDataFolder}) {
        std::string folder = code == kWindowsFolder ? platform::SpecialFolderPath(code) : ShellFolderPath(code);
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    // Under Wine, the drive that shows the Unix root shows the Linux system's
    // own folders too: they are the Linux build's protected places there.
    for (auto& folder : win32::UnixSystemFoldersThrough(win32::UnixRootDrive(), [](const std::wstring& path) {
             return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
         }))
        folders.push_back(std::move(folder));
    return folders;
}

std::string SpecialFolderPath(int32_t code) {
    if (std::string shell = ShellFolderPath(code); !shell.empty())
        return shell;
    win32::SystemFolders folders;
    switch (code) {
    case kWindowsFolder: folders.windows = WindowsFolder(); break;
    case kSystemFolder:
        folders.system = Narrow(Filled([](wchar_t* b, UINT n) { return ::GetSystemDirectoryW(b, n); }));
        break;
    case kProgramFilesFolder:
        folders.programFilesVariable = EnvironmentVariable(L"ProgramFiles");
        folders.windows = WindowsFolder();
        break;
    case kTemporaryFolder:
        folders.temp = Narrow(Filled([](wchar_t* b, UINT n) { return ::GetTempPathW(n, b); }));
        break;
    default: break;
    }
    return win32::FallbackFolderPath(code, folders);
}

std::optional<std::vector<Drive>> ListDrives(const std::string&, const std::string&) {
    const std::wstring roots = Filled([](wchar_t* b, UINT n) { return ::GetLogicalDriveStringsW(n, b); });
    if (roots.empty())
        return std::nullopt;
    std::vector<Drive> drives;
    // "C:\<NUL>D:\<NUL>...": each root is asked for its kind as it is listed, with
    // its backslash, which is the form GetDriveTypeW documents.
    for (std::size_t start = 0; start < roots.size();) {
        std::size_t end = roots.find(L'\0', start);
        if (end == std::wstring::npos)
            end = roots.size();
        const std::wstring root = roots.substr(start, end - start);
        start = end + 1;
        if (root.empty())
            continue;
        std::wstring name;
        for (wchar_t c : root)
            if (c != L'\\')
                name += c;
        Drive d;
        d.name = Narrow(name);
        d.root = d.name;
        d.kindBit = win32::KindBitOfDriveType(::GetDriveTypeW(root.c_str()));
        drives.push_back(std::move(d));
    }
    return drives;
}

std::vector<Drive> DrivesFromLetters(const std::string& letters) {
    // Each character, whatever it is, followed by a colon: the letters are taken
    // without any test.
    std::vector<Drive> drives;
    const std::wstring wide = win32::Wide(letters);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::wstring letter(1, wide[i]);
        if (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size())
            letter += wide[++i];
        const std::string name = Narrow(letter) + ":";
        drives.push_back(Drive{name, name, 0});
    }
    return drives;
}

namespace {

enum class Seeking { Yes, No, Unknown };

// Whether the disk that `root` lies on seeks, as the storage driver tells it
// for the volume. Unknown for a share, a volume of several disks and a driver
// that does not answer (Wine's volumes do not).
Seeking SeekingOf(const std::string& root) {
    const std::wstring path = win32::LongPath(root);
    wchar_t mount[MAX_PATH + 1] = {}, volume[64] = {};
    if (!::GetVolumePathNameW(path.c_str(), mount, MAX_PATH + 1) ||
        !::GetVolumeNameForVolumeMountPointW(mount, volume, 64))
        return Seeking::Unknown;
    // "\\?\Volume{...}\" names the volume's root; without the backslash, the
    // volume's device.
    std::wstring device = volume;
    if (!device.empty() && device.back() == L'\\')
        device.pop_back();
    // No access asked: the device's description needs none, and an open for
    // reading would need an administrator.
    OwnedHandle h(
        ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h.Valid())
        return Seeking::Unknown;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
    DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(h.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &penalty,
                                      sizeof penalty, &returned, nullptr);
    h.Reset();
    if (!ok || returned < sizeof penalty || penalty.Size < sizeof penalty)
        return Seeking::Unknown;
    return penalty.IncursSeekPenalty ? Seeking::Yes : Seeking::No;
}

} // namespace

// Handles are limited only by memory here.
int HandleLimit() { return 1 << 20; }

int UsableCores() {
    // The process's own mask (one processor group), else every core.
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (DWORD_PTR bits = process; bits != 0; bits &= bits - 1)
            ++count;
        return count;
    }
    DWORD cores = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<DWORD>(cores, 1, 64));
}

int DefaultThreads(const std::string& root) {
    const int n = UsableCores();
    switch (SeekingOf(root)) {
    // A disk that seeks gains little from more reads at once than one ahead of
    // the walk.
    case Seeking::Yes: return 2;
    case Seeking::No: return std::clamp(4 * n, 2, 8);
    // A share, or a device that cannot be told: reads wait less, and threads
    // beyond the cores only share them.
    case Seeking::Unknown: break;
    }
    return std::clamp(2 * n, 2, 8);
}

std::string UserDataHome() {
    // The known folder as the shell has it (it may have been moved by policy),
    // else the variable the system sets for it; never a relative path.
    PWSTR known = nullptr;
    std::wstring path;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &known)) && known)
        path = known;
    ::CoTaskMemFree(known);
    if (path.empty())
        path = Filled([](wchar_t* b, UINT n) { return ::GetEnvironmentVariableW(L"LOCALAPPDATA", b, n); });
    const bool absolute =
        (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) || path.rfind(L"\\\\", 0) == 0;
    return absolute ? Narrow(path) : std::string();
}

std::string UserConfigHome() {
    // Settings an administrator hands out follow the user from computer to
    // computer: the roaming folder, as the shell has it, else %APPDATA%.
    PWSTR known = nullptr;
    std::wstring path;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &known)) && known)
        path = known;
    ::CoTaskMemFree(known);
    if (path.empty())
        path = Filled([](wchar_t* b, UINT n) { return ::GetEnvironmentVariableW(L"APPDATA", b, n); });
    const bool absolute =
        (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) || path.rfind(L"\\\\", 0) == 0;
    return absolute ? Narrow(path) : std::string();
}

std::string LocalDateTimeNow() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

bool CLocalTime(int64_t seconds, std::tm& local, long& offset) {
    // The CRT has no tm_gmtoff: the offset is the difference of the local and
    // the UTC reading of the same instant, both taken back as local times.
    const std::time_t t = static_cast<std::time_t>(seconds);
    if (::localtime_s(&local, &t) != 0)
        return false;
    std::tm utc{};
    if (::gmtime_s(&utc, &t) != 0)
        return false;
    utc.tm_isdst = local.tm_isdst;
    offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
    return true;
}

bool ToLocalTime(const TimeStamp& stamp, LocalTime& out) {
    uint64_t ticks = 0;
    if (!win32::TicksFromStamp(stamp, ticks))
        return false;
    return win32::LocalTimeOf(ticks, nullptr, out);
}

} // namespace fernwick::platform

namespace fernwick {

std::string AccountName() {
    wchar_t name[257]; // UNLEN + 1
    DWORD size = 257;
    if (!::GetUserNameW(name, &size) || size == 0)
        return {};
    return platform::win32::Narrow(std::wstring(name, size - 1));
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) // no wide command line to be had: the narrow one is all there is
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(platform::win32::Narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

std::string ProgramFolder() {
    const std::wstring program =
        platform::Filled([](wchar_t* buf, UINT size) { return ::GetModuleFileNameW(nullptr, buf, size); });
    const std::size_t end = program.find_last_of(L"\\/");
    if (program.empty() || end == std::wstring::npos)
        return {};
    return platform::win32::Narrow(program.substr(0, end));
}

namespace {

// Set by the handler (which the system runs on a thread of its own), read by
// the run.
std::atomic<int> stopSignal{0};

BOOL WINAPI NoteStopSignal(DWORD event) {
    // The numbers of SIGINT and SIGTERM, so that both systems end with the
    // same exit status.
    const int number = event == CTRL_C_EVENT ? 2 : event == CTRL_BREAK_EVENT ? 15 : 0;
    if (number == 0)
        return FALSE; // closing the console, logging off: the system's default
    int none = 0;
    stopSignal.compare_exchange_strong(none, number);
    return TRUE;
}

} // namespace

void CatchStopSignals() { ::SetConsoleCtrlHandler(NoteStopSignal, TRUE); }

int StopSignal() { return stopSignal.load(); }

void NoteStop(int number) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, number);
}

// Windows sends no signal for a pipe whose reader went away; the write fails
// (EPIPE), and the run ends with POSIX's status for it.
int BrokenPipeSignal() { return 13; }

std::string SystemErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                         reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
    if (text)
        ::LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' || message.back() == L' '))
        message.pop_back();
    return platform::win32::Narrow(message);
}

} // namespace fernwick

// Pieces of the Windows-only tests: telling Wine from Windows, and the few
// things a test must make that Win32 alone cannot make under Wine (folder links,
// drives of every kind).
#pragma once

#include "ScanFixture.h"
#include "win32_support.h"
// After the platform layer's headers: <windows.h> makes macros of names they
// declare (DeleteFile, ...).
#include "WineSupport.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::test {

using platform::win32::Narrow;
using platform::win32::Wide;

// The Windows path of a Unix path, under Wine; the path itself elsewhere.
inline std::wstring DosPath(const std::string& path) { return WineDosPath(path).value_or(Wide(path)); }

// Quotes one argument for a Windows command line (CommandLineToArgvW's rules).
inline std::wstring QuoteArgument(const std::wstring& arg) {
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, L'\\');
    return q + L"\"";
}

struct ProcessResult {
    DWORD status = 0xFFFFFFFF;
    std::string out, err;
};

// Runs `program` with `args`, its standard output and error caught in files of
// `io`, and waits for it.
inline ProcessResult RunProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                                const TempTree& io) {
    ProcessResult r;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    const std::wstring outPath = io.Root().wstring() + L"\\out", errPath = io.Root().wstring() + L"\\err";
    HANDLE out = ::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::wstring cmd = QuoteArgument(program);
    for (const auto& a : args)
        cmd += L" " + QuoteArgument(a);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        ::CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started)
        return r;
    ::WaitForSingleObject(pi.hProcess, 120000);
    ::GetExitCodeProcess(pi.hProcess, &r.status);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    auto slurp = [](const std::wstring& p) {
        std::ifstream in(fs::path(p), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
}

// Makes `link` a link to the folder `target`: a junction on Windows. Wine keeps
// no reparse points of its own, but shows a Unix symbolic link to a folder as a
// folder with the reparse-point attribute; it is made with the system's ln.
inline bool MakeFolderLink(const fs::path& link, const fs::path& target) {
    if (UnderWine()) {
        const auto unixParent = UnixPath(link.parent_path().wstring()), unixTarget = UnixPath(target.wstring());
        if (!unixParent || !unixTarget)
            return false;
        TempTree io;
        RunProcess(DosPath("/bin/ln"), {L"-s", Wide(*unixTarget), Wide(*unixParent + "/") + link.filename().wstring()},
                   io);
        // Wine gives no handle to wait on for a Unix program: the link itself tells.
        for (int tries = 0; tries < 100; ++tries) {
            const DWORD attributes = ::GetFileAttributesW(link.wstring().c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES)
                return attributes & FILE_ATTRIBUTE_REPARSE_POINT;
            ::Sleep(20);
        }
        return false;
    }
    if (!::CreateDirectoryW(link.wstring().c_str(), nullptr))
        return false;
    HANDLE h = ::CreateFileW(link.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // A mount-point reparse buffer: the NT name of the target, then its printed name.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    const std::size_t subBytes = substitute.size() * sizeof(wchar_t), printBytes = print.size() * sizeof(wchar_t);
    const std::size_t pathBytes = subBytes + sizeof(wchar_t) + printBytes + sizeof(wchar_t);
    std::vector<unsigned char> buf(8 + 8 + pathBytes, 0);
    auto put16 = [&](std::size_t at, std::size_t v) {
        buf[at] = static_cast<unsigned char>(v);
        buf[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buf.data(), &tag, 4);
    put16(4, 8 + pathBytes); // data length
    put16(8, 0);             // substitute name offset
    put16(10, subBytes);
    put16(12, subBytes + sizeof(wchar_t)); // print name offset
    put16(14, printBytes);
    std::memcpy(buf.data() + 16, substitute.c_str(), subBytes);
    std::memcpy(buf.data() + 16 + subBytes + sizeof(wchar_t), print.c_str(), printBytes);
    DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()), nullptr,
                                      0, &returned, nullptr);
    ::CloseHandle(h);
    return ok;
}

// Removes a link made by MakeFolderLink (and nothing it leads to).
inline void RemoveFolderLink(const fs::path& link) {
    if (!UnderWine()) {
        ::RemoveDirectoryW(link.wstring().c_str());
        return;
    }
    const auto unixLink = UnixPath(link.wstring());
    if (!unixLink)
        return;
    TempTree io;
    RunProcess(DosPath("/bin/rm"), {L"-f", Wide(*unixLink)}, io);
    for (int tries = 0; tries < 100 && ::GetFileAttributesW(link.wstring().c_str()) != INVALID_FILE_ATTRIBUTES; ++tries)
        ::Sleep(20);
}

} // namespace fernwick::test

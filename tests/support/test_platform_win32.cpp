/*
 * Answers the same questions through Win32 calls: handles come from a process counter, threads
 * from a system snapshot, and the account name is converted from UTF-16 to UTF-8.
 */
#include "TestPlatform.h"

#include <windows.h>

#include <tlhelp32.h>

namespace fernwick::test {

std::size_t OpenHandleCount() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
}

std::size_t ThreadCount() {
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    std::size_t count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
            ++count;
    ::CloseHandle(snapshot);
    return count;
}

// Greek and CJK: no ANSI code page holds both.
std::string AwkwardFileName() { return "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1-\xe6\x97\xa5\xe6\x9c\xac-name"; }

std::string SystemAccountName() {
    wchar_t name[257];
    DWORD length = 257;
    if (!::GetUserNameW(name, &length) || length == 0)
        return {};
    // For "Zoé" length is 4, so wide is 3; the first conversion measures 4 bytes and the second
    // fills them, leaving no zero inside the string.
    const int wide = static_cast<int>(length - 1); // the count includes the terminating zero
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, name, wide, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name, wide, text.data(), bytes, nullptr, nullptr);
    return text;
}

bool MakeFifo(const std::string&) { return false; }

} // namespace fernwick::test

// Other processes of this computer, as a file left by a program names them:
// whether the process still runs, and the computer's name the program wrote.
#include "Platform.h"

#include "win32_support.h"

#include <windows.h>

namespace fernwick::platform {

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size))
        return {};
    return win32::Narrow(std::wstring_view(name, size));
}

ProcessState ProcessStateOf(uint32_t pid) {
    if (pid == 0)
        return ProcessState::Unknown;
    // SYNCHRONIZE to wait on it: a process that has ended opens as long as
    // someone holds a handle on it (Wine keeps it a while longer).
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!process) {
        // No such process answers "invalid parameter"; a process of another
        // account that may not be looked at runs all the same.
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER)
            return ProcessState::NotRunning;
        return error == ERROR_ACCESS_DENIED ? ProcessState::Running : ProcessState::Unknown;
    }
    OwnedHandle held(process);
    // An ended process is signalled; without leave to wait, its exit code
    // tells (STILL_ACTIVE while it runs).
    DWORD code = 0;
    const BOOL got = ::GetExitCodeProcess(process, &code);
    const DWORD waited = ::WaitForSingleObject(process, 0);
    held.Reset();
    if (waited == WAIT_OBJECT_0)
        return ProcessState::NotRunning;
    if (waited == WAIT_TIMEOUT)
        return ProcessState::Running;
    if (got)
        return code == STILL_ACTIVE ? ProcessState::Running : ProcessState::NotRunning;
    return ProcessState::Unknown;
}

} // namespace fernwick::platform

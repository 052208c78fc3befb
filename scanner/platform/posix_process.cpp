// Other processes of this computer, as a file left by a program names them:
// whether the process still runs, and the host name the program wrote.
#include "Platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace fernwick::platform {

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

ProcessState ProcessStateOf(uint32_t pid) {
    // 0 and the ids beyond pid_t would signal a group or everyone.
    if (pid == 0 || pid > static_cast<uint32_t>(INT_MAX))
        return ProcessState::Unknown;
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return ProcessState::Running;
    // EPERM: it runs, under an account that may not be signalled.
    if (errno == EPERM)
        return ProcessState::Running;
    return errno == ESRCH ? ProcessState::NotRunning : ProcessState::Unknown;
}

} // namespace fernwick::platform

// Other processes of this computer, as a file left by a program names them:
// whether the process still runs, and the host name the program wrote.
#include "Platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fernwick::platform {

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

namespace {

// Whether the process has ended and only waits for its parent to collect it
// (a zombie): Linux tells in /proc, in the field after the command's name.
bool Ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

} // namespace

ProcessState ProcessStateOf(uint32_t pid) {
    // 0 and the ids beyond pid_t would signal a group or everyone.
    if (pid == 0 || pid > static_cast<uint32_t>(INT_MAX))
        return ProcessState::Unknown;
    const pid_t id = static_cast<pid_t>(pid);
    // EPERM: it is there, under an account that may not be signalled. A
    // process that has ended but was not yet collected runs no more.
    if (::kill(id, 0) == 0 || errno == EPERM)
        return Ended(id) ? ProcessState::NotRunning : ProcessState::Running;
    return errno == ESRCH ? ProcessState::NotRunning : ProcessState::Unknown;
}

} // namespace fernwick::platform

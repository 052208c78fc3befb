// The command line of the window: --help and --version, answered before Qt is
// started, so that they work without a display; Qt's own options (-platform,
// -style, -session, ...) are left to Qt. Everything else is bad usage.
#pragma once

#include <string>
#include <vector>

namespace fernwick {

struct WindowCommandLine {
    enum class Action { Run, Help, Version, BadUsage };
    Action action = Action::Run;
    std::string error; // with BadUsage: what was wrong, for one line
};

// args: the arguments after the program's name.
WindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& args);

std::string WindowUsage();

} // namespace fernwick

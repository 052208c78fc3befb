/*
 * Reads the arguments from left to right and settles on one action: run, help, version or bad
 * usage. The first argument that decides ends the reading, so "--help --bogus" gives help and
 * "--bogus --help" an error. Qt's options are only recognised and stepped over here, and their
 * values are not checked.
 */
#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace fernwick {

namespace {

// The options QGuiApplication and QApplication take (Qt 6, with X11's
// -display and -geometry), with one dash or two, as Qt does.
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
constexpr std::array<std::string_view, 2> kQtFlags = {"reverse", "widgetcount"};

template <std::size_t N>
bool Holds(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "-style", "--style" -> "style"; not an option -> "".
std::string_view QtName(std::string_view arg) {
    // A lone "-" fails the length test, and "--" loses both its dashes, so both come out empty and
    // count as arguments, not options.
    if (arg.size() < 2 || arg[0] != '-')
        return {};
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    return arg;
}

WindowCommandLine Bad(std::string error) { return {WindowCommandLine::Action::BadUsage, std::move(error)}; }

} // namespace

WindowCommandLine ReadWindowCommandLine(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help")
            return {WindowCommandLine::Action::Help, {}};
        if (a == "--version")
            return {WindowCommandLine::Action::Version, {}};
        const std::string_view name = QtName(a);
        // Without a '=' find gives npos and the stem is the whole name, so a shorter stem means
        // that a value is attached.
        const std::string_view stem = name.substr(0, name.find('='));
        // "-style=x" has the stem "style", 5 characters against 7, and takes one argument. A flag
        // must match whole: "-reverse=1" is an unknown option.
        if (Holds(kQtFlags, name) || (Holds(kQtOptionsWithValue, stem) && stem.size() < name.size()))
            continue;
        if (Holds(kQtOptionsWithValue, name)) {
            // The value is skipped unread, so "-style --help" shows no help. `a` was bound before
            // the step and still names the option.
            if (++i == args.size())
                return Bad("option " + a + " needs a value");
            continue;
        }
        if (!name.empty())
            return Bad("unknown option " + a);
        return Bad("takes no argument: " + a);
    }
    return {};
}

std::string WindowUsage() {
    return "Usage: fernwick [--help | --version]\n"
           "Finds and removes junk files in a window: leftovers such as temporary files,\n"
           "backup copies, disk-check fragments and memory dumps, recognised by their names.\n"
           "It scans a folder or whole drives, lists what it found, and removes the files\n"
           "you tick, each only if it is still the very file the scan found. The window\n"
           "needs a display; fernwick-scan does the same from the command line.\n"
           "\n"
           "Options:\n"
           "  -h, --help          show this help\n"
           "      --version       show the version\n"
           "\n"
           "Qt's own options (such as -platform NAME, -style NAME, -reverse) go to Qt.\n"
           "\n"
           "Exit status: 0 the window was closed (or --help, --version), 2 bad usage.\n";
}

} // namespace fernwick

#include "Options.h"

#include "SpecialFolder.h"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <utility>

namespace fernwick::cli {

namespace {

using Named = std::pair<int32_t, const char*>;

// "2 hard disk, 4 removable, ..."
std::string Listed(std::initializer_list<Named> values) {
    std::string out;
    for (const auto& [value, name] : values) {
        if (!out.empty())
            out += ", ";
        out += std::to_string(value) + " " + name;
    }
    return out;
}

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return false;
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return false;
    out = static_cast<T>(value);
    return true;
}

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    bool onlyPaths = false;
    // The first option that shapes a scan, which --undo does not run.
    std::string scanOption;
    bool deleteGiven = false, trashGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool isPath = onlyPaths || a.empty() || a[0] != '-' || a == "-";
        if (scanOption.empty() && !isPath && a != "--" && a != "-0" && a != "--print0" && a != "--undo" && a != "-h" &&
            a != "--help" && a != "--version")
            scanOption = a;
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (isPath) {
            if (o.path) {
                r.error = "only one PATH may be given";
                return r;
            }
            o.path = a;
        } else if (a == "--") {
            onlyPaths = true;
        } else if (a == "-f" || a == "--filter") {
            if (!value(o.filter))
                return r;
        } else if (a == "-d" || a == "--depth") {
            if (!value(v))
                return r;
            if (!ParseNumber(v, o.depth)) {
                r.error = "--depth needs a whole number from -32768 to 32767";
                return r;
            }
        } else if (a == "--no-subdirs") {
            o.subdirectories = false;
        } else if (a == "--drives") {
            o.drives = true;
        } else if (a == "--types") {
            if (!value(v))
                return r;
            if (!ParseNumber(v, o.types)) {
                r.error = "--types needs a whole number";
                return r;
            }
        } else if (a == "--letters") {
            if (!value(o.letters))
                return r;
        } else if (a == "--special") {
            if (!value(v))
                return r;
            int32_t code = 0;
            if (!ParseNumber(v, code)) {
                r.error = "--special needs a whole number";
                return r;
            }
            o.special = code;
        } else if (a == "-l" || a == "--long") {
            o.longFormat = true;
        } else if (a == "-0" || a == "--print0") {
            o.print0 = true;
        } else if (a == "--delete") {
            deleteGiven = true;
            o.removal = Disposal::Delete;
        } else if (a == "--trash") {
            trashGiven = true;
            o.removal = Disposal::Trash;
        } else if (a == "--undo") {
            o.undo = true;
        } else if (a == "--allow-protected") {
            o.allowProtected = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            r.error = "unknown option " + a;
            return r;
        }
    }
    if (deleteGiven && trashGiven)
        r.error = "--delete and --trash cannot be given together";
    else if (o.undo && o.path)
        r.error = "--undo takes no PATH: it takes back the last removal";
    else if (o.undo && !scanOption.empty())
        r.error = "--undo runs no scan: " + scanOption + " cannot be given with it";
    else if (!o.letters.empty() && !o.drives)
        r.error = "--letters needs --drives";
    return r;
}

std::string Usage() {
    return "Usage: fernwick-scan [options] [PATH]\n"
           "Lists the junk files below PATH (default: the current directory).\n"
           "\n"
           "  -f, --filter LIST   patterns separated by '|' (default: the usual junk list)\n"
           "  -d, --depth N       walk at most N levels below the root (0: no limit)\n"
           "      --no-subdirs    walk the root folder only\n"
           "      --drives        scan every drive of the kinds in --types instead of PATH\n"
           "      --types MASK    drive kinds: " +
           Listed({{kHardDiskDrive, "hard disk"}, {kRemovableDrive, "removable"}, {kCdRomDrive, "CD-ROM"}}) +
           ",\n"
           "                      " +
           Listed({{kRamDiskDrive, "RAM disk"}, {kNetworkDrive, "network"}}) + " (default " +
           std::to_string(kDefaultDriveKinds) +
           ")\n"
           "      --letters LIST  with --drives: the drives to scan: mount points separated by '|'\n"
           "                      (on Windows: drive letters, such as CD)\n"
           "      --special CODE  scan a special folder (" +
           Listed({{kDesktopFolder, "desktop"}, {kDocumentsFolder, "documents"}, {kTemporaryFolder, "temporary"}}) +
           ", ...)\n"
           "  -l, --long          print the size in bytes and a tab before each name\n"
           "  -0, --print0        end each name with NUL instead of a newline\n"
           "      --delete        delete every file found (nothing is deleted without it); a file\n"
           "                      is deleted only if it is still the file that was listed; files\n"
           "                      in the system's own folders (/usr, /etc, /var, ...) are listed\n"
           "                      but never deleted\n"
           "      --trash         as --delete, but move each file to the Trash of its file\n"
           "                      system instead, where the file manager shows it and can\n"
           "                      restore it; the run is kept in a journal in the user's data\n"
           "                      folder, for --undo\n"
           "      --undo          put the files of the last removal back from the Trash, each\n"
           "                      only if it is still the file that went there and nothing\n"
           "                      stands at its place; prints each file put back, and names\n"
           "                      each one that stays on standard error. Takes no PATH and no\n"
           "                      option but -0. After --delete there is nothing to undo\n"
           "      --allow-protected  with --delete or --trash: remove in the system's own\n"
           "                      folders too. Dangerous: names that look like junk there\n"
           "                      belong to the system (a library's .chk integrity file, say),\n"
           "                      and the system may not start without them. The Trash is no\n"
           "                      way back there: a system that does not start cannot take\n"
           "                      them out of it\n"
           "  -h, --help          show this help\n"
           "      --version       show the version\n"
           "\n"
           "Exit status: 0 done, 1 the scan failed or the journal of a --trash run could not\n"
           "be written, 2 bad usage. With --undo: 0 every file is back (or there was nothing\n"
           "to undo), 1 some are not, 2 the journal cannot be read.\n";
}

} // namespace fernwick::cli

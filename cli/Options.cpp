/*
 * Turns the command line into an Options value or an error of bad usage, and builds the help text.
 * ParseOptions walks the arguments left to right; ReadArgument takes one as a PATH or looks it up
 * in a table of rules, whose setter checks the value and writes it into the Options. A Reading is
 * shared by these steps and remembers what Options alone cannot tell, such as which option was
 * written first. Pairs of options are judged in Conflicts, after the last argument, so their order
 * on the command line does not matter. The help draws its numbers and its system-specific wording
 * from the same constants and functions as the parsing.
 */
#include "Options.h"

#include "SpecialFolder.h"
#include "cScanDirectories.h"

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
        // The separator goes before an entry, once something has been written, so the text neither
        // begins nor ends with ", ". An empty list gives an empty string.
        if (!out.empty())
            out += ", ";
        out += std::to_string(value) + " " + name;
    }
    return out;
}

// "2 hard disk, 4 removable, 8 CD-ROM, 16 RAM disk, 32 network"
std::string DriveKinds() {
    // A kind added here has to be added to the `known` mask in SetTypes too, and to the two
    // shorter lists in Usage, which are split there to fit the help's lines.
    return Listed({{kHardDiskDrive, "hard disk"},
                   {kRemovableDrive, "removable"},
                   {kCdRomDrive, "CD-ROM"},
                   {kRamDiskDrive, "RAM disk"},
                   {kNetworkDrive, "network"}});
}

// Reads the text as a long long first and narrows it afterwards, so a number too big for T is
// refused instead of wrapping round. T must be an integer type whose whole range fits in long
// long, or the comparisons below would convert `value` and go wrong. `out` keeps its old value on
// failure.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The error code covers text without a leading number and numbers beyond long long. The `ptr`
    // test refuses anything left over: "12x" parses as 12 but stops at the "x", so it fails.
    // std::from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail too, while
    // "-5" is read and left to the caller to judge.
    if (ec != std::errc() || ptr != end || text.empty())
        return false;
    // With a 16-bit T, for instance, "40000" is read as 40000, found above 32767 and refused; the
    // cast below would otherwise change it into another number.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return false;
    out = static_cast<T>(value);
    return true;
}

// What a reading of the command line carries from one argument to the next.
struct Reading {
    // Keeps a reference, so the Options must outlive the Reading. ParseOptions meets this by
    // declaring its result first.
    explicit Reading(Options& options) : o(options) {}

    // Setters write straight into the result through this reference; there is no copying back at
    // the end, and what was set before an error stays set.
    Options& o;
    // After "--" every argument is a PATH.
    bool onlyPaths = false;
    // The first option that shapes a scan or its listing, which --undo and
    // --apply do not run.
    std::string scanOption;
    // `o.removal` holds just the last of --delete and --trash, so both facts are kept here for
    // Conflicts to notice that the two were given.
    bool deleteGiven = false, trashGiven = false;
    // The patterns' option as given (-f or --filter), and the first argument
    // that --list-kinds, which runs nothing else, cannot take.
    std::string filterOption, notForListing;
};

// Each option's effect on the options read so far: the error of bad usage,
// or empty. `given` is the option as written, `value` its value when it takes one.
using Setter = std::string (*)(Reading&, const std::string& given, const std::string& value);

// One row of the option table. `takesValue` decides whether ReadArgument consumes the following
// argument, and the two flags after it feed NoteForConflicts. A new option needs a row here and a
// setter; combinations that these flags do not cover need a test in Conflicts.
struct OptionRule {
    const char* name;
    const char* shortName; // nullptr: none
    bool takesValue;
    // Shapes a scan or its listing: --undo and --apply refuse it.
    bool shapesScan;
    // May come with --list-kinds, which runs nothing else.
    bool withListKinds;
    // Called without a null check, so a row must name a setter. An option that takes no value gets
    // an empty string for it.
    Setter set;
};

// Refuses a list with nothing between its bars: "" and "||" have no character other than '|',
// whereas "|*.tmp" passes. `filterGiven` records that the user chose the patterns, which
// ScansKinds needs to tell from a default, and the spelling is kept so that Conflicts can quote -f
// or --filter as typed. A later list replaces an earlier one.
std::string SetFilter(Reading& r, const std::string& given, const std::string& value) {
    r.o.filter = value;
    r.o.filterGiven = true;
    r.filterOption = given;
    if (value.find_first_not_of('|') == std::string::npos)
        return "the pattern list of " + given + " is empty: it would match nothing (give '*' for every file)";
    return {};
}

std::string SetDepth(Reading& r, const std::string&, const std::string& value) {
    // The upper limit comes from the type of `scanDeep` through ParseNumber, the lower one from
    // the test for negatives. That test runs after a successful parse, when the field already
    // holds the new number. If the field's type changes, the 32767 in the message must change with
    // it.
    if (!ParseNumber(value, r.o.scanDeep) || r.o.scanDeep < 0)
        return "--depth needs a whole number from 0 (no limit) to 32767";
    return {};
}

std::string SetTypes(Reading& r, const std::string&, const std::string& value) {
    // A kind the scanner does not know would be skipped without a word,
    // and a mask of none scans nothing.
    constexpr int32_t known = kHardDiskDrive | kRemovableDrive | kCdRomDrive | kRamDiskDrive | kNetworkDrive;
    // The mask may hold one or more known bits and no others. With the bits listed above, `known`
    // is 2+4+8+16+32 = 62: 6 passes as hard disk plus removable, 65 fails because its bits 64 and
    // 1 are outside, and 0 or a negative number fails the middle test.
    if (!ParseNumber(value, r.o.scanDriveType) || r.o.scanDriveType <= 0 || (r.o.scanDriveType & ~known) != 0)
        return "--types " + value + ": the drive kinds are the bits " + DriveKinds() + ", added up";
    return {};
}

std::string SetSpecial(Reading& r, const std::string&, const std::string& value) {
    // Parsed into a local, so `customScanPath` is set just for a code that gave a folder.
    // Conflicts takes a set `customScanPath` as a sign that --special was given.
    int32_t code = 0;
    if (!ParseNumber(value, code))
        return "--special needs a whole number";
    // The folder is looked up while parsing, so the same code may be accepted on one system and be
    // bad usage on another. Just the code is kept, not the path found here.
    if (SpecialFolderPath(code).empty())
        return "--special " + value + ": no special folder has this code here";
    r.o.customScanPath = code;
    return {};
}

std::string SetOlderThan(Reading& r, const std::string&, const std::string& value) {
    // 0 is a valid age and is accepted. The largest number of days is whatever the type of
    // `keepRecentDays` can hold, as ParseNumber checks it.
    if (!ParseNumber(value, r.o.keepRecentDays) || r.o.keepRecentDays < 0)
        return "--older-than needs a whole number of days, 0 or more";
    return {};
}

std::string SetThreads(Reading& r, const std::string&, const std::string& value) {
    // The word is compared before any number is parsed, and must be exactly "auto" in lower case.
    // It stores the same 0 as the number 0, so later code cannot tell the two spellings apart.
    if (value == "auto") {
        r.o.threads = 0;
        return {};
    }
    // The limit is the scanner's own constant, and the message and the help print that same
    // constant, so changing it there keeps all three in step.
    if (!ParseNumber(value, r.o.threads) || r.o.threads < 0 || r.o.threads > cScanDirectories::kMaxThreads)
        return "--threads needs auto or a whole number from 0 (auto) to " +
               std::to_string(cScanDirectories::kMaxThreads);
    return {};
}

std::string AddExcluded(Reading& r, const std::string&, const std::string& value) {
    // The folder is kept as written, and whether it exists is not checked here. Unlike most
    // options with a value, this one adds to a list, so repeating it gathers folders instead of
    // replacing the last one.
    if (value.empty())
        return "--exclude needs a folder";
    r.o.excludedFolders.push_back(value);
    return {};
}

// "a,b,c": each id non-empty; a later --kinds replaces an earlier one.
std::string SetKinds(Reading& r, const std::string&, const std::string& value) {
    r.o.kinds.clear();
    // Cuts one id per turn. For "a,b", the first turn finds the comma at 1, stores "a" and moves
    // `start` to 2; the second finds no comma, stores "b" and returns. A success therefore leaves
    // at least one id, which is why Conflicts and ScansKinds can take a non-empty `kinds` to mean
    // that the option was given.
    for (std::size_t start = 0;;) {
        const std::size_t comma = value.find(',', start);
        r.o.kinds.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // Catches an empty value, a doubled comma and a comma at either end. For "a," the second
        // turn starts at 2, the length of the text, where substr still gives an empty string
        // instead of throwing. Whether an id is known is not checked here.
        if (r.o.kinds.back().empty())
            return "--kinds needs the ids of leftover kinds separated by ',' (--list-kinds lists them), or all";
        if (comma == std::string::npos)
            return {};
        start = comma + 1;
    }
}

std::string SetApply(Reading& r, const std::string&, const std::string& value) {
    // Just an empty name is refused; the report is not opened while parsing. "-" arrives here like
    // any other value, because ReadArgument does not look at what a value begins with.
    if (value.empty())
        return "--apply needs a report";
    r.o.apply = value;
    return {};
}

// A flag's setter: the member it sets to true.
template <bool Options::*flag>
std::string Set(Reading& r, const std::string&, const std::string&) {
    // The member is a template argument, not a captured value, so each flag gets a plain function
    // of its own that fits the Setter pointer in the table. Giving a flag twice has the same
    // effect as giving it once.
    r.o.*flag = true;
    return {};
}

std::string OnlyPaths(Reading& r, const std::string&, const std::string&) {
    // Takes effect from the next argument on. The "--" itself has already been noted as an option
    // by then, one that --list-kinds does not accept.
    r.onlyPaths = true;
    return {};
}

std::string NoSubdirectories(Reading& r, const std::string&, const std::string&) {
    // Needs a setter of its own because the option turns a member off, while Set can only turn one
    // on.
    r.o.subDirectories = false;
    return {};
}

std::string SetLetters(Reading& r, const std::string&, const std::string& value) {
    // Stored as written, without a check of the letters or mount points. Conflicts asks for
    // --drives when this text is not empty.
    r.o.driveLetters = value;
    return {};
}

std::string SetDelete(Reading& r, const std::string&, const std::string&) {
    // Records the option as well as its effect: `removal` alone would let a later --trash hide
    // this one.
    r.deleteGiven = true;
    r.o.removal = Disposal::Delete;
    return {};
}

std::string SetTrash(Reading& r, const std::string&, const std::string&) {
    // The counterpart of SetDelete. Conflicts also uses this flag to name the option that the user
    // gave in its message about --undo.
    r.trashGiven = true;
    r.o.removal = Disposal::Trash;
    return {};
}

// clang-format off
constexpr OptionRule kOptionRules[] = {
    // name               short    value  scan   listing  set
    {"--",                nullptr, false, false, false, OnlyPaths},
    {"--filter",          "-f",    true,  true,  false, SetFilter},
    {"--depth",           "-d",    true,  true,  false, SetDepth},
    {"--no-subdirs",      nullptr, false, true,  false, NoSubdirectories},
    {"--drives",          nullptr, false, true,  false, Set<&Options::scanDrives>},
    {"--types",           nullptr, true,  true,  false, SetTypes},
    {"--letters",         nullptr, true,  true,  false, SetLetters},
    {"--special",         nullptr, true,  true,  false, SetSpecial},
    {"--older-than",      nullptr, true,  true,  false, SetOlderThan},
    {"--threads",         nullptr, true,  true,  false, SetThreads},
    {"--exclude",         nullptr, true,  true,  false, AddExcluded},
    {"--kinds",           nullptr, true,  true,  false, SetKinds},
    {"--list-kinds",      nullptr, false, false, true,  Set<&Options::listKinds>},
    {"--include-managed", nullptr, false, true,  false, Set<&Options::includeManaged>},
    {"--long",            "-l",    false, true,  false, Set<&Options::longFormat>},
    {"--print0",          "-0",    false, false, false, Set<&Options::print0>},
    {"--json",            nullptr, false, true,  false, Set<&Options::json>},
    {"--crc32",           nullptr, false, true,  false, Set<&Options::crc32>},
    {"--summary",         nullptr, false, true,  false, Set<&Options::summary>},
    {"--quiet",           "-q",    false, false, true,  Set<&Options::quiet>},
    {"--delete",          nullptr, false, false, false, SetDelete},
    {"--trash",           nullptr, false, false, false, SetTrash},
    {"--apply",           nullptr, true,  false, false, SetApply},
    {"--undo",            nullptr, false, false, false, Set<&Options::undo>},
    {"--allow-protected", nullptr, false, false, false, Set<&Options::allowProtected>},
    {"--help",            "-h",    false, false, true,  Set<&Options::help>},
    {"--version",         nullptr, false, false, true,  Set<&Options::version>},
};
// clang-format on

// Windows' own way to ask a program for its help; "?" cannot be part of a
// Windows file name, so "/?" names no folder there.
bool AsksForWindowsHelp(const std::string& given) { return OnWindows() && (given == "/?" || given == "-?"); }

// Compares whole arguments, so joined forms are not found: neither "-lq" nor "--depth=3" has a
// rule, and ReadArgument reports them as unknown. The pointer returned points into the constant
// table and stays valid for the whole run; it is null when nothing matches.
const OptionRule* FindRule(const std::string& given) {
    // The conditional yields a temporary string, even when it picks `given`; binding it to a const
    // reference keeps it alive until the function returns.
    const std::string& name = AsksForWindowsHelp(given) ? std::string("--help") : given;
    for (const OptionRule& rule : kOptionRules)
        if (name == rule.name || (rule.shortName && name == rule.shortName))
            return &rule;
    return nullptr;
}

bool IsPath(const Reading& r, const std::string& arg) {
    // The order of the tests matters. After "--" even "-f" is a PATH, since `onlyPaths` comes
    // first. An empty argument counts as a PATH so that ReadArgument can refuse it with its own
    // message, and a lone "-" is a PATH rather than an option without a name. On Windows "/?"
    // lacks the dash but is still kept out of the PATHs.
    return r.onlyPaths || arg.empty() || (arg[0] != '-' && !AsksForWindowsHelp(arg)) || arg == "-";
}

// Keeps the first argument that --undo and --apply refuse and the first that
// --list-kinds refuses, for the messages once every argument is read.
void NoteForConflicts(Reading& r, const std::string& arg, const OptionRule* rule) {
    const bool isPath = IsPath(r, arg);
    // An unknown option is noted too, but ReadArgument reports it at once, so Conflicts does not
    // come to quote it. PATHs are left out here because Conflicts checks them separately, with a
    // message that says why none is taken.
    if (r.scanOption.empty() && !isPath && (!rule || rule->shapesScan))
        r.scanOption = arg;
    // An argument passes just when it is an option whose row allows it. In "--list-kinds -q --json
    // --long", the first two pass and "--json" is kept; "--long" comes too late, as the first
    // refused argument is the one to be named. Option values do not come through here, since
    // ReadArgument steps over them.
    if (r.notForListing.empty() && !(rule && rule->withListKinds && !isPath))
        r.notForListing = arg.empty() ? std::string("an empty PATH") : arg;
}

// The options that cannot be given together, once each has been read alone.
std::string Conflicts(const Reading& r) {
    // Returns the first conflict found, so the order of the tests decides which message the user
    // sees, and some tests rely on the earlier ones having passed. --help and --version get no
    // exemption: "--help --delete --trash" is still an error. An empty string means that the
    // options fit together.
    const Options& o = r.o;
    if (r.deleteGiven && r.trashGiven)
        return "--delete and --trash cannot be given together";
    if (o.listKinds && !r.notForListing.empty())
        return "--list-kinds lists the leftover kinds and runs nothing else: " + r.notForListing +
               " cannot be given with it";
    // `filterOption` was filled by SetFilter together with `filterGiven`, so the message has the
    // spelling the user typed.
    if (!o.kinds.empty() && o.filterGiven)
        return "--kinds and " + r.filterOption +
               " cannot be given together: a scan looks for leftover kinds or matches patterns";
    if (o.undo && o.apply)
        return "--undo and --apply cannot be given together";
    // --delete with --trash was refused above, so exactly one of the two flags stands behind
    // `removal`, and testing `trashGiven` is enough to name it.
    if (o.undo && o.removal)
        return "--undo takes back the last removal: " + std::string(r.trashGiven ? "--trash" : "--delete") +
               " cannot be given with it";
    if (o.undo && o.allowProtected)
        return "--undo removes nothing: --allow-protected cannot be given with it";
    // --undo has already returned with its own message, so what is left here is --allow-protected
    // with nothing to remove.
    if (o.allowProtected && !o.removal && !o.apply)
        return "--allow-protected lets --delete, --trash or --apply remove in the system's own folders: it "
               "needs one of them";
    // Both at once were refused above, so a false `o.undo` means --apply in this test and in the
    // next one.
    if ((o.undo || o.apply) && !o.paths.empty())
        return o.undo ? "--undo takes no PATH: it takes back the last removal"
                      : "--apply takes no PATH: the report names the files";
    // Quotes the first option whose row has the scan flag: "--apply r.json --crc32 --json" names
    // "--crc32". Options such as --quiet and --print0 lack that flag, which is how they can go
    // with --undo and --apply.
    if ((o.undo || o.apply) && !r.scanOption.empty())
        return std::string(o.undo ? "--undo" : "--apply") + " runs no scan: " + r.scanOption +
               " cannot be given with it";
    if (!o.driveLetters.empty() && !o.scanDrives)
        return "--letters needs --drives";
    // --drives chooses the roots by itself, so any other source of roots is refused: a PATH or a
    // special folder.
    if (o.scanDrives && (!o.paths.empty() || o.customScanPath))
        return "--drives scans drives: it takes no PATH and no --special";
    // The choice of name below follows the order of this condition, ending with --print0 as the
    // one case left. A member added here needs its own branch there, or the message would blame
    // --print0. The long name is printed even when -l or -0 was typed.
    if (o.json && (o.summary || o.longFormat || o.print0))
        return std::string("--json cannot be given with ") +
               (o.summary      ? "--summary"
                : o.longFormat ? "--long"
                               : "--print0") +
               ": it has a line format of its own";
    if (o.summary && (o.longFormat || o.print0))
        return std::string("--summary lists no names: ") + (o.longFormat ? "--long" : "--print0") +
               " cannot be given with it";
    // --summary has already been refused with both --long and --json, so "--crc32 --summary" ends
    // here whatever else is given.
    if (o.crc32 && !o.longFormat && !o.json)
        return "--crc32 adds a column to --long or a field to --json: it needs one of them";
    return {};
}

// One argument, with its value when its option takes one (`next` moves past it).
std::string ReadArgument(Reading& r, const std::vector<std::string>& args, std::size_t& next) {
    // Handles the argument at `next`. `next` moves just when an option takes a value, and then
    // stops on that value, since the loop in ParseOptions makes the step to the following
    // argument.
    const std::string& arg = args[next];
    // A PATH is not looked up, so after "--" a file named "-f" does not pick up the rule of
    // --filter.
    const OptionRule* rule = IsPath(r, arg) ? nullptr : FindRule(arg);
    // Has to come before the setter runs: once "--" has set `onlyPaths`, IsPath would take the
    // "--" itself for a PATH.
    NoteForConflicts(r, arg, rule);
    if (IsPath(r, arg)) {
        if (arg.empty())
            return "an empty PATH names no folder";
        r.o.paths.push_back(arg);
        return {};
    }
    if (!rule)
        return "unknown option " + arg;
    if (!rule->takesValue)
        return rule->set(r, arg, {});
    // Tests for the end of the list first, because the value is read from `args` by index below.
    if (next + 1 >= args.size())
        return "option " + arg + " needs a value";
    // The next argument is the value whatever it looks like, so "-f -l" sets the pattern list to
    // "-l" and does not turn on --long. For "-d 2 dir", `next` goes from 0 to 1, the setter gets
    // "2", and the loop then continues with "dir" at 2.
    return rule->set(r, arg, args[++next]);
}

} // namespace

// Reads `args` from its first element, so the program's own name must not be in it. On an error
// the Options are filled up to the argument that failed, and callers should look at `error`, empty
// on success, before using them.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    Reading reading(result.options);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // `i` is passed by reference: ReadArgument advances it past a value, which would otherwise
        // be read again as an argument.
        result.error = ReadArgument(reading, args, i);
        if (!result.error.empty())
            return result;
    }
    // Reached only when every argument was read without an error, which Conflicts relies on.
    result.error = Conflicts(reading);
    return result;
}

bool ScansKinds(const Options& options) {
    // An explicit --kinds gives true and an explicit -f gives false; with neither, the system's
    // default decides. Conflicts refuses both together, so the order of the tests does not matter
    // for options that were parsed without an error.
    return !options.kinds.empty() || (!options.filterGiven && ShippedKindsByDefault());
}

namespace {

// The help's words for this system: `posix` where paths are POSIX's, `windows`
// on Windows (drive letters, the Recycle Bin, Ctrl+C instead of signals).
std::string OnSystem(const char* posix, const char* windows) { return OnWindows() ? windows : posix; }

// The default list of trees that a tool manages, for --help: the entries
// separated by ", ", broken into the help's lines.
std::string ManagedList() {
    constexpr std::size_t kIndent = 22, kWidth = 80;
    std::string text;
    // The text before the list in Usage is 22 blanks and 40 characters, which makes 62. When that
    // wording changes, this number must change too, or the first line breaks in the wrong place.
    std::size_t column = 62; // where the first entry starts, after "... as excluded folders are:"
    const ManagedTrees defaults = ManagedTrees::Defaults();
    const auto& entries = defaults.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The comma belongs to the entry before it, so it counts towards the width and cannot
        // begin a line.
        const std::string item = entries[i] + (i + 1 < entries.size() ? "," : "");
        // The 1 stands for the blank before the entry. At column 62 an item of 17 characters gives
        // 80 and stays; one of 18 gives 81 and moves to the next line. An entry too wide for a
        // whole line is not split: it gets a line of its own and runs past the edge.
        if (column + 1 + item.size() > kWidth) {
            text += "\n" + std::string(kIndent, ' ');
            column = kIndent;
        } else if (i > 0) {
            // The first entry needs no blank, because the text before the list ends with one, and
            // an entry that starts a new line has the indent instead.
            text += ' ';
            ++column;
        }
        text += item;
        column += item.size();
    }
    // Ends without a newline; Usage adds it after the list.
    return text;
}

} // namespace

// What a scan looks for when it is told nothing, for --help.
std::string Defaults() {
    // Both texts end with the -f entry and a newline, because Usage puts the --kinds entry
    // straight after them. The wording follows the same ShippedKindsByDefault as ScansKinds, so
    // the help describes what a run without -f and --kinds does.
    if (ShippedKindsByDefault())
        return "By default it looks for the leftovers of the kinds its catalogues know\n"
               "(--kinds): a file named like a kind is listed only when the kind's check finds\n"
               "it that leftover. -f matches patterns instead: each file is listed with the\n"
               "first pattern it matched.\n"
               "\n"
               "  -f, --filter LIST   match patterns separated by '|' instead of leftover kinds;\n"
               "                      '*' matches every file, an empty list is refused\n";
    return "By default it matches the usual junk list (-f), each file listed with the\n"
           "first pattern it matched; --kinds looks for the leftovers of the kinds its\n"
           "catalogues know instead.\n"
           "\n"
           "  -f, --filter LIST   patterns separated by '|' (default: the usual junk list);\n"
           "                      '*' matches every file, an empty list is refused\n";
}

// The path separator alone decides, so the help's wording and the meaning of "/?" change together
// with the way paths are written.
bool OnWindows() { return kSeparator == '\\'; }

// One long concatenation, in which neighbouring literals merge and the system's own parts are put
// in by calls. A `+` needs a std::string on one side, so two plain literals cannot be joined with
// it. The pieces carry their own line ends and indents: when a text in an OnSystem pair changes,
// both variants must still join up with the literals before and after them. Limits, drive kinds
// and folder codes come from the constants that parsing uses, while other facts, such as the exit
// codes, are plain text to be updated by hand.
std::string Usage() {
    return "Usage: fernwick-scan [options] [PATH...]\n"
           "       fernwick-scan --apply REPORT [--trash] [--allow-protected] [-q] [-0]\n"
           "       fernwick-scan --undo [-q] [-0]\n"
           "       fernwick-scan --list-kinds\n"
           "Lists the junk files below each PATH (default: the current directory), each\n"
           "file once (where PATHs overlap too).\n" +
           Defaults() + "      --kinds IDS     look for the leftover kinds IDS, separated by ','" +
           std::string(ShippedKindsByDefault() ? "\n                      (all: every kind known, the default)"
                                               : " (all:\n                      every kind known)") +
           ": a file named like a\n"
           "                      kind is listed only when its check finds it that leftover\n"
           "                      (a backup whose original is beside it, a core dump that\n"
           "                      is one, the swap file of a Vim that no longer runs); the\n"
           "                      others are left out and counted (--summary). The kinds\n"
           "                      come from the catalogue shipped for this system and the\n"
           "                      administrator's own, *.kinds in " +
           OnSystem("~/.config/fernwick/kinds\n"
                    "                      ($XDG_CONFIG_HOME; on Windows %APPDATA%\\fernwick\\kinds);\n",
                    "%APPDATA%\\fernwick\\kinds;\n") +
           "                      a catalogue that cannot be read is named on standard\n"
           "                      error and its kinds are left out. An id that no catalogue\n"
           "                      has is bad usage\n"
           "      --list-kinds    print the kinds known, a line each: id, minimum age, check,\n"
           "                      name, patterns, and the catalogue and line it comes from,\n"
           "                      in the order a name is judged by them (the first kind\n"
           "                      whose patterns match); runs no scan\n"
           "  -d, --depth N       walk at most N levels below the root (0: no limit)\n"
           "      --no-subdirs    walk the root folder only\n"
           "      --exclude FOLDER  never enter FOLDER nor anything below it (repeatable)\n"
           "      --include-managed  walk the folders that a tool manages too, which are left\n"
           "                      out by default as excluded folders are: " +
           ManagedList() +
           "\n"
           "      --older-than DAYS  list only files last written more than DAYS days ago\n"
           "      --threads N     read folders with N threads, the walk's own included:\n"
           "                      1 walks on one thread; 0 or auto (the default) picks by\n"
           "                      the cores the program may use and the kind of disk. Listing\n"
           "                      only, the threads do the whole work of each folder; with a\n"
           "                      removal, and on one core, they read ahead only while\n"
           "                      folders are slow to read; at most " +
           std::to_string(cScanDirectories::kMaxThreads) +
           ".\n"
           "                      The listing is the same for every N\n"
           "      --drives        scan every drive of the kinds in --types instead of PATH\n"
           "      --types MASK    drive kinds: " +
           Listed({{kHardDiskDrive, "hard disk"}, {kRemovableDrive, "removable"}, {kCdRomDrive, "CD-ROM"}}) +
           ",\n"
           "                      " +
           Listed({{kRamDiskDrive, "RAM disk"}, {kNetworkDrive, "network"}}) + " (default " +
           std::to_string(kDefaultDriveKinds) + ")\n" +
           OnSystem("      --letters LIST  with --drives: the drives to scan: mount points separated by '|'\n"
                    "                      (on Windows: drive letters, such as CD)\n",
                    "      --letters LIST  with --drives: the drives to scan: their letters, such as CD\n") +
           "      --special CODE  scan a special folder too (" +
           Listed({{kDesktopFolder, "desktop"}, {kDocumentsFolder, "documents"}, {kTemporaryFolder, "temporary"}}) +
           ", ...)\n"
           "  -l, --long          print the size in bytes and a tab before each name; for a\n"
           "                      leftover, a tab and its reason after it\n"
           "      --crc32         with --long or --json: the CRC-32 of each file's contents, in\n"
           "                      upper-case hexadecimal without leading zeros (CBF43926):\n"
           "                      --long prints it and a tab after the size, --json as \"crc32\".\n"
           "                      A file that cannot be read gets \"-\" (--json: no \"crc32\") and\n" +
           OnSystem("                      is named on standard error; a link (never followed), a\n"
                    "                      device, a fifo or a socket gets \"-\" without a word. Every\n"
                    "                      file listed is read to its end\n",
                    "                      is named on standard error; a link (never followed) or a\n"
                    "                      device gets \"-\" without a word. Every file listed is read\n"
                    "                      to its end\n") +
           "  -0, --print0        end each name with NUL instead of a newline\n"
           "      --json          print one JSON object per line for each file instead of its\n"
           "                      name: \"path\" (UTF-8, bytes that are not UTF-8 replaced by\n"
           "                      U+FFFD), \"path_bytes\" (base64 of the raw path, only where\n"
           "                      \"path\" lost something), \"size\", \"modified\" (ISO 8601 with\n"
           "                      the offset, or in UTC where the offset has seconds),\n" +
           OnSystem("                      \"pattern\" (as written), \"device\", \"inode\", \"kind\" (file,\n"
                    "                      link or other), \"birth\" where the file system keeps it;\n",
                    "                      \"pattern\" (as written), \"device\" (the volume serial\n"
                    "                      number), \"inode\" (the file index), \"kind\" (file, link\n"
                    "                      or other), \"birth\" (the creation time);\n") +
           "                      for a leftover \"leftover\" (its kind's id) and \"reason\",\n"
           "                      and \"protected\": true for a file in the system's own\n"
           "                      folders, which no removal takes. A report for --apply,\n"
           "                      one record a line\n"
           "      --summary       instead of the names, one line per pattern that matched:\n"
           "                      files, bytes, pattern; then a line of the totals. With\n"
           "                      kinds, one line per kind whose names matched: files and\n"
           "                      bytes listed, then the files left out as look-alikes (its\n"
           "                      check found them no such leftover), too recent for its\n"
           "                      minimum age, or unreadable; the totals; and, when there\n"
           "                      are any, \"N files look like junk by name but are not\"\n"
           "                      (the look-alikes and the unreadable)\n"
           "  -q, --quiet         nothing on standard error unless something went wrong\n"
           "      --delete        delete every file found (nothing is deleted without it); a file\n"
           "                      is deleted only if it is still the file that was listed; files\n" +
           OnSystem("                      in the system's own folders (/usr, /etc, /var, ...) are listed\n"
                    "                      but never deleted\n"
                    "      --trash         as --delete, but move each file to the Trash of its file\n"
                    "                      system instead, where the file manager shows it and can\n"
                    "                      restore it; the run is kept in a journal in the user's data\n"
                    "                      folder, for --undo\n"
                    "      --apply REPORT  delete (with --trash: move to the Trash) the files a --json\n"
                    "                      report lists, each only if it is still the file listed:\n"
                    "                      same device, inode, kind, birth time, size and last write,\n",
                    "                      in the system's own folders (Windows, Program Files,\n"
                    "                      ProgramData) are listed but never deleted\n"
                    "      --trash         as --delete, but move each file to the Recycle Bin of its\n"
                    "                      drive instead, where Explorer shows it and can restore it;\n"
                    "                      the run is kept in a journal in the user's data folder,\n"
                    "                      for --undo\n"
                    "      --apply REPORT  delete (with --trash: move to the Recycle Bin) the files a\n"
                    "                      --json report lists, each only if it is still the file\n"
                    "                      listed: same volume serial number, file index, kind,\n"
                    "                      creation time, size and last write,\n") +
           "                      reached without following a link (a link is removed, never\n"
           "                      what it points to). A leftover (\"leftover\") is checked\n"
           "                      again as its kind first, and stays when its kind is not\n"
           "                      known now or its check no longer finds it that leftover\n"
           "                      (its original removed, its Vim running again); a record\n"
           "                      marked \"protected\" stays. Trim the report to choose. Prints\n"
           "                      each file removed; names each one that stays on standard\n"
           "                      error. REPORT '-' is standard input. Runs no scan. When any\n"
           "                      line is malformed, nothing is removed\n" +
           OnSystem("      --undo          put the files of the last removal back from the Trash, each\n",
                    "      --undo          put the last removal's files back from the Recycle Bin, each\n") +
           "                      only if it is still the file that went there and nothing\n"
           "                      stands at its place; prints each file put back, and names\n"
           "                      each one that stays on standard error. Takes no PATH and no\n"
           "                      option but -0 and -q. After --delete there is nothing to undo\n"
           "      --allow-protected  with --delete, --trash or --apply: remove in the system's\n"
           "                      own folders too. Dangerous: names that look like junk there\n"
           "                      belong to the system (a library's .chk integrity file, say),\n" +
           OnSystem("                      and the system may not start without them. The Trash is no\n"
                    "                      way back there: a system that does not start cannot take\n"
                    "                      them out of it. Bad usage without one of them\n"
                    "  -h, --help          show this help\n",
                    "                      and the system may not start without them. The Recycle Bin\n"
                    "                      is no way back there: a system that does not start cannot\n"
                    "                      take them out of it. Bad usage without one of them\n"
                    "  -h, -?, /?, --help  show this help\n") +
           "      --version       show the version\n"
           "\n"
           "Standard error ends with a summary: folders, files, bytes, and with a removal how\n"
           "many files were removed and how many were not. Before it, each line that begins\n"
           "with \"fernwick-scan:\" names a problem:\n"
           "  PATH: no such folder / PATH: not a folder      a root that cannot be scanned\n"
           "  cannot read FOLDER: REASON                     nothing below FOLDER was scanned\n"
           "  cannot read FILE: REASON                       --crc32: FILE is listed without one\n"
           "  not removed: FILE: REASON                      the file stays (changed, replaced,\n"
           "                                                 read-only, protected place, ...)\n"
           "  warning: the pattern \"P\" ...                   a pattern that can never match, or\n"
           "                                                 that begins or ends with a blank\n"
           "  REPORT:LINE: REASON                            a malformed line of a report\n"
           "  warning: CATALOGUE:LINE: REASON                a catalogue of kinds that cannot be\n"
           "                                                 read or understood: its kinds are\n"
           "                                                 left out, the run goes on\n"
           "  out of memory ...                              the run stopped there\n" +
           OnSystem("  interrupted: the run stopped here              SIGINT or SIGTERM (Ctrl+C): the file\n",
                    "  interrupted: the run stopped here              Ctrl+C or Ctrl+Break: the file\n") +
           "                                                 in hand finished, the journal written\n"
           "\n"
           "Exit status:\n"
           "  0  done: every root was scanned, every folder read, every file to be removed\n"
           "     removed (--apply: every file listed; --undo: every file is back, or there\n"
           "     was nothing to undo)\n"
           "  1  something failed: a root that cannot be scanned, a folder that cannot be\n"
           "     read, a file whose --crc32 cannot be read, a file not removed or not\n"
           "     restored, a journal that cannot be written, out of memory\n"
           "  2  bad usage, a --apply report that cannot be read or has a malformed line\n"
           "     (then nothing is removed), or an --undo journal that cannot be read\n" +
           OnSystem("  129, 130, 141, 143  stopped by SIGHUP, SIGINT, SIGPIPE or SIGTERM (on\n"
                    "     Windows Ctrl+C or Ctrl+Break) between two files, or 141 when the reader\n"
                    "     of standard output went away; --undo finds every file moved to the Trash\n",
                    "  130, 141, 143  stopped by Ctrl+C (130) or Ctrl+Break (143) between two files,\n"
                    "     or 141 when the reader of standard output went away; --undo finds every\n"
                    "     file moved to the Recycle Bin\n");
}

} // namespace fernwick::cli

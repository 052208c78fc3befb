// The command line of fernwick-scan.
#pragma once

#include "DefaultPatterns.h"
#include "Drives.h"
#include "LeftoverKinds.h"
#include "SafeRemove.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::cli {

struct Options {
    // The folders to scan, in the order given; none: the current folder.
    // --special adds its folder after them.
    std::vector<std::string> paths;
    std::string filter = kDefaultPatternList;
    // -f given: the scan matches plain patterns, whatever the system's default.
    bool filterGiven = false;
    // --kinds: the ids of the leftover kinds to look for (LeftoverKinds.h),
    // or "all"; empty when not given.
    std::vector<std::string> kinds;
    // --list-kinds: the kinds known are printed; no scan.
    bool listKinds = false;
    int16_t scanDeep = 0;
    bool subDirectories = true;
    bool scanDrives = false;
    int32_t scanDriveType = kDefaultDriveKinds;
    std::string driveLetters;
    // --special: the code of a special folder scanned after the paths.
    std::optional<int32_t> customScanPath;
    bool print0 = false;
    bool longFormat = false;
    // --json: one report line (Report.h) per file instead of its name.
    bool json = false;
    // --crc32: the CRC-32 of each file's contents, a column of --long or a
    // field of --json.
    bool crc32 = false;
    // --summary: one line per pattern instead of the names.
    bool summary = false;
    // --older-than: files written in the last this many days are not listed.
    int32_t keepRecentDays = 0;
    // --threads: the threads a walk uses, read-ahead threads included; 0
    // leaves the number to the scanner (cScanDirectories::SetThreads).
    int32_t threads = 0;
    // --exclude: folders never entered.
    std::vector<std::string> excludedFolders;
    // --include-managed: the trees that a tool manages (ManagedTrees.h) are
    // walked too; by default they are left out.
    bool includeManaged = false;
    // -q: nothing on standard error unless something went wrong.
    bool quiet = false;
    // --delete or --trash: every file found is removed, deleted or moved to
    // the Trash.
    std::optional<Disposal> removal;
    // Lets --delete and --trash remove files in the system's own folders too.
    bool allowProtected = false;
    // --apply REPORT: the files a --json report lists are removed; no scan.
    std::optional<std::string> apply;
    // --undo: the files of the last removal come back from the Trash; no scan.
    bool undo = false;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error; // non-empty: bad usage
};

ParseResult ParseOptions(const std::vector<std::string>& args);

// Whether the scan looks for leftover kinds (--kinds, or by default where the
// system's default is the shipped kinds) rather than plain patterns.
bool ScansKinds(const Options& options);

// The text of --help.
// Whether this is the Windows build: its help speaks of drive letters and the
// Recycle Bin, and "/?" and "-?" ask for the help as well, as they do of every
// Windows program.
bool OnWindows();

std::string Usage();

} // namespace fernwick::cli

// The command line of fernwick-scan.
#pragma once

#include "DefaultPatterns.h"
#include "Drives.h"
#include "SafeRemove.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::cli {

struct Options {
    std::optional<std::string> path;
    std::string filter = kDefaultPatternList;
    int16_t depth = 0;
    bool subdirectories = true;
    bool drives = false;
    int32_t types = kDefaultDriveKinds;
    std::string letters;
    std::optional<int32_t> special;
    bool print0 = false;
    bool longFormat = false;
    // --delete or --trash: every file found is removed, deleted or moved to
    // the Trash.
    std::optional<Disposal> removal;
    // Lets --delete and --trash remove files in the system's own folders too.
    bool allowProtected = false;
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

// The text of --help.
std::string Usage();

} // namespace fernwick::cli

// The command line of fernwick-scan.
#pragma once

#include "DefaultPatterns.h"
#include "Drives.h"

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
    bool remove = false;
    // Lets --delete remove files in the system's own folders too.
    bool allowProtected = false;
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

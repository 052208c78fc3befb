// The command line of fernwick-scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::cli {

// The pattern list the window selects at start-up.
inline constexpr const char* kDefaultFilter =
    "*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf";

struct Options {
    std::optional<std::string> path;
    std::string filter = kDefaultFilter;
    int16_t depth = 0;
    bool subdirectories = true;
    bool drives = false;
    int32_t types = 6;
    std::string letters;
    std::optional<int32_t> special;
    bool print0 = false;
    bool longFormat = false;
    bool remove = false;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error; // non-empty: bad usage
};

ParseResult ParseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

} // namespace fernwick::cli

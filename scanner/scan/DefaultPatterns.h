// The pattern lists offered to the user, shared by the window and
// fernwick-scan so that both start from the same junk list.
#pragma once

#include <array>

namespace fernwick {

// The list selected at start-up: patterns separated by "|".
inline constexpr const char* kDefaultPatternList =
    "*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf";

// The entries of the window's pattern list, in order and duplicates included;
// the last is the default list.
inline constexpr std::array<const char*, 18> kPatternListEntries = {
    "*.~*",  "~*.*",  "*.*~",  "*.---", "*.tmp",        "*._mp",        "*._mp", "*.old", "*.bak",
    "*.syd", "*.chk", "*.gid", "*._mp", "mscreate.dir", "0???????.nch", "*.dmp", "*.pf",  kDefaultPatternList,
};

} // namespace fernwick

// The removal's test seams on POSIX (platform/posix_support.h), set for one test.
#pragma once

#include "posix_support.h"

#include <utility>

namespace fernwick::test {

// Sets the removal's test seams for one test, and clears them when it ends.
class Seams {
public:
    explicit Seams(platform::RemovalSeams seams) { platform::TestSeams() = std::move(seams); }
    ~Seams() { platform::TestSeams() = {}; }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;
};

} // namespace fernwick::test

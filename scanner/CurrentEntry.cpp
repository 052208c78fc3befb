#include "CurrentEntry.h"

#include <algorithm>

namespace fernwick {

void CurrentEntry::Grow(std::size_t size) {
    // Room for the longest name a file system allows at once, so that a walk
    // grows the buffer once, if ever.
    name_.resize(std::max<std::size_t>({size, 2 * name_.size(), 255}));
}

} // namespace fernwick

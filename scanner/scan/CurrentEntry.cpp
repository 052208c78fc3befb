#include "CurrentEntry.h"

#include <algorithm>

namespace fernwick {

void CurrentEntry::Grow(std::size_t size) {
    // Room for the longest name a file system allows at once, so that a walk
    // grows the buffer once, if ever.
    name_.resize(std::max<std::size_t>({size, 2 * name_.size(), 255}));
}

FoundIdentity CurrentEntry::Identity() const {
    if (!any_)
        return {};
    const auto& d = Details();
    FoundIdentity identity{d.device, d.inode, Attributes(), d.birth};
    // A removal checks that the file has not changed since: neither written
    // to, nor another file under the name that took its inode number.
    identity.size = d.size;
    if (d.lastWrite.valid)
        identity.written = d.lastWrite;
    return identity;
}

} // namespace fernwick

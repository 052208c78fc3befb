#include "FoundIdentity.h"

#include "PlatformRemoval.h"

namespace fernwick {

Kind KindOfFound(uint32_t attributes) { return platform::KindOfFound(attributes); }

uint32_t AttributesOfKind(Kind kind) {
    switch (kind) {
    case Kind::Link: return kReparsePoint;
    case Kind::Other: return kSystem;
    default: return kNormal;
    }
}

bool IsFoundEntry(const FoundIdentity& identity, uint64_t device, uint64_t inode, const TimeStamp& birth) {
    if (device != identity.device || inode != identity.inode)
        return false;
    // An inode number (or a file index) can come back at once for a new file;
    // its birth time then tells, where both sides know it.
    return !identity.birth.valid || !birth.valid || SameStamp(birth, identity.birth);
}

} // namespace fernwick

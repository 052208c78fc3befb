// The mount table on Windows: there is none to read. A volume mounted in a
// folder is a reparse point that no walk or removal goes through, and
// Windows has no bind mounts, so no folder is seen under another path.
#include "Platform.h"

namespace fernwick::platform {

std::vector<MountSeenElsewhere> MountsSeenElsewhere() { return {}; }

std::vector<MountSeenElsewhere> MountsSeenElsewhereIn(std::string_view) { return {}; }

} // namespace fernwick::platform

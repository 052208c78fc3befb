// What the POSIX files of the platform layer share.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include "FileFacts.h"

#include <sys/types.h>

namespace fernwick::platform {

// The kind of entry a file mode describes.
Kind KindFromMode(mode_t mode);

} // namespace fernwick::platform

// Builds without the folding kernels (other processors, other compilers) have the
// table-driven path only.
#include "Crc32Kernels.h"

namespace fernwick {

bool CrcPathAvailable(CrcPath path) noexcept { return path == CrcPath::Portable; }

namespace crc32 {

UpdateFunction KernelFor(CrcPath) noexcept { return PortableUpdate; }

} // namespace crc32
} // namespace fernwick

// Which paths an x86-64 CPU can run. The compiler's CPU query also asks the
// operating system whether it saves the wide registers, so a CPU with AVX-512
// under a system that does not enable it reports no AVX-512.
#include "Crc32Kernels.h"

namespace fernwick {

bool CrcPathAvailable(CrcPath path) noexcept {
    __builtin_cpu_init();
    switch (path) {
    case CrcPath::Portable: return true;
    case CrcPath::Pclmul: return __builtin_cpu_supports("pclmul");
    case CrcPath::Vpclmul256:
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("vpclmulqdq");
    case CrcPath::Vpclmul512:
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("vpclmulqdq");
    }
    return false;
}

namespace crc32 {

UpdateFunction KernelFor(CrcPath path) noexcept {
    switch (path) {
    case CrcPath::Portable: break;
    case CrcPath::Pclmul: return PclmulUpdate;
    case CrcPath::Vpclmul256: return Vpclmul256Update;
    case CrcPath::Vpclmul512: return Vpclmul512Update;
    }
    return PortableUpdate;
}

} // namespace crc32
} // namespace fernwick

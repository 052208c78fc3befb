/*
 * Picks a CRC kernel, once per process for the default overload and on each call for the one given
 * a path, and adds the inversions the kernels leave out.
 */
#include "BufferChecksum.h"

#include "Crc32Kernels.h"

#include <initializer_list>

namespace fernwick {
namespace {

// Widest first: on every CPU that has them, the wider registers fold more bytes
// per instruction.
CrcPath DetectFastest() noexcept {
    for (CrcPath path : {CrcPath::Vpclmul512, CrcPath::Vpclmul256, CrcPath::Pclmul})
        if (CrcPathAvailable(path))
            return path;
    return CrcPath::Portable;
}

crc32::UpdateFunction FastestKernel() noexcept {
    static const crc32::UpdateFunction kernel = crc32::KernelFor(FastestCrcPath());
    return kernel;
}

std::uint32_t Run(crc32::UpdateFunction kernel, const void* data, std::size_t size, std::uint32_t previous) noexcept {
    if (size == 0)
        return previous;
    // The inner inversion undoes the outer one of the previous piece, restoring the raw register;
    // a first call's 0 becomes the initial 0xFFFFFFFF.
    return ~kernel(~previous, static_cast<const unsigned char*>(data), size);
}

} // namespace

CrcPath FastestCrcPath() noexcept {
    static const CrcPath fastest = DetectFastest();
    return fastest;
}

std::uint32_t BufferChecksum(const void* data, std::size_t size, std::uint32_t previous) noexcept {
    return Run(FastestKernel(), data, size, previous);
}

std::uint32_t BufferChecksum(CrcPath path, const void* data, std::size_t size, std::uint32_t previous) noexcept {
    // KernelFor requires an available path: a kernel whose instructions this CPU lacks would
    // fault.
    const CrcPath runnable = CrcPathAvailable(path) ? path : CrcPath::Portable;
    return Run(crc32::KernelFor(runnable), data, size, previous);
}

const char* CrcPathName(CrcPath path) noexcept {
    switch (path) {
    case CrcPath::Portable: return "portable";
    case CrcPath::Pclmul: return "pclmul";
    case CrcPath::Vpclmul256: return "vpclmul256";
    case CrcPath::Vpclmul512: return "vpclmul512";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a missing case.
    return "unknown";
}

} // namespace fernwick

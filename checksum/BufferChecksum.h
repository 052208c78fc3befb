// BufferChecksum: the CRC-32 of a run of bytes, on the fastest path this CPU has.
//
// The checksum is the one of zip, PNG and IEEE 802.3 (CRC-32/ISO-HDLC: polynomial
// 0x04C11DB7, reflected in and out, initial value and final XOR 0xFFFFFFFF), so
// "123456789" gives 0xCBF43926. Every path gives the same value for every input;
// they differ only in speed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fernwick {

enum class CrcPath {
    Portable,   // table-driven, sixteen bytes per step; runs everywhere
    Pclmul,     // carry-less multiply folding on 128-bit registers (PCLMULQDQ)
    Vpclmul256, // the same on 256-bit registers (VPCLMULQDQ with AVX2)
    Vpclmul512, // the same on 512-bit registers (VPCLMULQDQ with AVX-512)
};

// The checksum of `size` bytes at `data`. `previous` is the checksum of the bytes
// that came before them, so a run may be fed in pieces:
//   BufferChecksum(b, nb, BufferChecksum(a, na)) is the checksum of a followed by b.
// A run of no bytes gives `previous` (0 for a lone empty run) and reads nothing.
std::uint32_t BufferChecksum(const void* data, std::size_t size, std::uint32_t previous = 0) noexcept;

// The same on a chosen path, so that tests and benchmarks can hold the paths
// against each other. A path this CPU cannot run falls back to Portable.
std::uint32_t BufferChecksum(CrcPath path, const void* data, std::size_t size, std::uint32_t previous = 0) noexcept;

// Whether this build and this CPU can run `path` (Portable always can).
bool CrcPathAvailable(CrcPath path) noexcept;

// The path BufferChecksum without a path argument takes, chosen once per process.
CrcPath FastestCrcPath() noexcept;

const char* CrcPathName(CrcPath path) noexcept;

} // namespace fernwick

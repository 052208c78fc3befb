// The paths behind BufferChecksum, and what they share. Internal to the library.
//
// Every kernel works on the raw CRC register: no inversion on entry or exit
// (BufferChecksum does that once) and the register after the bytes as the result.
// The folding kernels live in files of their own that are built with their
// instruction sets switched on, and are called only once CrcPathAvailable has
// asked the CPU. For that reason this header holds nothing that could be compiled
// into one of those files and then shared with the rest of the program:
// declarations, a constant, and compile-time-only functions.
#pragma once

#include "BufferChecksum.h"

#include <cstddef>
#include <cstdint>

namespace fernwick::crc32 {

// x^32 + x^26 + x^23 + x^22 + x^16 + x^12 + x^11 + x^10 + x^8 + x^7 + x^5 + x^4 +
// x^2 + x + 1 without its x^32 term, bit-reflected: bit 31 is x^0, bit 0 is x^31.
inline constexpr std::uint32_t kPolynomial = 0xEDB88320u;

std::uint32_t PortableUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept;
std::uint32_t PclmulUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept;
std::uint32_t Vpclmul256Update(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept;
std::uint32_t Vpclmul512Update(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept;

// The kernel for `path`, given that the path is available.
using UpdateFunction = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t) noexcept;
UpdateFunction KernelFor(CrcPath path) noexcept;

// Folding, in the bit order of the reflected CRC: a 16-byte lane loaded little-
// endian has the message's first bit in bit 0, so bit j of the lane stands for
// x^(127-j) and the lane's first half H (bits 0..63) for H(x)·x^64, its second
// half L for L(x). Moving the lane `bits` further along the message multiplies it
// by x^bits; modulo the polynomial P that is
//     H·(x^(bits+64) mod P) + L·(x^bits mod P),
// two carry-less products of at most 96 bits, which fit back into one lane.
//
// A 64-bit multiplier c, with bit l standing for x^(63-l), times a half h gives a
// 128-bit product whose bit m stands for x^(126-m): one power short of the lane's
// order. So the multiplier for x^e holds x^(e-1) mod P, placed in its upper 32
// bits (bit 63-d for x^d), and the product lands in lane order unchanged.

// x^e mod P, reflected (bit 31 is x^0).
consteval std::uint32_t XPowModP(unsigned e) {
    std::uint32_t r = 0x80000000u;
    for (; e > 0; --e)
        r = (r >> 1) ^ ((r & 1u) ? kPolynomial : 0u);
    return r;
}

consteval std::uint64_t FoldMultiplier(unsigned e) { return std::uint64_t{XPowModP(e - 1)} << 32; }

// The two multipliers that move a lane `bits` further along: `first` for its first
// half (the register's low quadword), `second` for its second half.
struct FoldConstants {
    std::uint64_t first;
    std::uint64_t second;
};

consteval FoldConstants FoldBy(unsigned bits) { return {FoldMultiplier(bits + 64), FoldMultiplier(bits)}; }

} // namespace fernwick::crc32

// Carry-less multiply folding on 128-bit registers (PCLMULQDQ). Built with the
// instruction set switched on; reached only when the CPU has it.
//
// Eight lanes of 16 bytes run side by side, each folded 128 bytes ahead per step,
// which keeps the multiplier busy despite its latency. At the end the lanes are
// folded into one, the remaining whole lanes are folded in one by one, and the last
// lane and the tail of fewer than 16 bytes go through the table-driven path: the
// folded lane stands for the message so far, so its CRC from a zero register is the
// CRC of everything before it.
#include "Crc32Kernels.h"

#include <immintrin.h>

namespace fernwick::crc32 {
namespace {

constexpr std::size_t kLanes = 8;

__m128i Multipliers(FoldConstants k) {
    return _mm_set_epi64x(static_cast<long long>(k.second), static_cast<long long>(k.first));
}

__m128i Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

__m128i Fold(__m128i lane, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11));
}

} // namespace

std::uint32_t PclmulUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept {
    // Below this the table is as quick as setting up the fold.
    if (n < 64)
        return PortableUpdate(crc, p, n);

    // The register enters as the first 32 bits of the message, XORed in.
    __m128i acc = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    p += 16;
    n -= 16;

    const __m128i by16 = Multipliers(FoldBy(128));
    if (n >= (kLanes - 1) * 16 + kLanes * 16) {
        __m128i lane[kLanes];
        lane[0] = acc;
        for (std::size_t i = 1; i < kLanes; ++i)
            lane[i] = Load(p + 16 * (i - 1));
        p += (kLanes - 1) * 16;
        n -= (kLanes - 1) * 16;

        const __m128i ahead = Multipliers(FoldBy(kLanes * 128));
        for (; n >= kLanes * 16; p += kLanes * 16, n -= kLanes * 16) {
#pragma GCC unroll 8
            for (std::size_t i = 0; i < kLanes; ++i)
                lane[i] = _mm_xor_si128(Fold(lane[i], ahead), Load(p + 16 * i));
        }
        acc = lane[0];
        for (std::size_t i = 1; i < kLanes; ++i)
            acc = _mm_xor_si128(Fold(acc, by16), lane[i]);
    }
    for (; n >= 16; p += 16, n -= 16)
        acc = _mm_xor_si128(Fold(acc, by16), Load(p));

    alignas(16) unsigned char last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), acc);
    return PortableUpdate(PortableUpdate(0, last, 16), p, n);
}

} // namespace fernwick::crc32

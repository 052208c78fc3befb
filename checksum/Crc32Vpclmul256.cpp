// Carry-less multiply folding on 256-bit registers (VPCLMULQDQ with AVX2), for
// CPUs that have the wide multiply without AVX-512. Built with those instruction
// sets switched on; reached only when the CPU has them.
//
// Eight registers of two lanes each run side by side, 256 bytes ahead per step.
// They are then folded into one register, its two lanes into one, and the rest
// is left to the 128-bit kernel, starting from the folded lane's CRC: the CRC of
// the lane from a zero register is the CRC of everything folded into it.
#include "Crc32Kernels.h"

#include <immintrin.h>

namespace fernwick::crc32 {
namespace {

constexpr std::size_t kRegisters = 8;
constexpr std::size_t kStep = kRegisters * 32;

__m256i Multipliers(FoldConstants k) {
    return _mm256_set_epi64x(static_cast<long long>(k.second), static_cast<long long>(k.first),
                             static_cast<long long>(k.second), static_cast<long long>(k.first));
}

__m256i Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

__m256i Fold(__m256i lanes, __m256i k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(lanes, k, 0x00), _mm256_clmulepi64_epi128(lanes, k, 0x11));
}

__m128i Fold(__m128i lane, FoldConstants k) {
    const __m128i m = _mm_set_epi64x(static_cast<long long>(k.second), static_cast<long long>(k.first));
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, m, 0x00), _mm_clmulepi64_si128(lane, m, 0x11));
}

} // namespace

std::uint32_t Vpclmul256Update(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept {
    if (n < 2 * kStep)
        return PclmulUpdate(crc, p, n);

    __m256i acc[kRegisters];
    acc[0] = _mm256_xor_si256(Load(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    for (std::size_t i = 1; i < kRegisters; ++i)
        acc[i] = Load(p + 32 * i);
    p += kStep;
    n -= kStep;

    const __m256i ahead = Multipliers(FoldBy(kStep * 8));
    for (; n >= kStep; p += kStep, n -= kStep) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kRegisters; ++i)
            acc[i] = _mm256_xor_si256(Fold(acc[i], ahead), Load(p + 32 * i));
    }

    const __m256i by32 = Multipliers(FoldBy(256));
    __m256i all = acc[0];
    for (std::size_t i = 1; i < kRegisters; ++i)
        all = _mm256_xor_si256(Fold(all, by32), acc[i]);

    const __m128i lane =
        _mm_xor_si128(Fold(_mm256_castsi256_si128(all), FoldBy(128)), _mm256_extracti128_si256(all, 1));
    alignas(16) unsigned char folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), lane);
    return PclmulUpdate(PortableUpdate(0, folded, 16), p, n);
}

} // namespace fernwick::crc32

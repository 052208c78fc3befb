// Carry-less multiply folding on 512-bit registers (VPCLMULQDQ with AVX-512).
// Built with those instruction sets switched on; reached only when the CPU has
// them.
//
// Four registers of four lanes each run side by side, 256 bytes ahead per step,
// the two products and the next data joined by one three-way XOR. They are then
// folded into one register, whole 64-byte blocks are folded into it, its four
// lanes are folded into one, and the rest is left to the 128-bit kernel, starting
// from the folded lane's CRC: the CRC of the lane from a zero register is the CRC
// of everything folded into it.
#include "Crc32Kernels.h"

#include <immintrin.h>

namespace fernwick::crc32 {
namespace {

constexpr std::size_t kRegisters = 4;
constexpr std::size_t kStep = kRegisters * 64;

__m512i Multipliers(FoldConstants k) {
    const auto first = static_cast<long long>(k.first);
    const auto second = static_cast<long long>(k.second);
    return _mm512_set_epi64(second, first, second, first, second, first, second, first);
}

// The zero-masked form: GCC 12 warns about the undefined filler of the plain one.
template <int index>
__m128i Lane(__m512i lanes) {
    return _mm512_maskz_extracti32x4_epi32(0xF, lanes, index);
}

__m512i Load(const unsigned char* p) { return _mm512_loadu_si512(p); }

// Folds `lanes` ahead and XORs `next` in.
__m512i FoldInto(__m512i lanes, __m512i k, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(lanes, k, 0x00), _mm512_clmulepi64_epi128(lanes, k, 0x11),
                                     next, 0x96);
}

__m128i FoldInto(__m128i lane, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), next);
}

} // namespace

std::uint32_t Vpclmul512Update(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept {
    if (n < 2 * kStep)
        return PclmulUpdate(crc, p, n);

    __m512i acc[kRegisters];
    acc[0] = _mm512_xor_si512(Load(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    for (std::size_t i = 1; i < kRegisters; ++i)
        acc[i] = Load(p + 64 * i);
    p += kStep;
    n -= kStep;

    const __m512i ahead = Multipliers(FoldBy(kStep * 8));
    for (; n >= kStep; p += kStep, n -= kStep) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < kRegisters; ++i)
            acc[i] = FoldInto(acc[i], ahead, Load(p + 64 * i));
    }

    const __m512i by64 = Multipliers(FoldBy(512));
    __m512i all = acc[0];
    for (std::size_t i = 1; i < kRegisters; ++i)
        all = FoldInto(all, by64, acc[i]);
    for (; n >= 64; p += 64, n -= 64)
        all = FoldInto(all, by64, Load(p));

    const FoldConstants by16 = FoldBy(128);
    const __m128i k = _mm_set_epi64x(static_cast<long long>(by16.second), static_cast<long long>(by16.first));
    __m128i lane = Lane<0>(all);
    lane = FoldInto(lane, k, Lane<1>(all));
    lane = FoldInto(lane, k, Lane<2>(all));
    lane = FoldInto(lane, k, Lane<3>(all));

    alignas(16) unsigned char folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), lane);
    return PclmulUpdate(PortableUpdate(0, folded, 16), p, n);
}

} // namespace fernwick::crc32

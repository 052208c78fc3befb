// The table-driven path: the classic one-table byte step, widened to sixteen
// bytes per step ("slicing by 16"). Table k holds what a byte does to the register
// when k more zero bytes follow it, so the sixteen lookups of a step are
// independent of each other and the CPU can overlap them.
#include "Crc32Kernels.h"

#include <array>

namespace fernwick::crc32 {
namespace {

constexpr int kSlices = 16;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int round = 0; round < 8; ++round)
            c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][n] = c;
    }
    for (int k = 1; k < kSlices; ++k)
        for (std::size_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
    return t;
}

constexpr Tables kTables = MakeTables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][128] == 0xEDB88320u && kTables[0][255] == 0x2D02EF8Du);

// Little-endian whatever the machine; compilers make one load of it.
std::uint32_t Load32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t Slice(int table, std::uint32_t word, int byte) { return kTables[table][(word >> (8 * byte)) & 0xFFu]; }

} // namespace

std::uint32_t PortableUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept {
    for (; n >= 16; p += 16, n -= 16) {
        const std::uint32_t a = Load32(p) ^ crc;
        const std::uint32_t b = Load32(p + 4);
        const std::uint32_t c = Load32(p + 8);
        const std::uint32_t d = Load32(p + 12);
        crc = Slice(15, a, 0) ^ Slice(14, a, 1) ^ Slice(13, a, 2) ^ Slice(12, a, 3) ^ Slice(11, b, 0) ^
              Slice(10, b, 1) ^ Slice(9, b, 2) ^ Slice(8, b, 3) ^ Slice(7, c, 0) ^ Slice(6, c, 1) ^ Slice(5, c, 2) ^
              Slice(4, c, 3) ^ Slice(3, d, 0) ^ Slice(2, d, 1) ^ Slice(1, d, 2) ^ Slice(0, d, 3);
    }
    for (; n > 0; ++p, --n)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFFu];
    return crc;
}

} // namespace fernwick::crc32

// UTF-8, one character at a time, for the pattern matcher and for the text at
// the Windows API. Both reject overlong forms and anything beyond U+10FFFF; they
// differ only in the three-byte form of a surrogate (U+D800 to U+DFFF): the
// matcher takes it for bytes that are not UTF-8, the Windows layer for the lone
// surrogate an NTFS name may hold (as WTF-8 writes it). What a byte that begins
// no valid character stands for is the caller's choice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fernwick::utf8 {

// Decode's answer for a byte that does not begin a valid character.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

enum class Surrogates : bool { Refused, Accepted };

// The character at `i`, with `i` moved past it; kNotUtf8, with `i` moved past
// one byte, when no valid character begins there. `i` is below s.size().
inline char32_t Decode(std::string_view s, std::size_t& i, Surrogates surrogates = Surrogates::Refused) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    }
    if (len == 0 || len > s.size() - i) {
        ++i;
        return kNotUtf8;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kNotUtf8;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || cp > 0x10FFFF || (surrogate && surrogates == Surrogates::Refused)) {
        ++i;
        return kNotUtf8;
    }
    i += len;
    return cp;
}

// Appends `c` (below 0x110000; a surrogate gets its three-byte form).
inline void Append(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace fernwick::utf8

// The one UTF-8 decoder of the pattern matcher and the Windows layer: the same
// rules for both, but for the three-byte form of a surrogate.
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick {
namespace {

using utf8::kNotUtf8;
using utf8::Surrogates;

// Decode moves i on by itself, which is why the loop has no step of its own. It ends only because
// a refused byte moves i as well.
std::vector<char32_t> DecodeAll(std::string_view s, Surrogates surrogates) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();)
        out.push_back(utf8::Decode(s, i, surrogates));
    return out;
}

// A refused sequence is given up one byte at a time, so "\xed\xa0\x80" yields three kNotUtf8
// rather than one. Decoding then picks up at the very next byte: in "\xc3" followed by "a", the
// "a" is still read as itself.
TEST(Utf8, DecodesCharactersAndRefusesWhatIsNotUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> refused;  // surrogates refused (the pattern matcher)
        std::vector<char32_t> accepted; // surrogates accepted (the Windows layer)
    };
    const std::vector<Case> cases = {
        {"ASCII", "a.", {U'a', U'.'}, {U'a', U'.'}},
        {"two bytes", "\xc3\xa9", {0xE9}, {0xE9}},
        {"three bytes", "\xe6\x97\xa5", {0x65E5}, {0x65E5}},
        {"four bytes", "\xf0\x9f\x98\x80", {0x1F600}, {0x1F600}},
        {"the last character", "\xf4\x8f\xbf\xbf", {0x10FFFF}, {0x10FFFF}},
        {"a lone high surrogate", "\xed\xa0\x80", {kNotUtf8, kNotUtf8, kNotUtf8}, {0xD800}},
        {"a lone low surrogate", "\xed\xbf\xbf", {kNotUtf8, kNotUtf8, kNotUtf8}, {0xDFFF}},
        {"overlong two bytes", "\xc0\xaf", {kNotUtf8, kNotUtf8}, {kNotUtf8, kNotUtf8}},
        {"overlong three bytes", "\xe0\x80\xaf", {kNotUtf8, kNotUtf8, kNotUtf8}, {kNotUtf8, kNotUtf8, kNotUtf8}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", std::vector<char32_t>(4, kNotUtf8), std::vector<char32_t>(4, kNotUtf8)},
        {"cut off at the end", "a\xe6\x97", {U'a', kNotUtf8, kNotUtf8}, {U'a', kNotUtf8, kNotUtf8}},
        {"cut off by ASCII",
         "\xc3"
         "a",
         {kNotUtf8, U'a'},
         {kNotUtf8, U'a'}},
        {"a byte that begins nothing", "\xff\xfe", {kNotUtf8, kNotUtf8}, {kNotUtf8, kNotUtf8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes, Surrogates::Refused), c.refused) << c.name;
        EXPECT_EQ(DecodeAll(c.bytes, Surrogates::Accepted), c.accepted) << c.name;
    }
}

TEST(Utf8, AppendWritesWhatDecodeReads) {
    // The values sit at the borders between encoded lengths, such as 0x7FF as the last of two
    // bytes and 0x800 as the first of three, and at both ends of the surrogates.
    for (const char32_t c : {U'\0', U'~', char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xD800},
                             char32_t{0xDFFF}, char32_t{0xFFFD}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string bytes;
        utf8::Append(c, bytes);
        std::size_t i = 0;
        EXPECT_EQ(utf8::Decode(bytes, i, Surrogates::Accepted), c) << static_cast<uint32_t>(c);
        // Decode must use up all that Append wrote; a byte left over would mean that the two
        // disagree on the length.
        EXPECT_EQ(i, bytes.size()) << static_cast<uint32_t>(c);
    }
    std::string surrogate;
    // 0xD800 splits into the bit groups 0xD, 0x20 and 0x00, which with their UTF-8 markers become
    // ED A0 80.
    utf8::Append(0xD800, surrogate);
    EXPECT_EQ(surrogate, "\xed\xa0\x80") << "a lone surrogate keeps its three-byte form";
}

} // namespace
} // namespace fernwick

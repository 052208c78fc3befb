// File-name patterns: "?" any one character, "*" any run, "#" one digit 0-9,
// "[...]" one character of a list (single characters and low-high ranges; a
// leading "!" negates; "-" first or last stands for itself; "[", "?", "#", "*"
// stand for themselves inside). Matching is of the whole name, regardless of case.
// A list is taken as written: a character is in it when the character itself,
// its upper case or its lower case is, so that "[_-z]" holds "A" (as "a") and
// "_", and "[à-ÿ]" holds "É" (as "é") but not "Ł".
// An invalid pattern (an unclosed "[", a range written high to low) and the empty
// pattern match nothing.
//
// Names are bytes. Valid UTF-8 is matched a character at a time; a byte that is
// not part of valid UTF-8 is a character of its own that only itself (or "?",
// "*", a negated list) matches.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

// Upper case as the scanner compares names: ASCII letters by the ASCII rule
// (whatever the locale), other characters by the C library's locale-aware
// towupper; bytes that are not valid UTF-8 are kept as they are.
std::string ToUpperName(std::string_view text);

class CompiledPattern {
public:
    // Fastest: plain comparisons for the shapes that allow them ("NAME",
    // "*LITERAL", "LITERAL*", stars between literals). General: the full
    // matcher for every name, against which the fast shapes are checked.
    enum class Matcher : bool { Fastest, General };

    // `text` as the user wrote it; Text() gives it back in upper case (the
    // scanner's Filter reads back so), Written() as it was written, which is
    // what a listing shows: "*.tmp", not "*.TMP".
    explicit CompiledPattern(std::string_view text, Matcher matcher = Matcher::Fastest);

    // Inline because the walk asks every pattern about every file, and most
    // names are refused by their first or last character alone: an ASCII byte
    // is always a character of its own, so it must be the pattern's literal.
    bool Matches(std::string_view name) const {
        if (!name.empty()) {
            if (lastAscii_ && RefusesAscii(name.back(), lastAscii_))
                return false;
            if (firstAscii_ && RefusesAscii(name.front(), firstAscii_))
                return false;
        }
        return MatchShape(name);
    }
    const std::string& Text() const { return text_; }
    const std::string& Written() const { return written_; }
    // True for a pattern that no name can match (an unclosed "[", a range
    // written high to low): a list that holds one was likely mistyped.
    bool NeverMatches() const { return shape_ == Shape::Never; }
    // The pattern's literal ASCII last character in upper case, 0 when it has none.
    char LastAscii() const { return lastAscii_; }

private:
    enum class Shape : uint8_t { Never, Everything, Exact, Suffix, Prefix, Segments, General };
    enum class Op : uint8_t { Char, AnyChar, Digit, Star, Set };
    struct Token {
        Op op;
        char32_t ch;  // Char
        uint32_t set; // Set: index into sets_
    };
    struct Set {
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges; // as written, not upper-cased
        bool Holds(char32_t c) const;
        bool Accepts(char32_t c) const;
    };

    static bool RefusesAscii(char c, char upperLiteral) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            return false; // part of a longer character: only the full match can tell
        return static_cast<char>((b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b) != upperLiteral;
    }

    bool Compile(std::string_view text, Matcher matcher);
    bool SplitAtStars();
    bool MatchShape(std::string_view name) const;
    bool MatchSegments(std::string_view name) const;
    bool MatchGeneral(std::string_view name) const;
    bool Accepts(const Token& t, char32_t c) const;

    std::string text_;
    std::string written_;
    Shape shape_ = Shape::Never;
    std::string literal_; // upper-case ASCII, for Exact, Suffix and Prefix
    // Segments: the upper-case ASCII runs between the stars; the first is held
    // at the start of the name and the last at its end (either may be empty).
    std::vector<std::string> segments_;
    std::vector<Token> tokens_;
    std::vector<Set> sets_;
    std::size_t minChars_ = 0;
    char firstAscii_ = 0; // a literal ASCII first / last character, 0 when none
    char lastAscii_ = 0;
};

// The scanner's pattern list: the Filter text split at every "|", nothing
// trimmed; Text() gives it back upper-cased.
class PatternList {
public:
    PatternList() { Set("*"); }

    void Set(const std::string& value);
    std::string Text() const;
    bool UseFilter() const { return useFilter_; }
    std::size_t Size() const { return patterns_.size(); }
    const CompiledPattern& operator[](std::size_t i) const { return patterns_[i]; }

    // The first pattern from index `from` on that `name` could match, or Size().
    // A name whose last character is ASCII skips, without a look, every pattern
    // that ends in another literal ASCII character: with a list like
    // "*.tmp|*.old|...", most patterns for most names. Only the first 64
    // patterns of a list are skipped this way; later ones are always looked at.
    // Inline: the walk calls it a few times for every file.
    std::size_t NextCandidate(std::string_view name, std::size_t from) const {
        if (from >= kSkippable || from >= patterns_.size() || name.empty())
            return from;
        const auto b = static_cast<unsigned char>(name.back());
        if (b >= 0x80)
            return from;
        const unsigned c = (b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b;
        const uint64_t left = candidates_[c] & (~uint64_t{0} << from);
        return left ? static_cast<std::size_t>(std::countr_zero(left)) : std::min(patterns_.size(), kSkippable);
    }

private:
    static constexpr std::size_t kSkippable = 64;

    std::vector<CompiledPattern> patterns_;
    bool useFilter_ = false;
    // For each upper-case ASCII character c, bit i set when pattern i (of the
    // first 64) ends in c or in no literal ASCII character.
    std::array<uint64_t, 0x80> candidates_{};
};

} // namespace fernwick

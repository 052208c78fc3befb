// File-name patterns: "?" any one character, "*" any run, "#" one digit 0-9,
// "[...]" one character of a list (single characters and low-high ranges; a
// leading "!" negates; "-" first or last stands for itself; "[", "?", "#", "*"
// stand for themselves inside). Matching is of the whole name, regardless of case.
// An invalid pattern (an unclosed "[", a range written high to low) and the empty
// pattern match nothing.
//
// Names are bytes. Valid UTF-8 is matched a character at a time; a byte that is
// not part of valid UTF-8 is a character of its own that only itself (or "?",
// "*", a negated list) matches.
#pragma once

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
    explicit CompiledPattern(std::string upperText);

    bool Matches(std::string_view name) const;
    const std::string& Text() const { return text_; }

private:
    enum class Shape : uint8_t { Never, Everything, Exact, Suffix, Prefix, General };
    enum class Op : uint8_t { Char, AnyChar, Digit, Star, Set };
    struct Token {
        Op op;
        char32_t ch;      // Char
        uint32_t set;     // Set: index into sets_
    };
    struct Set {
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
        bool Contains(char32_t c) const;
    };

    bool Compile();
    bool MatchGeneral(std::string_view name) const;
    bool Accepts(const Token& t, char32_t c) const;

    std::string text_;
    Shape shape_ = Shape::Never;
    std::string literal_; // upper-case ASCII, for Exact, Suffix and Prefix
    std::vector<Token> tokens_;
    std::vector<Set> sets_;
    std::size_t minChars_ = 0;
    char firstAscii_ = 0; // a literal ASCII first / last character, 0 when none
    char lastAscii_ = 0;
};

// The scanner's pattern list: the Filter text upper-cased and split at every "|",
// nothing trimmed.
class PatternList {
public:
    PatternList() { Set("*"); }

    void Set(const std::string& value);
    std::string Text() const;
    bool UseFilter() const { return useFilter_; }
    std::size_t Size() const { return patterns_.size(); }
    const CompiledPattern& operator[](std::size_t i) const { return patterns_[i]; }

private:
    std::vector<CompiledPattern> patterns_;
    bool useFilter_ = false;
};

} // namespace fernwick

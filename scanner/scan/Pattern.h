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
#include <cstring>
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
            if (Refuses(last_, name.back()) || Refuses(first_, name.front()))
                return false;
        }
        // Stars and ASCII runs ("*.~*"): most names lack the character
        // without case of the inner runs (the "~"), and no other character
        // upper-cases to it.
        if (required_ && (name.size() < minChars_ || !std::memchr(name.data(), required_, name.size())))
            return false;
        return MatchShape(name);
    }
    const std::string& Text() const { return text_; }
    const std::string& Written() const { return written_; }
    // True for a pattern that no name can match (an unclosed "[", a range
    // written high to low): a list that holds one was likely mistyped.
    bool NeverMatches() const { return shape_ == Shape::Never; }
    // Whether a name whose last (first) character is the ASCII character
    // `upper` or its lower case may match: what the pattern's last (first)
    // character takes, a literal, "#", a list; true for "?" and "*".
    bool CouldEndWith(unsigned char upper) const { return last_.Has(upper); }
    bool CouldStartWith(unsigned char upper) const { return first_.Has(upper); }
    // For "*.EXT" with EXT of ASCII literals, "#" and lists of ASCII
    // characters, none of which takes a dot: each EXT it stands for, in upper
    // case ("*.sw[a-p]": "SWA" to "SWP"; "*.": the empty one), at most
    // kMostExtensions, with `is` true. Such a pattern matches a name whose
    // part after its last dot is all ASCII exactly when that part equals one
    // of them regardless of case. For every other pattern: none, with `is`
    // false.
    std::vector<std::string> Extensions(bool& is) const;
    static constexpr std::size_t kMostExtensions = 64;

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

    // ASCII characters by their upper case, a bit each; all by default.
    struct AsciiSet {
        uint64_t bits[2] = {~uint64_t{0}, ~uint64_t{0}};
        bool Has(unsigned c) const { return (bits[c >> 6] >> (c & 63) & 1) != 0; }
    };
    static bool Refuses(const AsciiSet& set, char c) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            return false; // part of a longer character: only the full match can tell
        return !set.Has((b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b);
    }
    // The ASCII characters that `t` takes, by their upper case.
    AsciiSet Takes(const Token& t) const;

    // Compile's steps: the tokens read (false for a pattern that can never
    // match), and the shape chosen.
    bool Compile(std::string_view text, Matcher matcher);
    bool ReadTokens(std::string_view text);
    bool ReadSet(std::string_view text, std::size_t& i);
    void ChooseShape(Matcher matcher);
    bool LiteralRun(std::size_t from, std::size_t to);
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
    bool segmentLetters_ = false; // Segments: some run holds a letter
    char required_ = 0;           // Segments: a character without case that an inner run holds
    // The ASCII characters a name may start (end) with, by their upper case.
    AsciiSet first_, last_;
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

    // Calls `report(i)` for every pattern i that `name` matches, in list order
    // (a pattern listed twice is reported twice), until `report` returns false.
    // The "*.EXT" patterns, most of a junk list, are found in one look-up of the
    // name's part after its last dot; only the patterns of other shapes are
    // asked one by one. A name whose part after its last dot holds characters
    // outside ASCII (one of which might upper-case to an ASCII letter) is asked
    // of every pattern, as is a list too long for the index. A list set anew
    // from within `report` ends the calls for this name.
    template <class Report>
    void ForEachMatch(std::string_view name, Report&& report) const {
        const uint32_t generation = generation_;
        auto tell = [&](std::size_t i) { return report(i) && generation_ == generation; };
        const ExtensionHits hits = FindExtension(name);
        if (hits.unindexed) {
            for (std::size_t i = NextCandidate(name, 0); i < patterns_.size(); i = NextCandidate(name, i + 1))
                if (patterns_[i].Matches(name) && !tell(i))
                    return;
            return;
        }
        const uint16_t* hit = hits.first;
        // Reports the extensions' patterns listed before others_[k], then asks
        // others_[k] itself.
        auto other = [&](std::size_t k) {
            const std::size_t i = others_[k];
            for (; hit != hits.last && *hit < i; ++hit)
                if (!tell(*hit))
                    return false;
            return !patterns_[i].Matches(name) || tell(i);
        };
        for (uint64_t left = OtherMask(name); left; left &= left - 1)
            if (!other(static_cast<std::size_t>(std::countr_zero(left))))
                return;
        for (std::size_t k = kSkippable; k < others_.size(); ++k)
            if (!other(k))
                return;
        for (; hit != hits.last; ++hit)
            if (!tell(*hit))
                return;
    }
    // The first pattern that `name` matches, or Size(): the first that
    // ForEachMatch reports. Out of line, for the walk to ask about every
    // file, most of which match nothing.
    std::size_t FirstMatch(std::string_view name) const;

private:
    static constexpr std::size_t kSkippable = 64;

    std::vector<CompiledPattern> patterns_;
    bool useFilter_ = false;
    // For each upper-case ASCII character c, bit i set when pattern i (of the
    // first 64) may end in c (CouldEndWith).
    std::array<uint64_t, 0x80> candidates_{};

    // The index of the "*.EXT" patterns: for each EXT (at most kKeyBytes bytes,
    // packed with its length into a key), the patterns' indices in list order.
    // Every other pattern is in others_, in list order, with its own
    // last-character and first-character masks over the first 64 of them.
    static constexpr std::size_t kKeyBytes = 7;
    struct ExtensionHits {
        bool unindexed = false;
        const uint16_t* first = nullptr;
        const uint16_t* last = nullptr;
    };
    struct Extension {
        uint64_t key;
        uint32_t first; // into hitIndices_
        uint32_t count;
    };
    void Index();
    ExtensionHits FindExtension(std::string_view name) const;
    std::size_t Slot(uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> tableShift_);
    }
    // Bit k set for each of the first 64 others that neither `name`'s last
    // character nor its first rules out.
    uint64_t OtherMask(std::string_view name) const {
        const uint64_t all = others_.size() >= kSkippable ? ~uint64_t{0} : (uint64_t{1} << others_.size()) - 1;
        if (name.empty())
            return all;
        const auto upper = [](unsigned b) { return (b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b; };
        const auto last = static_cast<unsigned char>(name.back()), first = static_cast<unsigned char>(name.front());
        return (last >= 0x80 ? all : otherCandidates_[upper(last)]) &
               (first >= 0x80 ? all : otherFirsts_[upper(first)]);
    }

    uint32_t generation_ = 0; // counts Set calls
    bool indexed_ = false;    // false for a list too long for 16-bit indices

    std::vector<Extension> table_; // hashed by key; key 0 marks a free slot
    int tableShift_ = 62;
    std::vector<uint16_t> hitIndices_;
    std::vector<uint16_t> others_;
    std::array<uint64_t, 0x80> otherCandidates_{};
    std::array<uint64_t, 0x80> otherFirsts_{}; // the same by the first character
};

} // namespace fernwick

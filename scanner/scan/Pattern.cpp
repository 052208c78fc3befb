#include "Pattern.h"

#include "Utf8.h"
#include "Platform.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace fernwick {
namespace {

// A byte that is not part of valid UTF-8 stands for itself, out of the range of
// real characters so that it never equals one.
constexpr char32_t kRawByte = 0x110000;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Decodes one character at `i` and moves past it.
char32_t Decode(std::string_view s, std::size_t& i) {
    const std::size_t at = i;
    const char32_t c = utf8::Decode(s, i);
    return c == utf8::kNotUtf8 ? kRawByte + static_cast<unsigned char>(s[at]) : c;
}

char32_t Upper(char32_t c) {
    if (c < 0x80)
        return static_cast<char32_t>(AsciiUpper(static_cast<char>(c)));
    if (c >= kRawByte)
        return c;
    return platform::UpperCase(c);
}

char32_t Lower(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    if (c >= kRawByte)
        return c;
    return platform::LowerCase(c);
}

char32_t NextUpper(std::string_view s, std::size_t& i) { return Upper(Decode(s, i)); }

void Encode(char32_t c, std::string& out) {
    if (c >= kRawByte)
        out += static_cast<char>(c - kRawByte);
    else
        utf8::Append(c, out);
}

bool HasNonAscii(std::string_view s) {
    // Eight bytes at a time, without an early exit: names are short.
    uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        any |= word;
    }
    for (; i < s.size(); ++i)
        any |= static_cast<unsigned char>(s[i]);
    return (any & 0x8080808080808080ull) != 0;
}

// True when a character outside ASCII in `s` upper-cases to an ASCII one. Other
// names can be matched against ASCII literals byte by byte: their other bytes
// never equal a literal, whatever they upper-case to.
bool UpperCasesIntoAscii(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (IsAscii(s[i]))
            ++i;
        else if (NextUpper(s, i) < 0x80)
            return true;
    }
    return false;
}

// `upper` is upper-case ASCII; `s` is at least as long as `upper`. A byte outside
// ASCII equals no letter of `upper`.
bool EqualsUpper(std::string_view s, std::string_view upper) {
    for (std::size_t k = 0; k < upper.size(); ++k)
        if (AsciiUpper(s[k]) != upper[k])
            return false;
    return true;
}

// Where `upper` (upper-case ASCII, not empty) first occurs in `s`, regardless of
// case; npos when nowhere.
std::size_t FindUpper(std::string_view s, std::string_view upper) {
    if (upper.size() > s.size())
        return std::string_view::npos;
    const std::size_t last = s.size() - upper.size();
    // A character without case is found by memchr. The last such one of the run:
    // the first is often the dot of an extension, which nearly every name has.
    std::size_t a = upper.size();
    while (a > 0 && upper[a - 1] >= 'A' && upper[a - 1] <= 'Z')
        --a;
    if (a > 0) {
        --a;
        for (std::size_t i = 0; i <= last; ++i) {
            const void* at = std::memchr(s.data() + i + a, upper[a], last - i + 1);
            if (!at)
                break;
            i = static_cast<std::size_t>(static_cast<const char*>(at) - s.data()) - a;
            if (EqualsUpper(s.substr(i), upper))
                return i;
        }
        return std::string_view::npos;
    }
    for (std::size_t i = 0; i <= last; ++i)
        if (AsciiUpper(s[i]) == upper[0] && EqualsUpper(s.substr(i), upper))
            return i;
    return std::string_view::npos;
}

} // namespace

std::string ToUpperName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        Encode(NextUpper(text, i), out);
    return out;
}

bool CompiledPattern::Set::Holds(char32_t c) const {
    for (const auto& [lo, hi] : ranges)
        if (c >= lo && c <= hi)
            return true;
    return false;
}

// The list was read as written, and the name is not upper-cased for it: a
// character is in the list when it, or its other case, is.
bool CompiledPattern::Set::Accepts(char32_t c) const {
    const bool in = Holds(c) || Holds(Upper(c)) || Holds(Lower(c));
    return in != negated;
}

CompiledPattern::CompiledPattern(std::string_view text, Matcher matcher) : text_(ToUpperName(text)), written_(text) {
    if (!Compile(text, matcher)) {
        shape_ = Shape::Never;
        tokens_.clear();
        sets_.clear();
    }
}

bool CompiledPattern::Compile(std::string_view p, Matcher matcher) {
    if (p.empty())
        return false; // the empty pattern matches nothing
    if (!ReadTokens(p))
        return false;
    for (const Token& t : tokens_)
        if (t.op != Op::Star)
            ++minChars_;
    first_ = Takes(tokens_.front());
    last_ = Takes(tokens_.back());
    ChooseShape(matcher);
    return true;
}

bool CompiledPattern::ReadTokens(std::string_view p) {
    for (std::size_t i = 0; i < p.size();) {
        const char32_t c = Decode(p, i);
        if (c == '?') {
            tokens_.push_back({Op::AnyChar, 0, 0});
        } else if (c == '#') {
            tokens_.push_back({Op::Digit, 0, 0});
        } else if (c == '*') {
            if (tokens_.empty() || tokens_.back().op != Op::Star)
                tokens_.push_back({Op::Star, 0, 0});
        } else if (c == '[') {
            if (!ReadSet(p, i))
                return false;
        } else {
            tokens_.push_back({Op::Char, Upper(c), 0});
        }
    }
    return true;
}

// The list after a "[", up to the first "]": false when it is not closed or
// holds a range written high to low.
bool CompiledPattern::ReadSet(std::string_view p, std::size_t& i) {
    std::vector<char32_t> list;
    bool closed = false;
    while (i < p.size()) {
        const char32_t d = Decode(p, i);
        if (d == ']') {
            closed = true;
            break;
        }
        list.push_back(d);
    }
    if (!closed)
        return false;
    Set set;
    std::size_t k = 0;
    if (!list.empty() && list[0] == '!') {
        set.negated = true;
        k = 1;
    }
    for (; k < list.size(); ++k) {
        if (k + 2 < list.size() && list[k + 1] == '-') {
            if (list[k] > list[k + 2])
                return false; // a range written high to low
            set.ranges.emplace_back(list[k], list[k + 2]);
            k += 2;
        } else {
            set.ranges.emplace_back(list[k], list[k]);
        }
    }
    tokens_.push_back({Op::Set, 0, static_cast<uint32_t>(sets_.size())});
    sets_.push_back(std::move(set));
    return true;
}

// Whether tokens [from, to) are ASCII characters only (NUL aside); if so,
// they become literal_.
bool CompiledPattern::LiteralRun(std::size_t from, std::size_t to) {
    std::string lit;
    for (std::size_t k = from; k < to; ++k) {
        const Token& t = tokens_[k];
        const char c = t.op == Op::Char && t.ch < 0x80 ? static_cast<char>(t.ch) : 0;
        if (!c)
            return false;
        lit += c;
    }
    literal_ = std::move(lit);
    return true;
}

// Shapes that a plain comparison decides: "*", "NAME", "*LITERAL", "LITERAL*".
void CompiledPattern::ChooseShape(Matcher matcher) {
    const std::size_t n = tokens_.size();
    const bool hasStar = std::any_of(tokens_.begin(), tokens_.end(), [](const Token& t) { return t.op == Op::Star; });
    if (matcher == Matcher::General) {
        // No shortcut of any kind: the reference the others are held to.
        shape_ = Shape::General;
        first_ = last_ = AsciiSet{};
        minChars_ = 0;
    } else if (n == 1 && tokens_[0].op == Op::Star)
        shape_ = Shape::Everything;
    else if (!hasStar && LiteralRun(0, n))
        shape_ = Shape::Exact;
    else if (tokens_[0].op == Op::Star && n > 1 && LiteralRun(1, n))
        shape_ = Shape::Suffix;
    else if (tokens_[n - 1].op == Op::Star && n > 1 && LiteralRun(0, n - 1))
        shape_ = Shape::Prefix;
    else if (SplitAtStars())
        shape_ = Shape::Segments;
    else
        shape_ = Shape::General;
}

// Stars and ASCII literals only ("*.~*", "~*.*"): such a pattern is decided by
// finding its runs in order, without backtracking.
bool CompiledPattern::SplitAtStars() {
    std::vector<std::string> segments(1);
    for (const Token& t : tokens_) {
        if (t.op == Op::Star) {
            segments.emplace_back();
        } else if (t.op == Op::Char && t.ch < 0x80) {
            segments.back() += static_cast<char>(t.ch);
        } else {
            return false;
        }
    }
    if (segments.size() < 2)
        return false;
    for (const std::string& run : segments)
        for (const char c : run)
            if (c >= 'A' && c <= 'Z')
                segmentLetters_ = true;
    // The last character without case of the first inner run that has one:
    // the first is often the dot of an extension, which nearly every name has.
    for (std::size_t k = 1; k + 1 < segments.size() && !required_; ++k)
        for (const char c : segments[k])
            if (c < 'A' || c > 'Z')
                required_ = c;
    segments_ = std::move(segments);
    return true;
}

// `c` is the name's character as it stands.
bool CompiledPattern::Accepts(const Token& t, char32_t c) const {
    switch (t.op) {
    case Op::Char: return Upper(c) == t.ch;
    case Op::AnyChar: return true;
    case Op::Digit: return c >= '0' && c <= '9';
    case Op::Set: return sets_[t.set].Accepts(c);
    case Op::Star: return false;
    }
    return false;
}

CompiledPattern::AsciiSet CompiledPattern::Takes(const Token& t) const {
    AsciiSet set;
    if (t.op == Op::Star || t.op == Op::AnyChar)
        return set;
    set.bits[0] = set.bits[1] = 0;
    // Each ASCII character as a name may hold it, in either case: the
    // matcher's own test, so that the set is exact for whatever the token is.
    for (char32_t c = 0; c < 0x80; ++c)
        if (Accepts(t, c)) {
            const char32_t upper = Upper(c);
            set.bits[upper >> 6] |= uint64_t{1} << (upper & 63);
        }
    return set;
}

std::vector<std::string> CompiledPattern::Extensions(bool& is) const {
    is = false;
    std::vector<std::string> extensions;
    // "*." and then characters each of which takes a few ASCII characters
    // (exactly those Takes gives: a name's EXT of ASCII is decided by them
    // alone), and no dot: the dot must be the name's last, as EXT holding
    // another would need it.
    if (shape_ == Shape::Never)
        return extensions;
    if (tokens_.size() < 2 || tokens_[0].op != Op::Star || tokens_[1].op != Op::Char || tokens_[1].ch != '.')
        return extensions;
    extensions.emplace_back();
    for (std::size_t k = 2; k < tokens_.size(); ++k) {
        const Token& t = tokens_[k];
        if (t.op == Op::Star || t.op == Op::AnyChar)
            return {};
        if (t.op == Op::Char && t.ch >= 0x80)
            return {}; // only a name outside ASCII can hold it, which the index never decides
        const AsciiSet takes = Takes(t);
        std::vector<std::string> longer;
        for (unsigned c = 0; c < 0x80; ++c)
            if (takes.Has(c)) {
                if (c == '.')
                    return {};
                for (const std::string& e : extensions)
                    longer.push_back(e + static_cast<char>(c));
            }
        if (longer.empty() || longer.size() > kMostExtensions)
            return {};
        extensions = std::move(longer);
    }
    is = true;
    return extensions;
}

bool CompiledPattern::MatchShape(std::string_view name) const {
    const std::size_t L = literal_.size();
    switch (shape_) {
    case Shape::Never: return false;
    case Shape::Everything: return true;
    case Shape::Exact:
        if (name.size() == L) {
            for (std::size_t k = 0; k < L; ++k)
                if (AsciiUpper(name[k]) != literal_[k])
                    return false;
            return true;
        }
        // Longer names can only match when some non-ASCII character upper-cases
        // to an ASCII one.
        return name.size() > L && HasNonAscii(name) && MatchGeneral(name);
    case Shape::Suffix:
        if (name.size() < L)
            return false;
        for (std::size_t k = 1; k <= L; ++k) {
            const char c = name[name.size() - k];
            if (!IsAscii(c))
                return MatchGeneral(name);
            if (AsciiUpper(c) != literal_[L - k])
                return false;
        }
        return true;
    case Shape::Prefix:
        if (name.size() < L)
            return false;
        for (std::size_t k = 0; k < L; ++k) {
            const char c = name[k];
            if (!IsAscii(c))
                return MatchGeneral(name);
            if (AsciiUpper(c) != literal_[k])
                return false;
        }
        return true;
    case Shape::Segments:
        if (name.size() < minChars_)
            return false;
        // Matches has already refused names that lack the character of the
        // inner runs it looks for first (required_).
        // A match of the runs byte by byte is a match. A refusal is final unless
        // some character outside ASCII upper-cases to an ASCII one (a dotless i
        // to I); only then does the full match have to look again. Such a
        // character upper-cases to a letter: runs without one ("*.~*") need no
        // second look.
        if (MatchSegments(name))
            return true;
        return segmentLetters_ && HasNonAscii(name) && UpperCasesIntoAscii(name) && MatchGeneral(name);
    case Shape::General:
        // Matches has already refused names whose first or last character
        // rules them out.
        if (name.size() < minChars_)
            return false;
        return MatchGeneral(name);
    }
    return false;
}

// Matches the runs against the bytes of a name at least minChars_ long (so the
// first and the last run cannot overlap). A byte outside ASCII equals no
// letter of a run; the stars take such characters whatever they are. The runs
// between the first and the last are taken at their first occurrence: a later
// one would only leave less room for the rest.
bool CompiledPattern::MatchSegments(std::string_view name) const {
    const std::string& head = segments_.front();
    const std::string& tail = segments_.back();
    if (!EqualsUpper(name, head) || !EqualsUpper(name.substr(name.size() - tail.size()), tail))
        return false;
    std::size_t from = head.size();
    const std::size_t to = name.size() - tail.size();
    for (std::size_t k = 1; k + 1 < segments_.size(); ++k) {
        const std::size_t at = FindUpper(name.substr(from, to - from), segments_[k]);
        if (at == std::string_view::npos)
            return false;
        from += at + segments_[k].size();
    }
    return true;
}

// Whole-name match with the usual single-star backtracking: on a mismatch the
// last star takes one more character. Every token but the star takes exactly one
// character, so this is exact and needs no allocation.
bool CompiledPattern::MatchGeneral(std::string_view name) const {
    const std::size_t T = tokens_.size();
    std::size_t ti = 0, ni = 0;
    std::size_t starTi = T, starNi = 0;
    while (ni < name.size()) {
        if (ti < T && tokens_[ti].op == Op::Star) {
            starTi = ti++;
            starNi = ni;
            continue;
        }
        if (ti < T) {
            std::size_t next = ni;
            if (Accepts(tokens_[ti], Decode(name, next))) {
                ni = next;
                ++ti;
                continue;
            }
        }
        if (starTi == T)
            return false;
        ti = starTi + 1;
        Decode(name, starNi);
        ni = starNi;
    }
    while (ti < T && tokens_[ti].op == Op::Star)
        ++ti;
    return ti == T;
}

void PatternList::Set(const std::string& value) {
    const std::string_view text = value.empty() ? std::string_view("*") : std::string_view(value);
    useFilter_ = text != "*";
    ++generation_;
    patterns_.clear();
    // "|" is ASCII: it never stands inside a longer character.
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        patterns_.emplace_back(
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    candidates_.fill(0);
    for (std::size_t i = 0; i < patterns_.size() && i < kSkippable; ++i) {
        for (std::size_t c = 0; c < candidates_.size(); ++c)
            if (patterns_[i].CouldEndWith(static_cast<unsigned char>(c)))
                candidates_[c] |= uint64_t{1} << i;
    }
    Index();
}

namespace {

// `ext` is ASCII, at most seven bytes; one more than its length goes into the
// top byte, so that keys of different lengths differ and none is zero.
uint64_t ExtensionKey(std::string_view ext) {
    uint64_t key = uint64_t{ext.size() + 1} << 56;
    for (std::size_t k = 0; k < ext.size(); ++k)
        key |= uint64_t{static_cast<unsigned char>(AsciiUpper(ext[k]))} << (8 * k);
    return key;
}

} // namespace

void PatternList::Index() {
    table_.clear();
    hitIndices_.clear();
    others_.clear();
    otherCandidates_.fill(0);
    otherFirsts_.fill(0);
    indexed_ = patterns_.size() <= UINT16_MAX;
    if (!indexed_)
        return;
    std::vector<std::pair<uint64_t, uint16_t>> keyed;
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        bool is = false;
        const std::vector<std::string> extensions = patterns_[i].Extensions(is);
        // Each EXT of the pattern is one key; a name has one part after its
        // last dot, so the pattern is found at most once for it.
        if (is && extensions.front().size() <= kKeyBytes)
            for (const std::string& ext : extensions)
                keyed.emplace_back(ExtensionKey(ext), static_cast<uint16_t>(i));
        else
            others_.push_back(static_cast<uint16_t>(i));
    }
    for (std::size_t k = 0; k < others_.size() && k < kSkippable; ++k) {
        const CompiledPattern& pattern = patterns_[others_[k]];
        for (std::size_t c = 0; c < otherCandidates_.size(); ++c) {
            if (pattern.CouldEndWith(static_cast<unsigned char>(c)))
                otherCandidates_[c] |= uint64_t{1} << k;
            if (pattern.CouldStartWith(static_cast<unsigned char>(c)))
                otherFirsts_[c] |= uint64_t{1} << k;
        }
    }
    // By key, and within a key in list order.
    std::sort(keyed.begin(), keyed.end());
    std::vector<Extension> extensions;
    for (const auto& [key, index] : keyed) {
        if (extensions.empty() || extensions.back().key != key)
            extensions.push_back({key, static_cast<uint32_t>(hitIndices_.size()), 0});
        ++extensions.back().count;
        hitIndices_.push_back(index);
    }
    if (extensions.empty())
        return;
    // Open addressing, at most half full, so that a miss (most names) ends
    // at the first or second slot.
    std::size_t size = 4;
    while (size < 2 * extensions.size())
        size *= 2;
    table_.assign(size, Extension{0, 0, 0});
    tableShift_ = 64 - std::countr_zero(size);
    for (const Extension& e : extensions) {
        std::size_t slot = Slot(e.key);
        while (table_[slot].key != 0)
            slot = (slot + 1) & (size - 1);
        table_[slot] = e;
    }
}

PatternList::ExtensionHits PatternList::FindExtension(std::string_view name) const {
    ExtensionHits hits;
    if (!indexed_) {
        hits.unindexed = true;
        return hits;
    }
    if (table_.empty())
        return hits;
    // The last eight bytes of the name as one word, the last byte highest (a
    // shorter name padded with NULs below it), so that the last dot, the
    // bytes after it and their case are found without a loop. A name whose
    // last dot lies further back matches no EXT of the index.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull, kLow = 0x7F7F7F7F7F7F7F7Full;
    uint64_t word = 0;
    if (name.size() >= 8 && std::endian::native == std::endian::little) {
        std::memcpy(&word, name.data() + name.size() - 8, 8);
    } else {
        for (std::size_t k = 0; k < 8 && k < name.size(); ++k)
            word |= uint64_t{static_cast<unsigned char>(name[name.size() - 1 - k])} << (8 * (7 - k));
    }
    const uint64_t t = word ^ (kOnes * '.');
    const uint64_t dots = ~(((t & kLow) + kLow) | t | kLow); // 0x80 in each byte that is a dot
    if (dots == 0) {
        // No character outside ASCII upper-cases to a dot: the dot, if any,
        // is further back. A byte outside ASCII here may yet be an EXT's
        // letter (a dotless i, a long s) when the name is short enough.
        if ((word & kHigh) != 0)
            hits.unindexed = true;
        return hits;
    }
    const int dot = (63 - std::countl_zero(dots)) / 8; // the highest dot byte
    const std::size_t length = static_cast<std::size_t>(7 - dot);
    uint64_t ext = length ? word >> (8 * (dot + 1)) : 0;
    if ((ext & kHigh) != 0) {
        hits.unindexed = true; // a dotless i or a long s may yet be an EXT's letter
        return hits;
    }
    // ASCII upper case of every byte at once: 0x20 off each of "a" to "z".
    const uint64_t atLeastA = (ext + kOnes * (0x80 - 'a')) & kHigh;
    const uint64_t aboveZ = (ext + kOnes * (0x80 - 'z' - 1)) & kHigh;
    ext -= (atLeastA & ~aboveZ) >> 2;
    const uint64_t key = ext | (uint64_t{length + 1} << 56);
    for (std::size_t slot = Slot(key);; slot = (slot + 1) & (table_.size() - 1)) {
        const Extension& at = table_[slot];
        if (at.key == 0)
            return hits;
        if (at.key == key) {
            hits.first = hitIndices_.data() + at.first;
            hits.last = hits.first + at.count;
            return hits;
        }
    }
}

std::size_t PatternList::FirstMatch(std::string_view name) const {
    // ForEachMatch's first report, without the merge: the index's first hit
    // is its lowest, and the others are asked in list order only up to it.
    const ExtensionHits hits = FindExtension(name);
    if (hits.unindexed) {
        for (std::size_t i = NextCandidate(name, 0); i < patterns_.size(); i = NextCandidate(name, i + 1))
            if (patterns_[i].Matches(name))
                return i;
        return patterns_.size();
    }
    const std::size_t byExtension = hits.first != hits.last ? *hits.first : patterns_.size();
    for (uint64_t left = OtherMask(name); left; left &= left - 1) {
        const std::size_t i = others_[static_cast<std::size_t>(std::countr_zero(left))];
        if (i > byExtension)
            return byExtension;
        if (patterns_[i].Matches(name))
            return i;
    }
    for (std::size_t k = kSkippable; k < others_.size(); ++k) {
        const std::size_t i = others_[k];
        if (i > byExtension)
            return byExtension;
        if (patterns_[i].Matches(name))
            return i;
    }
    return byExtension;
}

std::string PatternList::Text() const {
    std::string out;
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (i)
            out += '|';
        out += patterns_[i].Text();
    }
    return out;
}

} // namespace fernwick

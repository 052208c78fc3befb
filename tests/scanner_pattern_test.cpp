/*
 * Checks how file names are matched against wildcard patterns and how a list written with "|"
 * becomes separate patterns. A list text goes into PatternList::Set, which splits it at every bar,
 * and each piece is then asked by its index whether it matches a name. A table fixes the expected
 * answers, and a further test holds CompiledPattern's default matcher against its general one. The
 * remaining tests cover the default list and the text a list reads back. Case rules outside ASCII
 * depend on LC_CTYPE, which is shared by the whole process, so tests that use such names set it
 * first.
 */
#include "Pattern.h"

#include "DefaultPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace fernwick {
namespace {

// One row of the table. The pattern must not contain a bar, because the test expects the list to
// hold exactly one piece.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class PatternMatch : public ::testing::TestWithParam<MatchCase> {
protected:
    // A program starts in the "C" locale, where changing case covers ASCII letters alone. The rows
    // that pair é with É need a UTF-8 locale.
    static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_P(PatternMatch, WholeNameRegardlessOfCase) {
    const auto& c = GetParam();
    PatternList list;
    list.Set(c.pattern);
    // The next line reads element 0, so the test stops here if the text was not taken as a single
    // pattern.
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].Matches(c.name), c.matches) << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

// "[_-z]" shows the case rule in numbers: "A" is 65 and lies outside 95 to 122, but its lower case
// "a" is 97 and lies inside; "^" is 94 and has no other case. The long run of "a" against
// "*a*a*a*a*b" can be divided among the stars in very many ways, so a matcher that tries them all
// becomes slow. "\xff" and "abc" are separate literals because a hex escape takes in every hex
// digit after it, and a, b and c are hex digits.
INSTANTIATE_TEST_SUITE_P(
    Table, PatternMatch,
    ::testing::Values(
        // Literal names and case.
        MatchCase{"mscreate.dir", "MSCREATE.DIR", true}, MatchCase{"mscreate.dir", "mscreate.dir2", false},
        MatchCase{"mscreate.dir", "xmscreate.dir", false}, MatchCase{"*.tmp", "report.TMP", true},
        MatchCase{"*.tmp", "report.tmp.txt", false}, MatchCase{"*.tmp", ".tmp", true}, MatchCase{"*.tmp", "tmp", false},
        MatchCase{"~*", "~lock", true}, MatchCase{"~*", "lock~", false},
        // "*" takes any run, the empty one included; "*.*" needs a dot.
        MatchCase{"*.*", "README", false}, MatchCase{"*.*", "a.b", true}, MatchCase{"*.*", ".", true},
        MatchCase{"*.~*", "doc.~1", true}, MatchCase{"*.~*", "doc.~", true}, MatchCase{"*.~*", "doc~.1", false},
        MatchCase{"~*.*", "~$doc.docx", true}, MatchCase{"*.*~", "notes.txt~", true},
        MatchCase{"*.*~", "notes~", false}, MatchCase{"a*b*c", "aXXbYYc", true}, MatchCase{"a*b*c", "aXXcYYb", false},
        MatchCase{"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // "?" and "#".
        MatchCase{"0???????.nch", "01234567.NCH", true}, MatchCase{"0???????.nch", "0123456.nch", false},
        MatchCase{"0???????.nch", "012345678.nch", false}, MatchCase{"0???????.nch", "11234567.nch", false},
        MatchCase{"file#.log", "file7.log", true}, MatchCase{"file#.log", "fileX.log", false},
        MatchCase{"file#.log", "file.log", false},
        // Brackets.
        MatchCase{"[a-c]x", "Bx", true}, MatchCase{"[a-c]x", "dx", false}, MatchCase{"[!a-c]x", "dx", true},
        MatchCase{"[!a-c]x", "ax", false}, MatchCase{"[-a]", "-", true}, MatchCase{"[a-]", "-", true},
        MatchCase{"[a-]", "b", false}, MatchCase{"[*]", "*", true}, MatchCase{"[*]", "x", false},
        MatchCase{"[?#[]z", "#z", true}, MatchCase{"[?#[]z", "[z", true}, MatchCase{"[?#[]z", "az", false},
        MatchCase{"a]", "A]", true}, MatchCase{"[0-9][0-9].log", "42.log", true},
        // A list is taken as written; a character is in it when it, or its upper or
        // lower case, is.
        MatchCase{"[a-c]", "B", true}, MatchCase{"[A-C]", "b", true}, MatchCase{"[!a-c]", "b", false},
        MatchCase{"[!a-c]", "B", false}, MatchCase{"[!a-c]", "d", true}, MatchCase{"[_-z]", "_", true},
        MatchCase{"[_-z]", "a", true}, MatchCase{"[_-z]", "A", true}, // as "a"
        MatchCase{"[_-z]", "^", false},                               // just below "_"
        MatchCase{"[A-z]", "_", true},                                // between "Z" and "a", as written
        MatchCase{"[!A-z]", "_", false}, MatchCase{"[xy]z", "XZ", true},
        MatchCase{"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},  // é in à-ÿ
        MatchCase{"[\xc3\xa0-\xc3\xbf]", "\xc3\x89", true},  // É, as é
        MatchCase{"[\xc3\xa0-\xc3\xbf]", "\xc5\x81", false}, // Ł lies between À and Ÿ, not between à and ÿ
        MatchCase{"[\xc3\xa0-\xc3\xbf]", "\xc3\x97", false}, // × neither, in either case
        // Invalid patterns match nothing, not even their own text.
        MatchCase{"[abc", "[abc", false}, MatchCase{"[abc", "a", false}, MatchCase{"[z-a]", "m", false},
        // Characters outside ASCII are characters, not bytes.
        MatchCase{"?.txt", "\xc3\xa9.txt", true},          // é is one character
        MatchCase{"\xc3\xa9*", "\xc3\x89T\xc3\x89", true}, // é matches É
        MatchCase{"*.\xc3\xa9", "A.\xc3\x89", true},
        // A byte that is not valid UTF-8 is a character of its own.
        MatchCase{"?.tmp", "\xff.tmp", true}, MatchCase{"*.tmp", "\xff\xfe.TMP", true},
        MatchCase{"\xff*",
                  "\xff"
                  "abc",
                  true},
        MatchCase{"\xfe*",
                  "\xff"
                  "abc",
                  false}));

// The shapes with a plain comparison of their own ("NAME", "*LITERAL",
// "LITERAL*", stars between literals) and the quick refusals by a name's first
// or last character must answer as the full matcher does.
TEST(PatternShapes, AnswerAsTheGeneralMatcherDoes) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // Covers each shape with a comparison of its own beside patterns that need the full matcher.
    // Those with "?", "#" or brackets at one end matter for the quick refusals, since there the
    // first or last character is not a literal one.
    const std::vector<std::string> patterns = {
        "*",
        "*.tmp",
        "*.TMP",
        "*.t?p",
        "**.tmp",
        "tmp*",
        "*tmp*",
        "mscreate.dir",
        "0???????.nch",
        "~*",
        "~*.*",
        "*.~*",
        "*.*~",
        "*.---",
        "*.*",
        "*.",
        ".*",
        "a*b*c",
        "*a*a*b",
        "a",
        "*a",
        "a*",
        "#*",
        "*#",
        "file#.log",
        "[a-c]*",
        "*[!0-9]",
        "[_-z]*.tmp",
        "?*.tmp",
        "i.tmp",
        "*\xc3\xa9",
        "\xc3\xa9*",
        "*.\xc3\xa9*",
        "stra\xc3\x9f"
        "e",
        "*\xff",
        "\xff*",
        "",
    };
    // Includes names shorter than some literals, the empty name, and letters whose upper case is
    // an ASCII letter. Dotless i against "i.tmp" is such a pair: a refusal that compares first
    // characters must treat case exactly as the general matcher does.
    const std::vector<std::string> names = {
        "",
        "a",
        "A",
        ".",
        "..",
        "tmp",
        ".tmp",
        "a.tmp",
        "A.TMP",
        "a.Tmp",
        "x.tmp.txt",
        "tmpfile",
        "TMP.old",
        "mscreate.dir",
        "MSCREATE.DIR",
        "mscreate.dir2",
        "01234567.nch",
        "0123456.nch",
        "~lock.doc",
        "doc.~1",
        "doc.~",
        "notes.txt~",
        "file.---",
        "aXbYc",
        "aXcYb",
        "aaaab",
        "file7.log",
        "7",
        "x7",
        "name.with.many.dots",
        "_x.tmp",
        "Bx",
        "\xc3\xa9t\xc3\xa9.tmp",
        "\xc3\x89T\xc3\x89",
        "x.\xc3\x89t\xc3\xa9",
        "\xc4\xb1.tmp", // dotless i, which upper-cases to I
        "\xc5\xbf.tmp", // long s, which upper-cases to S
        "STRA\xc3\x9f"
        "E",
        "strasse",
        "\xff.tmp",
        "\xff\xfe",
        "a\xff",
        "\xe6\x97\xa5\xe6\x9c\xac.tmp",
    };
    for (const auto& p : patterns) {
        // The second argument forces the general matcher for the same pattern. This compares the
        // two with each other and not with known answers; those come from the table above.
        const CompiledPattern fast(p), general(p, CompiledPattern::Matcher::General);
        for (const auto& n : names)
            EXPECT_EQ(fast.Matches(n), general.Matches(n)) << "pattern \"" << p << "\", name \"" << n << "\"";
    }
}

TEST(DefaultPatterns, TheDefaultListCatchesJunkAndLeavesTheRest) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    PatternList list;
    list.Set(kDefaultPatternList);
    // A name counts as junk as soon as one pattern of the list takes it.
    auto anyMatches = [&](const std::string& name) {
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (list[i].Matches(name))
                return true;
        return false;
    };
    // The false rows include near misses: "1234567.nch" has one digit fewer than "01234567.nch"
    // and lacks the leading 0.
    const std::pair<const char*, bool> cases[] = {
        {"~WRL0001.tmp", true}, {"~$report.docx", true}, {"report.doc~", true},  {"doc.~1", true},
        {"x.---", true},        {"setup._MP", true},     {"a.old", true},        {"x.syd", true},
        {"FILE0000.CHK", true}, {"help.gid", true},      {"01234567.nch", true}, {"APP.EXE-1234.pf", true},
        {"letter.doc", false},  {"backup.bak", false},   {"core.dmp", false},    {"mscreate.dir", false},
        {"1234567.nch", false}, {"README", false},
    };
    for (const auto& [name, junk] : cases)
        EXPECT_EQ(anyMatches(name), junk) << name;
}

TEST(DefaultPatterns, TheDefaultListIsMadeOfTheEntriesOffered) {
    // The last entry is left out here, so it is neither checked for bars nor accepted as a match
    // for a piece of the default list.
    std::vector<std::string> offered(kPatternListEntries.begin(), kPatternListEntries.end() - 1);
    for (const auto& entry : offered)
        EXPECT_EQ(entry.find('|'), std::string::npos) << entry << " is one pattern";
    const std::string list = kDefaultPatternList;
    // The condition is <= so that an empty piece after a final bar is checked as well. For "a|b",
    // of size 3, the pieces start at 0 and 2; the next start is 4, which ends the loop.
    for (std::size_t start = 0, bar; start <= list.size(); start = bar + 1) {
        bar = list.find('|', start);
        if (bar == std::string::npos)
            bar = list.size();
        const std::string piece = list.substr(start, bar - start);
        EXPECT_NE(std::find(offered.begin(), offered.end(), piece), offered.end()) << piece << " is not offered";
    }
}

TEST(PatternList, StoresUpperCaseSplitAtEveryBar) {
    struct Case {
        const char* set;
        const char* readBack;
        std::size_t patterns;
        // False only for an empty text and for a lone "*". "*|*" still counts as a filter,
        // although each of its pieces takes every name.
        bool useFilter;
    };
    // An empty text reads back as "*". The ß stays as it is, because it has no upper case that is
    // a single character in this conversion, while the letters around it do change.
    const Case cases[] = {
        {"", "*", 1, false},
        {"*", "*", 1, false},
        {"*.tmp", "*.TMP", 1, true},
        {"*.~*|~*.*", "*.~*|~*.*", 2, true},
        {"a| b |", "A| B |", 3, true}, // blanks and the empty piece stay
        {"*|*", "*|*", 2, true},
        {"stra\xc3\x9f"
         "e",
         "STRA\xc3\x9f"
         "E",
         1, true},
    };
    std::setlocale(LC_CTYPE, "C.UTF-8");
    for (const auto& c : cases) {
        PatternList list;
        list.Set(c.set);
        EXPECT_EQ(list.Text(), c.readBack) << c.set;
        EXPECT_EQ(list.Size(), c.patterns) << c.set;
        EXPECT_EQ(list.UseFilter(), c.useFilter) << c.set;
    }
}

TEST(PatternList, EmptyPieceMatchesNothingButTheOthersStillDo) {
    PatternList list;
    list.Set("*.tmp||*.old");
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list[0].Matches("a.tmp"));
    // An empty text as a whole stands for "*", but an empty piece between bars must not, or one
    // doubled bar would make the list match every file.
    EXPECT_FALSE(list[1].Matches("a.tmp"));
    EXPECT_FALSE(list[1].Matches(""));
    EXPECT_TRUE(list[2].Matches("a.OLD"));
}

} // namespace
} // namespace fernwick

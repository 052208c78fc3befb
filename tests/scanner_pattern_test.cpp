#include "Pattern.h"

#include <gtest/gtest.h>

#include <clocale>

namespace fernwick {
namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class PatternMatch : public ::testing::TestWithParam<MatchCase> {
protected:
    static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_P(PatternMatch, WholeNameRegardlessOfCase) {
    const auto& c = GetParam();
    PatternList list;
    list.Set(c.pattern);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].Matches(c.name), c.matches) << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, PatternMatch, ::testing::Values(
    // Literal names and case.
    MatchCase{"mscreate.dir", "MSCREATE.DIR", true},
    MatchCase{"mscreate.dir", "mscreate.dir2", false},
    MatchCase{"mscreate.dir", "xmscreate.dir", false},
    MatchCase{"*.tmp", "report.TMP", true},
    MatchCase{"*.tmp", "report.tmp.txt", false},
    MatchCase{"*.tmp", ".tmp", true},
    MatchCase{"*.tmp", "tmp", false},
    MatchCase{"~*", "~lock", true},
    MatchCase{"~*", "lock~", false},
    // "*" takes any run, the empty one included; "*.*" needs a dot.
    MatchCase{"*.*", "README", false},
    MatchCase{"*.*", "a.b", true},
    MatchCase{"*.*", ".", true},
    MatchCase{"*.~*", "doc.~1", true},
    MatchCase{"*.~*", "doc.~", true},
    MatchCase{"*.~*", "doc~.1", false},
    MatchCase{"~*.*", "~$doc.docx", true},
    MatchCase{"*.*~", "notes.txt~", true},
    MatchCase{"*.*~", "notes~", false},
    MatchCase{"a*b*c", "aXXbYYc", true},
    MatchCase{"a*b*c", "aXXcYYb", false},
    MatchCase{"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    // "?" and "#".
    MatchCase{"0???????.nch", "01234567.NCH", true},
    MatchCase{"0???????.nch", "0123456.nch", false},
    MatchCase{"0???????.nch", "012345678.nch", false},
    MatchCase{"0???????.nch", "11234567.nch", false},
    MatchCase{"file#.log", "file7.log", true},
    MatchCase{"file#.log", "fileX.log", false},
    MatchCase{"file#.log", "file.log", false},
    // Brackets.
    MatchCase{"[a-c]x", "Bx", true},
    MatchCase{"[a-c]x", "dx", false},
    MatchCase{"[!a-c]x", "dx", true},
    MatchCase{"[!a-c]x", "ax", false},
    MatchCase{"[-a]", "-", true},
    MatchCase{"[a-]", "-", true},
    MatchCase{"[a-]", "b", false},
    MatchCase{"[*]", "*", true},
    MatchCase{"[*]", "x", false},
    MatchCase{"[?#[]z", "#z", true},
    MatchCase{"[?#[]z", "[z", true},
    MatchCase{"[?#[]z", "az", false},
    MatchCase{"a]", "A]", true},
    MatchCase{"[0-9][0-9].log", "42.log", true},
    // Invalid patterns match nothing, not even their own text.
    MatchCase{"[abc", "[abc", false},
    MatchCase{"[abc", "a", false},
    MatchCase{"[z-a]", "m", false},
    // Characters outside ASCII are characters, not bytes.
    MatchCase{"?.txt", "\xc3\xa9.txt", true},          // é is one character
    MatchCase{"\xc3\xa9*", "\xc3\x89T\xc3\x89", true}, // é matches É
    MatchCase{"*.\xc3\xa9", "A.\xc3\x89", true},
    // A byte that is not valid UTF-8 is a character of its own.
    MatchCase{"?.tmp", "\xff.tmp", true},
    MatchCase{"*.tmp", "\xff\xfe.TMP", true},
    MatchCase{"\xff*", "\xff" "abc", true},
    MatchCase{"\xfe*", "\xff" "abc", false}));

TEST(PatternList, StoresUpperCaseSplitAtEveryBar) {
    struct Case {
        const char* set;
        const char* readBack;
        std::size_t patterns;
        bool useFilter;
    };
    const Case cases[] = {
        {"", "*", 1, false},
        {"*", "*", 1, false},
        {"*.tmp", "*.TMP", 1, true},
        {"*.~*|~*.*", "*.~*|~*.*", 2, true},
        {"a| b |", "A| B |", 3, true}, // blanks and the empty piece stay
        {"*|*", "*|*", 2, true},
        {"stra\xc3\x9f" "e", "STRA\xc3\x9f" "E", 1, true},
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
    EXPECT_FALSE(list[1].Matches("a.tmp"));
    EXPECT_FALSE(list[1].Matches(""));
    EXPECT_TRUE(list[2].Matches("a.OLD"));
}

} // namespace
} // namespace fernwick

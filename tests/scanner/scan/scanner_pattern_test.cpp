/*
 * Tests file-name matching three ways: tables of hand-written answers, the fast matcher compared
 * with the general one, and a list's index compared with its patterns asked one at a time. A
 * '|'-separated text goes into PatternList::Set, and the tests then query single patterns by index
 * or the whole list through ForEachMatch and FirstMatch. The comparisons show only that two routes
 * agree; the tables pin down which answer is right. Case folding depends on the process-wide
 * LC_CTYPE locale, so tests that use characters outside ASCII set it before they build a pattern.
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

// One row of the table: a single pattern, a name, and whether the pattern must match the whole
// name. A '|' in the pattern would split it in two and fail the size check before anything is
// matched. Both strings are UTF-8 bytes that end at the first NUL.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// The locale is set once, before the first row runs, because the rows with é and É need
// upper-casing beyond ASCII. setlocale acts on the whole process, so the setting stays in force
// for tests that run later.
class PatternMatch : public ::testing::TestWithParam<MatchCase> {
protected:
    static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

// Goes through PatternList rather than CompiledPattern, so a row also covers the upper-casing that
// Set applies to the text. The size check is an ASSERT because list[0] is read right after it.
TEST_P(PatternMatch, WholeNameRegardlessOfCase) {
    const auto& c = GetParam();
    PatternList list;
    list.Set(c.pattern);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].Matches(c.name), c.matches) << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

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
    // This test has no fixture, so it sets the locale itself. It does so before compiling, so that
    // both matchers work under the same case rules.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // Next to the plain shapes stand close relatives that are not plain, such as "*.t?p" beside
    // "*.tmp", and patterns that begin or end in a bracket or "#", where the first or last
    // character is a set rather than one fixed character.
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
        "*.sw[a-p]",
        "[#]?*[#]",
        ".~lock.?*[#]",
        "core.#",
        "*[\xc4\xb1]",
        "[\xc5\xbf]*",
        "[!a-z]*",
        "*[a-c#]",
        "",
    };
    const std::vector<std::string> names = {
        "",
        "a",
        ".notes.txt.swp",
        "x.SWO",
        "x.swq",
        "#notes#",
        "#",
        ".~lock.report.odt#",
        "core.7",
        "CORE.x",
        "x\xc4\xb1",
        "xI",
        "si",
        "Si",
        "7a",
        "Zc",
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
        // The second argument forces the general matcher, while the one-argument form may pick a
        // quicker comparison. Both are compiled once per pattern and then asked about the full set
        // of names, so a new entry in either list is crossed with the whole of the other.
        const CompiledPattern fast(p), general(p, CompiledPattern::Matcher::General);
        for (const auto& n : names)
            EXPECT_EQ(fast.Matches(n), general.Matches(n)) << "pattern \"" << p << "\", name \"" << n << "\"";
    }
}

TEST(DefaultPatterns, TheDefaultListCatchesJunkAndLeavesTheRest) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    PatternList list;
    list.Set(kDefaultPatternList);
    // Asks the patterns in list order and stops at the first hit. It reads the list directly,
    // without ForEachMatch, so a failure here points at a pattern or at the default list and not
    // at the index.
    auto anyMatches = [&](const std::string& name) {
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (list[i].Matches(name))
                return true;
        return false;
    };
    // The names expected to be left alone matter as much as the junk, since they catch a default
    // pattern that has grown too wide. "1234567.nch" is the near miss of "01234567.nch": one
    // character shorter and without the leading 0.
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

// Checks one direction only: a piece of the default list must be among the offered entries. An
// offered entry that the default list does not use is fine.
TEST(DefaultPatterns, TheDefaultListIsMadeOfTheEntriesOffered) {
    // The last element of kPatternListEntries is left out, so it is neither checked for a bar nor
    // accepted as a piece of the default list. The array must have at least one element, and its
    // order matters here.
    std::vector<std::string> offered(kPatternListEntries.begin(), kPatternListEntries.end() - 1);
    // An entry with a bar in it could never equal a piece below, because the pieces are cut at the
    // bars.
    for (const auto& entry : offered)
        EXPECT_EQ(entry.find('|'), std::string::npos) << entry << " is one pattern";
    const std::string list = kDefaultPatternList;
    // The condition is <= so that a bar at the very end still yields a last, empty piece. For "a|"
    // the pieces start at 0 and 2, and 2 equals the size. Set counts pieces the same way.
    for (std::size_t start = 0, bar; start <= list.size(); start = bar + 1) {
        bar = list.find('|', start);
        // Without this step bar + 1 would wrap from npos to 0 and the loop would start over
        // forever. With it, start becomes size + 1 after the last piece and the loop ends.
        if (bar == std::string::npos)
            bar = list.size();
        const std::string piece = list.substr(start, bar - start);
        EXPECT_NE(std::find(offered.begin(), offered.end(), piece), offered.end()) << piece << " is not offered";
    }
}

TEST(PatternList, StoresUpperCaseSplitAtEveryBar) {
    // The input to Set, and what Text, Size and UseFilter must return afterwards.
    struct Case {
        const char* set;
        const char* readBack;
        std::size_t patterns;
        bool useFilter;
    };
    // An empty text reads back as "*", which is one pattern and no filter. "*|*" does count as a
    // filter, although both its pieces match any name, so UseFilter cannot be read as "something
    // may be refused". "a| b |" gives "A", " B " and an empty piece, hence 3. The ß stays as it is
    // because it has no upper case of a single character here.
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
        // A new list for each row, so that no text or pattern from the row before can hide a
        // failure.
        PatternList list;
        list.Set(c.set);
        EXPECT_EQ(list.Text(), c.readBack) << c.set;
        EXPECT_EQ(list.Size(), c.patterns) << c.set;
        EXPECT_EQ(list.UseFilter(), c.useFilter) << c.set;
    }
}

// An empty piece between bars differs from an empty text, which stands for "*". The piece refuses
// even the empty name, but it keeps its index, so "*.old" is found at 2 and not at 1.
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

namespace fernwick {
namespace {

// The patterns of `list` that ForEachMatch reports for `name`, in the order it
// reports them.
std::vector<std::size_t> Reported(const PatternList& list, std::string_view name) {
    std::vector<std::size_t> out;
    // Returning true asks for the next match; false would end the reports early.
    list.ForEachMatch(name, [&](std::size_t i) {
        out.push_back(i);
        return true;
    });
    return out;
}

// Each pattern asked on its own, in list order: what the index must agree with.
std::vector<std::size_t> AskedOneByOne(const PatternList& list, std::string_view name) {
    // Does not use ForEachMatch, so it serves as the reference for it. The indices come out
    // ascending and without repeats, so comparing the two vectors also catches a wrong order or a
    // pattern reported twice.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (list[i].Matches(name))
            out.push_back(i);
    return out;
}

// One row for a whole list. The numbers in `reported` are positions in the list, counted from 0
// with empty pieces included.
struct ListCase {
    const char* what;
    const char* list;
    const char* name;
    std::vector<std::size_t> reported;
    // A character outside ASCII that `reported` needs the platform to
    // upper-case to an ASCII letter (C.UTF-8 does so for a dotless i and a
    // long s, Windows need not), and what is reported where it does not.
    const char* folds = nullptr;
    // Read only when `folds` is set and the platform leaves that character outside ASCII.
    std::vector<std::size_t> otherwise = {};
};

// Sets the locale again instead of relying on the other fixture, whose set-up does not run when a
// test filter selects only this suite.
class PatternListMatch : public ::testing::TestWithParam<ListCase> {
protected:
    static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_P(PatternListMatch, EveryMatchingPatternOnceInListOrder) {
    const auto& c = GetParam();
    PatternList list;
    list.Set(c.list);
    // A null `folds` means that the row does not depend on the platform. Otherwise the first byte
    // of the upper-cased text decides: a dotless i that becomes "I" gives 0x49, below 0x80, while
    // one left alone still starts with 0xC4. The cast is needed because plain char may be signed,
    // and 0xC4 would then be negative and pass as ASCII.
    const bool folded = !c.folds || static_cast<unsigned char>(ToUpperName(c.folds)[0]) < 0x80;
    const auto& expected = folded ? c.reported : c.otherwise;
    // The index and the single patterns are both held to the written answer, so a fault they share
    // is caught too. As these are EXPECTs, a failing row shows whether one or both went wrong.
    EXPECT_EQ(Reported(list, c.name), expected) << c.what << ": list \"" << c.list << "\", name \"" << c.name << "\"";
    EXPECT_EQ(AskedOneByOne(list, c.name), expected) << c.what << " (each pattern on its own)";
}

// In "*.tmp|~*.*|*.TMP|*.*p", patterns found by extension alternate with others, so the reports
// have to be merged back into list order. "*.mp" must refuse "a._mp", where "mp" follows "_" and
// not a dot. The rows with kDefaultPatternList name fixed positions, so inserting or moving a
// default pattern means updating them. Tests are named by index because gtest allows only letters,
// digits and underscores in a name, which rules out the sentences in `what`.
INSTANTIATE_TEST_SUITE_P(
    Table, PatternListMatch,
    ::testing::Values(
        ListCase{
            "an extension of the index and a pattern of another shape before it", "~*.*|*.tmp", "~WRL0001.tmp", {0, 1}},
        ListCase{"the other shape after the extension", "*.tmp|~*.*", "~WRL0001.tmp", {0, 1}},
        ListCase{"one extension written in two cases, between others", "*.tmp|~*.*|*.TMP|*.*p", "~x.Tmp", {0, 1, 2, 3}},
        ListCase{"lower-case name, upper-case pattern", "*.TMP", "report.tmp", {0}},
        ListCase{"mixed-case name", "*.tmp", "report.tMp", {0}},
        ListCase{"only the other shape", "*.tmp|*.TMP|~*.*", "~x.doc", {2}},
        ListCase{"a pattern listed twice is reported twice", "*._mp|*.old|*._mp", "setup._MP", {0, 2}},
        ListCase{"the empty pattern matches nothing, its neighbours still do", "*.tmp||*.old", "a.old", {2}},
        ListCase{"no dot: no extension", "*.tmp|*.|*", "tmp", {2}},
        ListCase{"\"*.\" is the empty extension", "*.tmp|*.|*", "tmp.", {1, 2}},
        ListCase{"a dot at the start", "*.tmp|.*", ".tmp", {0, 1}},
        ListCase{"two dots at the start", "*.tmp", "..tmp", {0}}, ListCase{"only a dot", "*.|*.*", ".", {0, 1}},
        ListCase{"the part after the last dot counts", "*.tmp|*.txt", "a.tmp.txt", {1}},
        ListCase{"an extension with a dot of its own", "*.tmp.txt|*.txt", "a.tmp.txt", {0, 1}},
        ListCase{"seven bytes, the longest the index keeps", "*.abcdefg", "x.ABCDEFG", {0}},
        ListCase{"eight bytes, asked the other way", "*.abcdefgh|*.abcdefg", "x.abcdefgh", {0}},
        ListCase{"a name shorter than eight bytes", "*.b|*.c", "a.B", {0}},
        ListCase{"a longer extension that ends like a shorter one", "*.mp", "a._mp", {}},
        ListCase{"an extension that the name only begins with", "*.tmp", "a.tmpx", {}},
        ListCase{"a name outside ASCII before the dot", "*.tmp|*.old", "r\xc3\xa9sum\xc3\xa9.tmp", {0}},
        ListCase{"a name in CJK characters", "*.old", "\xe5\x86\x99\xe7\x9c\x9f.OLD", {0}},
        ListCase{"a dotless i upper-cases into the extension", "*.tmp|*.tmi", "a.tm\xc4\xb1", {1}, "\xc4\xb1", {}},
        ListCase{"a long s upper-cases into the extension", "*.bas|*.tmp", "x.ba\xc5\xbf", {0}, "\xc5\xbf", {}},
        ListCase{"a dotless i in a pattern of stars and runs", "*i*.t*|*.~*", "x\xc4\xb1.tmp", {0}, "\xc4\xb1", {}},
        ListCase{"a long s, and runs without a letter", "*.~*|*s*.*", "\xc5\xbf.~1", {0, 1}, "\xc5\xbf", {0}},
        ListCase{"an inner run of letters and a tilde, in lower case", "*e.~b*|*.*", "file.~bak", {0, 1}},
        ListCase{"the same without the tilde", "*e.~b*|*.*", "file.bak", {1}},
        ListCase{"an extension outside ASCII", "*.\xc3\xa9t\xc3\xa9|*.*", "x.\xc3\x89T\xc3\x89", {0, 1}},
        ListCase{"a byte that is not UTF-8 after the dot", "*.tmp|*.*", "a.tm\xff", {1}},
        ListCase{"the default list, a name two patterns match", kDefaultPatternList, "~WRL0001.TMP", {1, 4}},
        ListCase{"the default list, \"*._mp\" twice", kDefaultPatternList, "setup._mp", {5, 10}},
        ListCase{"the default list, a name of another shape", kDefaultPatternList, "01234567.NCH", {11}},
        ListCase{"the default list, no junk", kDefaultPatternList, "letter.doc", {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return "case" + std::to_string(info.index); });

TEST(PatternList, StopsWhenTheCallerSaysSo) {
    PatternList list;
    list.Set("~*.*|*.tmp|*.TMP");
    std::vector<std::size_t> told;
    list.ForEachMatch("~x.tmp", [&](std::size_t i) {
        told.push_back(i);
        // The first report makes the size 1 and asks for more; the second makes it 2 and stops.
        // "*.TMP" at index 2 matches as well, so a walk that ignored the answer would add a 2.
        return told.size() < 2;
    });
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 1}));
}

TEST(PatternList, AListSetAnewWhileReportingEndsTheReports) {
    PatternList list;
    list.Set("*.tmp|*.TMP|*.tmp");
    std::vector<std::size_t> told;
    list.ForEachMatch("a.tmp", [&](std::size_t i) {
        told.push_back(i);
        // Replaces the list from inside its own report. The callback still returns true, so the
        // end of the reports must come from the list noticing the change. Indices 1 and 2 matched
        // under the old text but no longer exist in the new list, which holds one pattern.
        list.Set("*.old");
        return true;
    });
    EXPECT_EQ(told, (std::vector<std::size_t>{0}));
}

// Lists drawn from a pool of patterns of every shape (the index's extensions
// among them, in both cases and repeated) against names of every kind: the
// index reports exactly what each pattern asked on its own says, in list
// order. Lists of more than 64 patterns reach the patterns that the
// last-character masks do not cover.
TEST(PatternList, TheIndexAgreesWithEachPatternAskedOnItsOwn) {
    // Drawn with repeats, so a list may hold the same extension several times. The empty pattern
    // is in the pool on purpose: within a longer list it is an empty piece, and drawn alone it
    // makes the text empty, which Set reads as "*". Both sides of the comparison ask the same
    // list, so either reading is fine.
    const std::vector<std::string> pool = {
        "*.tmp",
        "*.TMP",
        "*.Tmp",
        "*.old",
        "*._mp",
        "*.---",
        "*.~*",
        "~*.*",
        "*.*~",
        "*.",
        "*.*",
        "*",
        "0???????.nch",
        "*.b",
        "*.mp",
        "*.abcdefg",
        "*.abcdefgh",
        "*.tmp.txt",
        "*.tmi",
        "*.bas",
        "*.tm?",
        "*.[tx]mp",
        "mscreate.dir",
        ".*",
        "",
        "*.\xc3\xa9t\xc3\xa9",
        "*\xff",
        "a*",
        "*#",
        "*.pf",
        "**.tmp",
        "*.t*p",
        "*.sw[a-p]",
        "*.sw[!a-p]",
        "*.#",
        "*.t#p",
        "*.[a.]b",
        "*.[\xc4\xb1i]mp",
        "*.[\xc3\xa9"
        "e]",
        "*.[a-z][a-z][a-z]",
        "[#]?*[#]",
        "core.##",
    };
    // Many names sit on the edge of the extension rule. In "a..b" the last dot is followed by "b",
    // yet "*.[a.]b" matches too, because its bracket can take the second dot. An index that looked
    // only behind the last dot would miss that pattern.
    const std::vector<std::string> names = {
        "",
        ".",
        "..",
        "tmp",
        "tmp.",
        ".tmp",
        "..tmp",
        "a.tmp",
        "A.TMP",
        "a.tMp",
        "a.tmp.txt",
        "a.tmpx",
        "a._mp",
        "a.mp",
        "x.~1",
        "~x.doc",
        "~WRL0001.tmp",
        "notes.txt~",
        "01234567.nch",
        "x.ABCDEFG",
        "x.abcdefgh",
        "a.B",
        "a.tm\xc4\xb1",
        "x.ba\xc5\xbf",
        "r\xc3\xa9sum\xc3\xa9.tmp",
        "x.\xc3\x89T\xc3\x89",
        "a.tm\xff",
        "a\xff",
        "mscreate.dir",
        "file7",
        "APP.EXE-1234.pf",
        "x.t\xc3\xa9p",
        "\xe5\x86\x99.OLD",
        "name.with.many.dots",
        "abcdefgh.",
        "a.---",
        "~",
        "\xc3\xa9~x.doc",
        "Mscreate.dir",
        "0abc.nch",
        ".x.swp",
        "x.SWA",
        "x.swq",
        "x.sw",
        "a.7",
        "a.t7p",
        "a.b",
        "a..b",
        "x.IMP",
        "x.\xc4\xb1mp",
        "x.E",
        "x.\xc3\x89",
        "x.abc",
        "#autosave#",
        "core.42",
    };
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // A fixed seed gives the same lists in each run, so a failure can be repeated. Adding a
    // pattern to the pool changes which lists are drawn.
    uint32_t seed = 12345;
    auto next = [&] {
        // The uint32_t arithmetic wraps modulo 2^32 by definition. The low eight bits are dropped
        // because in a generator of this kind they repeat after short cycles, the lowest one
        // simply alternating, and the callers take remainders that depend on them.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        // Every tenth round draws 70 to 99 patterns, which always passes the limit of 64; the
        // others draw 1 to 16.
        const std::size_t size = round % 10 == 0 ? 70 + next() % 30 : 1 + next() % 16;
        std::string text;
        // The bar goes before each pattern except the first, so an empty pattern drawn last leaves
        // a bar at the end, and with it an empty last piece.
        for (std::size_t k = 0; k < size; ++k)
            text += (k ? "|" : "") + pool[next() % pool.size()];
        PatternList list;
        list.Set(text);
        for (const auto& name : names) {
            const auto expected = AskedOneByOne(list, name);
            // ASSERT ends the test at the first disagreement. One fault in the index would
            // otherwise be printed for a great many lists and names.
            ASSERT_EQ(Reported(list, name), expected) << "list \"" << text << "\", name \"" << name << "\"";
            // The walk's question for every file: the first of them, or none.
            ASSERT_EQ(list.FirstMatch(name), expected.empty() ? list.Size() : expected.front())
                << "first match: list \"" << text << "\", name \"" << name << "\"";
        }
    }
}

} // namespace
} // namespace fernwick

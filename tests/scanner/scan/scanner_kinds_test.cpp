// Reading the catalogues of leftover kinds: good ones give their kinds, a bad
// one is named with its line and why, and leaves out its kinds and nothing
// else; the shipped catalogues read clean.
#include "ScanFixture.h"

#include "LeftoverChecks.h"
#include "LeftoverKinds.h"
#include "Pattern.h"

namespace fernwick::test {
namespace {

// Keeps the order in which Kinds() gives the kinds, so the comparisons below check the order of
// the kinds as well as which ones are there.
std::vector<std::string> Ids(const cKindCatalogues& catalogues) {
    std::vector<std::string> ids;
    for (const auto& kind : catalogues.Kinds())
        ids.push_back(kind.id);
    return ids;
}

// Goes through Describe, so each problem reads "file:line: why", as in "bad.kinds:5: ...", and a
// test can check the catalogue, the line and the reason in one string.
std::vector<std::string> Problems(const cKindCatalogues& catalogues) {
    std::vector<std::string> problems;
    for (const auto& problem : catalogues.Problems())
        problems.push_back(Describe(problem));
    return problems;
}

const char* const kGood = R"(# a comment
kind backup-copy
name = Backup copy
patterns = ?*~ | ?*.~#~
check = backup-beside
min-age = 2
reason = backup copy

  kind tmp
  name = Temporary file
  patterns = *.tmp
  check = none
)";

TEST(KindCatalogues, AGoodCatalogueGivesItsKindsAsWritten) {
    cKindCatalogues catalogues;
    catalogues.AddText("good.kinds", kGood);
    EXPECT_TRUE(catalogues.Problems().empty()) << ::testing::PrintToString(Problems(catalogues));
    ASSERT_EQ(Ids(catalogues), (std::vector<std::string>{"backup-copy", "tmp"}));
    const LeftoverKind& backup = catalogues.Kinds()[0];
    EXPECT_EQ(backup.name, "Backup copy");
    // The bar separates the patterns and the blanks around it are no part of them. A blank left in
    // would make a pattern that asks for a space in the file's name.
    EXPECT_EQ(backup.patterns, (std::vector<std::string>{"?*~", "?*.~#~"}));
    EXPECT_EQ(backup.check, "backup-beside");
    EXPECT_EQ(backup.minimumAgeDays, 2);
    EXPECT_EQ(backup.reason, "backup copy");
    EXPECT_EQ(backup.catalogue, "good.kinds");
    // The line of "kind backup-copy" itself; the comment above it counts as a line.
    EXPECT_EQ(backup.line, 2);
    const LeftoverKind& tmp = catalogues.Kinds()[1];
    EXPECT_EQ(tmp.check, "") << "\"none\" is no check";
    EXPECT_EQ(tmp.minimumAgeDays, 0);
    EXPECT_EQ(tmp.reason, "Temporary file") << "without a reason of its own, the name";
}

// Each faulty text is read between two good catalogues, so a fault that spoiled what was read
// before it, or what comes after, would show in the list of ids.
TEST(KindCatalogues, ABadCatalogueIsNamedWithItsLineAndLeavesOutItsKindsAlone) {
    const std::string good = "kind a\nname = A\npatterns = *.a\ncheck = none\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> kinds;    // of this catalogue that are kept
        std::vector<std::string> problems; // "bad.kinds:LINE: ..." as Describe gives it, beginning
    };
    const std::vector<Case> cases = {
        {"an unknown check leaves out that kind only",
         good + "kind b\nname = B\npatterns = *.b\ncheck = crystal-ball\n",
         {"a"},
         {"bad.kinds:5: kind b names the check \"crystal-ball\", which this program does not have"}},
        {"a key before any kind", "name = A\n" + good, {}, {"bad.kinds:1: \"name\" stands before the first"}},
        {"a line that is no key", good + "patterns *.b\n", {}, {"bad.kinds:5: a line must be"}},
        {"an unknown key", good + "colour = red\n", {}, {"bad.kinds:5: \"colour\" is no key of a kind"}},
        {"a key given twice", good + "name = Again\n", {}, {"bad.kinds:5: \"name\" is given twice for kind a"}},
        {"a kind given twice", good + good, {}, {"bad.kinds:5: kind a is given twice"}},
        {"an id with capitals",
         "kind Big\nname = A\npatterns = *.a\ncheck = none\n",
         {},
         {"bad.kinds:1: a kind's id is"}},
        {"no patterns", "kind a\nname = A\ncheck = none\n", {}, {"bad.kinds:1: kind a has no \"patterns\""}},
        {"no check", "kind a\nname = A\npatterns = *.a\n", {}, {"bad.kinds:1: kind a has no \"check\""}},
        {"an empty value",
         "kind a\nname =\npatterns = *.a\ncheck = none\n",
         {},
         {"bad.kinds:2: \"name\" has no value"}},
        {"an age that is no number", good + "min-age = soon\n", {}, {"bad.kinds:5: min-age is a whole number"}},
        {"a negative age", good + "min-age = -1\n", {}, {"bad.kinds:5: min-age is a whole number"}},
        {"a pattern that matches nothing",
         "kind a\nname = A\npatterns = *.a|[z-a]\ncheck = none\n",
         {},
         {"bad.kinds:3: the pattern \"[z-a]\" matches no name"}},
        {"an empty pattern between bars",
         "kind a\nname = A\npatterns = *.a||*.b\ncheck = none\n",
         {},
         {"bad.kinds:3: the pattern \"\" matches no name"}},
        {"two faults, both named",
         "kind a\nname = A\ncolour = red\nmin-age = x\npatterns = *.a\ncheck = none\n",
         {},
         {"bad.kinds:3: \"colour\"", "bad.kinds:4: min-age"}},
        {"Windows line endings and a byte-order mark read as any other",
         "\xEF\xBB\xBFkind a\r\nname = A\r\npatterns = *.a\r\ncheck = none\r\n",
         {"a"},
         {}},
    };
    for (const auto& c : cases) {
        cKindCatalogues catalogues;
        catalogues.AddText("first.kinds", "kind first\nname = First\npatterns = *.1st\ncheck = none\n");
        catalogues.AddText("bad.kinds", c.text);
        catalogues.AddText("last.kinds", "kind last\nname = Last\npatterns = *.lst\ncheck = none\n");
        // The ids come in the order the catalogues were added. For the unknown check that makes
        // "first", "a", "last"; for a catalogue left out whole, just "first", "last".
        std::vector<std::string> expected = {"first"};
        expected.insert(expected.end(), c.kinds.begin(), c.kinds.end());
        expected.push_back("last");
        EXPECT_EQ(Ids(catalogues), expected) << c.what;
        const auto problems = Problems(catalogues);
        // Must stop the test when the counts differ, since the loop below uses the index of one
        // list in the other. The texts are compared by their beginnings only, which leaves the
        // rest of the wording free to change.
        ASSERT_EQ(problems.size(), c.problems.size()) << c.what << ": " << ::testing::PrintToString(problems);
        for (std::size_t i = 0; i < problems.size(); ++i)
            EXPECT_TRUE(problems[i].starts_with(c.problems[i])) << c.what << ": " << problems[i];
    }
}

// Kinds are told apart by id across catalogues: the second "tmp" replaces the first instead of
// standing beside it, and nothing of the first is merged in. Its minimum age goes from the default
// 0 to 7 days, and its catalogue becomes the later one.
TEST(KindCatalogues, AKindOfALaterCatalogueStandsInForTheOneOfTheSameId) {
    cKindCatalogues catalogues;
    catalogues.AddText("shipped.kinds", kGood);
    catalogues.AddText("own.kinds",
                       "kind tmp\nname = Old temporary file\npatterns = *.tmp\ncheck = none\nmin-age = 7\n");
    ASSERT_EQ(Ids(catalogues), (std::vector<std::string>{"backup-copy", "tmp"}));
    EXPECT_EQ(catalogues.Find("tmp")->minimumAgeDays, 7);
    EXPECT_EQ(catalogues.Find("tmp")->catalogue, "own.kinds");
    // An unknown id gives a null pointer, so a caller must test the result first. The two lines
    // above may skip that because the ids were asserted before them.
    EXPECT_EQ(catalogues.Find("nothing"), nullptr);
}

TEST(KindCatalogues, FilesAndFoldersOfCatalogues) {
    // The files are named out of order, b before a, to show the sorting. notes.txt holds a
    // perfectly good kind, so only its extension can keep it out.
    TempTree tree{"kinds/b.kinds=kind b\nname = B\npatterns = *.b\ncheck = none\n",
                  "kinds/a.kinds=kind a\nname = A\npatterns = *.a\ncheck = none\n",
                  "kinds/notes.txt=kind n\nname = N\npatterns = *.n\ncheck = none\n",
                  "kinds/broken.kinds=kind x\nname = X\n"};
    cKindCatalogues catalogues;
    catalogues.AddFolder(tree.Path("kinds"));
    catalogues.AddFolder(tree.Path("no such folder")); // holds none, and is no problem
    // Unlike a folder that is not there, a file asked for by name and not found is a problem.
    catalogues.AddFile(tree.Path("missing.kinds"));
    EXPECT_EQ(Ids(catalogues), (std::vector<std::string>{"a", "b"})) << "*.kinds only, in the order of their names";
    const auto problems = Problems(catalogues);
    // Two from broken.kinds, which lacks both patterns and check, and one from the missing file.
    ASSERT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
    // Joined as a path, so that it carries the platform's own separator, a backslash on Windows,
    // before the file's name.
    const std::string broken = (tree.Root() / "kinds" / "broken.kinds").string();
    // A missing key has no line of its own, so both problems point at the line where the kind
    // begins.
    EXPECT_EQ(problems[0], broken + ":1: kind x has no \"patterns\"");
    EXPECT_EQ(problems[1], broken + ":1: kind x has no \"check\"");
    EXPECT_TRUE(problems[2].starts_with(tree.Path("missing.kinds") + ": cannot be read")) << problems[2];
}

TEST(KindCatalogues, TheShippedCataloguesReadCleanWithTheProgramsChecks) {
    for (const char* file : {"linux.kinds", "windows.kinds"}) {
        cKindCatalogues catalogues;
        catalogues.AddFile(std::string(FERNWICK_KINDS_SOURCE) + "/" + file);
        EXPECT_TRUE(catalogues.Problems().empty()) << file << ": " << ::testing::PrintToString(Problems(catalogues));
        // A catalogue that read as empty would have no problems and would pass the loops below
        // without checking anything; the lower bound rules that out.
        EXPECT_GE(catalogues.Kinds().size(), 10u) << file;
        for (const auto& kind : catalogues.Kinds()) {
            // An empty check is how "none" is kept, so it is allowed beside the names the program
            // knows.
            EXPECT_TRUE(kind.check.empty() || IsLeftoverCheck(kind.check)) << file << ": " << kind.id;
            for (const auto& pattern : kind.patterns)
                EXPECT_FALSE(CompiledPattern(pattern).NeverMatches()) << file << ": " << pattern;
        }
    }
}

// Takes one kind at a time, without the others of its catalogue. A match here therefore does not
// say that a scan gives the name to this kind; the order of the kinds decides that, which the next
// test covers.
TEST(KindCatalogues, TheShippedPatternsMatchTheLeftoversAndNotTheirLookAlikes) {
    struct Case {
        const char* catalogue;
        const char* kind;
        std::vector<std::string> match, miss;
    };
    const std::vector<Case> cases = {
        {"linux.kinds", "core-dump", {"core", "core.1234", "core.4194304"}, {"core.5.gz", "score", "core.js", "cores"}},
        {"linux.kinds",
         "vim-swap",
         {".notes.txt.swp", ".notes.txt.swo", ".notes.txt.swn", "notes.txt.swp"},
         {"a.swq", "swap"}},
        {"linux.kinds", "backup-copy", {"notes.txt~", "notes.txt.~3~"}, {"~", "notes.txt"}},
        {"linux.kinds", "emacs-autosave", {"#notes.txt#"}, {"#", "##", "#notes.txt", "notes#"}},
        {"linux.kinds", "patch-original", {"main.c.orig"}, {".orig", "main.c"}},
        {"linux.kinds", "libreoffice-lock", {".~lock.report.odt#"}, {".~lock.#", "report.odt#"}},
        {"windows.kinds", "temporary-file", {"~DF1234.tmp", "a.~mp"}, {"a.tmpx"}},
        {"windows.kinds", "office-owner", {"~$port.docx"}, {"~$", "$port.docx"}},
        {"windows.kinds", "office-temporary", {"~WRL0001.tmp", "~WRD0000.tmp", "ppt1A2B.tmp"}, {"~WRL01.tmp"}},
        {"windows.kinds", "newsgroup-cache", {"01234567.nch"}, {"1234567.nch"}},
    };
    for (const auto& c : cases) {
        cKindCatalogues catalogues;
        catalogues.AddFile(std::string(FERNWICK_KINDS_SOURCE) + "/" + c.catalogue);
        const LeftoverKind* kind = catalogues.Find(c.kind);
        // Stops here if the catalogue has no kind of this id, since the pointer is used right
        // below.
        ASSERT_NE(kind, nullptr) << c.kind;
        PatternList list;
        std::string text;
        for (const auto& p : kind->patterns)
            text += (text.empty() ? "" : "|") + p;
        // The list takes its patterns as one text with bars between them: "?*~" and "?*.~#~" would
        // become "?*~|?*.~#~".
        list.Set(text);
        // FirstMatch gives the index of the first pattern that matches, or Size() when none does;
        // below Size() thus means a match.
        for (const auto& name : c.match)
            EXPECT_LT(list.FirstMatch(name), list.Size()) << c.kind << " should match " << name;
        for (const auto& name : c.miss)
            EXPECT_EQ(list.FirstMatch(name), list.Size()) << c.kind << " should not match " << name;
    }
}

TEST(KindCatalogues, ANameOfSeveralKindsIsJudgedByTheFirst) {
    // Several of these names fit more than one pattern of their catalogue, so moving a kind there
    // can change the answer even when no pattern changes.
    const struct {
        const char* catalogue;
        const char* name;
        const char* kind; // nullptr: none
    } cases[] = {
        {"windows.kinds", "~$port.docx", "office-owner"},            // before "~*.*"
        {"windows.kinds", "~WRL0001.tmp", "office-temporary"},       // before "*.tmp" and "~*.*"
        {"windows.kinds", ".~lock.report.odt#", "libreoffice-lock"}, // before "*.~*"
        {"windows.kinds", "~DF12AB.tmp", "temporary-file"},
        {"windows.kinds", "app.mdmp", "crash-dump"},
        {"windows.kinds", "MEMORY.DMP", "memory-dump"},
        {"windows.kinds", "report.docx", nullptr},
        {"linux.kinds", "core.1234", "core-dump"},
        {"linux.kinds", "#notes.txt#", "emacs-autosave"},
        {"linux.kinds", "notes.txt~", "backup-copy"},
        // The source files that the old list took for junk by name.
        {"linux.kinds", "~Cache.js", nullptr},
        {"linux.kinds", "~Cache.d.ts", nullptr},
        {"linux.kinds", "core.5.gz", nullptr},
        {"linux.kinds", "libsoftokn3.chk", nullptr},
        {"linux.kinds", "catalog.old", nullptr},
    };
    for (const auto& c : cases) {
        cKindCatalogues catalogues;
        catalogues.AddFile(std::string(FERNWICK_KINDS_SOURCE) + "/" + c.catalogue);
        const cKindPatterns patterns(catalogues.Kinds());
        const LeftoverKind* kind = patterns.FirstKind(c.name);
        // A name of no kind gives a null pointer, and "none" stands for it on both sides, so that
        // neither null is read as a string.
        EXPECT_EQ(kind ? kind->id : std::string("none"), c.kind ? c.kind : "none") << c.catalogue << " " << c.name;
        // The scan's filter is the same list: its pattern indices lead to the kinds.
        PatternList scan;
        scan.Set(patterns.Filter());
        // Compares pointers, so both ways must lead to the same kind object. Each pattern has an
        // index of its own: a first kind with one pattern takes 0, a second with two takes 1 and
        // 2. For a name that nothing matches, such as "report.docx", the index is Size(), and
        // KindOfPattern must answer that with null as well.
        EXPECT_EQ(patterns.KindOfPattern(scan.FirstMatch(c.name)), kind) << c.name;
    }
    // With no kinds at all, every name is of no kind.
    const cKindPatterns none(std::vector<LeftoverKind>{});
    EXPECT_EQ(none.FirstKind("anything.tmp"), nullptr);
}

#ifndef _WIN32
TEST(KindCatalogues, TheAdministratorsCataloguesLieInTheConfigurationFolder) {
    // The placeholder is there so that the folder bin exists in the tree.
    TempTree tree{"config/fernwick/kinds/own.kinds=kind core-dump\nname = Core\npatterns = core\ncheck = elf-core\n"
                  "min-age = 30\n",
                  "bin/placeholder"};
    // Has to be set before the folders are asked for, and keeps the test to the tree's
    // configuration instead of that of the user who runs it.
    EnvVar config("XDG_CONFIG_HOME", tree.Path("config"));
    EXPECT_EQ(OwnCatalogueFolder(), tree.Path("config") + "/fernwick/kinds");
    // The shipped catalogues are looked for beside the program's folder, not in it: /usr/bin leads
    // to /usr/share.
    EXPECT_EQ(ShippedCatalogueFolder("/usr/bin"), "/usr/share/fernwick/kinds");
    // A program installed in tree/bin: its shipped catalogue is not there,
    // which is named; the administrator's kinds are read all the same.
    const cKindCatalogues catalogues = LoadKindCatalogues(tree.Path("bin"));
    ASSERT_EQ(Ids(catalogues), (std::vector<std::string>{"core-dump"}));
    // Shows that the kind is the one from own.kinds, with its min-age of 30.
    EXPECT_EQ(catalogues.Kinds()[0].minimumAgeDays, 30);
    ASSERT_EQ(catalogues.Problems().size(), 1u);
    // The program's folder is bin in the tree, so the shipped catalogue is expected under share
    // next to it. The problem names the very file that was looked for.
    EXPECT_EQ(catalogues.Problems()[0].file, tree.Path("share") + "/fernwick/kinds/linux.kinds");
}
#endif

} // namespace
} // namespace fernwick::test

// What the scanner tells beyond the name of a found file, and what it keeps out:
// which pattern matched, folders never entered, files too recent to offer; and
// the report line that the command line prints and reads back.
#include "ScanFixture.h"

#include "ManagedTrees.h"
#include "Report.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace fernwick::test {
namespace {

struct Scan {
    explicit Scan(const std::string& root) : rec(root) { s.SetListener(&rec); }
    cScanDirectories s;
    Recorder rec;
};

TEST(ScannerReview, EachReportNamesThePatternItMatched) {
    TempTree tree{"a.tmp", "b.old", "c.tmp.old"};
    Scan scan(tree.Path());
    std::map<std::string, std::vector<std::string>> matched;
    scan.rec.onFile = [&](std::string& file, std::string&, bool&) {
        matched[file].push_back(scan.s.Patterns()[scan.s.CurrentPatternIndex()].Text());
    };
    scan.s.SetFilter("*.tmp|*.old|c.*");
    scan.s.BeginScanning(tree.Path());
    const std::map<std::string, std::vector<std::string>> expected = {
        {"a.tmp", {"*.TMP"}}, {"b.old", {"*.OLD"}}, {"c.tmp.old", {"*.OLD", "C.*"}}};
    EXPECT_EQ(matched, expected);
}

// An excluded folder and everything below it is neither entered nor reported,
// however it is named; a link to it in the list counts as the folder.
TEST(ScannerReview, ExcludedFoldersAreNeverEntered) {
    TempTree tree{"keep/a.tmp", "skip/b.tmp", "skip/deeper/c.tmp", "skipped-not/d.tmp", "x/skip/e.tmp"};
    // Wine makes no links: there the case of a link in the list is left out.
    std::error_code linkError;
    fs::create_directory_symlink(tree.Path("skip"), tree.Path("link-to-skip"), linkError);
    struct Case {
        std::vector<std::string> excluded;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {{}, {"keep/a.tmp", "skip/b.tmp", "skip/deeper/c.tmp", "skipped-not/d.tmp", "x/skip/e.tmp"}},
        {{tree.Path("skip")}, {"keep/a.tmp", "skipped-not/d.tmp", "x/skip/e.tmp"}},
        {{tree.Path("skip") + "/"}, {"keep/a.tmp", "skipped-not/d.tmp", "x/skip/e.tmp"}},
        {{tree.Path("link-to-skip")}, {"keep/a.tmp", "skipped-not/d.tmp", "x/skip/e.tmp"}},
        {{tree.Path("skip/deeper"), tree.Path("x")}, {"keep/a.tmp", "skip/b.tmp", "skipped-not/d.tmp"}},
        {{tree.Path("no-such-folder")},
         {"keep/a.tmp", "skip/b.tmp", "skip/deeper/c.tmp", "skipped-not/d.tmp", "x/skip/e.tmp"}},
        {{tree.Path()}, {}},
    };
    for (const Case& c : cases) {
        if (linkError && c.excluded.size() == 1 && c.excluded[0] == tree.Path("link-to-skip"))
            continue;
        Scan scan(tree.Path());
        scan.s.SetFilter("*.tmp");
        scan.s.SetExcludedFolders(c.excluded);
        scan.s.BeginScanning(tree.Path());
        EXPECT_EQ(scan.rec.Sorted("F"), c.files) << (c.excluded.empty() ? "" : c.excluded[0]);
        for (const auto& folder : scan.rec.Sorted("D"))
            for (const auto& excluded : c.excluded)
                EXPECT_NE(scan.rec.Relative(excluded), folder) << "reported although excluded";
    }
}

// Trees that a tool manages are left out as excluded folders are: neither
// entered nor reported. One tree holds one of each kind, and every case walks
// it with one list.
TEST(ScannerReview, TreesThatAToolManagesAreLeftOut) {
    TempTree tree{"proj/a.tmp",
                  "proj/node_modules/pkg/~Cache.js",
                  "proj/node_modules/pkg/b.tmp",
                  "proj/.git/objects/c.tmp",
                  "env/pyvenv.cfg",
                  "env/lib/d.tmp",
                  "cfg-folder/pyvenv.cfg/e.tmp",
                  "cargo/registry/src/f.tmp",
                  "cargo/bin/g.tmp",
                  "other/registry/h.tmp",
                  "other/git/i.tmp",
                  "file/node_modules",
                  "file/j.tmp"};
    // A virtual environment whose listing is longer than the walk reads in
    // one part: told by a look for the file, not by the listing.
    for (int i = 0; i < 1500; ++i)
        tree.Add({"bigenv/" + std::string(40, 'x') + std::to_string(i)});
    tree.Add({"bigenv/pyvenv.cfg", "bigenv/k.tmp"});
    const std::string sep(1, kSeparator);
    EnvVar cargo("CARGO_HOME", tree.Path("cargo"));
    EnvVar unset("FERNWICK_TEST_NOT_SET", "");
    const std::vector<std::string> everything = {"bigenv/k.tmp",
                                                 "cargo/bin/g.tmp",
                                                 "cargo/registry/src/f.tmp",
                                                 "cfg-folder/pyvenv.cfg/e.tmp",
                                                 "env/lib/d.tmp",
                                                 "file/j.tmp",
                                                 "file/node_modules",
                                                 "other/git/i.tmp",
                                                 "other/registry/h.tmp",
                                                 "proj/.git/objects/c.tmp",
                                                 "proj/a.tmp",
                                                 "proj/node_modules/pkg/b.tmp",
                                                 "proj/node_modules/pkg/~Cache.js"};
    auto without = [&](std::initializer_list<const char*> gone) {
        std::vector<std::string> files;
        for (const auto& f : everything)
            if (std::none_of(gone.begin(), gone.end(), [&](const char* g) { return f.rfind(g, 0) == 0; }))
                files.push_back(f);
        return files;
    };
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::vector<std::string> files;
        std::vector<std::string> folders; // left out: never reported
    };
    const Case cases[] = {
        {"none", {}, everything, {}},
        {"a node_modules folder", {"node_modules"}, without({"proj/node_modules/"}), {"proj/node_modules"}},
        {"a .git folder", {".git"}, without({"proj/.git/"}), {"proj/.git"}},
        {"a virtual environment by its pyvenv.cfg",
         {"*" + sep + "pyvenv.cfg"},
         without({"env/", "bigenv/"}),
         {"env", "env/lib", "bigenv"}},
        {"a Cargo cache by its path",
         {"$CARGO_HOME" + sep + "registry"},
         without({"cargo/registry/"}),
         {"cargo/registry"}},
        {"a path with a trailing separator",
         {tree.Path("cargo/registry") + sep},
         without({"cargo/registry/"}),
         {"cargo/registry"}},
        {"a path through a variable not set", {"$FERNWICK_TEST_NOT_SET" + sep + "registry"}, everything, {}},
        {"a path that does not exist", {tree.Path("cargo/nothing")}, everything, {}},
        {"the defaults",
         ManagedTrees::Defaults().Entries(),
         without({"proj/node_modules/", "proj/.git/", "env/", "bigenv/", "cargo/registry/"}),
         {"proj/node_modules", "proj/.git", "env", "bigenv", "cargo/registry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scan scan(tree.Path());
        scan.s.SetFilter("*.tmp|~*.*|node_modules");
        scan.s.SetManagedTreesLeftOut(ManagedTrees(c.entries));
        scan.s.BeginScanning(tree.Path());
        EXPECT_EQ(scan.rec.Sorted("F"), c.files);
        const auto folders = scan.rec.Sorted("D");
        for (const auto& gone : c.folders)
            EXPECT_EQ(std::count(folders.begin(), folders.end(), gone), 0) << gone << " reported";
        // Named like a managed tree's end, or holding a folder named like the
        // marker: walked.
        for (const char* kept : {"other/registry", "other/git", "cfg-folder", "cargo/bin"})
            EXPECT_EQ(std::count(folders.begin(), folders.end(), kept), 1) << kept;
    }
    // A root is walked whatever the list says: the user named it.
    Scan scan(tree.Path("proj/node_modules"));
    scan.s.SetFilter("*.tmp");
    scan.s.SetManagedTreesLeftOut(ManagedTrees::Defaults());
    scan.s.BeginScanning(tree.Path("proj/node_modules"));
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"pkg/b.tmp"}));
}

TEST(ScannerReview, ManagedTreeEntriesAreNamesFilesOrPaths) {
    using Form = ManagedTrees::Form;
    const std::string sep(1, kSeparator);
    EXPECT_EQ(ManagedTrees::FormOf("node_modules"), Form::Name);
    EXPECT_EQ(ManagedTrees::FormOf("*" + sep + "pyvenv.cfg"), Form::HoldsFile);
    EXPECT_EQ(ManagedTrees::Operand("*" + sep + "pyvenv.cfg"), "pyvenv.cfg");
    EXPECT_EQ(ManagedTrees::FormOf("~" + sep + ".m2"), Form::Path);
    EXPECT_EQ(ManagedTrees::FormOf("$GOMODCACHE"), Form::Path);
    EXPECT_EQ(ManagedTrees::FormOf("%LOCALAPPDATA%" + sep + "go-build"), Form::Path);
    EXPECT_EQ(ManagedTrees::FormOf("*" + sep + "a" + sep + "b"), Form::Path);
    TempTree home;
    EnvVar h(kSeparator == '\\' ? "USERPROFILE" : "HOME", home.Path());
    EnvVar v("FERNWICK_TEST_CACHE", home.Path("cache"));
    EXPECT_EQ(ManagedTrees::Expanded("~" + sep + ".m2"), home.Path() + sep + ".m2");
    EXPECT_EQ(ManagedTrees::Expanded("$FERNWICK_TEST_CACHE" + sep + "mod"), home.Path("cache") + sep + "mod");
    EXPECT_EQ(ManagedTrees::Expanded("%FERNWICK_TEST_CACHE%" + sep + "mod"), home.Path("cache") + sep + "mod");
    EXPECT_EQ(ManagedTrees::Expanded("%FERNWICK_TEST_CACHE"), "");
    EXPECT_EQ(ManagedTrees::Expanded("relative" + sep + "folder"), "");
    // One a line, blanks and doubles passed over.
    const ManagedTrees read = ManagedTrees::FromText(" node_modules \n\n.git\r\nnode_modules\n");
    EXPECT_EQ(read.Entries(), (std::vector<std::string>{"node_modules", ".git"}));
    EXPECT_EQ(ManagedTrees::FromText(ManagedTrees::Defaults().Text()), ManagedTrees::Defaults());
}

// Files changed in the last N days stay out of the reports; older ones, and
// every file with 0 days, are reported.
TEST(ScannerReview, RecentFilesAreKeptOutOfTheReports) {
    TempTree tree{"old.tmp", "week.tmp", "new.tmp"};
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(tree.Path("old.tmp"), now - std::chrono::hours(24 * 30));
    fs::last_write_time(tree.Path("week.tmp"), now - std::chrono::hours(24 * 7 + 1));
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {0, {"new.tmp", "old.tmp", "week.tmp"}},
        {1, {"old.tmp", "week.tmp"}},
        {7, {"old.tmp", "week.tmp"}},
        {8, {"old.tmp"}},
        {365, {}},
    };
    for (const auto& [days, files] : cases) {
        Scan scan(tree.Path());
        scan.s.SetFilter("*.tmp");
        scan.s.SetKeepRecentDays(days);
        scan.s.BeginScanning(tree.Path());
        EXPECT_EQ(scan.rec.Sorted("F"), files) << days << " days";
    }
}

// A root given with a separator at its end: no folder's path doubles it.
TEST(ScannerReview, ARootWithATrailingSeparatorGivesNoDoubledSeparator) {
    TempTree tree{"sub/a.tmp"};
    Scan scan(tree.Path() + "/");
    std::vector<std::string> paths;
    scan.rec.onFolder = [&](std::string& path, bool&, bool&) { paths.push_back(path); };
    scan.s.BeginScanning(tree.Path() + "/");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1], tree.Path() + "/sub");
}

// A report's fields but the path.
ReportFields Sample() {
    ReportFields f;
    f.size = 12;
    f.modified = TimeStamp{1766000000, 250000000, true};
    f.pattern = "*.TMP";
    f.device = 2049;
    f.inode = 77;
    return f;
}

TEST(ReportLine, FieldsAndAwkwardNames) {
    ReportFields f = Sample();
    struct Case {
        std::string path, json;
        bool bytes;
    };
    const Case cases[] = {
        {"/tmp/a.tmp", "\"path\":\"/tmp/a.tmp\"", false},
        {"/tmp/line\nbreak \"quoted\", comma\\.tmp", "\"path\":\"/tmp/line\\nbreak \\\"quoted\\\", comma\\\\.tmp\"",
         false},
        {"/tmp/caf\xc3\xa9.tmp", "\"path\":\"/tmp/caf\xc3\xa9.tmp\"", false},
        {"/tmp/\xff\x01.tmp", "\"path\":\"/tmp/\xef\xbf\xbd\\u0001.tmp\",\"path_bytes\":\"L3RtcC//AS50bXA=\"", true},
    };
    for (const Case& c : cases) {
        f.path = c.path;
        const std::string line = ReportLine(f);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_TRUE(line.starts_with("{" + c.json + ",\"size\":12,\"modified\":\"")) << line;
        EXPECT_EQ(line.find("path_bytes") != std::string::npos, c.bytes) << line;
        EXPECT_NE(line.find(",\"pattern\":\"*.TMP\",\"device\":2049,\"inode\":77,\"kind\":\"file\"}"),
                  std::string::npos)
            << line;
    }
    f.birth = TimeStamp{1765000000, 0, true};
    EXPECT_TRUE(ReportLine(f).ends_with(",\"inode\":77,\"kind\":\"file\",\"birth\":\"" + Iso8601(f.birth) + "\"}"));
}

TEST(ReportLine, TimesAndBase64RoundTrip) {
    for (const TimeStamp t : {TimeStamp{0, 0, true}, TimeStamp{1766000000, 123456789, true},
                              TimeStamp{951782400, 999999999, true}, TimeStamp{4102444799, 1, true}}) {
        const std::string text = Iso8601(t);
        ASSERT_EQ(text.size(), 35u) << text; // 2026-12-16T10:55:13.250000000+01:00
        const auto back = ParseIso8601(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->seconds, t.seconds) << text;
        EXPECT_EQ(back->nanoseconds, t.nanoseconds) << text;
    }
    EXPECT_EQ(ParseIso8601("2026-12-16T10:55:13Z")->seconds, 1797418513);
    EXPECT_EQ(ParseIso8601("2026-12-16T11:55:13.5+01:00")->seconds, 1797418513);
    EXPECT_EQ(ParseIso8601("2026-12-16T11:55:13.5+01:00")->nanoseconds, 500000000);
    for (const char* bad : {"", "2026-12-16", "2026-13-16T10:55:13Z", "2026-12-16T10:55:13", "2026-12-16T10:55:13+1"})
        EXPECT_FALSE(ParseIso8601(bad)) << bad;

    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                     std::string("\xff\x00\x10", 3), std::string("/tmp/\xff\x01.tmp")}) {
        const auto back = FromBase64(Base64(bytes));
        ASSERT_TRUE(back) << Base64(bytes);
        EXPECT_EQ(*back, bytes);
    }
    for (const char* bad : {"abc", "a===", "ab!d", "=abc"})
        EXPECT_FALSE(FromBase64(bad)) << bad;
}

TEST(ReportLine, ReadsBackWhatItWrites) {
    ReportFields f = Sample();
    for (const std::string& path : {std::string("/tmp/a.tmp"), std::string("/tmp/line\nbreak \"q\", c\\.tmp"),
                                    std::string("/tmp/\xff\x01\xc3.tmp"), std::string("/tmp/caf\xc3\xa9\t.tmp")}) {
        for (const bool birth : {false, true}) {
            f.path = path;
            f.birth = birth ? TimeStamp{1765000000, 5, true} : TimeStamp{};
            std::string why;
            const auto back = ParseReportLine(ReportLine(f), why);
            ASSERT_TRUE(back) << ReportLine(f) << ": " << why;
            EXPECT_EQ(back->path, path);
            EXPECT_EQ(back->size, f.size);
            EXPECT_EQ(back->modified.seconds, f.modified.seconds);
            EXPECT_EQ(back->modified.nanoseconds, f.modified.nanoseconds);
            EXPECT_EQ(back->pattern, f.pattern);
            EXPECT_EQ(back->device, f.device);
            EXPECT_EQ(back->inode, f.inode);
            EXPECT_EQ(back->birth.valid, birth);
            EXPECT_EQ(back->birth.nanoseconds, f.birth.nanoseconds);
        }
    }
}

// Keys in any order, blanks between the parts, every JSON escape.
TEST(ReportLine, ReadsKeysInAnyOrderWithBlanks) {
    std::string why;
    const auto f = ParseReportLine(" { \"inode\" : 5 ,\t\"device\":7, \"pattern\":\"*.\\u0054MP\", \"modified\": "
                                   "\"2026-12-16T10:55:13Z\", \"size\":0, \"path\":\"\\/tmp\\/\\u00e9\\ud83d\\ude00"
                                   "\\b\\f\\r.tmp\" } ",
                                   why);
    ASSERT_TRUE(f) << why;
    EXPECT_EQ(f->path, "/tmp/\xc3\xa9\xf0\x9f\x98\x80\b\f\r.tmp");
    EXPECT_EQ(f->pattern, "*.TMP");
    EXPECT_EQ(f->inode, 5u);
    EXPECT_EQ(f->device, 7u);
    EXPECT_EQ(f->modified.seconds, 1797418513);
    EXPECT_FALSE(f->birth.valid);
}

TEST(ReportLine, RefusesWhatIsNotAReportLine) {
    const std::string rest = ",\"size\":1,\"modified\":\"2026-12-16T10:55:13Z\",\"pattern\":\"*\",\"device\":1,"
                             "\"inode\":2";
    const std::pair<std::string, std::string> cases[] = {
        {"", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {"{\"path\":\"/a\"" + rest + "}x", "follows the object"},
        {"{\"path\":\"/a\"" + rest, "does not end"},
        {"{\"path\":\"/a\"" + rest + ",}", "a key is not"},
        {"{\"path\":\"/a\"" + rest + ",\"colour\":\"red\"}", "unknown key \"colour\""},
        {"{\"path\":\"/a\"" + rest + ",\"kind\":\"folder\"}", "\"kind\" is none of \"file\", \"link\" and \"other\""},
        {"{\"path\":\"/a\"" + rest + ",\"kind\":1}", "\"kind\" needs a string"},
        {"{\"path\":\"/a\"" + rest + ",\"inode\":3}", "\"inode\" is given twice"},
        {"{\"path\":\"/a\"}", "\"size\" is missing"},
        {"{\"size\":1}", "\"path\" is missing"},
        {"{\"path\":\"/a\",\"size\":-1" + rest.substr(9) + "}", "\"size\" needs a whole number"},
        {"{\"path\":\"/a\",\"size\":1.5" + rest.substr(9) + "}", "\"size\" needs a whole number"},
        {"{\"path\":\"/a\",\"size\":01" + rest.substr(9) + "}", "\"size\" needs a whole number"},
        {"{\"path\":\"/a\",\"size\":\"1\"" + rest.substr(9) + "}", "\"size\" needs a whole number"},
        {"{\"path\":1" + rest + "}", "\"path\" needs a string"},
        {"{\"path\":\"/a\\x\"" + rest + "}", "\"path\" needs a string"},
        {"{\"path\":\"/a\\ud800\"" + rest + "}", "\"path\" needs a string"},
        {"{\"path\":\"/a\nb\"" + rest + "}", "\"path\" needs a string"},
        {"{\"path\":\"/a\",\"path_bytes\":\"L2I=\"" + rest + "}", "name different paths"},
        {"{\"path\":\"/a\",\"path_bytes\":\"!!\"" + rest + "}", "not base64"},
        {"{\"path\":\"\"" + rest + "}", "the path is empty"},
        {"{\"path\":\"/a\"" + rest + ",\"birth\":\"yesterday\"}", "\"birth\" is not"},
        {"{\"path\":\"/"
         "a\",\"size\":1,\"modified\":\"2026-13-16T10:55:13Z\",\"pattern\":\"*\",\"device\":1,\"inode\":2}",
         "\"modified\" is not"},
    };
    for (const auto& [line, said] : cases) {
        std::string why;
        EXPECT_FALSE(ParseReportLine(line, why)) << line;
        EXPECT_NE(why.find(said), std::string::npos) << line << ": " << why;
    }
}

// The checksum of --crc32: written last where there is one, read back as
// written, absent from lines without one (as earlier versions and the window
// write them), and refused unless it is the checksum library's text.
TEST(ReportLine, AChecksumIsWrittenWhereGivenAndReadBackInItsOneForm) {
    ReportFields f = Sample();
    f.path = "/tmp/a.tmp";
    for (const std::string crc : {"CBF43926", "0", "E7DDCE", "FFFFFFFF", ""}) {
        f.crc32 = crc;
        const std::string line = ReportLine(f);
        EXPECT_EQ(line.find("\"crc32\"") != std::string::npos, !crc.empty()) << line;
        if (!crc.empty()) {
            EXPECT_EQ(line.substr(line.size() - crc.size() - 12), ",\"crc32\":\"" + crc + "\"}");
        }
        std::string why;
        const auto back = ParseReportLine(line, why);
        ASSERT_TRUE(back) << line << ": " << why;
        EXPECT_EQ(back->crc32, crc) << line;
    }
    const std::string line = "{\"path\":\"/a\",\"size\":1,\"modified\":\"2026-12-16T10:55:13Z\",\"pattern\":\"*\","
                             "\"device\":1,\"inode\":2,\"crc32\":";
    for (const char* bad : {"\"cbf43926\"", "\"0CBF4392\"", "\"\"", "\"1CBF43926\"", "\"CBF4392G\"", "\" 1\""}) {
        std::string why;
        EXPECT_FALSE(ParseReportLine(line + bad + "}", why)) << bad;
        EXPECT_NE(why.find("\"crc32\" is not a checksum"), std::string::npos) << bad << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(ParseReportLine(line + "3523407757}", why));
    EXPECT_NE(why.find("\"crc32\" needs a string"), std::string::npos) << why;
}

// A leftover's kind and reason, and the mark of a protected place: written
// only where there is one, read back as written; "protected" takes true or
// false and nothing else.
TEST(ReportLine, ALeftoversKindReasonAndProtectionRoundTrip) {
    ReportFields f = Sample();
    f.path = "/home/ana/notes.txt~";
    EXPECT_EQ(ReportLine(f).find("leftover"), std::string::npos);
    EXPECT_EQ(ReportLine(f).find("protected"), std::string::npos);
    f.leftover = "backup-copy";
    f.reason = "backup copy: notes \"2026\".txt is beside it";
    f.protectedPlace = true;
    f.crc32 = "CBF43926";
    const std::string line = ReportLine(f);
    EXPECT_NE(
        line.find(",\"leftover\":\"backup-copy\",\"reason\":\"backup copy: notes \\\"2026\\\".txt is beside it\""),
        std::string::npos)
        << line;
    EXPECT_NE(line.find(",\"protected\":true,\"crc32\":\"CBF43926\"}"), std::string::npos) << line;
    std::string why;
    const auto back = ParseReportLine(line, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->leftover, f.leftover);
    EXPECT_EQ(back->reason, f.reason);
    EXPECT_TRUE(back->protectedPlace);
    const std::string start = "{\"path\":\"/a\",\"size\":1,\"modified\":\"2026-12-16T10:55:13Z\",\"pattern\":\"*\","
                              "\"device\":1,\"inode\":2,\"protected\":";
    const auto no = ParseReportLine(start + " false }", why);
    ASSERT_TRUE(no) << why;
    EXPECT_FALSE(no->protectedPlace);
    for (const char* bad : {"1", "\"true\"", "truest", "null", "True"}) {
        EXPECT_FALSE(ParseReportLine(start + bad + "}", why)) << bad;
        EXPECT_NE(why.find("\"protected\" needs true or false"), std::string::npos) << bad << ": " << why;
    }
}

// A record that a pretty-printer spread over lines (jq without -c) is read
// a line at a time: the line that leaves its object open says that a record
// must stand on one line, and tells the caller so; a line that is merely
// wrong does not.
TEST(ReportLine, ARecordSpreadOverLinesIsToldApart) {
    const std::string rest =
        "\"size\":1,\"modified\":\"2026-12-16T10:55:13Z\",\"pattern\":\"*\",\"device\":1,\"inode\":2";
    const std::pair<std::string, bool> cases[] = {
        {"{", true},
        {"{ ", true},
        {"{\"path\":\"/a\",", true},
        {"{\"path\":\"/a\"", true},
        {"{\"path\": ", true},
        {"{\"path\":\"/a\"," + rest, true},
        {"{\"path\":\"/a\"," + rest + ",\"kind\":\"file\"", true},
        {"  \"path\": \"/a\",", false},
        {"}", false},
        {"{\"path\":\"/a\"," + rest + "}}", false},
        {"{\"path\":\"/a\"," + rest + ",}", false},
        {"{\"path\":\"/a\",\"size\":x", false},
    };
    for (const auto& [line, split] : cases) {
        std::string why;
        bool saidSplit = false;
        EXPECT_FALSE(ParseReportLine(line, why, &saidSplit)) << line;
        EXPECT_EQ(saidSplit, split) << line << ": " << why;
        EXPECT_EQ(why.find("each record must stand on one line") != std::string::npos, split) << line << ": " << why;
    }
}

// The kind of entry a line names: written for each kind a scan lists, read
// back as written, and a file where the line says nothing (as lines of
// earlier versions do).
TEST(ReportLine, TheKindOfEntryRoundTrips) {
    ReportFields f = Sample();
    f.path = "/tmp/a.tmp";
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::File, "\"kind\":\"file\""}, {Kind::Link, "\"kind\":\"link\""}, {Kind::Other, "\"kind\":\"other\""}};
    for (const auto& [kind, json] : kinds) {
        f.kind = kind;
        const std::string line = ReportLine(f);
        EXPECT_NE(line.find(json), std::string::npos) << line;
        std::string why;
        const auto back = ParseReportLine(line, why);
        ASSERT_TRUE(back) << line << ": " << why;
        EXPECT_EQ(back->kind, kind) << line;
    }
    std::string why;
    const auto earlier = ParseReportLine("{\"path\":\"/tmp/a.tmp\",\"size\":1,\"modified\":\"2026-12-16T10:55:13Z\","
                                         "\"pattern\":\"*.TMP\",\"device\":1,\"inode\":2}",
                                         why);
    ASSERT_TRUE(earlier) << why;
    EXPECT_EQ(earlier->kind, Kind::File);
}

// The kind a removal checks is the kind the scan saw: a report's "kind"
// stands for the attribute word it came from.
TEST(ReportLine, AKindStandsForTheAttributesItCameFrom) {
    for (const Kind kind : {Kind::File, Kind::Link})
        EXPECT_EQ(KindOfFound(AttributesOfKind(kind)), kind);
    EXPECT_EQ(KindOfFound(kReparsePoint), Kind::Link);
    EXPECT_EQ(KindOfFound(kNormal), Kind::File);
    EXPECT_EQ(KindOfFound(kArchive | kHidden), Kind::File);
}

// Sets the time zone for a test, and puts back what was there. A zone in the
// POSIX form ("MMT0:44:30": 44 minutes 30 seconds west of UTC) is read alike
// by the C libraries of both systems; names from the zone database are not.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        Set(zone);
    }
    ~TimeZone() { Set(old_ ? old_->c_str() : nullptr); }

private:
    static void Set(const char* zone) {
#ifdef _WIN32
        _putenv_s("TZ", zone ? zone : "");
        _tzset();
#else
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }
    std::optional<std::string> old_;
};

// A zone whose offset at a file's date has seconds (local mean time, kept
// before the zone took a standard offset) cannot be written as "+hh:mm"
// without losing them: such a time is written in UTC, and reads back as the
// very instant. Every other time keeps its local offset.
TEST(ReportLine, ATimeInAZoneWithSecondsInItsOffsetIsWrittenInUtc) {
    struct Case {
        const char* zone;
        TimeStamp time;
        const char* written; // the whole text, or its end
    };
    std::vector<Case> cases = {
        {"MMT0:44:30", {1766000000, 250000000, true}, "2025-12-17T19:33:20.250000000Z"},
        {"IST-5:30", {1766000000, 250000000, true}, "2025-12-18T01:03:20.250000000+05:30"},
        {"CET-1", {1766000000, 1, true}, "2025-12-17T20:33:20.000000001+01:00"},
        {"UTC0", {1766000000, 0, true}, "2025-12-17T19:33:20.000000000+00:00"},
    };
#ifndef _WIN32
    // The zone database: Monrovia kept -00:44:30 until 1972, India +05:53:20
    // until 1906.
    cases.push_back({"Africa/Monrovia", {0, 0, true}, "1970-01-01T00:00:00.000000000Z"});
    cases.push_back({"Africa/Monrovia", {86399, 999999999, true}, "1970-01-01T23:59:59.999999999Z"});
    cases.push_back({"Asia/Kolkata", {-2177452800, 5, true}, "1901-01-01T00:00:00.000000005Z"});
    cases.push_back({"Asia/Kolkata", {-2177452801, 0, true}, "1900-12-31T23:59:59.000000000Z"});
    cases.push_back({"Africa/Monrovia", {1766000000, 0, true}, "2025-12-17T19:33:20.000000000+00:00"});
    cases.push_back({"Asia/Kolkata", {1766000000, 0, true}, "2025-12-18T01:03:20.000000000+05:30"});
#endif
    for (const Case& c : cases) {
        TimeZone zone(c.zone);
        const std::string text = Iso8601(c.time);
        EXPECT_EQ(text, c.written) << c.zone;
        const auto back = ParseIso8601(text);
        ASSERT_TRUE(back) << c.zone << ": " << text;
        EXPECT_EQ(back->seconds, c.time.seconds) << c.zone << ": " << text;
        EXPECT_EQ(back->nanoseconds, c.time.nanoseconds) << c.zone << ": " << text;

        // A report line of a file of that date reads back to the same instants.
        ReportFields f = Sample();
        f.path = "/tmp/a.tmp";
        f.modified = c.time;
        f.birth = c.time;
        std::string why;
        const auto line = ParseReportLine(ReportLine(f), why);
        ASSERT_TRUE(line) << ReportLine(f) << ": " << why;
        EXPECT_EQ(line->modified.seconds, c.time.seconds) << ReportLine(f);
        EXPECT_EQ(line->birth.seconds, c.time.seconds) << ReportLine(f);
    }
}

// A removal given the size and last write a report saw removes the file only
// while both are still so; without them (the window, a scan's own removal)
// neither is asked.
TEST(ScannerReview, RemovalChecksSizeAndLastWriteWhenGiven) {
    struct Case {
        const char* name;
        std::optional<int64_t> size;
        bool writtenGiven, writtenRight;
        RemoveResult result;
    };
    const Case cases[] = {
        {"unchecked.tmp", std::nullopt, false, false, RemoveResult::Removed},
        {"both.tmp", 4, true, true, RemoveResult::Removed},
        {"size.tmp", 5, true, true, RemoveResult::Changed},
        {"written.tmp", 4, true, false, RemoveResult::Changed},
        {"sizeonly.tmp", 3, false, false, RemoveResult::Changed},
    };
    TempTree tree;
    for (const Case& c : cases)
        tree.Add({std::string(c.name) + "=four"});
    std::map<std::string, std::pair<FoundIdentity, TimeStamp>> found;
    Scan scan(tree.Path());
    scan.rec.onFile = [&](std::string& file, std::string&, bool&) {
        found[file] = {scan.s.CurrentFileIdentity(), scan.s.CurrentFileWritten()};
    };
    scan.s.BeginScanning(tree.Path());
    for (const Case& c : cases) {
        ASSERT_TRUE(found.count(c.name)) << c.name;
        auto [identity, written] = found[c.name];
        identity.size = c.size;
        if (c.writtenGiven) {
            identity.written = written;
            if (!c.writtenRight)
                identity.written->nanoseconds = (written.nanoseconds + 1) % 1000000000;
        }
        const RemoveOutcome outcome = RemoveFoundFile(tree.Path(), tree.Path(), c.name, identity);
        EXPECT_EQ(outcome.result, c.result) << c.name << ": " << Describe(outcome);
        EXPECT_EQ(tree.Exists(c.name), c.result != RemoveResult::Removed) << c.name;
    }
}

} // namespace
} // namespace fernwick::test

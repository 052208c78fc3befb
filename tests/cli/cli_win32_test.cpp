// fernwick-scan.exe end to end on Windows: the real executable over small trees.
#include "Win32Fixture.h"

#include "ProtectedPlaces.h"

#include <random>

namespace fernwick::test {
namespace {

ProcessResult Scan(const std::vector<std::string>& args) {
    TempTree io;
    std::vector<std::wstring> wide;
    for (const auto& a : args)
        wide.push_back(Wide(a));
    return RunProcess(DosPath(FERNWICK_SCAN), wide, io);
}

// The lines of a text whose lines end as Windows ends them, sorted.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(CliWin32, ListsMatchesWithBackslashedPathsAndSummarises) {
    TempTree tree{"a.tmp", "b.txt", "sub/~lock.doc", "sub/c._mp=12345", "sub/report.tmpfile"};
    const auto r = Scan({tree.Path()});
    EXPECT_EQ(r.status, 0u) << r.err;
    const std::string root = tree.Path();
    // "*._mp" is in the default list twice: listed once; "report.tmpfile"
    // matches no pattern, whatever its 8.3 name.
    EXPECT_EQ(Lines(r.out), Sorted({root + "\\a.tmp", root + "\\sub\\~lock.doc", root + "\\sub\\c._mp"}));
    EXPECT_EQ(r.err, "2 folders, 3 files, 5 bytes\r\n");
    EXPECT_TRUE(tree.Exists("a.tmp")) << "nothing is deleted without --delete";
}

TEST(CliWin32, ArgumentsOutsideTheAnsiCodePageArriveWhole) {
    // Greek and CJK: no single ANSI code page holds both.
    const std::string folder = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1-\xe6\x97\xa5\xe6\x9c\xac";
    TempTree tree;
    tree.Add({folder + "/x.tmp=abc"});
    const auto r = Scan({"--long", "--filter", "*.TMP", tree.Path(folder)});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.out, "3\t" + tree.Path() + "\\" + folder + "\\x.tmp\r\n");
}

// --crc32 reads each file through its UTF-8 name, outside the ANSI code page too.
TEST(CliWin32, Crc32ReadsEachFileByItsWideName) {
    const std::string greek = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.tmp";
    TempTree tree{"nine.tmp=123456789", "empty.tmp"};
    tree.Add({greek + "=x31"});
    const auto r = Scan({"-l", "--crc32", "--filter", "*.tmp", tree.Path()});
    EXPECT_EQ(r.status, 0u) << r.err;
    const std::string root = tree.Path();
    EXPECT_EQ(Lines(r.out), Sorted({"9\tCBF43926\t" + root + "\\nine.tmp", "0\t0\t" + root + "\\empty.tmp",
                                    "3\t1685F0\t" + root + "\\" + greek}));
    EXPECT_EQ(r.err, "1 folders, 3 files, 12 bytes\r\n");
}

TEST(CliWin32, DeleteRemovesWhatItListsAndCountsReadOnlyRefusals) {
    TempTree tree{"a.tmp", "b.old", "keep.txt", "locked.tmp", "d._mp"};
    ASSERT_TRUE(::SetFileAttributesW(Wide(tree.Path("locked.tmp")).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto r = Scan({"--delete", tree.Path()});
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + tree.Path("locked.tmp") +
                         ": the file is read-only\r\n"
                         "1 folders, 4 files, 0 bytes, 3 removed, 1 not removed\r\n");
    EXPECT_FALSE(tree.Exists("a.tmp"));
    EXPECT_FALSE(tree.Exists("b.old"));
    EXPECT_FALSE(tree.Exists("d._mp"));
    EXPECT_TRUE(tree.Exists("locked.tmp"));
    EXPECT_TRUE(tree.Exists("keep.txt"));
    ::SetFileAttributesW(Wide(tree.Path("locked.tmp")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Roots that overlap are walked once, told apart by what they are, not by
// how they are written (case, separators): --delete removes each file once
// and the run succeeds.
TEST(CliWin32, OverlappingPathsAreWalkedOnce) {
    const struct {
        const char* name;
        std::vector<std::string> roots;
    } cases[] = {
        {"a, a\\sub", {"a", "a\\sub"}},
        {"a\\sub, a", {"a\\sub", "a"}},
        {"a, A/", {"a", "A/"}},
    };
    for (const auto& c : cases) {
        TempTree tree{"a/top.tmp", "a/keep.txt", "a/sub/deep.tmp", "outside.tmp"};
        std::vector<std::string> args = {"--delete"};
        for (const auto& root : c.roots)
            args.push_back(tree.Path() + "\\" + root);
        const auto r = Scan(args);
        EXPECT_EQ(r.status, 0u) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.out).size(), 2u) << c.name << ": " << r.out;
        EXPECT_EQ(r.err, "2 folders, 2 files, 0 bytes, 2 removed, 0 not removed\r\n") << c.name;
        EXPECT_FALSE(tree.Exists("a/top.tmp")) << c.name;
        EXPECT_FALSE(tree.Exists("a/sub/deep.tmp")) << c.name;
        EXPECT_TRUE(tree.Exists("a/keep.txt")) << c.name;
        EXPECT_TRUE(tree.Exists("outside.tmp")) << c.name;
    }
}

TEST(CliWin32, ExitStatus) {
    TempTree tree;
    const std::string missing = tree.Path("missing");
    // A letter that names no drive.
    std::string freeLetter;
    const DWORD used = ::GetLogicalDrives();
    for (int i = 25; i >= 0 && freeLetter.empty(); --i)
        if (!(used & (1u << i)))
            freeLetter = std::string(1, static_cast<char>('A' + i));
    ASSERT_FALSE(freeLetter.empty());
    struct Case {
        std::vector<std::string> args;
        DWORD status;
        std::string errContains;
    };
    const Case cases[] = {
        {{missing}, 1, "fernwick-scan: " + missing + ": no such folder\r\n"},
        {{"--drives", "--letters", freeLetter}, 1, freeLetter + ":"},
        {{"--bogus"}, 2, "fernwick-scan: unknown option --bogus\r\nTry 'fernwick-scan --help'"},
        {{"-f", ""}, 2, "the pattern list of -f is empty"},
        {{""}, 2, "an empty PATH"},
    };
    for (const auto& c : cases) {
        const auto r = Scan(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
}

// A --json report applied back: each path is reached from its drive's root;
// a file replaced since stays.
TEST(CliWin32, ApplyRemovesTheFilesOfAReportStillAsListed) {
    TempTree tree{"scan/a.tmp=a", "scan/sub/b.tmp=b", "scan/replaced.tmp=old", "scan/keep.txt=k"};
    const auto report = Scan({"--json", "-f", "*.tmp", tree.Path("scan")});
    ASSERT_EQ(report.status, 0u) << report.err;
    EXPECT_EQ(Lines(report.out).size(), 3u);
    { std::ofstream(tree.Path("report.json"), std::ios::binary) << report.out; }
    ASSERT_TRUE(::DeleteFileW(Wide(tree.Path("scan/replaced.tmp")).c_str()));
    { std::ofstream(tree.Path("scan/replaced.tmp"), std::ios::binary) << "new"; }
    const auto r = Scan({"--apply", tree.Path("report.json")});
    EXPECT_EQ(r.status, 1u) << r.err;
    EXPECT_EQ(Lines(r.out), Sorted({tree.Path("scan") + "\\a.tmp", tree.Path("scan") + "\\sub\\b.tmp"}));
    EXPECT_NE(r.err.find("fernwick-scan: not removed: " + tree.Path("scan") + "\\replaced.tmp: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("2 removed, 1 not removed\r\n"), std::string::npos) << r.err;
    EXPECT_FALSE(tree.Exists("scan/a.tmp"));
    EXPECT_FALSE(tree.Exists("scan/sub/b.tmp"));
    EXPECT_TRUE(tree.Exists("scan/replaced.tmp"));
    EXPECT_TRUE(tree.Exists("scan/keep.txt"));
}

// On Windows the usual junk list stays the default; --kinds looks for the
// kinds of the Windows catalogue, found from the program's own folder, each
// file checked: a crash dump is a minidump, a file only named so is left out
// and counted, and a report names the kind and the reason.
TEST(CliWin32, TheUsualListStaysTheDefaultAndKindsAreCheckedWhenAsked) {
    const std::string minidump = std::string("MDMP") + '\x93' + '\xa7' + std::string(66, '\0');
    TempTree tree{"a.tmp", "notes.txt", "fake.mdmp=not a dump"};
    tree.Add({"crash.mdmp=" + minidump});
    const std::string root = tree.Path();
    auto r = Scan({root});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(Lines(r.out), Sorted({root + "\\a.tmp"}));

    r = Scan({"--kinds", "crash-dump", root});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(Lines(r.out), Sorted({root + "\\crash.mdmp"}));
    r = Scan({"--kinds", "crash-dump", "--summary", root});
    EXPECT_EQ(r.out, "       files            bytes  look-alike  too recent  unreadable  kind\r\n"
                     "           1               72           1           0           0  crash-dump\r\n"
                     "           1               72           1           0           0  total\r\n"
                     "1 file looks like junk by name but is not\r\n");
    r = Scan({"--kinds", "crash-dump", "--json", root});
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_NE(lines[0].find("\"pattern\":\"*.mdmp\",\"leftover\":\"crash-dump\",\"reason\":\"crash dump\""),
              std::string::npos)
        << lines[0];

    r = Scan({"--list-kinds"});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_NE(r.out.find("\\share\\fernwick\\kinds\\windows.kinds:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("linux.kinds"), std::string::npos) << r.out;
    r = Scan({"--kinds", "core-dump", root});
    EXPECT_EQ(r.status, 2u) << "a kind of Linux alone: " << r.err;
}

// Under Wine, the drive that shows the Unix root shows the Linux system's own
// folders: they are protected places there, as in the Linux build. A file in
// a folder of the test's own below /opt is listed, and --delete leaves it.
TEST(CliWin32, TheLinuxSystemsFoldersSeenThroughWineAreProtected) {
    if (!UnderWine())
        GTEST_SKIP() << "only Wine shows the Linux system through a drive";
    const std::wstring unixRoot = platform::win32::UnixRootDrive();
    if (unixRoot.empty())
        GTEST_SKIP() << "no drive of this Wine prefix shows the Unix root";
    const std::string unixFolder = "/opt/fernwick-test-" + std::to_string(std::random_device()());
    const std::string folder = Narrow(unixRoot) + unixFolder.substr(1).replace(3, 1, "\\");
    std::error_code ec;
    if (!fs::create_directories(fs::u8path(folder), ec))
        GTEST_SKIP() << "cannot make a folder below /opt (needs root)";
    std::ofstream(fs::u8path(folder + "\\old.tmp"), std::ios::binary) << "abc";
    const std::string file = folder + "\\old.tmp";

    const auto listed = Scan({folder});
    EXPECT_EQ(listed.status, 0u) << listed.err;
    EXPECT_EQ(listed.out, file + "\r\n");
    const auto deleted = Scan({"--delete", folder});
    EXPECT_EQ(deleted.status, 1u);
    EXPECT_NE(deleted.err.find("fernwick-scan: not removed: " + file + ": protected place\r\n"), std::string::npos)
        << deleted.err;
    EXPECT_TRUE(fs::exists(fs::u8path(file)));

    // The places themselves, as the Linux build has them: /var/tmp is taken out.
    const ProtectedPlaces places = ProtectedPlaces::SystemDefaults();
    const std::string z = Narrow(unixRoot);
    struct Case {
        std::string path;
        bool covered;
    };
    const Case cases[] = {
        {z + "usr\\local\\x.tmp", true},
        {z + "ETC\\x.tmp", true},
        {z + "var\\lib\\x.tmp", true},
        {z + "var\\tmp\\x.tmp", false},
        {z + "proc", true},
        {z + "home\\x.tmp", false},
        {z + "tmp\\x.tmp", false},
        {z + "usrlocal\\x.tmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(places.Covers(c.path), c.covered) << c.path;
    fs::remove_all(fs::u8path(folder), ec);
}

// The help speaks of Windows: drive letters, the Recycle Bin, Ctrl+C; nothing of
// mount points, inodes, fifos or signals. "/?" and "-?" ask for it, as they ask
// any Windows program, and a path after them changes nothing.
TEST(CliWin32, HelpSpeaksOfWindowsAndAnswersSlashQuestionMark) {
    const auto help = Scan({"--help"});
    ASSERT_EQ(help.status, 0u) << help.err;
    ASSERT_EQ(help.out.rfind("Usage: fernwick-scan", 0), 0u) << help.out;
    TempTree tree{"a.tmp"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/?"}, {"-?"}, {"-h"}, {"/?", tree.Path()}, {tree.Path(), "-?"}}) {
        const auto r = Scan(args);
        EXPECT_EQ(r.status, 0u) << args[0] << ": " << r.err;
        EXPECT_EQ(r.out, help.out) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
    }
    for (const char* posix : {"Trash", "mount point", "fifo", "socket", "SIGHUP", "SIGINT", "SIGPIPE", "SIGTERM",
                              "/usr", "~/", "XDG", "file manager", "file system instead"})
        EXPECT_EQ(help.out.find(posix), std::string::npos) << posix;
    // "inode" only as the name of a --json field, told as the file index.
    EXPECT_EQ(help.out.find("inode"), help.out.find("\"inode\" (the file index)") + 1);
    EXPECT_EQ(help.out.find("inode", help.out.find("inode") + 1), std::string::npos);
    for (const char* windows : {"Recycle Bin of its\r\n                      drive", "drives to scan: their letters",
                                "Ctrl+C", "-?, /?", "volume serial number", "%APPDATA%\\fernwick\\kinds"})
        EXPECT_NE(help.out.find(windows), std::string::npos) << windows;
    EXPECT_TRUE(tree.Exists("a.tmp"));
}

} // namespace
} // namespace fernwick::test

// What only a POSIX system can show: names that are bytes, links, permissions,
// mount tables, very long paths and very deep trees; the reads of the
// read-ahead's threads as inotify sees them, and the descriptors they hold.
#include "ReadAheadFixture.h"
#include "ScanFixture.h"

#include "AutomationDate.h"
#include "Walk.h"
#include "Platform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fernwick::test {
namespace {

// Runs the directory scanner over real temporary trees and compares the events it sends with the
// ones expected. A Scan ties a scanner to its own Recorder; a test hangs a lambda on the recorder
// to look at an event, change its path or ask for a deletion, calls BeginScanning, and then reads
// the recorded events and the scanner's counters. Cases that need lowered privileges, few
// descriptors or a memory peak of their own run in a forked child, which answers through its exit
// status alone. DriveTable puts a written mount table and device tree in place of the system's.
// The read-ahead tests repeat one walk with listings read ahead and with whole folders played
// back.
struct Scan {
    explicit Scan(const std::string& root, const std::string& filter = "*") : rec(root) {
        // The scanner gets the address of the recorder in this same object, so a Scan has to stay
        // where it was built. Both members exist by the time the constructor's body runs.
        s.SetListener(&rec);
        s.SetStartPath(root);
        s.SetFilter(filter);
    }
    cScanDirectories s;
    Recorder rec;
};

// Runs `body` in a child process (as an unprivileged user when the tests run as
// root, so that permissions bite) and returns its exit status.
int InChild(bool unprivileged, const std::function<int()>& body) {
    // The child works on a copy of the parent's memory: whatever the body writes to captured
    // variables stays in the child, and just the exit status comes back.
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because a process that has given up user 0 may no longer change
        // its group. Status 99 tells a failed change apart from a result of the body.
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        // _exit runs no destructors of the objects copied from the parent and flushes none of its
        // stdio buffers, so the child cannot clean up or print anything a second time.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The low byte of what the body returned, or 98 when a signal ended the child, so that a crash
    // does not pass for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST(PosixNames, AwkwardNamesAreReportedAndDeletedAsTheirBytes) {
    TempTree tree;
    // A hex escape runs on for as long as hex digits follow; the dot after \xfe ends it. The two
    // bytes are not valid UTF-8, so any conversion of names on the way would change them.
    const std::vector<std::string> names = {"bad\xff\xfe.tmp", "new\nline.tmp",   "with space.tmp",
                                            "[brackets].tmp",  "back\\slash.tmp", "-dash.tmp"};
    for (const auto& n : names)
        std::ofstream(tree.Path() + "/" + n) << "x";
    Scan scan(tree.Path(), "*.tmp");
    std::vector<std::string> seen;
    // The name is kept before del asks for the file's deletion, so one walk shows both that the
    // bytes are reported unchanged and that they still find the file.
    scan.rec.onFile = [&](std::string& file, std::string&, bool& del) {
        seen.push_back(file);
        del = true;
    };
    scan.s.BeginScanning();
    // A folder lists its entries in no fixed order, so both sides are sorted before they are
    // compared.
    std::sort(seen.begin(), seen.end());
    auto expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    for (const auto& n : names)
        EXPECT_FALSE(tree.Exists(n)) << n;
}

TEST(PosixLinks, LinksAreFilesNeverFollowed) {
    TempTree tree{"real/inside.tmp", "real/keep.txt"};
    const std::string root = tree.Path("scan");
    fs::create_directories(root);
    ASSERT_EQ(symlink(tree.Path("real").c_str(), (root + "/dirlink.tmp").c_str()), 0);
    // A link may be made before its target exists. The two links lead to each other, so resolving
    // either one ends in an error and not in a file.
    ASSERT_EQ(symlink((root + "/loop2.tmp").c_str(), (root + "/loop1.tmp").c_str()), 0);
    ASSERT_EQ(symlink((root + "/loop1.tmp").c_str(), (root + "/loop2.tmp").c_str()), 0);
    // The target is read from the folder that holds the link: ../scan leads back to the root
    // itself. Followed, it would lead round and round; as a link that does not match *.tmp it
    // shows in neither list below.
    ASSERT_EQ(symlink("../scan", (root + "/up").c_str()), 0);
    Scan scan(root, "*.tmp");
    std::map<std::string, int32_t> attributes;
    scan.rec.onFile = [&](std::string& file, std::string&, bool& del) {
        attributes[file] = scan.s.CurrentFileAttribute();
        del = true; // deleting a link removes the link, never its target
    };
    scan.s.BeginScanning();
    // The root is the one folder reported: dirlink.tmp leads to a folder and still comes as a
    // file, as the next check shows.
    EXPECT_EQ(scan.rec.Sorted("D"), Strings({"."}));
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"dirlink.tmp", "loop1.tmp", "loop2.tmp"}));
    for (const auto& [name, attr] : attributes)
        EXPECT_EQ(attr, 1024) << name;
    // The link is gone while both files behind it stand, so the deletion acted on the link.
    EXPECT_FALSE(tree.Exists("scan/dirlink.tmp"));
    EXPECT_TRUE(tree.Exists("real/inside.tmp"));
    EXPECT_TRUE(tree.Exists("real/keep.txt"));
}

TEST(PosixLinks, ALinkGivenAsTheRootIsFollowed) {
    TempTree tree{"real/a.tmp"};
    ASSERT_EQ(symlink(tree.Path("real").c_str(), tree.Path("link").c_str()), 0);
    // The start path itself is a link here. It is resolved, unlike links met below the root, and
    // the names reported are relative to the link's path.
    Scan scan(tree.Path("link"), "*.tmp");
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp"}));
}

TEST(PosixAttributes, AttributeWordFromNameKindAndPermissions) {
    TempTree tree{".hidden", "plain", "readonly", "dir/"};
    // Mode 0444 takes away every write bit, which is what turns this file's attribute word from
    // the plain file's 128 into 1.
    ASSERT_EQ(chmod(tree.Path("readonly").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0644), 0);
    Scan scan(tree.Path(), "*");
    std::map<std::string, int32_t> attributes;
    scan.rec.onFile = [&](std::string& file, std::string&, bool&) { attributes[file] = scan.s.CurrentFileAttribute(); };
    scan.s.BeginScanning();
    // The whole map is compared, so an extra entry fails as well: dir is missing from it because
    // folders do not come through onFile.
    EXPECT_EQ(attributes,
              (std::map<std::string, int32_t>{{".hidden", 2}, {"plain", 128}, {"readonly", 1}, {"fifo", 4}}));
}

TEST(PosixPermissions, AnUnreadableFolderIsReportedButYieldsNothing) {
    TempTree tree{"open/a.tmp", "shut/b.tmp", "shut/inner/c.tmp"};
    // The child may run as another user, who has to be able to enter and list the root.
    ASSERT_EQ(chmod(tree.Root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(tree.Path("shut").c_str(), 0), 0);
    const std::string root = tree.Path();
    // Permissions do not hold root back, so as root the closed folder would be listed and
    // inner/c.tmp found; hence the unprivileged child.
    const int status = InChild(true, [&] {
        Scan scan(root, "*.tmp");
        scan.s.BeginScanning();
        // Three folders are counted: the root, open and shut. The folder shut/inner is not, since
        // shut cannot be listed.
        const bool ok = scan.rec.Sorted("D") == Strings({".", "open", "shut"}) &&
                        scan.rec.Sorted("F") == Strings({"open/a.tmp"}) && scan.s.TotalFolders() == 3;
        return ok ? 0 : 1;
    });
    // The mode is given back before the check, so that the folder can be emptied and removed
    // whatever the child answered.
    chmod(tree.Path("shut").c_str(), 0755);
    EXPECT_EQ(status, 0);
}

// mkdir through handles: the path of the deepest folder is longer than any path
// the system call interface accepts.
std::string MakeChain(const std::string& root, int levels, const std::string& name, const std::string& leaf) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = root;
    // Each folder is made and opened by its single name relative to its parent's handle, and the
    // parent is closed as soon as the child is open. Thus the kernel never sees the long path, and
    // at most two handles are held at a time. A failed open ends the loop.
    for (int i = 0; i < levels && fd >= 0; ++i) {
        mkdirat(fd, name.c_str(), 0755);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + name;
    }
    if (fd >= 0) {
        close(openat(fd, leaf.c_str(), O_CREAT | O_WRONLY, 0644));
        close(fd);
    }
    // The path is put together as text alone, for comparing with what the walk reports; no call
    // here opens it.
    return path;
}

// Removes a chain made by MakeChain from the bottom up, through handles.
void RemoveChain(const std::string& root, int levels, const std::string& name, const std::string& leaf) {
    // One handle per folder stays open for the way back up, the root's included: 31 of them for 30
    // levels.
    std::vector<int> fds{open(root.c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < levels && fds.back() >= 0; ++i)
        fds.push_back(openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    // The walk may have deleted the leaf already; this call then fails, and its result is ignored.
    unlinkat(fds.back(), leaf.c_str(), 0);
    // A folder has to be empty before it can be removed, so each one goes after the folder below
    // it: entry i is closed and then unlinked by name in entry i - 1. The loop stops at 1, which
    // keeps the unsigned i - 1 from wrapping.
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        close(fds[i]);
        unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    close(fds[0]);
}

// A listener's Delete works in the folder the walk holds open: the file
// listed goes even when its folder was moved in the event and a link to
// another folder, with a file of the same name, put under the folder's name.
TEST(PosixWalkDelete, RemovesInTheFolderTheWalkHoldsNotWhereItsPathLeadsNow) {
    TempTree tree{"d/a.tmp=listed", "elsewhere/a.tmp=other"};
    Scan scan(tree.Path(), "*.tmp");
    scan.rec.onFile = [&](std::string&, std::string& path, bool& del) {
        // The event for elsewhere/a.tmp passes through here too and must neither swap the folder
        // again nor ask for a deletion.
        if (scan.rec.Relative(path) != "d")
            return;
        // The rename has to come first, as it frees the name d for the link. From here on the text
        // path d/a.tmp leads to elsewhere/a.tmp, while the listed file stands in d.moved.
        ASSERT_EQ(rename(tree.Path("d").c_str(), tree.Path("d.moved").c_str()), 0);
        ASSERT_EQ(symlink(tree.Path("elsewhere").c_str(), tree.Path("d").c_str()), 0);
        del = true;
    };
    scan.s.BeginScanning();
    EXPECT_TRUE(scan.s.FileDeleted());
    EXPECT_FALSE(tree.Exists("d.moved/a.tmp"));
    EXPECT_TRUE(tree.Exists("elsewhere/a.tmp"));
    EXPECT_EQ(EntryNames(tree.Path("d.moved")), Strings({})) << "nothing is left behind in the folder";
}

TEST(PosixDeepTrees, APathLongerThanTheSystemLimitIsWalked) {
    TempTree tree;
    const std::string name(200, 'd');
    const int levels = 30; // about 6,000 bytes
    // Each level adds a slash and 200 letters, so 30 levels add 30 * 201 = 6,030 bytes to the
    // root's path.
    const std::string deepest = MakeChain(tree.Path(), levels, name, "bottom.tmp");
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
    Scan scan(tree.Path(), "*.tmp");
    std::string reportedPath;
    scan.rec.onFile = [&](std::string&, std::string& path, bool& del) {
        reportedPath = path;
        del = true;
    };
    scan.s.BeginScanning();
    EXPECT_EQ(reportedPath, deepest);
    // The root counts as well: 30 levels make 31 folders.
    EXPECT_EQ(scan.s.TotalFolders(), levels + 1);
    EXPECT_TRUE(scan.s.FileDeleted());
    RemoveChain(tree.Path(), levels, name, "bottom.tmp");
}

// A tree thousands of levels deep, with a file and a side folder at every level,
// walked with plenty of handles and again with very few: the events must be the
// same, in the same order.
TEST(PosixDeepTrees, ThousandsOfLevelsWithFewHandlesKeepTheirWay) {
    TempTree tree;
    const int levels = 3000;
    {
        int fd = open(tree.Path().c_str(), O_RDONLY | O_DIRECTORY);
        // Built through handles for the same reason as MakeChain: at /d per level, the path would
        // reach 6,000 bytes at the bottom.
        for (int i = 0; i < levels; ++i) {
            close(openat(fd, ("f" + std::to_string(i) + ".tmp").c_str(), O_CREAT | O_WRONLY, 0644));
            mkdirat(fd, "side", 0755);
            mkdirat(fd, "d", 0755);
            const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
        }
        close(fd);
    }
    // On the caller's thread alone, and with whole folders read by threads
    // and played back.
    bool played = false;
    // The lambda holds played by reference, so each later change of that variable chooses the mode
    // of the next walk.
    auto walk = [&](std::vector<std::string>& events) {
        Scan scan(tree.Path(), "*.tmp");
        if (played) {
            scan.s.SetThreads(4);
            scan.s.SetEventsLeaveFilesAlone(true);
        }
        scan.s.BeginScanning();
        events = std::move(scan.rec.events);
    };
    std::vector<std::string> plenty;
    walk(plenty);
    // The last event carries the totals. Every level adds the folders side and d and one file, and
    // the root is one folder more: 2 * 3000 + 1 = 6001 folders and 3000 files, hence "E 6001
    // 3000".
    ASSERT_EQ(plenty.back(), "E " + std::to_string(2 * levels + 1) + " " + std::to_string(levels));
    {
        played = true;
        std::vector<std::string> threaded;
        walk(threaded);
        EXPECT_EQ(threaded, plenty);
    }

    // The same walk in a child process that may hold only 24 descriptors.
    const std::string expectedFile = tree.Path() + "/expected";
    {
        std::ofstream out(expectedFile);
        for (const auto& e : plenty)
            out << e << '\n';
    }
    for (const bool threaded : {false, true}) {
        // Set before the fork, so the child's copy of the variable has the right mode.
        played = threaded;
        SCOPED_TRACE(played ? "played back" : "alone");
        const int status = InChild(false, [&] {
            // The limit is lowered in the child alone and leaves the parent as it was. Descriptors
            // inherited from the parent take up some of the 24.
            rlimit lim{24, 24};
            if (setrlimit(RLIMIT_NOFILE, &lim) != 0)
                return 2;
            std::vector<std::string> few;
            walk(few);
            std::ifstream in(expectedFile);
            std::string line;
            std::size_t i = 0;
            // Compares line by line and stops at the first difference or when the walk gave too
            // few events; the check after the loop catches a walk that gave too many.
            while (std::getline(in, line))
                if (i >= few.size() || few[i++] != line)
                    return 1;
            return i == few.size() ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
    std::error_code ec;
    // With an error code, a failed removal neither throws nor fails the test.
    fs::remove_all(tree.Root(), ec);
}

// The process's peak memory so far, in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line has the form "VmHWM:    5120 kB". What follows the six characters of the label goes
    // to stol, which skips the blanks and stops before the unit. Without such a line the answer is
    // -1.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A chain of folders thousands of levels deep, walked by threads that read
// whole folders or listings ahead: what the walk keeps for each level above
// it must not grow with the depth (a path and a place per level held for every level would
// take some hundred megabytes here; the walk alone takes a few).
TEST(PosixDeepTrees, AChainOfFoldersCostsItsLevelsAloneWithThreads) {
    TempTree tree;
    const int levels = 5000;
    {
        // Each handle is closed once the next is open, so the depth of the chain costs no
        // descriptors while it is built.
        int fd = open(tree.Path().c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < levels; ++i) {
            mkdirat(fd, "d", 0755);
            const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
        }
        close(fd);
    }
    for (const bool played : {true, false}) {
        SCOPED_TRACE(played ? "whole folders played back" : "listings read ahead");
        // A process's peak never goes down, so each mode is measured in a child of its own; in one
        // process the second walk could hide below the peak of the first.
        const int status = InChild(false, [&] {
            // No listener: the paths a recorder keeps would grow so themselves.
            cScanDirectories s;
            s.SetStartPath(tree.Path());
            s.SetFilter("*.tmp");
            s.SetThreads(4);
            s.SetEventsLeaveFilesAlone(played);
            const long before = PeakKiB();
            s.BeginScanning();
            // The count shows that the walk reached the bottom, 5000 levels and the root; a walk
            // that broke off early would pass the memory check for the wrong reason.
            if (s.TotalFolders() != levels + 1)
                return 1;
            const long grown = PeakKiB() - before;
            std::fprintf(stderr, "peak grew by %ld KiB\n", grown);
            // The bound is 64 MiB, well above the few megabytes of the walk and well below what a
            // cost growing with the depth would add. Status 2 means too much memory, 1 a wrong
            // folder count.
            return grown < 64 * 1024 ? 0 : 2;
        });
        EXPECT_EQ(status, 0);
    }
    std::error_code ec;
    fs::remove_all(tree.Root(), ec);
}

TEST(PosixMounts, AMountPointBelowTheRootIsNotEntered) {
    TempTree tree{"a.tmp", "mnt/"};
    // Mounting takes privileges that a test run often lacks, so a refusal skips the test and does
    // not fail it.
    if (mount("fernwick-test", tree.Path("mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    // Written after the mount, so the file lands in the mounted tmpfs and not in the folder
    // underneath.
    std::ofstream(tree.Path("mnt/inside.tmp")) << "x";
    Scan scan(tree.Path(), "*.tmp");
    scan.s.BeginScanning();
    // Unmounted before the checks, as a folder cannot be removed while something is mounted on it.
    umount(tree.Path("mnt").c_str());
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp"}));
    // The mount point is not even reported as a folder; the root stands alone.
    EXPECT_EQ(scan.rec.Sorted("D"), Strings({"."}));
}

TEST(PosixCurrentItem, IdentityAndTimesOfTheReportedFile) {
    TempTree tree{"f.tmp"};
    const std::string file = tree.Path("f.tmp");
    // Last access at 18:00 local time on 3 March 2003, last change at noon on 1 January 2000.
    auto local = [](int y, int mo, int d, int h) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        // A negative value leaves it to mktime to find out whether daylight saving time holds on
        // that date, so the hour stays the local one.
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    };
    // utimensat takes the last access first and the last change second. The two differ in day and
    // hour, so a mix-up shows in both values checked below.
    const timespec times[2] = {{local(2003, 3, 3, 18), 0}, {local(2000, 1, 1, 12), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    Scan scan(tree.Path(), "*.tmp");
    double accessDate = 0, accessTime = 0;
    uint64_t dev = 0, ino = 0;
    scan.rec.onFile = [&](std::string&, std::string&, bool&) {
        accessDate = scan.s.CurrentFileDate(2);
        accessTime = scan.s.CurrentFileTime(2);
        dev = scan.s.CurrentFileDevice();
        ino = scan.s.CurrentFileInode();
    };
    scan.s.BeginScanning();
    EXPECT_EQ(accessDate, AutomationDate(2003, 3, 3));
    // The time is a fraction of a day: 18 / 24 = 0.75.
    EXPECT_DOUBLE_EQ(accessTime, 0.75);
    EXPECT_EQ(dev, static_cast<uint64_t>(st.st_dev));
    EXPECT_EQ(ino, static_cast<uint64_t>(st.st_ino));
    // After the walk the record still describes the entry read last.
    EXPECT_NE(scan.s.CurrentFileScanned()[0], '\0');
}

TEST(PosixRoots, SpecialFolders) {
    TempTree home{".config/user-dirs.dirs=XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"};
    // The desktop comes from the user-dirs file with $HOME filled in, while code 5 has no entry
    // there and falls back to Documents below the home folder.
    EnvVar h("HOME", home.Path());
    EnvVar x("XDG_CONFIG_HOME", home.Path(".config"));
    // The slash at the end is dropped: code 255 gives /var/tmp.
    EnvVar t("TMPDIR", "/var/tmp/");
    EnvVar p("ProgramFiles", "");
    const std::pair<int32_t, std::string> cases[] = {
        {0, home.Path() + "/Schreibtisch"},
        {5, home.Path() + "/Documents"},
        {7, home.Path() + "/.config/autostart"},
        {11, home.Path() + "/.local/share/applications"},
        {20, "/usr/share/fonts"},
        {22, "/usr/share/applications"},
        {24, "/etc/xdg/autostart"},
        {38, "/opt"},
        {255, "/var/tmp"},
        {8, ""},
        {25, ""},
        {36, ""},
        {37, ""},
        {-1, ""},
    };
    for (const auto& [code, path] : cases)
        EXPECT_EQ(platform::SpecialFolderPath(code), path) << code;
    // A folder named in ProgramFiles takes the place of the /opt expected above for the same code.
    EnvVar p2("ProgramFiles", "/srv/programs");
    EXPECT_EQ(platform::SpecialFolderPath(38), "/srv/programs");
}

TEST(PosixRoots, CustomScanWalksTheTemporaryFolderAndRestoresStartPath) {
    TempTree tmp{"junk.tmp", "sub/more.tmp"};
    EnvVar t("TMPDIR", tmp.Path() + "/");
    // Built on the temporary folder so that the recorder measures its relative names from the
    // folder that is really walked; the start path is then pointed elsewhere.
    Scan scan(tmp.Path(), "*.tmp");
    scan.s.SetStartPath("/somewhere/else");
    scan.s.SetCustomScan(true);
    scan.s.SetCustomScanPath(255);
    std::string startPathDuringWalk;
    // The start path is read in the middle of the walk, when it holds the special folder, without
    // the slash that TMPDIR ends in.
    scan.rec.onFile = [&](std::string&, std::string&, bool&) { startPathDuringWalk = scan.s.StartPath(); };
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"junk.tmp", "sub/more.tmp"}));
    EXPECT_EQ(startPathDuringWalk, tmp.Path());
    EXPECT_EQ(scan.s.StartPath(), "/somewhere/else");
}

TEST(PosixRoots, AFailedSpecialFolderScanStillRestoresStartPath) {
    TempTree tree;
    // The folder named here was never made, so the scan fails at its root.
    EnvVar t("TMPDIR", tree.Path("missing"));
    Scan scan(tree.Path(), "*.tmp");
    scan.s.SetStartPath("/somewhere/else");
    scan.s.SetCustomScan(true);
    scan.s.SetCustomScanPath(kTemporaryFolder);
    scan.s.SetErrorOnFail(true);
    try {
        scan.s.BeginScanning();
        FAIL() << "no error";
    } catch (const cScanError& e) {
        EXPECT_EQ(e.Number(), 76);
        EXPECT_EQ(e.Path(), tree.Path("missing"));
    }
    // Reached after the catch alone, since FAIL returns from the test. The exception must not
    // leave the special folder behind as the start path.
    EXPECT_EQ(scan.s.StartPath(), "/somewhere/else");
}

// A mount table and the device tree beside it, as the kernel would show them.
class DriveTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The mount points are ordinary folders. Nothing is mounted, so the suite needs no
        // privileges and the written table alone decides what counts as a drive.
        for (const char* m : {"disk", "usb", "ram", "net", "cd", "proc", "home"})
            fs::create_directories(tree.Path(std::string("mnt/") + m));
        // sda1 sits on a fixed disk, sdb1 on a USB stick.
        tree.Add({"sys/devices/pci0/block/sda/removable=0\n", "sys/devices/pci0/block/sda/sda1/",
                  "sys/devices/pci0/usb1/1-1/block/sdb/removable=0\n", "sys/devices/pci0/usb1/1-1/block/sdb/sdb1/",
                  "sys/dev/block/"});
        // The link's name is the device number from the mount table. Its target is read from
        // sys/dev/block, so the two steps up lead to sys and on to sys/devices.
        fs::create_directory_symlink("../../devices/pci0/block/sda/sda1", tree.Path("sys/dev/block/8:1"));
        fs::create_directory_symlink("../../devices/pci0/usb1/1-1/block/sdb/sdb1", tree.Path("sys/dev/block/8:17"));
        const std::string m = tree.Path("mnt");
        // The third field, such as 8:17, leads to the device tree, and the word after the lone
        // dash is the file system type. The cd's 11:0 has no entry under sys, so that drive has to
        // be known from its line. The last line shows the folder /home of 8:1, the same device as
        // disk, and counts as a drive of its own.
        std::ofstream(tree.Path("mountinfo")) << "21 1 0:20 / " << m << "/proc rw - proc proc rw\n"
                                              << "22 1 8:1 / " << m << "/disk rw shared:1 - ext4 /dev/sda1 rw\n"
                                              << "23 1 0:30 / " << m << "/ram rw - tmpfs tmpfs rw\n"
                                              << "24 1 8:17 / " << m << "/usb rw - vfat /dev/sdb1 rw\n"
                                              << "25 1 0:40 / " << m << "/net rw - nfs4 server:/export rw\n"
                                              << "26 1 11:0 / " << m << "/cd ro - iso9660 /dev/sr0 ro\n"
                                              << "27 1 8:1 /home " << m << "/home rw - ext4 /dev/sda1 rw\n";
        // Each mount point gets one file named after it, so a file event tells which drive was
        // walked.
        for (const char* d : {"disk", "usb", "ram", "net", "cd", "proc", "home"})
            tree.Add({std::string("mnt/") + d + "/" + d + ".tmp"});
    }

    std::vector<std::string> Walked(int32_t mask, const std::string& letters = {}) {
        Scan scan(tree.Path(), "*.tmp");
        scan.s.SetDriveTable(tree.Path("mountinfo"), tree.Path("sys"));
        scan.s.SetScanDrives(true, letters);
        scan.s.SetScanDriveType(mask);
        scan.s.BeginScanning();
        // The recorder goes away with scan at the end of this call, so what the tests check later
        // is copied into the fixture.
        done = scan.rec.done;
        lastEvent = scan.rec.events.empty() ? "" : scan.rec.events.back();
        std::vector<std::string> roots; // in walk order
        for (const auto& e : scan.rec.events)
            if (e.rfind("F ", 0) == 0)
                roots.push_back(e.substr(e.rfind('/') + 1));
        return roots;
    }

    TempTree tree;
    int done = 0;
    std::string lastEvent;
};

TEST_F(DriveTable, KindsAndOrderFromTheMountTable) {
    struct Case {
        int32_t mask;
        std::vector<std::string> files;
    };
    // The mask is a sum of kinds: 6 = 2 + 4 takes fixed disks and sticks, 62 = 2 + 4 + 8 + 16 + 32
    // takes all the kinds listed. Drives come in the order of the table, so home, on the last
    // line, follows usb. The proc mount is walked under none of these masks.
    const Case cases[] = {
        {6, {"disk.tmp", "usb.tmp", "home.tmp"}},
        {2, {"disk.tmp", "home.tmp"}},
        {4, {"usb.tmp"}},
        {8, {"cd.tmp"}},
        {16, {"ram.tmp"}},
        {32, {"net.tmp"}},
        {62, {"disk.tmp", "ram.tmp", "usb.tmp", "net.tmp", "cd.tmp", "home.tmp"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Walked(c.mask), c.files) << "mask " << c.mask;
        // However many drives are walked, even none, the end is announced once.
        EXPECT_EQ(done, 1) << "mask " << c.mask;
    }
    Walked(0);
    // A mask that picks no drive still ends with its event, counting no folders and no files.
    EXPECT_EQ(lastEvent, "E 0 0");
}

TEST_F(DriveTable, NamedDrivesAreTakenAsGivenAndMissingOnesSkipped) {
    const std::string m = tree.Path("mnt");
    // Named drives are walked although the mask is 0. The cd is named twice, once with a slash at
    // the end, and is walked twice: repeated names are not merged. The missing one between them is
    // passed over without an error.
    EXPECT_EQ(Walked(0, m + "/cd|" + m + "/missing|" + m + "/cd/"), Strings({"cd.tmp", "cd.tmp"}));
    EXPECT_EQ(done, 1);

    Scan scan(tree.Path(), "*.tmp");
    scan.s.SetScanDrives(true, m + "/ram|" + m + "/missing|" + m + "/net");
    // With errors asked for, the same kind of gap stops the scan: ram is walked, missing raises
    // error 76, and net is not reached.
    scan.s.SetErrorOnFail(true);
    try {
        scan.s.BeginScanning();
        FAIL() << "no error";
    } catch (const cScanError& e) {
        EXPECT_EQ(e.Number(), 76);
    }
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"mnt/ram/ram.tmp"})) << "drives before the missing one stay walked";
    // A scan that ends in an error does not announce its end, yet it must not go on counting as
    // running.
    EXPECT_EQ(scan.rec.done, 0);
    EXPECT_FALSE(scan.s.Scanning());
}

TEST_F(DriveTable, AnUnreadableMountTableIsErrorSeventeen) {
    Scan scan(tree.Path(), "*.tmp");
    scan.s.SetDriveTable(tree.Path("no-such-table"));
    scan.s.SetScanDrives(true);
    try {
        scan.s.BeginScanning();
        FAIL() << "no error";
    } catch (const cScanError& e) {
        EXPECT_EQ(e.Number(), 17);
    }
    // The table is read before the first event, so a listener hears nothing of a scan that cannot
    // start.
    EXPECT_TRUE(scan.rec.events.empty());
}

TEST_F(DriveTable, DriveModeWinsOverCustomScan) {
    Scan scan(tree.Path(), "*.tmp");
    scan.s.SetDriveTable(tree.Path("mountinfo"), tree.Path("sys"));
    scan.s.SetScanDrives(true);
    // The two modes would lead to different places, the ram drive here and the temporary folder
    // for code 255, so the one file found shows which of them won.
    scan.s.SetScanDriveType(16);
    scan.s.SetCustomScan(true);
    scan.s.SetCustomScanPath(255);
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"mnt/ram/ram.tmp"}));
}

// ---------------------------------------------------------------------------
// Read-ahead

// inotify tells every open and every listing of a watched folder, whoever does it.
class FolderWatch {
public:
    // Non-blocking, so that Reads can empty the queue and return where a plain read would wait for
    // the next event.
    explicit FolderWatch(const std::string& root) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_directory())
                inotify_add_watch(fd_, e.path().c_str(), IN_OPEN | IN_ACCESS);
        inotify_add_watch(fd_, root.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FolderWatch() { close(fd_); }
    int Valid() const { return fd_ >= 0; }
    // How many reads were seen since the last call.
    int Reads() {
        int count = 0;
        // The bytes are looked at as inotify_event records, so the buffer has to be aligned like
        // one.
        alignas(inotify_event) char buf[65536];
        // A read hands over as many whole events as fit and takes them off the queue; on an empty
        // queue it fails, which ends the loop.
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++count;
        return count;
    }

private:
    int fd_;
};

// Which mounts show a folder that the system shows elsewhere too, from the
// lines of a mount table: the folder a mount shows (the fourth field), seen
// through each other mount of its file system whose root holds it.
TEST(PosixMounts, FoldersSeenElsewhereFromTheMountTable) {
    using Seen = std::map<std::string, std::vector<std::string>>;
    // Turns the answer into a map by mount point, so the order of the mounts does not matter,
    // while the order of the places listed for each one does.
    const auto seen = [](const std::string& table) {
        Seen out;
        for (const auto& mount : platform::MountsSeenElsewhereIn(table))
            out[mount.mountPoint] = mount.elsewhere;
        return out;
    };
    struct Case {
        const char* name;
        std::string table;
        Seen expected;
    };
    // Fields in order: mount number, parent's number, device, folder shown, mount point. This one
    // shows the whole of 254:0 at /, so a folder of that device bound elsewhere is also seen under
    // its own path.
    const std::string root = "20 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
    // A place is the other mount's point plus the rest of the folder's path. /sys/x/deeper is seen
    // through /opt, which shows /, as /opt/sys/x/deeper, and through /srv/k, which shows /sys/x,
    // as /srv/k/deeper. Whole names count: /data/x does not hold /data/xy. In the table \040 is a
    // blank, \011 a tab and \134 a backslash. Parents tell covering from stacking: 71 lies on 20
    // beside 70 and hides it, while 81 has 80 as its parent and stays visible.
    const Case cases[] = {
        {"a folder below a place bound on its own",
         root + "30 20 254:0 /var/lib/x /mnt/k rw shared:1 - ext4 /dev/vda rw\n",
         {{"/mnt/k", {"/var/lib/x"}}}},
        {"blanks, a tab and a backslash escaped in both paths",
         root + "31 20 254:0 /srv/my\\040data/a\\011b\\134c /mnt/my\\040view rw - ext4 /dev/vda rw\n",
         {{"/mnt/my view", {"/srv/my data/a\tb\\c"}}}},
        {"a file system mounted whole twice (roots that are \"/\")",
         root + "40 20 8:2 / /home rw - ext4 /dev/sdb1 rw\n41 20 8:2 / /mnt/again rw - ext4 /dev/sdb1 rw\n",
         {{"/home", {"/mnt/again"}}, {"/mnt/again", {"/home"}}}},
        {"a bind of a subfolder of another mount, and one of a subfolder of that",
         root + "50 20 0:50 / /opt rw - tmpfs tmpfs rw\n51 20 0:50 /sys/x /srv/k rw - tmpfs tmpfs rw\n" +
             "52 20 0:50 /sys/x/deeper /srv/d rw - tmpfs tmpfs rw\n",
         {{"/srv/k", {"/opt/sys/x"}}, {"/srv/d", {"/opt/sys/x/deeper", "/srv/k/deeper"}}}},
        {"no other mount shows the folder (none of its file system's whole, none above it)",
         root + "60 20 8:3 /data/x /mnt/x rw - ext4 /dev/sdc1 rw\n61 20 8:3 /data/xy /mnt/xy rw - ext4 /dev/sdc1 rw\n" +
             "62 20 0:60 / /tmp rw - tmpfs tmpfs rw\n",
         {}},
        {"hidden by a mount over a folder above it, or over its own point",
         root + "70 20 254:0 /var/lib/x /mnt/k rw - ext4 /dev/vda rw\n71 20 0:70 / /mnt rw - tmpfs tmpfs rw\n" +
             "72 20 254:0 /var/lib/y /srv/s rw - ext4 /dev/vda rw\n73 72 0:71 / /srv/s rw - tmpfs tmpfs rw\n",
         {}},
        {"a mount of a mount below another: its parent decides",
         root + "80 20 0:80 / /mnt rw - tmpfs tmpfs rw\n81 80 254:0 /var/lib/x /mnt/k rw - ext4 /dev/vda rw\n",
         {{"/mnt/k", {"/var/lib/x"}}}},
        {"a chroot's view: the top's parent is not listed, a mount seen at its own point is not elsewhere",
         "90 7 254:0 /srv/jail / rw - ext4 /dev/vda rw\n91 90 254:0 /srv/jail/etc /etc rw - ext4 /dev/vda rw\n"
         "92 90 254:0 /srv/jail/etc/ssl /mnt/ssl rw - ext4 /dev/vda rw\n",
         {{"/mnt/ssl", {"/etc/ssl"}}}},
        {"lines that are not a mount's",
         "garbage\n1 2 3\n100 20 x:y / /a rw - ext4 /dev/vda rw\n101 20 8:1 / /b rw shared:1\n\n",
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seen(c.table), c.expected) << c.name;
}

TEST(PosixReadAhead, NothingIsReadWhilePaused) {
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "whole folders played back" : "listings read ahead");
        TempTree tree;
        MakeWide(tree.Root(), 6, 3);
        Settle();
        FolderWatch watch(tree.Path());
        ASSERT_TRUE(watch.Valid());

        cScanDirectories s;
        s.SetEventsLeaveFilesAlone(played);
        FullRecorder rec(s, tree.Path());
        FakePump pump;
        s.SetListener(&rec);
        s.SetMessagePump(&pump);
        s.SetStartPath(tree.Path());
        s.SetThreads(4);
        // The -1 makes the check for 0 fail if the wait is never reached.
        int folders = 0, readsBefore = 0, readsPaused = -1;
        rec.onFolder = [&](std::string&, bool&, bool&) {
            // The eighth of 259 folders: enough are left for the threads to go on reading if the
            // pause did not hold them.
            if (++folders == 8)
                s.PauseScanning();
            // A walk slow enough for the threads to keep ahead of it on a busy
            // machine.
            std::this_thread::sleep_for(200us);
        };
        pump.onWait = [&] {
            // This count also empties the queue, so the second one holds just what was read during
            // the 300 ms between them.
            readsBefore = watch.Reads();
            std::this_thread::sleep_for(300ms);
            readsPaused = watch.Reads();
            // Called from inside the wait, as nothing else here would end the pause.
            s.ResumeScanning();
        };
        s.BeginScanning();
        EXPECT_EQ(pump.waits, 1);
        EXPECT_GT(readsBefore, 8) << "the watch saw nothing";
        EXPECT_EQ(readsPaused, 0) << "folders were read during the pause";
        // The root and three levels of six folders each: 1 + 6 + 36 + 216 = 259, so the pause lost
        // nothing.
        EXPECT_EQ(s.TotalFolders(), 1 + 6 + 36 + 216);
        // Without folders taken over from the threads, the quiet pause would prove nothing about
        // them.
        EXPECT_GT(s.FoldersTakenOver(), 0);
    }
}

int OpenDescriptors() {
    int n = 0;
    // The listing's own descriptor is counted too. It is in the counts taken before and after a
    // walk alike, so those two can be compared directly.
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
        (void)e, ++n;
    return n;
}

// A tree deeper than the walk's handles reach, with folders beside every
// level for the threads to read: the walk and the read-ahead together stay
// within the budget, and with fewer handles than that the walk still hears
// everything.
TEST(PosixReadAhead, WalkAndReadAheadStayWithinTheHandleBudget) {
    TempTree tree;
    // 60 levels more than the walk keeps open, so it has to let go of handles and find its way
    // back without them.
    const int levels = static_cast<int>(Walk::kOpenLevels) + 60;
    std::string deep = tree.Path();
    for (int i = 0; i < levels; ++i) {
        for (int j = 0; j < 4; ++j) {
            mkdir((deep + "/s" + std::to_string(j)).c_str(), 0755);
            std::ofstream(deep + "/s" + std::to_string(j) + "/f.tmp") << i;
        }
        deep += "/d";
        mkdir(deep.c_str(), 0755);
    }
    Settle();

    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "whole folders played back" : "listings read ahead");
        WalkSetup setup = TmpFiles();
        setup.leaveFilesAlone = played;
        const int before = OpenDescriptors();
        // The sampler thread writes the maximum while this thread walks, and walking is how it is
        // told to stop; both are shared, hence atomic.
        std::atomic<int> most{0};
        std::atomic<bool> walking{true};
        std::thread sampler([&] {
            while (walking) {
                int n = OpenDescriptors() - 1; // the listing of /proc/self/fd itself
                // Raises the maximum without a lock. With most at 5 and n at 7 the exchange stores
                // 7; if it fails, m is loaded afresh and the loop tries again for as long as n is
                // still higher.
                for (int m = most; n > m && !most.compare_exchange_weak(m, n);)
                    ;
                std::this_thread::sleep_for(200us);
            }
        });
        const Result plenty = WalkTree(tree.Path(), 4, setup);
        // Cleared before the join, or the sampler would run on and the join would not return.
        walking = false;
        sampler.join();
        EXPECT_GT(plenty.takenOver, levels);
        // The walk's levels, the entry read last and one being opened.
        EXPECT_LE(most - before, static_cast<int>(Walk::kOpenLevels) + 3);
        // Every handle opened for the walk and by its threads is closed again once the walk is
        // over.
        EXPECT_EQ(OpenDescriptors(), before);

        // The same walk in a child that may hold only 40 descriptors.
        const int status = [&] {
            // The sampler has been joined by now; a fork carries over the calling thread alone.
            // The events to compare with are in the copied memory, so they need no file.
            const pid_t pid = fork();
            if (pid == 0) {
                rlimit lim{40, 40};
                if (setrlimit(RLIMIT_NOFILE, &lim) != 0)
                    _exit(2);
                // Status 0 means the same events in the same order, 1 a difference, 2 that the
                // limit could not be set; 98 below stands for a child ended by a signal.
                _exit(WalkTree(tree.Path(), 4, setup).events == plenty.events ? 0 : 1);
            }
            int st = 0;
            waitpid(pid, &st, 0);
            return WIFEXITED(st) ? WEXITSTATUS(st) : 98;
        }();
        EXPECT_EQ(status, 0);
    }
}

} // namespace
} // namespace fernwick::test

// fernwick-scan end to end: the real executable over small trees.
#include "PrivateMounts.h"
#include "ScanFixture.h"
#include "FuseMount.h"

#include "Options.h"
#include "Report.h"
#include "cScanDirectories.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>
#include <tuple>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fernwick::test {
namespace {

struct Run {
    int status = -1;
    std::string out, err;
};

// The junk list that was the default before leftover kinds were (and still
// is on Windows): the tests of what does not depend on the patterns give it.
const std::string kPlainList = kDefaultPatternList;

// The administrator's own catalogues of leftover kinds are read from the
// configuration folder: a folder of the tests' own, never the real user's.
class OwnConfigurationFolder : public ::testing::Environment {
public:
    void SetUp() override {
        folder_.emplace();
        setenv("XDG_CONFIG_HOME", folder_->Path().c_str(), 1);
    }
    void TearDown() override { folder_.reset(); }

private:
    std::optional<TempTree> folder_;
};
[[maybe_unused]] const auto* const kConfiguration = ::testing::AddGlobalTestEnvironment(new OwnConfigurationFolder);

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `prefix`: words that run the program (a shell's settings, a lesser user).
Run Scan(const std::vector<std::string>& args, const std::string& prefix = "") {
    TempTree io;
    std::string cmd = prefix + Quote(FERNWICK_SCAN);
    for (const auto& a : args)
        cmd += " " + Quote(a);
    cmd += " >" + Quote(io.Path("out")) + " 2>" + Quote(io.Path("err"));
    Run r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(io.Path("out"));
    r.err = Slurp(io.Path("err"));
    return r;
}

std::vector<std::string> Split(const std::string& text, char end) {
    std::vector<std::string> items;
    std::string cur;
    for (char c : text) {
        if (c == end) {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    EXPECT_TRUE(cur.empty()) << "every item ends with its terminator";
    std::sort(items.begin(), items.end());
    return items;
}

// A user's data folder and home of the test's own, in `base` (default: a
// temporary folder, on the file system of the test trees): the Trash that
// --trash fills and the journal --undo reads are the test's.
class TrashHome {
public:
    TrashHome()
        : own_(std::in_place), base_(own_->Path()), data_("XDG_DATA_HOME", Data()), home_("HOME", base_ + "/home") {
        Make();
    }
    explicit TrashHome(std::string base)
        : base_(std::move(base)), data_("XDG_DATA_HOME", Data()), home_("HOME", base_ + "/home") {
        Make();
    }
    std::string Trash(const std::string& rel = "") const { return base_ + "/data/Trash" + rel; }
    std::string Data(const std::string& rel = "") const { return base_ + "/data" + rel; }

private:
    void Make() const {
        fs::create_directories(Data());
        fs::create_directories(base_ + "/home");
    }

    std::optional<TempTree> own_;
    std::string base_;
    EnvVar data_, home_;
};

// Reads the program's end of a pipe until the program closes it, then closes ours.
void ReadToEnd(int fd, std::string& into) {
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0);
        into.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
}

// Whether the process `pid` is blocked writing to a pipe that is full, as the
// system tells (its system call, and where it sleeps): only then is nothing
// of it running that a test could race with.
bool BlockedWritingToAPipe(pid_t pid) {
    std::string call = Slurp("/proc/" + std::to_string(pid) + "/syscall");
    const std::string wchan = Slurp("/proc/" + std::to_string(pid) + "/wchan");
    return call.rfind(std::to_string(SYS_write) + " ", 0) == 0 && wchan.find("pipe_write") != std::string::npos;
}

// fernwick-scan started with `args` (the program first), its standard output a
// pipe of one page that nobody reads yet, so that the program blocks writing to
// it once the page is full, and its standard error into the file `err`.
struct PipedRun {
    pid_t pid = 0;
    int out = -1; // the end of the pipe to read, ours to close (ReadToEnd does)
    int pipeSize = 0;
};
void StartIntoOnePage(std::vector<std::string> args, const std::string& err, PipedRun& run) {
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_GT(fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
    run.pipeSize = fcntl(out[1], F_GETPIPE_SZ);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&run.pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    run.out = out[0];
    ASSERT_EQ(spawned, 0);
}

TEST(Cli, ListsMatchesWithTheUsualJunkListAndSummarises) {
    TempTree tree{"a.tmp", "b.txt", "sub/~lock.doc", "sub/c._mp=12345", "sub/01234567.nch"};
    const auto r = Scan({"-f", kPlainList, tree.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string root = tree.Path();
    // "*._mp" is in the default list twice: the file is listed and counted once.
    EXPECT_EQ(Split(r.out, '\n'), Split(root + "/a.tmp\n" + root + "/sub/~lock.doc\n" + root + "/sub/c._mp\n" + root +
                                            "/sub/01234567.nch\n",
                                        '\n'));
    EXPECT_EQ(r.err, "2 folders, 4 files, 5 bytes\n");
    EXPECT_TRUE(tree.Exists("a.tmp")) << "nothing is deleted without --delete";
}

TEST(Cli, LongFormatAndPrint0KeepNamesExact) {
    TempTree tree{"x.tmp=abc"};
    std::ofstream(tree.Path() + "/new\nline.tmp") << "1234";
    const auto r = Scan({"--long", "-0", "--filter", "*.tmp", tree.Path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Split(r.out, '\0'),
              Split("3\t" + tree.Path() + "/x.tmp" + '\0' + "4\t" + tree.Path() + "/new\nline.tmp" + '\0', '\0'));
}

TEST(Cli, DepthAndNoSubdirs) {
    TempTree tree{"a.tmp", "s/b.tmp", "s/t/c.tmp"};
    EXPECT_EQ(Split(Scan({"-f", kPlainList, "-d", "1", tree.Path()}).out, '\n'),
              Split(tree.Path() + "/a.tmp\n" + tree.Path() + "/s/b.tmp\n", '\n'));
    EXPECT_EQ(Scan({"-f", kPlainList, "--no-subdirs", tree.Path()}).out, tree.Path() + "/a.tmp\n");
}

TEST(Cli, DeleteRemovesWhatItListsAndCountsRefusals) {
    TrashHome home; // a deletion empties the journal of the last removal
    TempTree tree{"a.tmp", "b.old", "keep.txt", "locked.tmp", "d._mp"};
    chmod(tree.Path("locked.tmp").c_str(), 0444);
    const auto r = Scan({"-f", kPlainList, "--delete", tree.Path()});
    EXPECT_EQ(r.status, 1) << "a file not removed fails the run";
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + tree.Path("locked.tmp") +
                         ": the file is read-only\n"
                         "1 folders, 4 files, 0 bytes, 3 removed, 1 not removed\n");
    EXPECT_FALSE(tree.Exists("a.tmp"));
    EXPECT_FALSE(tree.Exists("b.old"));
    EXPECT_FALSE(tree.Exists("d._mp"));
    EXPECT_TRUE(tree.Exists("locked.tmp"));
    EXPECT_TRUE(tree.Exists("keep.txt"));
}

// The listing can be read long after a file is listed: here the reader does not
// read at all until it has put other files under the names still standing.
// Whatever is deleted must be a file that was listed, and a listed file that was
// replaced meanwhile stays with its replacement.
TEST(Cli, DeleteRemovesOnlyTheFileItListedNotOneThatTookItsName) {
    TrashHome home;
    TempTree tree{"scan/", "elsewhere/"};
    // Enough output to fill a pipe of one page: the program blocks in a
    // listing while it still holds files back.
    const std::string padding(200, 'x');
    for (int i = 0; i < 400; ++i)
        tree.Add({"scan/" + std::to_string(i) + padding + ".tmp"});
    const std::string root = tree.Path("scan");
    PipedRun run;
    ASSERT_NO_FATAL_FAILURE(
        StartIntoOnePage({FERNWICK_SCAN, "--delete", "--filter", "*.tmp", root}, tree.Path("err"), run));
    const pid_t pid = run.pid;
    const int pipeSize = run.pipeSize;

    // Wait until the pipe is full: the program is then blocked in the middle of
    // listing a file it has not deleted yet. A line is written whole or not
    // at all (a pipe's write of at most a page is), so full means no room
    // for one more.
    const int longestLine = static_cast<int>(root.size() + std::string("/399.tmp\n").size() + padding.size());
    int waiting = 0;
    for (int tries = 0; tries < 3000; ++tries) {
        if (ioctl(run.out, FIONREAD, &waiting) == 0 && waiting > pipeSize - longestLine && BlockedWritingToAPipe(pid))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(waiting, pipeSize - longestLine) << "the program never filled the pipe";

    // Every file still there is swapped for another under the same name; the
    // names keep their places in the folder, so none is listed twice. The
    // program's staging folder beside them is no file it listed.
    std::vector<std::string> standing;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_regular_file())
            standing.push_back(entry.path().filename().string());
    for (const auto& name : standing) {
        tree.Add({"elsewhere/" + name + "=replacement"});
        ASSERT_EQ(renameat2(AT_FDCWD, tree.Path("elsewhere/" + name).c_str(), AT_FDCWD,
                            tree.Path("scan/" + name).c_str(), RENAME_EXCHANGE),
                  0)
            << std::strerror(errno);
    }

    std::string listing;
    ASSERT_NO_FATAL_FAILURE(ReadToEnd(run.out, listing));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "one file was not removed";

    // The file being listed when the program blocked was replaced before its
    // turn to be deleted: its replacement stays, and so does nothing else.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Slurp(root + "/" + left[0]), "replacement");
    EXPECT_NE(listing.find(root + "/" + left[0] + "\n"), std::string::npos);
    // The originals that were swapped out were never touched.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(tree.Path("elsewhere")), {})),
              standing.size());
    const std::string err = Slurp(tree.Path("err"));
    EXPECT_NE(
        err.find("fernwick-scan: not removed: " + root + "/" + left[0] + ": another file stands under this name now\n"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find(", 399 removed, 1 not removed\n"), std::string::npos) << err;
}

// A stop signal in the middle of a removal ends the run between files: the file
// in hand finishes, the journal holds every file that went to the Trash, the
// totals are printed, and the exit status is the shell's for the signal. The
// program is caught mid-run without any timing: it blocks writing to a pipe
// of one page that is not read until the signal has been sent.
TEST(Cli, AStopSignalEndsTheRunBetweenFilesAndUndoFindsEveryFileMoved) {
    struct Case {
        const char* name;
        std::vector<std::string> args; // before the tree's root, or the report
        int signal, status;
        bool apply, trash;
    };
    const Case cases[] = {
        {"--trash, SIGINT", {"--trash", "--filter", "*.tmp"}, SIGINT, 130, false, true},
        {"--trash, SIGTERM", {"--trash", "--filter", "*.tmp"}, SIGTERM, 143, false, true},
        {"--delete, SIGTERM", {"--delete", "--filter", "*.tmp"}, SIGTERM, 143, false, false},
        {"--apply --trash, SIGINT", {"--trash", "--apply"}, SIGINT, 130, true, true},
        {"--trash, SIGHUP", {"--trash", "--filter", "*.tmp"}, SIGHUP, 129, false, true},
        {"--delete, SIGHUP", {"--delete", "--filter", "*.tmp"}, SIGHUP, 129, false, false},
        {"--apply --delete, SIGHUP", {"--delete", "--apply"}, SIGHUP, 129, true, false},
        // SIGPIPE: the reader closes its end of the pipe instead of a kill.
        {"--trash, the reader goes", {"--trash", "--filter", "*.tmp"}, SIGPIPE, 141, false, true},
        {"--delete, the reader goes", {"--delete", "--filter", "*.tmp"}, SIGPIPE, 141, false, false},
        {"--apply --trash, the reader goes", {"--trash", "--apply"}, SIGPIPE, 141, true, true},
    };
    constexpr int kFiles = 1500;
    const std::string padding(150, 'x');
    for (const Case& c : cases) {
        TrashHome home;
        TempTree tree{"scan/"};
        for (int i = 0; i < kFiles; ++i)
            tree.Add(
                {"scan/" + std::to_string(i / 500) + "/" + std::to_string(i) + padding + ".tmp=" + std::to_string(i)});
        const std::string root = tree.Path("scan");
        std::vector<std::string> args = {FERNWICK_SCAN};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.apply) {
            const auto report = Scan({"--json", "--filter", "*.tmp", root});
            ASSERT_EQ(report.status, 0) << c.name << ": " << report.err;
            std::ofstream(tree.Path("report.jsonl"), std::ios::binary) << report.out;
            args.push_back(tree.Path("report.jsonl"));
        } else {
            args.push_back(root);
        }

        PipedRun run;
        ASSERT_NO_FATAL_FAILURE(StartIntoOnePage(args, tree.Path("err"), run));
        const pid_t pid = run.pid;
        const int pipeSize = run.pipeSize;
        // Full: the program is blocked in the middle of its run, with files
        // still to go. A line is written whole or not at all (a pipe's write
        // of at most a page is), so full means no room for one more.
        const int longestLine = static_cast<int>(root.size() + std::string("/2/1499.tmp\n").size() + padding.size());
        int waiting = 0;
        for (int tries = 0; tries < 3000; ++tries) {
            if (ioctl(run.out, FIONREAD, &waiting) == 0 && waiting > pipeSize - longestLine &&
                BlockedWritingToAPipe(pid))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(waiting, pipeSize - longestLine) << c.name << ": the program never filled the pipe";
        std::string listing;
        if (c.signal == SIGPIPE) {
            // What the program wrote is copied out of the pipe without being
            // read from it (the program stays blocked), then the reader goes.
            int copy[2];
            ASSERT_EQ(pipe2(copy, O_CLOEXEC), 0);
            ASSERT_EQ(tee(run.out, copy[1], static_cast<std::size_t>(waiting), 0), waiting) << std::strerror(errno);
            close(copy[1]);
            close(run.out);
            ASSERT_NO_FATAL_FAILURE(ReadToEnd(copy[0], listing));
        } else {
            ASSERT_EQ(kill(pid, c.signal), 0);
            ASSERT_NO_FATAL_FAILURE(ReadToEnd(run.out, listing));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;

        // What left the tree is exactly what was listed (a file listed as
        // going went), and the run stopped well before the end.
        std::vector<std::string> left;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = root + "/" + std::to_string(i / 500) + "/" + std::to_string(i) + padding + ".tmp";
            if (!fs::exists(path))
                left.push_back(path + "\n");
        }
        std::sort(left.begin(), left.end());
        std::vector<std::string> listed = Split(listing, '\n');
        for (auto& line : listed)
            line += '\n';
        const std::string err = Slurp(tree.Path("err"));
        // --apply names a file once it went: the one whose name found no
        // reader is named on standard error instead. A scan lists a file
        // before it goes, and one whose line could not be written stays.
        if (const std::string unlisted = "fernwick-scan: removed, but not listed on standard output: ";
            c.signal == SIGPIPE && c.apply) {
            const std::size_t at = err.find(unlisted);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << err;
            listed.push_back(err.substr(at + unlisted.size(), err.find('\n', at) + 1 - at - unlisted.size()));
            std::sort(listed.begin(), listed.end());
        }
        EXPECT_EQ(listed, left) << c.name;
        EXPECT_GT(left.size(), 0u) << c.name;
        EXPECT_LT(left.size(), static_cast<std::size_t>(kFiles)) << c.name;
        const std::string totals = std::to_string(left.size()) + " removed, 0 not removed\n";
        const std::string stopped =
            c.signal == SIGPIPE ? "fernwick-scan: standard output was closed by its reader: the run stopped here\n"
                                : "fernwick-scan: interrupted: the run stopped here\n";
        EXPECT_NE(err.find(stopped), std::string::npos) << c.name << err;
        EXPECT_TRUE(err.ends_with(totals)) << c.name << ": " << err;
        if (!c.trash) {
            EXPECT_TRUE(EntryNames(home.Trash("/files")).empty()) << c.name;
            continue;
        }

        // Every file that went is in the journal and comes back: none is lost.
        const auto undo = Scan({"--undo"});
        EXPECT_EQ(undo.status, 0) << c.name << ": " << undo.err;
        EXPECT_EQ(undo.err, std::to_string(left.size()) + " restored, 0 not restored\n") << c.name;
        EXPECT_EQ(Split(undo.out, '\n').size(), left.size()) << c.name;
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(Slurp(root + "/" + std::to_string(i / 500) + "/" + std::to_string(i) + padding + ".tmp"),
                      std::to_string(i))
                << c.name;
        EXPECT_TRUE(EntryNames(home.Trash("/files")).empty()) << c.name;
    }
}

// The system's own folders are listed but never cleaned, unless the caller
// says so in as many words; moving to the Trash is cleaning too. The test's
// files sit in a folder of its own below /opt, which only root may make, and
// so does its Trash: the home Trash of /opt's file system.
TEST(Cli, RemovalLeavesTheSystemsOwnFoldersAloneUnlessAllowed) {
    char folder[] = "/opt/fernwick-test-XXXXXX", data[] = "/opt/fernwick-test-home-XXXXXX";
    if (!::mkdtemp(folder) || !::mkdtemp(data))
        GTEST_SKIP() << "cannot make a folder below /opt: " << std::strerror(errno);
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{folder}, cleanupData{data};
    const std::string file = std::string(folder) + "/libfake.chk";
    TrashHome home(data);
    for (const char* removal : {"--delete", "--trash"}) {
        SCOPED_TRACE(removal);
        std::ofstream(file) << "integrity";
        auto r = Scan({removal, "--filter", "*.chk", folder});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, file + "\n") << "listed all the same";
        EXPECT_EQ(r.err, "fernwick-scan: not removed: " + file + ": protected place\n" +
                             "1 folders, 1 files, 9 bytes, 0 removed, 1 not removed\n");
        EXPECT_EQ(Slurp(file), "integrity");
        EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());

        // A report says so before anyone applies it.
        r = Scan({"--json", "--filter", "*.chk", folder});
        EXPECT_NE(r.out.find("\"protected\":true"), std::string::npos) << r.out;

        r = Scan({removal, "--allow-protected", "--filter", "*.chk", folder});
        EXPECT_EQ(r.err, "1 folders, 1 files, 9 bytes, 1 removed, 0 not removed\n");
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(Slurp(home.Trash("/files/libfake.chk")), "integrity") << "--trash moved it";
    EXPECT_NE(Scan({"--help"}).out.find("--allow-protected"), std::string::npos);
}

std::string JsonReport(const TempTree& tree, const std::vector<std::string>& args);
void Write(const std::string& path, const std::string& contents);

// A system folder bound at a folder of the user's (as a container sees the
// host's) is the system folder all the same: its files are listed, never
// removed, by --delete, --trash or --apply. /opt is bound, and the test's file
// sits in it (/opt/NAME.tmp, which only root may make).
TEST(Cli, ASystemFolderBoundElsewhereIsLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may bind a folder";
    char file[] = "/opt/fernwick-test-XXXXXX.tmp", data[] = "/opt/fernwick-test-home-XXXXXX";
    const int fd = ::mkstemps(file, 4);
    if (fd < 0 || !::mkdtemp(data))
        GTEST_SKIP() << "cannot make a file below /opt: " << std::strerror(errno);
    ::close(fd);
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{file}, cleanupData{data};
    TempTree tree{"view/"};
    const std::string view = tree.Path("view");
    if (::mount("/opt", view.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind a folder here: " << std::strerror(errno);
    // Undone before the tree is removed, however the test ends.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{view};
    const std::string name = fs::path(file).filename().string(), seen = view + "/" + name;
    Write(file, "system's");
    TrashHome home(data);
    for (const char* removal : {"--delete", "--trash"}) {
        SCOPED_TRACE(removal);
        const auto r = Scan({removal, "-f", name, "--no-subdirs", view});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, seen + "\n") << "listed all the same";
        EXPECT_EQ(r.err, "fernwick-scan: not removed: " + seen + ": protected place\n" +
                             "1 folders, 1 files, 8 bytes, 0 removed, 1 not removed\n");
        EXPECT_EQ(Slurp(file), "system's");
    }
    const std::string report = JsonReport(tree, {"-f", name, "--no-subdirs", view});
    EXPECT_NE(Slurp(report).find("\"protected\":true"), std::string::npos)
        << "the scan knows the folder by its identity: " << Slurp(report);
    const auto r = Scan({"--apply", report});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + seen + ": protected place\n0 removed, 1 not removed\n");
    EXPECT_EQ(Slurp(file), "system's");
    EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
}

// A folder below a system folder bound on its own at a folder of the user's
// (/var/lib/x at /mnt/k): no system folder lies above the mount point, yet
// its files are the system's. --delete, --trash and --apply (which goes down
// from "/" through the mount point) list them and remove none. /opt is a file
// system of the test's own here, in a mount namespace of its own, so that
// nothing of the real /opt is touched.
TEST(Cli, AFolderBelowASystemFolderBoundOnItsOwnIsLeftAlone) {
    TempTree tree{"view/", "data/"};
    const std::string view = tree.Path("view"), seen = view + "/a.tmp", file = "/opt/lib/x/a.tmp";
    const auto run = InPrivateMounts([&] {
        ASSERT_EQ(::mount("fernwick-test", "/opt", "tmpfs", 0, "size=1m,mode=0755"), 0) << std::strerror(errno);
        fs::create_directories("/opt/lib/x");
        ASSERT_EQ(::mount("/opt/lib/x", view.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        TrashHome home(tree.Path("data"));
        for (const char* removal : {"--delete", "--trash"}) {
            SCOPED_TRACE(removal);
            Write(file, "system's");
            const auto r = Scan({removal, "-f", "a.tmp", view});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, seen + "\n") << "listed all the same";
            EXPECT_EQ(r.err, "fernwick-scan: not removed: " + seen + ": protected place\n" +
                                 "1 folders, 1 files, 8 bytes, 0 removed, 1 not removed\n");
            EXPECT_EQ(Slurp(file), "system's");
        }
        Write(file, "system's");
        const std::string report = JsonReport(tree, {"-f", "a.tmp", view});
        EXPECT_NE(Slurp(report).find("\"protected\":true"), std::string::npos) << Slurp(report);
        const auto r = Scan({"--apply", report});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "fernwick-scan: not removed: " + seen + ": protected place\n0 removed, 1 not removed\n");
        EXPECT_EQ(Slurp(file), "system's");
        EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
    });
    if (run == PrivateMounts::Unavailable)
        GTEST_SKIP() << "no mounts of the test's own here (only root may mount)";
    EXPECT_EQ(run, PrivateMounts::Passed);
}

// Each file that --trash removes goes to the Trash with an info file naming
// its place, as --delete's checks allow; a later run (as after a restart)
// puts them back with --undo, and then has nothing left to undo.
TEST(Cli, TrashMovesWhatItListsAndUndoPutsItBack) {
    TrashHome home;
    TempTree tree{"a.tmp=aa", "sub/b.old=bbb", "keep.txt=keep", "locked.tmp", "sub/my file._mp=d"};
    chmod(tree.Path("locked.tmp").c_str(), 0444);
    const std::string root = tree.Path();
    auto r = Scan({"-f", kPlainList, "--trash", root});
    EXPECT_EQ(r.status, 1);
    // "*._mp" is in the default list twice: listed, counted and moved once.
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + tree.Path("locked.tmp") +
                         ": the file is read-only\n"
                         "2 folders, 4 files, 6 bytes, 3 removed, 1 not removed\n");
    EXPECT_EQ(EntryNames(home.Trash("/files")), (std::vector<std::string>{"a.tmp", "b.old", "my file._mp"}));
    EXPECT_EQ(EntryNames(home.Trash("/info")),
              (std::vector<std::string>{"a.tmp.trashinfo", "b.old.trashinfo", "my file._mp.trashinfo"}));
    EXPECT_EQ(Slurp(home.Trash("/files/b.old")), "bbb");
    EXPECT_NE(Slurp(home.Trash("/info/my file._mp.trashinfo")).find("\nPath=" + root + "/sub/my%20file._mp\n"),
              std::string::npos)
        << Slurp(home.Trash("/info/my file._mp.trashinfo"));
    EXPECT_FALSE(tree.Exists("a.tmp"));
    EXPECT_FALSE(tree.Exists("sub/b.old"));
    EXPECT_TRUE(tree.Exists("locked.tmp"));
    EXPECT_TRUE(tree.Exists("keep.txt"));

    r = Scan({"--undo", "-0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Split(r.out, '\0'),
              Split(root + "/a.tmp" + '\0' + root + "/sub/b.old" + '\0' + root + "/sub/my file._mp" + '\0', '\0'));
    EXPECT_EQ(r.err, "3 restored, 0 not restored\n");
    EXPECT_EQ(Slurp(tree.Path("a.tmp")), "aa");
    EXPECT_EQ(Slurp(tree.Path("sub/b.old")), "bbb");
    EXPECT_EQ(Slurp(tree.Path("sub/my file._mp")), "d");
    EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
    EXPECT_TRUE(EntryNames(home.Trash("/info")).empty());

    r = Scan({"--undo"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "fernwick-scan: nothing to undo\n");

    // A journal that is not one is named, and nothing is touched.
    std::ofstream(home.Data("/fernwick/last-removal.journal")) << "something else\n";
    r = Scan({"--undo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot be read: " + home.Data("/fernwick/last-removal.journal")), std::string::npos) << r.err;
}

// What --undo cannot put back stays in the Trash, is named, and stays in the
// journal when a later --undo may succeed: here once the file that took its
// place is gone. A file that left the Trash leaves the journal.
TEST(Cli, UndoNeverPutsAFileBackOverAnotherAndKeepsItForLater) {
    TrashHome home;
    TempTree tree{"a.tmp=mine", "b.tmp=b", "c.tmp=c"};
    ASSERT_EQ(Scan({"-f", kPlainList, "--trash", tree.Path()}).status, 0);
    std::ofstream(tree.Path("a.tmp")) << "new";
    fs::remove(home.Trash("/files/c.tmp"));

    auto r = Scan({"--undo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree.Path("b.tmp") + "\n");
    EXPECT_NE(r.err.find("fernwick-scan: not restored: " + tree.Path("a.tmp") +
                         ": another file stands at its place now; it stays in the Trash\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("fernwick-scan: not restored: " + tree.Path("c.tmp") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 restored, 2 not restored\n"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(tree.Path("a.tmp")), "new");
    EXPECT_EQ(Slurp(home.Trash("/files/a.tmp")), "mine");
    EXPECT_TRUE(fs::exists(home.Trash("/info/a.tmp.trashinfo")));

    fs::remove(tree.Path("a.tmp"));
    r = Scan({"--undo"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tree.Path("a.tmp") + "\n");
    EXPECT_EQ(r.err, "1 restored, 0 not restored\n");
    EXPECT_EQ(Slurp(tree.Path("a.tmp")), "mine");
}

// --undo takes back the last run that removed anything: a run that removed
// nothing leaves the journals as they were, and so does a deletion (its files
// are gone for good, and an earlier run's are still in the Trash).
TEST(Cli, UndoTakesBackTheLastRunThatRemovedAnything) {
    TrashHome home;
    TempTree tree{"first/a.tmp=a", "refused/r.tmp", "deleted/d.tmp"};
    chmod(tree.Path("refused/r.tmp").c_str(), 0444);
    ASSERT_EQ(Scan({"-f", kPlainList, "--trash", tree.Path("first")}).status, 0);
    EXPECT_NE(Scan({"-f", kPlainList, "--trash", tree.Path("refused")}).err.find("0 removed, 1 not removed"),
              std::string::npos);
    auto r = Scan({"--undo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("first/a.tmp") + "\n");

    ASSERT_EQ(Scan({"-f", kPlainList, "--trash", tree.Path("first")}).status, 0);
    ASSERT_EQ(Scan({"-f", kPlainList, "--delete", tree.Path("deleted")}).status, 0);
    r = Scan({"--undo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("first/a.tmp") + "\n");
    EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
    EXPECT_EQ(Scan({"--undo"}).err, "fernwick-scan: nothing to undo\n");
}

// A journal that cannot be written is said once. The files still go to the
// Trash, where the file manager can restore them; but --undo cannot, and the
// run says so in its status. --delete keeps no journal, and has nothing to say.
TEST(Cli, AJournalThatCannotBeWrittenIsReportedOnce) {
    TrashHome home;
    std::ofstream(home.Data("/fernwick")) << "a file where the journals' folder should be";
    for (const char* removal : {"--trash", "--delete"}) {
        SCOPED_TRACE(removal);
        TempTree tree{"a.tmp", "b.tmp"};
        const auto r = Scan({"-f", kPlainList, removal, tree.Path()});
        const bool trash = std::string(removal) == "--trash";
        EXPECT_EQ(r.status, trash ? 1 : 0);
        const std::string said = "fernwick-scan: the journal of this removal cannot be written: ";
        const auto at = r.err.find(said + home.Data("/fernwick/journals"));
        EXPECT_EQ(at != std::string::npos, trash) << r.err;
        EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("1 folders, 2 files, 0 bytes, 2 removed, 0 not removed\n"), std::string::npos);
        EXPECT_TRUE(EntryNames(tree.Path()).empty());
    }
    EXPECT_EQ(EntryNames(home.Trash("/files")), (std::vector<std::string>{"a.tmp", "b.tmp"}));
}

// A run of the program started and left to go on: its output and errors go
// to files; `uid` other than -1 runs it as that user (the test being root).
struct Started {
    pid_t pid = -1;
    std::string out, err;
    fernwick::test::Run Wait() const {
        fernwick::test::Run r;
        int status = 0;
        if (waitpid(pid, &status, 0) == pid)
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }
};

Started Start(const TempTree& io, const std::string& tag, const std::vector<std::string>& args, uid_t uid = -1) {
    Started s;
    s.out = io.Path(tag + ".out");
    s.err = io.Path(tag + ".err");
    std::vector<std::string> all = {FERNWICK_SCAN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int err = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    s.pid = fork();
    if (s.pid == 0) {
        dup2(out, 1);
        dup2(err, 2);
        if (uid != static_cast<uid_t>(-1) && (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
            _exit(125);
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(out);
    close(err);
    return s;
}

fernwick::test::Run RunAs(const TempTree& io, uid_t uid, const std::vector<std::string>& args) {
    return Start(io, "as", args, uid).Wait();
}

// `count` files named N.tmp, N their content, below `folder`, 500 a folder.
std::vector<std::string> MakeFiles(const std::string& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string sub = folder + "/" + std::to_string(i / 500);
        if (i % 500 == 0)
            fs::create_directories(sub);
        paths.push_back(sub + "/" + std::to_string(i) + ".tmp");
        std::ofstream(paths.back(), std::ios::binary) << i;
    }
    return paths;
}

std::size_t Standing(const std::vector<std::string>& paths) {
    return static_cast<std::size_t>(std::count_if(
        paths.begin(), paths.end(), [](const std::string& p) { return fs::exists(fs::symlink_status(p)); }));
}

// Undoes until nothing is left; the files each undo restored.
std::vector<std::size_t> UndoAll() {
    std::vector<std::size_t> restored;
    for (int i = 0; i < 20; ++i) {
        const auto r = Scan({"--undo"});
        if (r.err == "fernwick-scan: nothing to undo\n")
            break;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("not restored:"), std::string::npos) << r.err;
        restored.push_back(Split(r.out, '\n').size());
    }
    return restored;
}

// Removals and undos that run at once keep journals of their own: none loses
// a file from another's, none fails for another's, and undo after undo
// brings every removal back, the last one first.
TEST(Cli, RemovalsAndUndosAtOnceLoseNoFileFromTheJournals) {
    TrashHome home;
    TempTree tree{"io/"};
    {
        SCOPED_TRACE("two removals of 5,000 files at once");
        const auto one = MakeFiles(tree.Path("one"), 5000), two = MakeFiles(tree.Path("two"), 5000);
        const Started a = Start(tree, "a", {"-f", kPlainList, "--trash", tree.Path("one")});
        const Started b = Start(tree, "b", {"-f", kPlainList, "--trash", tree.Path("two")});
        for (const Started& s : {a, b}) {
            const auto r = s.Wait();
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.err.ends_with(", 5000 removed, 0 not removed\n")) << r.err;
        }
        EXPECT_EQ(UndoAll(), (std::vector<std::size_t>{5000, 5000}));
        EXPECT_EQ(Standing(one) + Standing(two), 10000u);
    }
    {
        SCOPED_TRACE("eight removals at once");
        std::vector<std::vector<std::string>> files;
        std::vector<Started> runs;
        for (int i = 0; i < 8; ++i) {
            files.push_back(MakeFiles(tree.Path("eight/" + std::to_string(i)), 300));
            runs.push_back(Start(tree, "r" + std::to_string(i),
                                 {"-f", kPlainList, "--trash", tree.Path("eight/" + std::to_string(i))}));
        }
        for (const Started& s : runs) {
            const auto r = s.Wait();
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err.find("journal"), std::string::npos) << r.err;
        }
        EXPECT_EQ(UndoAll(), std::vector<std::size_t>(8, 300));
        for (const auto& f : files)
            EXPECT_EQ(Standing(f), 300u);
    }
    {
        SCOPED_TRACE("an undo beside a removal");
        const auto earlier = MakeFiles(tree.Path("earlier"), 2000), later = MakeFiles(tree.Path("later"), 5000);
        ASSERT_EQ(Scan({"-f", kPlainList, "--trash", tree.Path("earlier")}).status, 0);
        const Started removal = Start(tree, "removal", {"-f", kPlainList, "--trash", tree.Path("later")});
        const Started undo = Start(tree, "undo", {"--undo"});
        const auto u = undo.Wait(), r = removal.Wait();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(u.status, 0) << u.err;
        EXPECT_EQ(u.err.find("not restored:"), std::string::npos) << u.err;
        UndoAll();
        EXPECT_EQ(Standing(earlier), 2000u);
        EXPECT_EQ(Standing(later), 5000u);
    }
    EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
    EXPECT_TRUE(EntryNames(home.Trash("/info")).empty());
}

// However a --trash run ends (killed here, at several moments), every file in
// the Trash is named by a journal: --undo brings each back and tells of no
// file falsely, the one whose journal entry was written and whose move never
// happened included (its info file reserved goes).
TEST(Cli, AKilledTrashRunLeavesNoTrashedFileUnknownToUndo) {
    for (const std::size_t at : {300u, 2500u, 5200u}) {
        SCOPED_TRACE(at);
        TrashHome home;
        TempTree tree{"io/"};
        const auto files = MakeFiles(tree.Path("scan"), 6000);
        const Started run = Start(tree, "run", {"-f", kPlainList, "--trash", tree.Path("scan")});
        for (int tries = 0; tries < 6000 && EntryNames(home.Trash("/files")).size() < at; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(run.pid, SIGKILL);
        EXPECT_EQ(run.Wait().status, 256 + SIGKILL);
        const std::size_t trashed = EntryNames(home.Trash("/files")).size();
        EXPECT_GE(trashed, at);
        const auto r = Scan({"--undo"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, std::to_string(trashed) + " restored, 0 not restored\n");
        EXPECT_EQ(Standing(files), files.size());
        EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
        EXPECT_TRUE(EntryNames(home.Trash("/info")).empty()) << "an info file reserved for a move that never came";
        EXPECT_EQ(Scan({"--undo"}).err, "fernwick-scan: nothing to undo\n");
    }
}

// --undo stops between files on SIGINT and SIGTERM, and keeps in the journal
// what it did not bring back: the next --undo restores the rest and has
// nothing false to say. Caught mid-run without timing: it blocks writing to
// a pipe of one page that is not read until the signal was sent.
TEST(Cli, AStoppedUndoKeepsWhatItDidNotBringBack) {
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        TrashHome home;
        TempTree tree{"io/"};
        const auto files = MakeFiles(tree.Path("scan"), 4000);
        ASSERT_EQ(Scan({"-f", kPlainList, "--trash", tree.Path("scan")}).status, 0);
        PipedRun run;
        ASSERT_NO_FATAL_FAILURE(StartIntoOnePage({FERNWICK_SCAN, "--undo"}, tree.Path("err"), run));
        const pid_t pid = run.pid;
        const int pipeSize = run.pipeSize;
        int waiting = 0;
        for (int tries = 0; tries < 3000; ++tries) {
            if (ioctl(run.out, FIONREAD, &waiting) == 0 && waiting >= pipeSize)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(waiting, pipeSize) << "the undo never filled the pipe";
        ASSERT_EQ(kill(pid, signal), 0);
        std::string listing;
        ASSERT_NO_FATAL_FAILURE(ReadToEnd(run.out, listing));
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), status);
        const std::size_t first = Split(listing, '\n').size();
        EXPECT_GT(first, 0u);
        EXPECT_LT(first, files.size());
        EXPECT_NE(Slurp(tree.Path("err")).find("interrupted"), std::string::npos) << Slurp(tree.Path("err"));
        const auto r = Scan({"--undo"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, std::to_string(files.size() - first) + " restored, 0 not restored\n");
        EXPECT_EQ(Standing(files), files.size());
    }
}

// A second user of the machine, for the tests that need one: root only.
constexpr uid_t kOtherUser = 54321;

// A file's folder removed, and another user's folder of the same name (open
// to all) made in its place: --undo does not put the file there, and says why.
TEST(Cli, UndoRestoresNoFileIntoAFolderSomeoneElseMade) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user needs root";
    TrashHome home;
    TempTree tree{"shared/d/f.tmp=mine"};
    chmod(tree.Path().c_str(), 0755);
    chmod(tree.Path("shared").c_str(), 01777);
    ASSERT_EQ(Scan({"-f", kPlainList, "--trash", tree.Path("shared")}).status, 0);
    fs::remove(tree.Path("shared/d"));
    const auto made = [&] {
        const pid_t child = fork();
        if (child == 0) {
            if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || setresuid(kOtherUser, kOtherUser, kOtherUser))
                _exit(125);
            umask(0);
            _exit(mkdir(tree.Path("shared/d").c_str(), 0777) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return fernwick::test::Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ""};
    }();
    ASSERT_EQ(made.status, 0);
    const auto r = Scan({"--undo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not restored: " + tree.Path("shared/d/f.tmp") +
                         ": its folder is no longer the one it was removed from; it stays in the Trash"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(EntryNames(tree.Path("shared/d")).empty());
    EXPECT_EQ(Slurp(home.Trash("/files/f.tmp")), "mine");
}

// The owner of a shared sticky $topdir/.Trash who renames a user's .Trash/UID
// away does not make that user's --undo forget the files: a Trash folder out
// of reach proves nothing, and once it is back the files come back.
TEST(Cli, ATrashFolderOutOfReachIsNoProofThatItsFilesAreGone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user and a mount need root";
    TempTree tree{"mnt/", "user/data/", "user/home/", "io/"};
    chmod(tree.Path().c_str(), 0755);
    chmod(tree.Path("io").c_str(), 0777);
    const std::string mnt = tree.Path("mnt");
    if (::mount("fernwick-test", mnt.c_str(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    fs::create_directory(mnt + "/.Trash");
    chmod((mnt + "/.Trash").c_str(), 01777);
    chmod(mnt.c_str(), 0755);
    const auto files = MakeFiles(mnt + "/w", 20);
    for (const auto& p : fs::recursive_directory_iterator(mnt + "/w"))
        ASSERT_EQ(lchown(p.path().c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(lchown((mnt + "/w").c_str(), kOtherUser, kOtherUser), 0);
    for (const char* rel : {"user", "user/data", "user/home"})
        ASSERT_EQ(lchown(tree.Path(rel).c_str(), kOtherUser, kOtherUser), 0);
    EnvVar data("XDG_DATA_HOME", tree.Path("user/data")), home("HOME", tree.Path("user/home"));

    auto r = RunAs(tree, kOtherUser, {"-f", kPlainList, "--trash", mnt + "/w"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string own = mnt + "/.Trash/" + std::to_string(kOtherUser);
    ASSERT_EQ(EntryNames(own + "/files").size(), files.size());
    // The owner of .Trash takes the user's Trash folder out of the way.
    fs::rename(own, mnt + "/.Trash/away");
    r = RunAs(tree, kOtherUser, {"--undo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("no longer in the Trash"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot be reached"), std::string::npos) << r.err;
    EXPECT_EQ(Standing(files), 0u);
    fs::rename(mnt + "/.Trash/away", own);
    r = RunAs(tree, kOtherUser, {"--undo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "20 restored, 0 not restored\n");
    EXPECT_EQ(Standing(files), files.size());
}

// The desktop's other readers of the Trash see what --trash moved, at its
// original place.
TEST(Cli, TrashCliListsWhatTrashMoved) {
    if (std::system("command -v trash-list >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    TrashHome home;
    TempTree tree{"with space+%.tmp=junk", "sub/x.chk"};
    ASSERT_EQ(Scan({"-f", kPlainList, "--trash", tree.Path()}).status, 0);
    const std::string out = tree.Path("listed");
    ASSERT_EQ(std::system(("trash-list >" + Quote(out) + " 2>&1").c_str()), 0) << Slurp(out);
    const std::string listed = Slurp(out);
    EXPECT_NE(listed.find(" " + tree.Path("with space+%.tmp") + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + tree.Path("sub/x.chk") + "\n"), std::string::npos) << listed;
}

TEST(Cli, ExitStatus) {
    TempTree tree;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errContains;
    };
    const std::string missing = tree.Path("missing");
    const Case cases[] = {
        {{missing}, 1, "fernwick-scan: " + missing + ": no such folder\n"},
        {{"--drives", "--letters", missing}, 1, missing},
        {{"--depth", "deep"}, 2, "--depth"},
        {{"--depth", "40000"}, 2, "--depth"},
        {{"--letters", "/"}, 2, "--drives"},
        {{"--filter"}, 2, "needs a value"},
        {{"--trash", "--delete"}, 2, "--delete and --trash"},
        {{"--undo", tree.Path()}, 2, "--undo takes no PATH"},
        {{"--undo", "--filter", "*"}, 2, "--filter cannot be given with it"},
        {{"--long", "--undo"}, 2, "--long cannot be given with it"},
        {{"--apply", "r", tree.Path()}, 2, "--apply takes no PATH"},
        {{"--apply", "r", "--older-than", "3"}, 2, "--older-than cannot be given with it"},
        {{"--apply", "r", "--undo"}, 2, "--undo and --apply"},
        {{"--undo", "--allow-protected"}, 2, "--allow-protected cannot be given with it"},
        {{"--json", "--summary"}, 2, "--json cannot be given with --summary"},
        {{"--json", "-0"}, 2, "--json cannot be given with --print0"},
        {{"--summary", "--long"}, 2, "--summary lists no names"},
        {{"--older-than", "-1"}, 2, "--older-than"},
        {{"--exclude", ""}, 2, "--exclude needs a folder"},
        {{"--threads", "17"}, 2, "--threads needs"},
        {{"--undo", "--threads", "2"}, 2, "--threads cannot be given with it"},
    };
    for (const auto& c : cases) {
        const auto r = Scan(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
    const auto help = Scan({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: fernwick-scan", 0), 0u);
    const auto version = Scan({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("fernwick-scan ", 0), 0u);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

void Write(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

// A report written by --json, and the file it is kept in.
std::string JsonReport(const TempTree& tree, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--json"};
    all.insert(all.end(), args.begin(), args.end());
    const auto r = Scan(all);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string path = tree.Path("report.json");
    Write(path, r.out);
    return path;
}

// Names that a line format could lose: a line break, a comma, quotes, a
// backslash, bytes that are not UTF-8. --json keeps each on one line, and
// --apply finds each again; --apply --trash keeps a journal for --undo.
TEST(Cli, JsonReportOfAwkwardNamesAppliesBack) {
    TrashHome home;
    TempTree tree{"scan/keep.txt=keep", "scan/sub/"};
    const std::vector<std::string> names = {"new\nline.tmp", "comma, \"quote\".tmp", "back\\slash.tmp",
                                            "\xff\xfe latin1 caf\xe9.tmp", "sub/caf\xc3\xa9.tmp"};
    for (const auto& name : names)
        Write(tree.Path("scan/" + name), name);
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("scan")});
    const auto lines = Lines(Slurp(report));
    ASSERT_EQ(lines.size(), names.size());
    std::vector<std::string> paths, expected;
    for (const auto& line : lines) {
        std::string why;
        const auto fields = ParseReportLine(line, why);
        ASSERT_TRUE(fields) << line << ": " << why;
        paths.push_back(fields->path);
        EXPECT_EQ(line.find("path_bytes") != std::string::npos, fields->path.find('\xff') != std::string::npos) << line;
    }
    for (const auto& name : names)
        expected.push_back(tree.Path("scan/" + name));
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);

    auto r = Scan({"--apply", report, "--trash", "-0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Split(r.out, '\0'), expected);
    EXPECT_EQ(r.err, std::to_string(names.size()) + " removed, 0 not removed\n");
    EXPECT_EQ(EntryNames(tree.Path("scan")), (std::vector<std::string>{"keep.txt", "sub"}));
    EXPECT_EQ(EntryNames(home.Trash("/files")).size(), names.size());

    r = Scan({"--undo", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const auto& name : names)
        EXPECT_EQ(Slurp(tree.Path("scan/" + name)), name);

    // The files came back as they were: the same report deletes them now.
    r = Scan({"--apply", report});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(EntryNames(tree.Path("scan")), (std::vector<std::string>{"keep.txt", "sub"}));
    EXPECT_TRUE(EntryNames(tree.Path("scan/sub")).empty());
}

// A report read from standard input is checked whole before anything goes,
// as a file is: a malformed line at its end removes nothing. A line given
// twice names one file, removed once and named once.
TEST(Cli, ApplyFromStandardInputChecksTheWholeReportAndTakesEachLineOnce) {
    TrashHome home;
    TempTree tree{"scan/a.tmp=a", "scan/b.tmp=b", "scan/keep.txt=keep"};
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("scan")});
    const auto lines = Lines(Slurp(report));
    ASSERT_EQ(lines.size(), 2u);
    Write(tree.Path("broken.json"), lines[0] + "\n" + lines[1] + "\n" + lines[0] + "\n{\"path\":\n");
    auto r = Scan({"--apply", "-"}, "cat " + Quote(tree.Path("broken.json")) + " | ");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("nothing was removed"), std::string::npos) << r.err;
    EXPECT_TRUE(tree.Exists("scan/a.tmp") && tree.Exists("scan/b.tmp"));

    Write(tree.Path("twice.json"), lines[0] + "\n" + lines[1] + "\n\n" + lines[0] + "\n");
    fs::create_directory(tree.Path("tmp"));
    r = Scan({"--apply", "-"}, "cat " + Quote(tree.Path("twice.json")) + " | TMPDIR=" + Quote(tree.Path("tmp")) + " ");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "2 removed, 0 not removed\n");
    EXPECT_EQ(Split(r.out, '\n'), Split(tree.Path("scan/a.tmp") + "\n" + tree.Path("scan/b.tmp") + "\n", '\n'));
    EXPECT_EQ(EntryNames(tree.Path("scan")), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(EntryNames(tree.Path("tmp")).empty()) << "the spool of standard input is gone with the run";

    // A report named as a pipe, which cannot be read twice, is spooled too.
    Write(tree.Path("scan/a.tmp"), "a");
    const std::string again = JsonReport(tree, {"-f", "a.tmp", tree.Path("scan")});
    ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0600), 0) << std::strerror(errno);
    r = Scan({"--apply", tree.Path("pipe")}, "cat " + Quote(again) + " >" + Quote(tree.Path("pipe")) + " & ");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "1 removed, 0 not removed\n");
    EXPECT_FALSE(tree.Exists("scan/a.tmp"));
}

// Every report is one --apply takes, however its root was written: "." in
// the root goes, and a root that goes up ("..", here also after a link) is
// written as the scan resolved it. Each report then removes exactly its files.
TEST(Cli, AReportOfAnyRootAppliesBack) {
    struct Case {
        const char* cwd;  // below the tree, where both runs start
        std::string root; // as given
    };
    TempTree tree{"a/d/"};
    ASSERT_EQ(symlink(tree.Path("a/d/sub").c_str(), tree.Path("l").c_str()), 0);
    const std::vector<Case> cases = {
        {"a/d", "."},
        {"a", "./d"},
        {"a", "d/."},
        {"a", "./d/./"},
        {"", tree.Path("a/./d")},
        {"", tree.Path("a/d/../d")},
        {"a/d/sub", ".."},
        {"", tree.Path("l/..")}, // the link's folder's parent: a/d
    };
    for (const Case& c : cases) {
        tree.Add({"a/d/x.tmp=x", "a/d/sub/y.tmp=y", "a/d/keep.txt=keep", "a/other.tmp=other"});
        const std::string cwd = "cd " + Quote(tree.Path(c.cwd)) + " && ";
        const auto report = Scan({"--json", "-f", "*.tmp", c.root}, cwd);
        ASSERT_EQ(report.status, 0) << c.root << ": " << report.err;
        ASSERT_EQ(Lines(report.out).size(), 2u) << c.root << ": " << report.out;
        std::ofstream(tree.Path("report.json"), std::ios::binary) << report.out;
        const auto r = Scan({"--apply", tree.Path("report.json")}, cwd);
        EXPECT_EQ(r.status, 0) << c.root << ": " << r.err;
        EXPECT_EQ(r.err, "2 removed, 0 not removed\n") << c.root;
        EXPECT_FALSE(fs::exists(tree.Path("a/d/x.tmp"))) << c.root;
        EXPECT_FALSE(fs::exists(tree.Path("a/d/sub/y.tmp"))) << c.root;
        EXPECT_TRUE(fs::exists(tree.Path("a/d/keep.txt"))) << c.root;
        EXPECT_TRUE(fs::exists(tree.Path("a/other.tmp"))) << c.root;
    }
}

// --apply removes a listed file only while it is the file listed: not one
// put in its place, not one written to since, not one reached through a
// folder swapped for a link; a line taken out of the report keeps its file.
TEST(Cli, ApplyRemovesOnlyTheFilesStillAsListed) {
    TrashHome home;
    TempTree tree{"scan/same.tmp=same",          "scan/replaced.tmp=old", "scan/grown.tmp=grown",
                  "scan/touched.tmp=touched",    "scan/dropped.tmp=kept", "scan/gone.tmp=gone",
                  "scan/swapped/inner.tmp=inner"};
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("scan")});
    std::string trimmed;
    for (const auto& line : Lines(Slurp(report)))
        if (line.find("dropped.tmp") == std::string::npos)
            trimmed += line + "\n";
    Write(report, trimmed);

    Write(tree.Path("scan/new.tmp"), "new");
    fs::rename(tree.Path("scan/new.tmp"), tree.Path("scan/replaced.tmp"));
    std::ofstream(tree.Path("scan/grown.tmp"), std::ios::app) << "!";
    fs::last_write_time(tree.Path("scan/touched.tmp"),
                        fs::last_write_time(tree.Path("scan/touched.tmp")) - std::chrono::hours(1));
    fs::remove(tree.Path("scan/gone.tmp"));
    fs::rename(tree.Path("scan/swapped"), tree.Path("scan/real"));
    fs::create_directory_symlink(tree.Path("scan/real"), tree.Path("scan/swapped"));

    const auto r = Scan({"--apply", report});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree.Path("scan/same.tmp") + "\n");
    const std::string notRemoved = "fernwick-scan: not removed: " + tree.Path("scan/");
    for (const std::string& said :
         {notRemoved + "replaced.tmp: another file stands under this name now\n",
          notRemoved + "grown.tmp: the file has changed since it was listed (its size or last write)\n",
          notRemoved + "touched.tmp: the file has changed since it was listed (its size or last write)\n",
          notRemoved + "gone.tmp: the file is gone\n", notRemoved + "swapped/inner.tmp: its folder cannot be reached",
          std::string("1 removed, 5 not removed\n")})
        EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
    EXPECT_EQ(r.err.find("dropped"), std::string::npos) << r.err;
    EXPECT_FALSE(tree.Exists("scan/same.tmp"));
    EXPECT_EQ(Slurp(tree.Path("scan/replaced.tmp")), "new");
    EXPECT_EQ(Slurp(tree.Path("scan/grown.tmp")), "grown!");
    EXPECT_EQ(Slurp(tree.Path("scan/touched.tmp")), "touched");
    EXPECT_EQ(Slurp(tree.Path("scan/dropped.tmp")), "kept");
    EXPECT_EQ(Slurp(tree.Path("scan/real/inner.tmp")), "inner");
}

// One malformed line anywhere and nothing is removed: the line is named by
// its number, and the status is 2, as for a report that cannot be read.
TEST(Cli, ApplyRemovesNothingFromAMalformedReport) {
    TrashHome home;
    TempTree tree{"scan/a.tmp=a"};
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("scan")});
    const std::string good = Lines(Slurp(report)).at(0);
    const std::string bad[] = {
        "{",
        "not json",
        good.substr(0, good.size() - 1) + ",\"extra\":1}",
        good + " trailing",
        "{\"path\":\"" + tree.Path("scan/a.tmp") + "\"}",
        good.substr(0, good.size() - 1) + ",\"size\":1}",
    };
    for (const auto& line : bad) {
        Write(report, good + "\n\n" + line + "\n");
        const auto r = Scan({"--apply", report});
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("fernwick-scan: " + report + ":3: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("nothing was removed"), std::string::npos) << r.err;
        EXPECT_TRUE(tree.Exists("scan/a.tmp")) << line;
    }
    const auto r = Scan({"--apply", tree.Path("no-such-report")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the report cannot be read"), std::string::npos) << r.err;
    EXPECT_TRUE(tree.Exists("scan/a.tmp"));
}

// Junk-named links and other entries are listed with their kind, and --apply
// removes what --delete removes: the link itself (never what it points to),
// a dangling link, a link to a folder, a fifo. Two like trees, one cleaned
// each way, end alike.
TEST(Cli, ApplyingAReportRemovesWhatDeleteRemoves) {
    TrashHome home;
    TempTree tree{"target.txt=target", "folder/inner.txt=inner"};
    for (const char* scan : {"deleted", "applied"}) {
        const std::string at = std::string(scan) + "/";
        tree.Add({at + "a.tmp=a", at + "keep.txt=keep"});
        fs::create_symlink(tree.Path("target.txt"), tree.Path(at + "link.tmp"));
        fs::create_symlink(tree.Path("missing"), tree.Path(at + "dangling.tmp"));
        fs::create_directory_symlink(tree.Path("folder"), tree.Path(at + "folder.tmp"));
        ASSERT_EQ(mkfifo(tree.Path(at + "fifo.tmp").c_str(), 0644), 0);
    }
    const std::map<std::string, Kind> kinds = {{"a.tmp", Kind::File},
                                               {"link.tmp", Kind::Link},
                                               {"dangling.tmp", Kind::Link},
                                               {"folder.tmp", Kind::Link},
                                               {"fifo.tmp", Kind::Other}};
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("applied")});
    std::map<std::string, Kind> listed;
    for (const auto& line : Lines(Slurp(report))) {
        std::string why;
        const auto fields = ParseReportLine(line, why);
        ASSERT_TRUE(fields) << line << ": " << why;
        listed[fs::path(fields->path).filename().string()] = fields->kind;
    }
    EXPECT_EQ(listed, kinds);

    const auto deleted = Scan({"--delete", "-q", "-f", "*.tmp", tree.Path("deleted")});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    const auto applied = Scan({"--apply", report, "-q"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.err, "");
    EXPECT_EQ(Lines(applied.out).size(), kinds.size()) << applied.out;
    EXPECT_EQ(EntryNames(tree.Path("deleted")), (std::vector<std::string>{"keep.txt"}));
    EXPECT_EQ(EntryNames(tree.Path("applied")), (std::vector<std::string>{"keep.txt"}));
    EXPECT_EQ(Slurp(tree.Path("target.txt")), "target");
    EXPECT_EQ(Slurp(tree.Path("folder/inner.txt")), "inner");
}

// A listed link goes only while it is still that link: not a file put under
// its name, not another link. A report of an earlier version, which gives no
// kind, names regular files only: a link it lists stays, and the reason says
// what stands there.
TEST(Cli, ApplyRemovesAListedLinkOnlyWhileItIsThatLink) {
    TrashHome home;
    TempTree tree{"target.txt=target", "scan/plain.tmp=plain"};
    for (const char* name : {"same.tmp", "became-file.tmp", "relinked.tmp", "old-report.tmp"})
        fs::create_symlink(tree.Path("target.txt"), tree.Path(std::string("scan/") + name));
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("scan")});
    // Lines of a report as an earlier version wrote them, for two entries.
    std::string edited;
    for (std::string line : Lines(Slurp(report))) {
        if (line.find("old-report.tmp") != std::string::npos || line.find("plain.tmp") != std::string::npos) {
            for (const char* kind : {",\"kind\":\"file\"", ",\"kind\":\"link\""})
                if (const auto at = line.find(kind); at != std::string::npos)
                    line.erase(at, std::strlen(kind));
            EXPECT_EQ(line.find("\"kind\""), std::string::npos) << line;
        }
        edited += line + "\n";
    }
    Write(report, edited);
    fs::remove(tree.Path("scan/became-file.tmp"));
    Write(tree.Path("scan/became-file.tmp"), "file");
    fs::remove(tree.Path("scan/relinked.tmp"));
    fs::create_symlink(tree.Path("target.txt"), tree.Path("scan/relinked.tmp"));

    const auto r = Scan({"--apply", report});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Split(r.out, '\n'), Split(tree.Path("scan/plain.tmp") + "\n" + tree.Path("scan/same.tmp") + "\n", '\n'));
    const std::string notRemoved = "fernwick-scan: not removed: " + tree.Path("scan/");
    for (const std::string& said :
         {notRemoved + "became-file.tmp: another file stands under this name now\n",
          notRemoved + "relinked.tmp: another file stands under this name now\n",
          notRemoved + "old-report.tmp: the entry is not of the kind that was found: it is a link now\n",
          std::string("2 removed, 3 not removed\n")})
        EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
    EXPECT_EQ(Slurp(tree.Path("scan/became-file.tmp")), "file");
    EXPECT_TRUE(fs::is_symlink(tree.Path("scan/relinked.tmp")));
    EXPECT_TRUE(fs::is_symlink(tree.Path("scan/old-report.tmp")));
    EXPECT_EQ(Slurp(tree.Path("target.txt")), "target");
}

// In a zone whose offset at a file's date has seconds (local mean time, as
// Monrovia kept until 1972 and India until 1906), "+hh:mm" cannot hold the
// file's time: the report gives it in UTC, and --apply finds the file as it
// was listed. Other zones keep their offset.
TEST(Cli, AReportWrittenInAnyZoneAppliesBack) {
    TrashHome home;
    const struct {
        const char* zone;
        int64_t seconds;
        const char* zoneWritten;
    } cases[] = {
        {"Africa/Monrovia", 15552000, "Z\""}, // 1970-06-30
        {"Asia/Kolkata", -2146000000,
         "Z\""}, // 1901-12-31: after the earliest 32-bit time, where some file systems stop
        {"Asia/Kolkata", 1766000000, "+05:30\""},  // 2025
        {"Europe/Berlin", 1766000000, "+01:00\""}, // 2025
    };
    for (const auto& c : cases) {
        TempTree tree{"scan/a.tmp=a"};
        const struct timespec times[2] = {{c.seconds, 123456789}, {c.seconds, 123456789}};
        ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("scan/a.tmp").c_str(), times, 0), 0) << std::strerror(errno);
        const std::string zone = std::string("TZ=") + c.zone + " ";
        const auto listed = Scan({"--json", "-f", "*.tmp", tree.Path("scan")}, zone);
        ASSERT_EQ(listed.status, 0) << listed.err;
        std::string why;
        const auto fields = ParseReportLine(Lines(listed.out).at(0), why);
        ASSERT_TRUE(fields) << listed.out << why;
        EXPECT_EQ(fields->modified.seconds, c.seconds) << listed.out;
        EXPECT_NE(listed.out.find(std::string(".123456789") + c.zoneWritten), std::string::npos)
            << c.zone << ": " << listed.out;
        Write(tree.Path("report.json"), listed.out);
        const auto r = Scan({"--apply", tree.Path("report.json")}, zone);
        EXPECT_EQ(r.status, 0) << c.zone << ": " << r.err;
        EXPECT_FALSE(tree.Exists("scan/a.tmp")) << c.zone;
    }
}

// A report reshaped by a JSON tool: jq -c and Python's json write one record
// a line (with blanks, or with every character outside ASCII escaped), which
// --apply takes. Plain jq spreads each record over lines: --apply says once
// that each record must stand on one line, and removes nothing.
TEST(Cli, ApplyTakesAReportRewrittenByJsonToolsARecordALine) {
    if (std::system("command -v jq >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "jq or python3 is not installed";
    TrashHome home;
    TempTree tree{"scan/a.tmp=a", "scan/caf\xc3\xa9.tmp=c", "scan/bad\xff.tmp=b", "scan/keep.txt=k"};
    fs::create_symlink(tree.Path("scan/keep.txt"), tree.Path("scan/link.tmp"));
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("scan")});
    const auto shell = [](const std::string& command) { return std::system(command.c_str()); };

    const std::string pretty = tree.Path("pretty.json");
    ASSERT_EQ(shell("jq . " + Quote(report) + " >" + Quote(pretty)), 0);
    auto r = Scan({"--apply", pretty});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "fernwick-scan: " + pretty +
                         ":1: the record does not end on this line: each record must stand on one line (jq writes so "
                         "with -c)\n"
                         "fernwick-scan: the report has malformed lines: nothing was removed\n");
    EXPECT_EQ(EntryNames(tree.Path("scan")).size(), 5u);

    // A reviewer's choice through jq -c: the file a.tmp and the link.
    const std::string chosen = tree.Path("chosen.json");
    ASSERT_EQ(shell("jq -c 'select(.path | endswith(\"/a.tmp\") or endswith(\"/link.tmp\"))' " + Quote(report) + " >" +
                    Quote(chosen)),
              0);
    r = Scan({"--apply", chosen, "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Split(r.out, '\n'), Split(tree.Path("scan/a.tmp") + "\n" + tree.Path("scan/link.tmp") + "\n", '\n'));

    // The rest through Python, which writes blanks after ',' and ':' and
    // escapes every character outside ASCII.
    const std::string python = tree.Path("python.json");
    ASSERT_EQ(shell("python3 -c 'import json, sys\nfor line in sys.stdin:\n    print(json.dumps(json.loads(line)))' <" +
                    Quote(report) + " >" + Quote(python)),
              0);
    ASSERT_NE(Slurp(python).find("\\u00e9"), std::string::npos) << Slurp(python);
    r = Scan({"--apply", python, "-q"});
    EXPECT_EQ(r.status, 1) << "a.tmp and link.tmp are gone already";
    EXPECT_NE(r.err.find("a.tmp: the file is gone"), std::string::npos) << r.err;
    EXPECT_EQ(EntryNames(tree.Path("scan")), (std::vector<std::string>{"keep.txt"}));
}

// A file that two patterns match is listed and counted once, with the first
// pattern that matched.
TEST(Cli, SummaryCountsEachFileOnce) {
    TempTree tree{"a.tmp=12", "c.old=1", "keep.txt=x"};
    // Patterns are shown as written; they match regardless of case.
    auto r = Scan({"--summary", "-f", "*.tmp|a.*|*.Old", tree.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "       files            bytes  pattern\n"
                     "           1                2  *.tmp\n"
                     "           1                1  *.Old\n"
                     "           2                3  total\n");
    EXPECT_EQ(r.err, "1 folders, 2 files, 3 bytes\n");
    r = Scan({"--json", "-f", "a.*|*.tmp", tree.Path()});
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
    EXPECT_NE(r.out.find("\"pattern\":\"a.*\""), std::string::npos) << r.out;
}

// Bad usage says what is wrong in one line and where to read more, and runs
// nothing: an empty PATH or an unknown special folder once walked the whole
// file system, an empty pattern list matched every file.
TEST(Cli, BadUsageSaysOneLineAndRunsNothing) {
    TempTree tree{"a.tmp"};
    const std::vector<std::string> cases[] = {{""},
                                              {"--delete", ""},
                                              {"--special", "12345"},
                                              {"-f", ""},
                                              {"-f", "||"},
                                              {"-d", "-1"},
                                              {"--bogus"},
                                              {"--json", "--long"},
                                              {"--threads", "many"},
                                              {"--types", "1"},
                                              {"--types", "64"},
                                              {"--types", "0"},
                                              {"--types", "-2"},
                                              {"--types", "x"},
                                              {"--allow-protected"}};
    for (auto args : cases) {
        const std::string shown = args[0] + (args.size() > 1 ? " " + args[1] : "");
        args.push_back(tree.Path());
        const auto r = Scan(args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        const auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 2u) << shown << ": " << r.err;
        EXPECT_EQ(lines[0].rfind("fernwick-scan: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], "Try 'fernwick-scan --help' for more information.");
    }
    EXPECT_TRUE(tree.Exists("a.tmp"));
    const std::string help = Scan({"--help"}).out;
    for (const char* documented :
         {"Exit status:", "  2  bad usage", "not removed: FILE: REASON", "--apply REPORT", "--json", "--summary",
          "--older-than DAYS", "--exclude FOLDER", "--threads N", "-q, --quiet"})
        EXPECT_NE(help.find(documented), std::string::npos) << documented;
}

// The help here speaks of a POSIX system: mount points, inodes, signals, the
// Trash and its file manager, never of the Recycle Bin. "-?" is no option and
// "/?" a path, as they are to any tool of a POSIX system.
TEST(Cli, HelpSpeaksOfMountPointsSignalsAndTheTrash) {
    const std::string help = Scan({"--help"}).out;
    for (const char* posix :
         {"the drives to scan: mount points separated by '|'\n", "~/.config/fernwick/kinds\n",
          "\"device\", \"inode\", \"kind\"",
          "a link (never followed), a\n                      device, a fifo or a socket", "(/usr, /etc, /var, ...)",
          "move each file to the Trash of its file\n                      system instead",
          "where the file manager shows it", "back from the Trash, each\n", "The Trash is no\n",
          "  -h, --help          show this help\n", "SIGINT or SIGTERM (Ctrl+C)",
          "  129, 130, 141, 143  stopped by SIGHUP, SIGINT, SIGPIPE or SIGTERM",
          "--undo finds every file moved to the Trash\n"})
        EXPECT_NE(help.find(posix), std::string::npos) << posix;
    EXPECT_EQ(help.find("Recycle Bin"), std::string::npos);
    EXPECT_EQ(help.find("/?"), std::string::npos);
    const auto dash = Scan({"-?"});
    EXPECT_EQ(dash.status, 2);
    EXPECT_NE(dash.err.find("fernwick-scan: unknown option -?\n"), std::string::npos) << dash.err;
    const auto slash = Scan({"/?"});
    EXPECT_EQ(slash.status, 1);
    EXPECT_NE(slash.err.find("fernwick-scan: /?: no such folder\n"), std::string::npos) << slash.err;
    EXPECT_EQ(slash.out, "");
}

// --allow-protected only widens what a removal may take: given without one,
// a listing ran as if it could remove in the system's own folders.
TEST(Cli, AllowProtectedNeedsARemoval) {
    const std::string refused = "--allow-protected lets --delete, --trash or --apply remove in the system's own "
                                "folders: it needs one of them";
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool allowed;
    } cases[] = {
        {"with --delete", {"--delete", "--allow-protected", "x"}, true},
        {"with --trash", {"--allow-protected", "--trash", "x"}, true},
        {"with --apply", {"--apply", "report.jsonl", "--allow-protected"}, true},
        {"with --apply and --trash", {"--allow-protected", "--apply", "-", "--trash"}, true},
        {"alone", {"--allow-protected"}, false},
        {"with a PATH", {"--allow-protected", "x"}, false},
        {"with a listing's options", {"--json", "-q", "--allow-protected", "x"}, false},
        {"with --drives", {"--drives", "--allow-protected"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::ParseOptions(c.args).error, c.allowed ? "" : refused) << c.name;
}

// Roots that overlap are walked once: a file listed twice was found gone the
// second time, and --delete failed the run. The same folder is told by what it
// is, not by how it is written; a root below one walked already is skipped,
// and a root above one walked already does not enter it again.
TEST(Cli, OverlappingPathsAreWalkedOnceAndDeleteRemovesEachFileOnce) {
    TrashHome home; // a deletion empties the journal of the last removal
    const struct {
        const char* name;
        std::vector<std::string> roots; // relative to the tree, where the run starts
        std::vector<std::string> listed;
    } cases[] = {
        {"a, a/sub", {"a", "a/sub"}, {"a/sub/deep.tmp", "a/sub/more/x.old", "a/top.tmp"}},
        {"a/sub, a", {"a/sub", "a"}, {"a/sub/deep.tmp", "a/sub/more/x.old", "a/top.tmp"}},
        {"a, ./a/", {"a", "./a/"}, {"a/sub/deep.tmp", "a/sub/more/x.old", "a/top.tmp"}},
        {"a, a link to a", {"a", "link"}, {"a/sub/deep.tmp", "a/sub/more/x.old", "a/top.tmp"}},
        {"a link to a, a/sub", {"link", "a/sub"}, {"link/sub/deep.tmp", "link/sub/more/x.old", "link/top.tmp"}},
        {"a/sub/more, a, a/sub", {"a/sub/more", "a", "a/sub"}, {"a/sub/deep.tmp", "a/sub/more/x.old", "a/top.tmp"}},
        {"a/sub twice, then a", {"a/sub", "a/sub/", "a"}, {"a/sub/deep.tmp", "a/sub/more/x.old", "a/top.tmp"}},
    };
    for (const auto& c : cases) {
        TempTree tree{"a/top.tmp", "a/keep.txt", "a/sub/deep.tmp", "a/sub/more/x.old", "outside/beside.tmp"};
        ASSERT_EQ(symlink("a", tree.Path("link").c_str()), 0);
        std::vector<std::string> args = {"--delete", "-f", kPlainList};
        args.insert(args.end(), c.roots.begin(), c.roots.end());
        const auto r = Scan(args, "cd " + Quote(tree.Path()) + " && ");
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::string expected;
        for (const auto& file : c.listed)
            expected += file + "\n";
        EXPECT_EQ(Split(r.out, '\n'), Split(expected, '\n')) << c.name;
        EXPECT_EQ(r.err, "3 folders, 3 files, 0 bytes, 3 removed, 0 not removed\n") << c.name;
        for (const char* gone : {"a/top.tmp", "a/sub/deep.tmp", "a/sub/more/x.old"})
            EXPECT_FALSE(tree.Exists(gone)) << c.name << ": " << gone;
        for (const char* kept : {"a/keep.txt", "outside/beside.tmp", "a/sub/more", "link"})
            EXPECT_TRUE(fs::exists(fs::symlink_status(tree.Path(kept)))) << c.name << ": " << kept;
    }
}

// With --depth, a root below another is walked all the same (the walk above
// stopped at its depth), but what the walk above reached is not listed again:
// each file once, listed and counted, whatever the depth and the order.
TEST(Cli, NestedPathsWithADepthListEachFileOnce) {
    const struct {
        const char* depth;
        std::vector<std::string> roots; // relative to the tree, where the run starts
        std::vector<std::string> listed;
        int folders;
    } cases[] = {
        // a/1/2/3 holds a file at each level: a/top, a/1/one, a/1/2/two, a/1/2/3/three.
        {"2", {"a", "a/1"}, {"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp", "a/1/2/3/three.tmp"}, 4},
        {"2", {"a/1", "a"}, {"a/1/one.tmp", "a/1/2/two.tmp", "a/1/2/3/three.tmp", "a/top.tmp"}, 4},
        {"1", {"a", "a/1"}, {"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp"}, 3},
        {"1", {"a", "a/1/2"}, {"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp", "a/1/2/3/three.tmp"}, 4},
        {"3", {"a", "a/1"}, {"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp", "a/1/2/3/three.tmp"}, 4},
        {"3", {"a", "a/1/2/3"}, {"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp", "a/1/2/3/three.tmp"}, 4},
        {"2", {"a", "a/1", "a/1/2"}, {"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp", "a/1/2/3/three.tmp"}, 4},
        {"2", {"a/1/2", "a", "a/1"}, {"a/1/2/two.tmp", "a/1/2/3/three.tmp", "a/top.tmp", "a/1/one.tmp"}, 4},
        {"1", {"a", "a"}, {"a/top.tmp", "a/1/one.tmp"}, 2},
        {"1", {"a/1", "./a/1/"}, {"a/1/one.tmp", "a/1/2/two.tmp"}, 2},
        // Through a link: the same folders, whatever the names.
        {"1", {"a", "link/1"}, {"a/top.tmp", "a/1/one.tmp", "link/1/2/two.tmp"}, 3},
        {"1", {"link", "a/1"}, {"link/top.tmp", "link/1/one.tmp", "a/1/2/two.tmp"}, 3},
        {"2", {"a", "link"}, {"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp"}, 3},
    };
    for (const auto& c : cases) {
        std::string name = std::string("--depth ") + c.depth;
        for (const auto& root : c.roots)
            name += " " + root;
        TrashHome home;
        TempTree tree{"a/top.tmp", "a/1/one.tmp", "a/1/2/two.tmp", "a/1/2/3/three.tmp"};
        ASSERT_EQ(symlink("a", tree.Path("link").c_str()), 0);
        for (const bool remove : {false, true}) {
            std::vector<std::string> args = {"-f", "*.tmp", "--depth", c.depth};
            if (remove)
                args.push_back("--delete");
            args.insert(args.end(), c.roots.begin(), c.roots.end());
            const auto r = Scan(args, "cd " + Quote(tree.Path()) + " && ");
            EXPECT_EQ(r.status, 0) << name << ": " << r.err;
            std::string expected;
            for (const auto& file : c.listed)
                expected += file + "\n";
            EXPECT_EQ(Split(r.out, '\n'), Split(expected, '\n')) << name;
            const std::string totals =
                std::to_string(c.folders) + " folders, " + std::to_string(c.listed.size()) + " files, 0 bytes" +
                (remove ? ", " + std::to_string(c.listed.size()) + " removed, 0 not removed" : std::string()) + "\n";
            EXPECT_EQ(r.err, totals) << name;
        }
    }
}

// The same for drives given as mount points: one named twice, or one below
// another, is walked once.
TEST(Cli, ADriveGivenTwiceIsWalkedOnce) {
    TempTree tree{"m/a.tmp", "m/sub/b.tmp"};
    for (const std::string& letters :
         {tree.Path("m") + "|" + tree.Path("m") + "/", tree.Path("m") + "|" + tree.Path("m/sub")}) {
        const auto r = Scan({"-f", kPlainList, "--drives", "--letters", letters});
        EXPECT_EQ(r.status, 0) << letters << ": " << r.err;
        EXPECT_EQ(Split(r.out, '\n'), Split(tree.Path("m/a.tmp") + "\n" + tree.Path("m/sub/b.tmp") + "\n", '\n'))
            << letters;
        EXPECT_EQ(r.err, "2 folders, 2 files, 0 bytes\n") << letters;
    }
}

// A root below one walked already is walked anew where the first walk did not
// reach it: below the depth it stopped at, or past the folders it did not enter.
TEST(Cli, ARootBelowOneWalkedIsWalkedWhereTheWalkStopped) {
    TempTree tree{"a/top.tmp", "a/sub/deep/x.tmp"};
    auto r = Scan({"-f", kPlainList, "--no-subdirs", tree.Path("a"), tree.Path("a/sub")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("a/top.tmp") + "\n");
    EXPECT_EQ(r.err, "2 folders, 1 files, 0 bytes\n");
    r = Scan({"-f", kPlainList, "--depth", "1", tree.Path("a"), tree.Path("a/sub/deep")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Split(r.out, '\n'), Split(tree.Path("a/top.tmp") + "\n" + tree.Path("a/sub/deep/x.tmp") + "\n", '\n'));
}

// --types takes a sum of the drive kinds the scanner knows; a bit it does not
// know was once taken and skipped without a word, and a mask of none scanned
// nothing. The one line names the kinds.
TEST(Cli, TypesTakesOnlyKnownDriveKinds) {
    for (const char* mask : {"2", "6", "32", "62"})
        EXPECT_EQ(cli::ParseOptions({"--drives", "--types", mask}).error, "") << mask;
    for (const char* mask : {"1", "3", "64", "65", "0", "-2", "2147483647", "x"}) {
        const auto parsed = cli::ParseOptions({"--drives", "--types", mask});
        EXPECT_EQ(parsed.error, std::string("--types ") + mask +
                                    ": the drive kinds are the bits 2 hard disk, 4 removable, 8 CD-ROM, "
                                    "16 RAM disk, 32 network, added up")
            << mask;
    }
}

TEST(Cli, PatternsThatCannotDoWhatTheySeemDrawAWarning) {
    TempTree tree{"a.bak"};
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"*.bak | *.dmp", {"\"*.bak \" begins or ends with a blank", "\" *.dmp\" begins or ends with a blank"}},
        {"*.bak|[abc", {"\"[abc\" can never match"}},
        {"*.[z-a]|*.bak", {"\"*.[z-a]\" can never match"}},
        {"*.bak||*.tmp", {"an empty pattern"}},
        {"*.bak|*.tmp", {}},
    };
    for (const auto& [filter, warnings] : cases) {
        const auto r = Scan({"-q", "-f", filter, tree.Path()});
        EXPECT_EQ(r.status, 0) << filter;
        std::vector<std::string> said;
        for (const auto& line : Lines(r.err))
            if (line.rfind("fernwick-scan: warning: ", 0) == 0)
                said.push_back(line);
        ASSERT_EQ(said.size(), warnings.size()) << filter << ": " << r.err;
        for (std::size_t i = 0; i < said.size(); ++i)
            EXPECT_NE(said[i].find(warnings[i]), std::string::npos) << said[i];
    }
}

// Several roots in one run, each shown as given but with no separator
// doubled; a root that is a file or is missing is named, the others are
// scanned all the same, and the run fails.
TEST(Cli, SeveralPathsAndNoDoubledSeparators) {
    TempTree tree{"one/a.tmp", "two/sub/b.tmp", "file.tmp"};
    auto r = Scan({"-f", kPlainList, tree.Path("one") + "/", tree.Path("two") + "//"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Split(r.out, '\n'), Split(tree.Path("one/a.tmp") + "\n" + tree.Path("two/sub/b.tmp") + "\n", '\n'));
    EXPECT_EQ(r.err, "3 folders, 2 files, 0 bytes\n");

    r = Scan({"-f", kPlainList, tree.Path("file.tmp"), tree.Path("missing"), tree.Path("one")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree.Path("one/a.tmp") + "\n");
    EXPECT_EQ(r.err, "fernwick-scan: " + tree.Path("file.tmp") + ": not a folder\nfernwick-scan: " +
                         tree.Path("missing") + ": no such folder\n1 folders, 1 files, 0 bytes\n");
}

// Run by root, the program is run without the right to read every folder,
// so that a folder closed to its owner stays closed.
std::string Unprivileged() { return ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : ""; }

// A folder that cannot be read is named with the reason, counted, and fails
// the run, the root itself included; -q then still says so.
TEST(Cli, FoldersThatCannotBeReadAreNamedAndFailTheRun) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0 && ::geteuid() == 0)
        GTEST_SKIP() << "setpriv (util-linux) is needed to run the program without root's rights";
    TempTree tree{"open/a.tmp", "open/closed/b.tmp"};
    ASSERT_EQ(chmod(tree.Path("open/closed").c_str(), 0), 0);
    struct Reopen {
        std::string path;
        ~Reopen() { chmod(path.c_str(), 0755); }
    } reopen{tree.Path("open/closed")};
    const std::string why = ": " + std::string(std::strerror(EACCES)) + "\n";
    auto r = Scan({"-f", kPlainList, "-q", tree.Path("open")}, Unprivileged());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree.Path("open/a.tmp") + "\n");
    EXPECT_EQ(r.err, "fernwick-scan: cannot read " + tree.Path("open/closed") + why +
                         "2 folders, 1 files, 0 bytes, 1 folders not read\n");
    r = Scan({"-f", kPlainList, tree.Path("open/closed")}, Unprivileged());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fernwick-scan: cannot read " + tree.Path("open/closed") + why +
                         "1 folders, 0 files, 0 bytes, 1 folders not read\n");
}

// -q: a cron job mails only problems.
TEST(Cli, QuietSaysNothingUnlessSomethingWentWrong) {
    TrashHome home;
    TempTree tree{"a.tmp", "b.tmp"};
    auto r = Scan({"-f", kPlainList, "-q", tree.Path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out).size(), 2u);
    chmod(tree.Path("b.tmp").c_str(), 0444);
    r = Scan({"-f", kPlainList, "-q", "--delete", tree.Path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + tree.Path("b.tmp") +
                         ": the file is read-only\n1 folders, 2 files, 0 bytes, 1 removed, 1 not removed\n");
}

TEST(Cli, OlderThanAndExcludeKeepFilesOut) {
    TempTree tree{"old.tmp", "new.tmp", "skip/old.tmp", "deep/skip/old.tmp"};
    const auto month = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (const char* old : {"old.tmp", "skip/old.tmp", "deep/skip/old.tmp"})
        fs::last_write_time(tree.Path(old), month);
    const auto r = Scan({"-f", kPlainList, "--older-than", "7", "--exclude", tree.Path("skip"), "--exclude",
                         tree.Path("deep/skip"), tree.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("old.tmp") + "\n");
}

// The trees that a tool manages are left out unless --include-managed; a
// root inside one is walked all the same.
TEST(Cli, ManagedTreesAreLeftOutUnlessIncluded) {
    TempTree tree{"a.tmp",          "web/node_modules/pkg/~Cache.js", "web/.git/b.tmp", "venv/pyvenv.cfg",
                  "venv/lib/c.tmp", "cargo/registry/d.tmp",           "cargo/e.tmp"};
    EnvVar cargo("CARGO_HOME", tree.Path("cargo"));
    auto sorted = [](const std::string& out) {
        auto lines = Lines(out);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    auto r = Scan({"-f", "*.tmp|~*.*", tree.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sorted(r.out), (std::vector<std::string>{tree.Path("a.tmp"), tree.Path("cargo/e.tmp")}));
    r = Scan({"-f", "*.tmp|~*.*", "--include-managed", tree.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sorted(r.out),
              (std::vector<std::string>{tree.Path("a.tmp"), tree.Path("cargo/e.tmp"), tree.Path("cargo/registry/d.tmp"),
                                        tree.Path("venv/lib/c.tmp"), tree.Path("web/.git/b.tmp"),
                                        tree.Path("web/node_modules/pkg/~Cache.js")}));
    r = Scan({"-f", "*.tmp|~*.*", tree.Path("web/node_modules")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("web/node_modules/pkg/~Cache.js") + "\n");
    // It shapes a scan: --apply and --undo run none.
    r = Scan({"--undo", "--include-managed"});
    EXPECT_EQ(r.status, 2);
}

// --threads: a number of threads up to the scanner's most, or 0 and "auto"
// for the scanner's own choice; anything else is bad usage.
TEST(Cli, ThreadsTakesAutoOrZeroToTheMost) {
    struct Case {
        std::vector<std::string> args;
        int32_t threads; // -1: bad usage
    };
    const std::string most = std::to_string(cScanDirectories::kMaxThreads);
    const std::string tooMany = std::to_string(cScanDirectories::kMaxThreads + 1);
    const Case cases[] = {
        {{}, 0},
        {{"--threads", "auto"}, 0},
        {{"--threads", "0"}, 0},
        {{"--threads", "1"}, 1},
        {{"--threads", "4"}, 4},
        {{"--threads", most}, cScanDirectories::kMaxThreads},
        {{"--threads", "3", "--threads", "auto"}, 0},
        {{"--threads", tooMany}, -1},
        {{"--threads", "-1"}, -1},
        {{"--threads", ""}, -1},
        {{"--threads", "Auto"}, -1},
        {{"--threads", "2x"}, -1},
        {{"--threads", " 2"}, -1},
        {{"--threads", "+2"}, -1},
        {{"--threads", "4294967298"}, -1},
        {{"--threads"}, -1},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "]";
        const auto parsed = cli::ParseOptions(c.args);
        if (c.threads < 0) {
            EXPECT_NE(parsed.error.find("--threads"), std::string::npos) << shown << ": " << parsed.error;
            continue;
        }
        EXPECT_EQ(parsed.error, "") << shown;
        EXPECT_EQ(parsed.options.threads, c.threads) << shown;
    }
}

// Folders read ahead on threads of their own change nothing of the run: the
// same names in the same order, the same sizes and the same summary as a
// walk on one thread.
TEST(Cli, AnyNumberOfThreadsListsTheSame) {
    TempTree tree;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 5; ++b) {
            const std::string folder = "d" + std::to_string(a) + "/e" + std::to_string(b) + "/";
            tree.Add({folder + "x" + std::to_string(b) + ".tmp=" + std::string(static_cast<std::size_t>(a + b), 'z'),
                      folder + "keep.txt", folder + "~lock.doc=1", folder + "f/deep.chk=22"});
        }
    tree.Add({"top.old", "empty/"});
    for (const std::vector<std::string>& format : {std::vector<std::string>{"--long"}, {"--summary"}}) {
        std::vector<std::string> one = format, four = format;
        one.insert(one.end(), {"-f", kPlainList, "--threads", "1", tree.Path()});
        four.insert(four.end(), {"-f", kPlainList, "--threads", "4", tree.Path()});
        const auto single = Scan(one);
        const auto several = Scan(four);
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(single.err, "68 folders, 91 files, 225 bytes\n");
        EXPECT_EQ(several.status, 0) << several.err;
        EXPECT_EQ(several.out, single.out) << format[0];
        EXPECT_EQ(several.err, single.err) << format[0];
    }
}

// Out of memory (here: a report of one endless line under a small limit)
// ends with a message and the summary, and fails the run.
TEST(Cli, OutOfMemoryEndsWithAMessageAndTheSummary) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer reserves more address space than a memory limit leaves";
#else
    const auto r = Scan({"--apply", "/dev/zero"}, "ulimit -v 262144 && exec ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fernwick-scan: out of memory: the run stopped here\n0 removed, 0 not removed\n");
#endif
}

// --crc32: each file's checksum in the checksum library's text, a column of
// --long after the size and a field of --json. A file that cannot be read is
// listed without one, named, and fails the run; a link and a fifo have none
// and are not opened (the link would lead elsewhere, the fifo would wait for
// a writer).
TEST(Cli, Crc32AddsEachFilesChecksumToLongAndJson) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0 && ::geteuid() == 0)
        GTEST_SKIP() << "setpriv (util-linux) is needed to run the program without root's rights";
    TempTree tree{"nine.tmp=123456789", "short.tmp=x31", "empty.tmp", "locked.tmp=secret", "keep.txt=1"};
    ASSERT_EQ(symlink("nine.tmp", tree.Path("link.tmp").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.Path("pipe.tmp").c_str(), 0644), 0);
    ASSERT_EQ(chmod(tree.Path("locked.tmp").c_str(), 0), 0);
    struct Want {
        const char* name;
        int size;
        const char* crc32; // none: nullptr
        const char* kind;
    };
    const Want want[] = {
        {"nine.tmp", 9, "CBF43926", "file"}, {"short.tmp", 3, "1685F0", "file"}, // no leading zeros
        {"empty.tmp", 0, "0", "file"},       {"locked.tmp", 6, nullptr, "file"},
        {"link.tmp", 8, nullptr, "link"},    {"pipe.tmp", 0, nullptr, "other"},
    };
    const std::string warned = "fernwick-scan: cannot read " + tree.Path("locked.tmp") + ": " + std::strerror(EACCES) +
                               "\n1 folders, 6 files, 26 bytes, 1 files not read\n";

    auto r = Scan({"-l", "--crc32", "-f", "*.tmp", tree.Path()}, Unprivileged());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, warned);
    std::string listing;
    for (const auto& w : want)
        listing += std::to_string(w.size) + "\t" + (w.crc32 ? w.crc32 : "-") + "\t" + tree.Path(w.name) + "\n";
    EXPECT_EQ(Split(r.out, '\n'), Split(listing, '\n'));

    r = Scan({"--json", "--crc32", "-f", "*.tmp", tree.Path()}, Unprivileged());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, warned);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), std::size(want)) << r.out;
    for (const auto& w : want) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("\"" + tree.Path(w.name) + "\"") != std::string::npos;
        });
        ASSERT_NE(line, lines.end()) << w.name;
        std::string why;
        const auto fields = ParseReportLine(*line, why);
        ASSERT_TRUE(fields) << *line << ": " << why;
        EXPECT_EQ(fields->crc32, w.crc32 ? w.crc32 : "") << *line;
        EXPECT_EQ(line->find("\"crc32\"") != std::string::npos, w.crc32 != nullptr) << *line;
        EXPECT_NE(line->find(std::string("\"kind\":\"") + w.kind + "\""), std::string::npos) << *line;
    }
    ASSERT_EQ(chmod(tree.Path("locked.tmp").c_str(), 0644), 0);

    // Only a listing with columns or fields takes it; --apply and --undo
    // list no scan.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--crc32"}, {"--crc32", "-0"}, {"--crc32", "--summary"}})
        EXPECT_EQ(cli::ParseOptions(args).error,
                  "--crc32 adds a column to --long or a field to --json: it needs one of them")
            << args.back();
    EXPECT_EQ(cli::ParseOptions({"--apply", "r.json", "--crc32"}).error,
              "--apply runs no scan: --crc32 cannot be given with it");
    EXPECT_EQ(cli::ParseOptions({"-l", "-0", "--crc32"}).error, "");
}

// A report with checksums is a report --apply takes: the files go as they
// would from one without.
TEST(Cli, AReportWithChecksumsAppliesBack) {
    TrashHome home;
    TempTree tree{"scan/a.tmp=123456789", "scan/b.tmp", "scan/sub/c.tmp=x31", "scan/keep.txt"};
    const std::string report = JsonReport(tree, {"-f", kPlainList, "--crc32", tree.Path("scan")});
    const auto lines = Lines(Slurp(report));
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines)
        EXPECT_NE(line.find("\"crc32\":\""), std::string::npos) << line;
    const auto r = Scan({"--apply", report, "--trash"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "3 removed, 0 not removed\n");
    EXPECT_EQ(EntryNames(tree.Path("scan")), (std::vector<std::string>{"keep.txt", "sub"}));
    EXPECT_TRUE(EntryNames(tree.Path("scan/sub")).empty());
}

// --crc32 reads the file the walk found, or nothing: swapped between the walk
// and the read (here: as the program opens it), the file is listed without a
// checksum and named, and what now stands under its name is not read. The link
// leads to the very file that was found, moved aside: followed, it would pass
// any check of who the file is. The fifo would hold the run up for ever.
TEST(Cli, Crc32ReadsNothingSwappedInSinceTheWalk) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's runtime must come first in the process, before any preloaded library";
#else
    const struct {
        const char* swap;
        const char* what;
    } cases[] = {
        {"link", "a link"},
        {"fifo", "a device, a fifo or a socket"},
        {"file", "another file"},
    };
    for (const auto& c : cases) {
        TempTree tree{"nine.tmp=123456789", "f.tmp=found"};
        const std::string preload = "FERNWICK_TEST_SWAP_NAME=f.tmp FERNWICK_TEST_SWAP_FOR=" + std::string(c.swap) +
                                    " LD_PRELOAD=" + Quote(FERNWICK_SWAP_PRELOAD) + " ";
        const auto r = Scan({"-l", "--crc32", "-f", "*.tmp", tree.Path()}, preload);
        EXPECT_EQ(r.status, 1) << c.swap;
        EXPECT_EQ(r.err, "fernwick-scan: cannot read " + tree.Path("f.tmp") +
                             ": it is no longer the file that was found: " + c.what +
                             " stands under its name now\n1 folders, 2 files, 14 bytes, 1 files not read\n")
            << c.swap;
        EXPECT_EQ(Split(r.out, '\n'),
                  Split("9\tCBF43926\t" + tree.Path("nine.tmp") + "\n5\t-\t" + tree.Path("f.tmp") + "\n", '\n'))
            << c.swap;
        EXPECT_EQ(Slurp(tree.Path("f.tmp.was")), "found") << c.swap; // the swap took place
    }
#endif
}

// --crc32 goes to each file's folder from the scan's root without following a
// link on the way: a folder of the tree swapped for a link to a folder outside
// it, between the walk and the read, leads nowhere. Outside wait a fifo with a
// writer blocked in its open (which any open for reading would wake) and a
// file that must not be read; the system's own record of opens there
// (inotify) and the writer tell whether anything outside was touched.
TEST(Cli, Crc32GoesThroughNoFolderSwappedForALink) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's runtime must come first in the process, before any preloaded library";
#else
    TempTree tree{"scan/keep.tmp=123456789", "scan/sub/f.tmp=found", "scan/sub/g.tmp=found too",
                  "outside/g.tmp=secret"};
    ASSERT_EQ(mkfifo(tree.Path("outside/f.tmp").c_str(), 0644), 0) << std::strerror(errno);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, tree.Path("outside").c_str(), IN_OPEN | IN_ACCESS), 0) << std::strerror(errno);
    int woken[2];
    ASSERT_EQ(pipe2(woken, O_CLOEXEC | O_NONBLOCK), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(tree.Path("outside/f.tmp").c_str(), O_WRONLY); // blocks until a reader comes
        const char mark = 'w';
        (void)!write(woken[1], &mark, 1);
        _exit(fd >= 0 ? 0 : 1);
    }
    close(woken[1]);

    const std::string preload = "FERNWICK_TEST_SWAP_NAME=sub FERNWICK_TEST_SWAP_FOR=folder FERNWICK_TEST_SWAP_TO=" +
                                Quote(tree.Path("outside")) + " FERNWICK_TEST_SWAP_IN=" + Quote(tree.Path("scan")) +
                                " LD_PRELOAD=" + Quote(FERNWICK_SWAP_PRELOAD) + " ";
    const auto r = Scan({"-l", "--crc32", "--threads", "1", "-f", "*.tmp", tree.Path("scan")}, preload);
    ASSERT_TRUE(fs::is_symlink(tree.Path("scan/sub"))) << "the swap took place";

    char events[4096];
    const ssize_t opened = read(watch, events, sizeof events);
    EXPECT_LT(opened, 0) << "something outside the tree was opened";
    close(watch);
    char mark;
    EXPECT_LT(read(woken[0], &mark, 1), 0) << "the fifo's writer outside the tree was woken";
    // Let the writer go.
    const int release = open(tree.Path("outside/f.tmp").c_str(), O_RDONLY | O_NONBLOCK);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    close(release);
    close(woken[0]);

    EXPECT_EQ(r.status, 1) << r.err;
    const std::string root = tree.Path("scan");
    EXPECT_EQ(Split(r.out, '\n'),
              Split("9\tCBF43926\t" + root + "/keep.tmp\n5\t-\t" + root + "/sub/f.tmp\n9\t-\t" + root + "/sub/g.tmp\n",
                    '\n'));
    for (const char* name : {"f.tmp", "g.tmp"})
        EXPECT_NE(r.err.find("fernwick-scan: cannot read " + root + "/sub/" + name + ": "), std::string::npos)
            << name << ": " << r.err;
    EXPECT_NE(r.err.find(", 2 files not read\n"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(tree.Path("outside/g.tmp")), "secret");
#endif
}

// A stop signal ends --crc32's read of a huge file between two chunks: the
// file gets no checksum and the run ends as a stopped one, long before the
// terabyte (sparse: it takes no room) could have been read. The signal comes
// once the program holds the file open.
TEST(Cli, AStopSignalEndsTheChecksumOfAHugeFile) {
    TempTree tree{"scan/"};
    {
        const int fd = open(tree.Path("scan/huge.tmp").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const bool made = ftruncate(fd, off_t{1} << 40) == 0;
        close(fd);
        if (!made)
            GTEST_SKIP() << "no sparse file of a terabyte here: " << std::strerror(errno);
    }
    std::vector<std::string> args = {FERNWICK_SCAN, "-l", "--crc32", "-f", "*.tmp", tree.Path("scan")};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, tree.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, tree.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto holdsTheFile = [&] {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            if (fs::read_symlink(fd.path(), ec) == tree.Path("scan/huge.tmp"))
                return true;
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    while (!holdsTheFile() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(holdsTheFile()) << "the program never began to read the file";
    ASSERT_EQ(kill(pid, SIGINT), 0);
    // Ended, within a bound far above what a stop takes and far below what
    // reading a terabyte takes; not a measure of speed.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the run did not stop at SIGINT";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(Slurp(tree.Path("out")), "1099511627776\t-\t" + tree.Path("scan/huge.tmp") + "\n");
    EXPECT_EQ(Slurp(tree.Path("err")),
              "fernwick-scan: interrupted: the run stopped here\n1 folders, 1 files, 1099511627776 bytes\n");
}

// Out of memory in the middle of a scan (here: once the listing's first
// files are out, in the listener's event for the next one) ends the walk: the
// files listed so far, then the message and the totals of what was listed,
// and the run fails.
TEST(Cli, OutOfMemoryDuringAScanEndsItWithTheTotalsOfWhatWasListed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer keeps operator new to itself";
#else
    // Memory runs out after the third file is listed: in the listener's own
    // work for the next file (a --json line is built anew for each file; the
    // other formats reuse their buffers), or in the walk, which needs memory
    // for each folder it enters, when every file has a folder of its own: the
    // fourth folder is reported (that takes none) and the walk runs out in it.
    TempTree flat, folders;
    for (int i = 0; i < 20; ++i) {
        flat.Add({"file-with-a-long-name-" + std::to_string(i) + ".tmp=ab"});
        folders.Add({"folder-" + std::to_string(i) + "/file-with-a-long-name-" + std::to_string(i) + ".tmp=ab"});
    }
    struct Case {
        const char* name;
        const TempTree& tree;
        std::vector<std::string> format;
        const char* totals;
    };
    const Case cases[] = {
        {"--json, in the listener", flat, {"--json"}, "1 folders, 3 files, 6 bytes"},
        {"-l, in the walk", folders, {"-l"}, "5 folders, 3 files, 6 bytes"},
        {"--json, in the walk", folders, {"--json"}, "5 folders, 3 files, 6 bytes"},
        {"names, in the walk", folders, {}, "5 folders, 3 files, 6 bytes"},
    };
    const std::string preload = "FERNWICK_TEST_FAIL_NEW_AFTER=3 LD_PRELOAD=" + Quote(FERNWICK_FAIL_NEW_PRELOAD) + " ";
    for (const Case& c : cases) {
        std::vector<std::string> args = c.format;
        args.insert(args.end(), {"-f", kPlainList, "--threads", "1", c.tree.Path()});
        const auto r = Scan(args, preload);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, std::string("fernwick-scan: out of memory: the run stopped here\n") + c.totals + "\n")
            << c.name;
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 3u) << c.name << ": " << r.out;
        for (const auto& line : lines)
            EXPECT_NE(line.find("file-with-a-long-name-"), std::string::npos) << c.name << ": " << line;
    }
    // Without the limit the same preloaded program lists every file.
    for (const TempTree* tree : {&flat, &folders}) {
        const auto r = Scan({"-f", kPlainList, tree->Path()}, "LD_PRELOAD=" + Quote(FERNWICK_FAIL_NEW_PRELOAD) + " ");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Lines(r.out).size(), 20u);
    }
#endif
}

// On a file system that refuses renameat2's flags (NFS, 9p, many FUSE file
// systems), another writer of the folder swaps the listed file's name with a
// precious file's over and over while --delete, --trash or --apply removes it.
// The precious file is never lost: only what was listed goes (a scan that
// happened to read the precious file under the listed name lists it so, with
// its size, and is left out of the count).
TEST(Cli, RemovalWhereRenamesCannotRefuseToReplaceNeverLosesASwappedFile) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool apply;
    };
    const std::vector<Case> cases = {
        {"--delete", {"--delete"}, false},
        {"--trash", {"--trash"}, false},
        {"--apply", {}, true},
        {"--apply --trash", {"--trash"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome home;
        FuseMount mount({.refuseRenameFlags = true});
        if (!mount.Mounted())
            GTEST_SKIP() << mount.WhyNot();
        int checked = 0;
        for (int trial = 0; trial < 30 && !HasFailure(); ++trial) {
            const std::string folder = "t" + std::to_string(trial);
            fs::create_directories(mount.Path(folder));
            Write(mount.Path(folder + "/a.tmp"), "found");
            const std::string precious = "precious " + std::to_string(trial) + " of real work";
            Write(mount.Path(folder + "/keep.doc"), precious);
            std::string report;
            if (c.apply) {
                const auto listed = Scan({"--json", "-f", "*.tmp", mount.Path(folder)});
                ASSERT_EQ(listed.status, 0) << listed.err;
                report = mount.Behind(folder + ".json");
                Write(report, listed.out);
            }
            NameSwapper swapper(mount.Behind(folder + "/a.tmp"), mount.Behind(folder + "/keep.doc"));
            swapper.WaitFor(1 + trial % 5);
            std::vector<std::string> args = c.options;
            if (c.apply) {
                args.insert(args.begin(), {"--apply", report});
            } else {
                args.insert(args.end(), {"--long", "-f", "*.tmp", mount.Path(folder)});
            }
            const auto r = Scan(args);
            swapper.Stop();
            // What the scan listed under the name, by its size.
            if (!c.apply && r.out.rfind("5\t", 0) != 0)
                continue;
            ++checked;
            std::vector<std::string> holding;
            for (const auto& e : fs::recursive_directory_iterator(mount.Path()))
                if (e.is_regular_file() && Slurp(e.path().string()) == precious)
                    holding.push_back(fs::relative(e.path(), mount.Path()).string());
            ASSERT_EQ(holding.size(), 1u) << "trial " << trial << ": " << r.out << r.err;
            EXPECT_EQ(holding[0].rfind(folder + "/", 0), 0u) << "trial " << trial << ": it went to " << holding[0];
        }
        EXPECT_GT(checked, 0);
    }
}

// A run killed while it removes the files of a folder leaves its staging
// folder behind; the next removal in that folder takes it away.
TEST(Cli, TheStagingFolderOfAKilledRunGoesWithTheNextRemoval) {
    TrashHome home;
    TempTree tree;
    const auto staging = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tree.Path()))
            if (e.path().filename().string().starts_with(".fernwick-removing-"))
                names.push_back(e.path().filename().string());
        return names;
    };
    // Killed between two files, it leaves its staging folder empty (killed
    // between the move and the deletion, it leaves the file in it: that one
    // is not the case here and is taken away before the next attempt).
    const auto emptyStaging = [&] {
        for (const auto& name : staging()) {
            if (fs::is_empty(tree.Path(name)))
                return true;
            fs::remove_all(tree.Path(name));
        }
        return false;
    };
    for (int attempt = 0; attempt < 50 && !emptyStaging(); ++attempt) {
        for (int i = 0; i < 20000; ++i)
            Write(tree.Path("f" + std::to_string(i) + ".tmp"), "");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(FERNWICK_SCAN, FERNWICK_SCAN, "--delete", "-q", "-f", "*.tmp", tree.Path().c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Killed once it has begun to remove.
        while (fs::exists(tree.Path("f0.tmp")) && fs::exists(tree.Path("f19999.tmp")) &&
               ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt % 5));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_EQ(staging().size(), 1u) << "no run was killed among its files";
    Write(tree.Path("next.tmp"), "");
    const auto r = Scan({"--delete", "-q", "-f", "next.tmp", tree.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(staging().empty());
    EXPECT_FALSE(fs::exists(tree.Path("next.tmp")));
}

// Runs `command` with sh in `folder`; its exit status.
int Shell(const std::string& folder, const std::string& command) {
    return std::system(("cd " + Quote(folder) + " && " + command + " >/dev/null 2>&1").c_str());
}

// The leftovers that the real programs leave (cp --backup, patch with a hunk
// that fails) beside files that only look like them by name: a backup whose
// original is gone (it may be the only copy left), a text named core, prose
// named .rej; and a file that the usual junk list takes, which no kind is.
class Leftovers {
public:
    Leftovers() {
        tree.Add({"notes.txt=mine\n", "other.txt=other\n", "gone.txt=gone\n", "new=a newer text\n",
                  "main.c=one\ntwo\nthree\n",
                  "fix.diff=--- main.c\n+++ main.c\n@@ -1,3 +1,3 @@\n one\n-TWO\n+2\n three\n",
                  "core=not a core dump but a text\n", "review.rej=These changes were rejected at the review.\n",
                  "a.tmp=tmp"});
        EXPECT_EQ(Shell(tree.Path(), "cp --backup=simple new notes.txt && cp --backup=simple new other.txt"), 0);
        EXPECT_EQ(Shell(tree.Path(), "cp --backup=simple new gone.txt && rm gone.txt"), 0);
        EXPECT_NE(Shell(tree.Path(), "patch -p0 < fix.diff"), 0) << "the hunk should fail";
        for (const char* made : {"notes.txt~", "other.txt~", "gone.txt~", "main.c.orig", "main.c.rej"})
            EXPECT_TRUE(tree.Exists(made)) << made;
    }
    std::string Path(const std::string& rel) const { return tree.Path(rel); }
    // The leftovers, by their paths, sorted.
    std::vector<std::string> Offered() const {
        std::vector<std::string> paths;
        for (const char* rel : {"main.c.orig", "main.c.rej", "notes.txt~", "other.txt~"})
            paths.push_back(tree.Path(rel));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    int64_t OfferedBytes() const {
        int64_t bytes = 0;
        for (const auto& path : Offered())
            bytes += static_cast<int64_t>(fs::file_size(path));
        return bytes;
    }

    TempTree tree;
};

// A kinds scan, the default on Linux, lists exactly the leftovers, and
// neither a look-alike nor a file of the old junk list; --json tells each
// one's kind and reason, --long its reason after the name.
TEST(Cli, TheDefaultScanListsTheLeftoversOfRealProgramsAndNoLookAlike) {
    if (Shell("/", "command -v patch") != 0)
        GTEST_SKIP() << "no patch here (scripts/install-deps installs it)";
    const Leftovers made;
    auto r = Scan({made.Path("")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Split(r.out, '\n'), made.Offered());
    EXPECT_EQ(r.err, "1 folders, 4 files, " + std::to_string(made.OfferedBytes()) + " bytes\n");
    EXPECT_EQ(Scan({"--kinds", "all", made.Path("")}).out, r.out) << "all is the default";

    r = Scan({"--json", made.Path("")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::tuple<std::string, std::string, std::string>> expected = {
        {"notes.txt~", {"backup-copy", "?*~", "backup copy: notes.txt is beside it"}},
        {"other.txt~", {"backup-copy", "?*~", "backup copy: other.txt is beside it"}},
        {"main.c.orig", {"patch-original", "?*.orig", "original kept by patch: main.c is beside it"}},
        {"main.c.rej", {"patch-reject", "?*.rej", "hunks that patch could not apply for main.c"}},
    };
    std::map<std::string, std::tuple<std::string, std::string, std::string>> seen;
    for (const auto& line : Lines(r.out)) {
        std::string why;
        const auto fields = ParseReportLine(line, why);
        ASSERT_TRUE(fields) << line << ": " << why;
        seen[fs::path(fields->path).filename().string()] = {fields->leftover, fields->pattern, fields->reason};
        EXPECT_FALSE(fields->protectedPlace) << line;
        EXPECT_EQ(line.find("\"protected\""), std::string::npos) << line;
    }
    EXPECT_EQ(seen, expected);

    r = Scan({"--long", made.Path("")});
    EXPECT_NE(r.out.find("5\t" + made.Path("notes.txt~") + "\tbackup copy: notes.txt is beside it\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;
}

// --summary: a line for each kind whose names matched, with the files its
// check left out, and the count of the files that only look like junk.
TEST(Cli, TheSummaryOfAKindsScanCountsWhatEachKindLeftOut) {
    if (Shell("/", "command -v patch") != 0)
        GTEST_SKIP() << "no patch here (scripts/install-deps installs it)";
    const Leftovers made;
    const auto size = [&](const char* rel) { return std::to_string(fs::file_size(made.Path(rel))); };
    const auto row = [](const std::string& files, const std::string& bytes, int lookAlike, const std::string& kind) {
        char text[160];
        std::snprintf(text, sizeof text, "%12s %16s %11d %11d %11d  %s\n", files.c_str(), bytes.c_str(), lookAlike, 0,
                      0, kind.c_str());
        return std::string(text);
    };
    auto r = Scan({"--summary", made.Path("")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "       files            bytes  look-alike  too recent  unreadable  kind\n" + row("0", "0", 1, "core-dump") +
            row("2", std::to_string(std::stoll(size("notes.txt~")) + std::stoll(size("other.txt~"))), 1,
                "backup-copy") +
            row("1", size("main.c.orig"), 0, "patch-original") + row("1", size("main.c.rej"), 1, "patch-reject") +
            row("4", std::to_string(made.OfferedBytes()), 3, "total") + "3 files look like junk by name but are not\n");

    // One kind, one look-alike: the line says so in the singular; and the
    // counts are of every root, not of the last one alone.
    TempTree second{"lone.txt~=x"};
    r = Scan({"--summary", "--kinds", "backup-copy", second.Path(), made.Path("")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(row("2", std::to_string(std::stoll(size("notes.txt~")) + std::stoll(size("other.txt~"))), 2,
                             "backup-copy")),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n2 files look like junk by name but are not\n"), std::string::npos) << r.out;
    r = Scan({"--summary", "--kinds", "backup-copy", second.Path()});
    EXPECT_EQ(r.out, "       files            bytes  look-alike  too recent  unreadable  kind\n" +
                         row("0", "0", 1, "backup-copy") + row("0", "0", 1, "total") +
                         "1 file looks like junk by name but is not\n");
}

// --kinds takes the ids of the catalogues, in any order, and scans for those
// alone; an id that no catalogue has is bad usage, named, and scans nothing.
TEST(Cli, KindsScansForTheKindsNamedAndRefusesAnUnknownOne) {
    if (Shell("/", "command -v patch") != 0)
        GTEST_SKIP() << "no patch here (scripts/install-deps installs it)";
    const Leftovers made;
    auto r = Scan({"--kinds", "backup-copy", made.Path("")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Split(r.out, '\n'), (std::vector<std::string>{made.Path("notes.txt~"), made.Path("other.txt~")}));
    r = Scan({"--kinds", "patch-reject,patch-original", made.Path("")});
    EXPECT_EQ(Split(r.out, '\n'), (std::vector<std::string>{made.Path("main.c.orig"), made.Path("main.c.rej")}));

    const struct {
        std::vector<std::string> args;
        std::string said;
    } bad[] = {
        {{"--kinds", "backup-copy,no-such-kind"},
         "fernwick-scan: --kinds no-such-kind: no catalogue holds this kind (--list-kinds lists the kinds known)"},
        {{"--kinds", ""}, "fernwick-scan: --kinds needs the ids of leftover kinds separated by ','"},
        {{"--kinds", "backup-copy,,core-dump"}, "fernwick-scan: --kinds needs the ids"},
        {{"--kinds", "core-dump", "-f", "*~"},
         "fernwick-scan: --kinds and -f cannot be given together: a scan looks for leftover kinds or matches "
         "patterns"},
        {{"--filter", "*~", "--kinds", "all"}, "fernwick-scan: --kinds and --filter cannot be given together"},
        {{"--apply", "r", "--kinds", "all"}, "fernwick-scan: --apply runs no scan: --kinds cannot be given with it"},
    };
    for (auto c : bad) {
        if (c.args[0] != "--apply")
            c.args.push_back(made.Path(""));
        r = Scan(c.args);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_EQ(r.out, "") << c.said;
        const auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0].rfind(c.said, 0), 0u) << r.err;
        EXPECT_EQ(lines[1], "Try 'fernwick-scan --help' for more information.");
    }
}

// -f keeps plain patterns exactly: every name that matches is listed, with
// no check, no kind and no reason.
TEST(Cli, APatternListIsMatchedAsBeforeWithoutChecks) {
    if (Shell("/", "command -v patch") != 0)
        GTEST_SKIP() << "no patch here (scripts/install-deps installs it)";
    const Leftovers made;
    auto r = Scan({"-f", "*~|*.rej|core", made.Path("")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Split(r.out, '\n'),
              (std::vector<std::string>{made.Path("core"), made.Path("gone.txt~"), made.Path("main.c.rej"),
                                        made.Path("notes.txt~"), made.Path("other.txt~"), made.Path("review.rej")}));
    r = Scan({"--json", "-f", "*~|*.rej|core", made.Path("")});
    for (const auto& line : Lines(r.out)) {
        std::string why;
        const auto fields = ParseReportLine(line, why);
        ASSERT_TRUE(fields) << line;
        EXPECT_EQ(fields->leftover, "") << line;
        EXPECT_EQ(fields->reason, "") << line;
    }
    r = Scan({"-l", "-f", "core", made.Path("")});
    EXPECT_EQ(r.out, std::to_string(fs::file_size(made.Path("core"))) + "\t" + made.Path("core") + "\n");
}

// The catalogue of kinds of the administrator's own: one that holds a line
// that cannot be understood is named, with the line, and its kinds are left
// out; the shipped kinds and those of a good catalogue of the administrator's
// are looked for all the same, and the run succeeds. -q says it too.
TEST(Cli, ACatalogueThatCannotBeReadIsNamedAndTheOtherKindsStillWork) {
    TempTree config, tree{"notes.txt=n", "notes.txt~=b", "x.mine=m", "x.broken=b"};
    const EnvVar home("XDG_CONFIG_HOME", config.Path());
    config.Add({"fernwick/kinds/good.kinds=kind mine\nname = Mine\npatterns = *.mine\ncheck = none\n",
                "fernwick/kinds/bad.kinds=# mine too\nkind broken\nname = Broken\npatterns = *.broken\ncheck = "
                "none\nthis line is no key of a kind\n"});
    const std::string bad = config.Path("fernwick/kinds/bad.kinds");
    for (const bool quiet : {false, true}) {
        const auto r = quiet ? Scan({"-q", tree.Path()}) : Scan({tree.Path()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Split(r.out, '\n'), (std::vector<std::string>{tree.Path("notes.txt~"), tree.Path("x.mine")}));
        EXPECT_EQ(r.err, "fernwick-scan: warning: " + bad +
                             ":6: a line must be \"kind ID\" or \"KEY = VALUE\"\n"
                             "fernwick-scan: warning: " +
                             bad + ": its kinds are left out\n" + (quiet ? "" : "1 folders, 2 files, 2 bytes\n"));
    }
    // With plain patterns no catalogue is read.
    const auto r = Scan({"-f", "*.broken", tree.Path()});
    EXPECT_EQ(r.err, "1 folders, 1 files, 1 bytes\n");
    EXPECT_EQ(Scan({"--kinds", "broken", tree.Path()}).status, 2) << "a kind left out is not known";
}

// --list-kinds: a line for each kind known, shipped or the administrator's,
// with its catalogue and line; a kind given again under its id stands in for
// the shipped one, in its place.
TEST(Cli, ListKindsPrintsEachKindKnownAndWhereItComesFrom) {
    TempTree config;
    const EnvVar home("XDG_CONFIG_HOME", config.Path());
    config.Add({"fernwick/kinds/own.kinds=kind backup-copy\nname = Old backup\npatterns = ?*~\ncheck = "
                "backup-beside\nmin-age = 7\n\nkind mine\nname = Mine\npatterns = *.mine|*.mine2\ncheck = none\n"});
    const std::string own = config.Path("fernwick/kinds/own.kinds");
    const auto r = Scan({"--list-kinds"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 4u) << r.out;
    // Split at runs of two blanks: the columns are padded to the longest value.
    const auto columns = [](const std::string& line) {
        std::vector<std::string> cells;
        for (std::size_t start = 0; start < line.size();) {
            const std::size_t gap = line.find("  ", start);
            cells.push_back(line.substr(start, gap - start));
            if (gap == std::string::npos)
                break;
            start = line.find_first_not_of(' ', gap);
        }
        return cells;
    };
    EXPECT_EQ(columns(lines[0]),
              (std::vector<std::string>{"kind", "min age", "check", "name", "patterns", "catalogue"}));
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto cells = columns(lines[i]);
        ASSERT_EQ(cells.size(), 6u) << lines[i];
        ids.push_back(cells[0]);
        if (cells[0] == "backup-copy") {
            EXPECT_EQ(cells, (std::vector<std::string>{"backup-copy", "7 days", "backup-beside", "Old backup", "?*~",
                                                       own + ":1"}));
        } else if (cells[0] == "mine") {
            EXPECT_EQ(cells,
                      (std::vector<std::string>{"mine", "0 days", "none", "Mine", "*.mine|*.mine2", own + ":7"}));
        } else {
            EXPECT_NE(cells[5].find("/share/fernwick/kinds/linux.kinds:"), std::string::npos) << lines[i];
        }
        if (cells[0] == "partial-download") {
            EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.begin() + 4),
                      (std::vector<std::string>{"partial-download", "1 day", "partial-download", "Partial download"}));
        }
    }
    // The shipped kinds in their order, the one stood in for in its place.
    EXPECT_EQ(ids, (std::vector<std::string>{"core-dump", "vim-swap", "backup-copy", "emacs-autosave", "patch-original",
                                             "patch-reject", "partial-download", "libreoffice-lock", "thumbnail-cache",
                                             "ds-store", "mine"}));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--list-kinds", "/tmp"}, {"--json", "--list-kinds"}, {"--list-kinds", "--undo"}}) {
        const auto refused = Scan(args);
        EXPECT_EQ(refused.status, 2) << args[0];
        EXPECT_NE(refused.err.find("--list-kinds lists the leftover kinds and runs nothing else"), std::string::npos)
            << refused.err;
    }
}

// --apply checks each leftover again as its kind before it goes: a backup
// whose original was removed since the report is the only copy left now, and
// stays with the check's reason; a record of a kind not known now stays too;
// the others go, and records without a kind are applied as before.
TEST(Cli, ApplyChecksEachLeftoverAgainBeforeItGoes) {
    if (Shell("/", "command -v patch") != 0)
        GTEST_SKIP() << "no patch here (scripts/install-deps installs it)";
    TrashHome home;
    const Leftovers made;
    auto r = Scan({"--json", made.Path("")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string report;
    for (const auto& line : Lines(r.out)) {
        std::string why;
        auto fields = ParseReportLine(line, why);
        ASSERT_TRUE(fields) << line;
        if (fields->path == made.Path("main.c.orig"))
            fields->leftover = "patch-original-of-a-later-version";
        report += ReportLine(*fields) + "\n";
    }
    const auto plain = Scan({"--json", "-f", "a.tmp", made.Path("")});
    ASSERT_EQ(Lines(plain.out).size(), 1u) << plain.out;
    report += plain.out;
    Write(made.Path("report.json"), report);
    fs::remove(made.Path("notes.txt"));

    r = Scan({"--apply", made.Path("report.json")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Split(r.out, '\n'),
              (std::vector<std::string>{made.Path("a.tmp"), made.Path("main.c.rej"), made.Path("other.txt~")}));
    for (const std::string& said :
         {"fernwick-scan: not removed: " + made.Path("notes.txt~") +
              ": checked again as backup-copy: notes.txt is not beside it: it may be the only copy left\n",
          "fernwick-scan: not removed: " + made.Path("main.c.orig") +
              ": its kind \"patch-original-of-a-later-version\" is not known now, so it cannot be checked again\n"})
        EXPECT_NE(r.err.find(said), std::string::npos) << said << r.err;
    EXPECT_NE(r.err.find("3 removed, 2 not removed\n"), std::string::npos) << r.err;
    EXPECT_TRUE(made.tree.Exists("notes.txt~"));
    EXPECT_TRUE(made.tree.Exists("main.c.orig"));
    EXPECT_FALSE(made.tree.Exists("main.c.rej"));
    EXPECT_FALSE(made.tree.Exists("other.txt~"));
    EXPECT_FALSE(made.tree.Exists("a.tmp"));
}

// A record that the report marks as in a protected place stays, whatever
// the way to it shows now (the scan may have known the place by identity
// alone), unless --allow-protected lets removals there. A file in no
// protected place has no mark.
TEST(Cli, ApplyLeavesARecordMarkedProtected) {
    TrashHome home;
    TempTree tree{"scan/a.tmp=a", "scan/b.tmp=b"};
    const std::string report = JsonReport(tree, {"-f", "*.tmp", tree.Path("scan")});
    std::string marked;
    for (const auto& line : Lines(Slurp(report))) {
        EXPECT_EQ(line.find("\"protected\""), std::string::npos) << line;
        std::string why;
        auto fields = ParseReportLine(line, why);
        ASSERT_TRUE(fields) << line;
        fields->protectedPlace = fields->path == tree.Path("scan/a.tmp");
        marked += ReportLine(*fields) + "\n";
    }
    Write(report, marked);
    auto r = Scan({"--apply", report});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree.Path("scan/b.tmp") + "\n");
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + tree.Path("scan/a.tmp") +
                         ": protected place\n1 removed, 1 not removed\n");
    EXPECT_TRUE(tree.Exists("scan/a.tmp"));
    r = Scan({"--apply", report, "--allow-protected"});
    EXPECT_EQ(r.out, tree.Path("scan/a.tmp") + "\n") << r.err;
    EXPECT_FALSE(tree.Exists("scan/a.tmp"));
}

// The swap file of a Vim that was killed is offered; then a Vim runs again
// under the very process id the swap file names (in a PID namespace of the
// test's own, where the next id can be chosen and nothing else takes one),
// and --apply checks the report's record again: that Vim is running, and
// the swap file stays, said in the check's words.
TEST(Cli, ApplyLeavesTheSwapFileOfAVimThatRunsAgain) {
    if (Shell("/", "(command -v vim && command -v python3 && command -v unshare)") != 0)
        GTEST_SKIP() << "no vim, python3 or unshare here (scripts/install-deps installs them)";
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may make a PID namespace and choose its next process id";
    TrashHome home;
    TempTree tree{"edit/dead.txt=dead\n", "out/"};
    Write(tree.Path("run.py"), R"(# The first process of a PID namespace of its own.
import fcntl, os, pty, subprocess, sys, time

scan, folder, name, out = sys.argv[1:5]
environment = dict(os.environ, HOME=folder)

def put(file, text):
    with open(os.path.join(out, file), "w") as f:
        f.write(text)

def start_vim():
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execvpe("vim", ["vim", "-u", "NONE", "-i", "NONE", "-N", name], environment)
    fcntl.fcntl(fd, fcntl.F_SETFL, os.O_NONBLOCK)
    return pid, fd

# What Vim draws is read and dropped, so that it never waits on its terminal.
def drained(fd, done):
    for _ in range(3000):
        try:
            while os.read(fd, 65536):
                pass
        except OSError:
            pass
        if done():
            return True
        time.sleep(0.01)
    return False

def command(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""

put("started", "")
swap = os.path.join(folder, "." + name + ".swp")
first, fd = start_vim()
put("swap made", str(drained(fd, lambda: os.path.exists(swap))))
os.kill(first, 9)
os.waitpid(first, 0)
os.close(fd)
report = subprocess.run([scan, "--json", "--kinds", "vim-swap", folder], capture_output=True, text=True)
put("report.json", report.stdout)
# The next process takes the id after the last one given out.
with open("/proc/sys/kernel/ns_last_pid", "w") as f:
    f.write(str(first - 1))
second, fd = start_vim()
put("pids", "%d %d" % (first, second))
put("running", str(drained(fd, lambda: command(second) == "vim")))
applied = subprocess.run([scan, "--apply", os.path.join(out, "report.json")], capture_output=True, text=True)
put("apply status", str(applied.returncode))
put("apply out", applied.stdout)
put("apply err", applied.stderr)
os.kill(second, 9)
os.waitpid(second, 0)
)");
    const std::string out = tree.Path("out/");
    const int status =
        std::system(("timeout 120 unshare --pid --fork --mount-proc python3 " + Quote(tree.Path("run.py")) + " " +
                     Quote(FERNWICK_SCAN) + " " + Quote(tree.Path("edit")) + " dead.txt " + Quote(tree.Path("out")) +
                     " >" + Quote(out + "log") + " 2>&1")
                        .c_str());
    if (!fs::exists(out + "started"))
        GTEST_SKIP() << "no PID namespace of the test's own here: " << Slurp(out + "log");
    ASSERT_EQ(status, 0) << Slurp(out + "log");
    ASSERT_EQ(Slurp(out + "swap made"), "True");
    std::istringstream pids(Slurp(out + "pids"));
    int first = 0, second = 0;
    pids >> first >> second;
    ASSERT_GT(first, 0);
    ASSERT_EQ(second, first) << "the second Vim did not get the first one's process id";
    ASSERT_EQ(Slurp(out + "running"), "True");
    const std::string swap = tree.Path("edit/.dead.txt.swp"), pid = std::to_string(first);

    const auto lines = Lines(Slurp(out + "report.json"));
    ASSERT_EQ(lines.size(), 1u) << Slurp(out + "report.json");
    std::string why;
    const auto listed = ParseReportLine(lines[0], why);
    ASSERT_TRUE(listed) << lines[0];
    EXPECT_EQ(listed->path, swap);
    EXPECT_EQ(listed->leftover, "vim-swap");
    EXPECT_EQ(listed->reason, "swap file of Vim for dead.txt; that Vim (pid " + pid + ") is no longer running");

    EXPECT_EQ(Slurp(out + "apply status"), "1");
    EXPECT_EQ(Slurp(out + "apply out"), "");
    EXPECT_EQ(Slurp(out + "apply err"),
              "fernwick-scan: not removed: " + swap +
                  ": checked again as vim-swap: swap file of Vim for dead.txt; that Vim (pid " + pid +
                  ") is still running\n0 removed, 1 not removed\n");
    EXPECT_TRUE(fs::exists(swap));
}

} // namespace
} // namespace fernwick::test

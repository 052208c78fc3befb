// fernwick-scan end to end: the real executable over small trees.
#include "ScanFixture.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fernwick::test {
namespace {

struct Run {
    int status = -1;
    std::string out, err;
};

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

Run Scan(const std::vector<std::string>& args) {
    TempTree io;
    std::string cmd = Quote(FERNWICK_SCAN);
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

TEST(Cli, ListsMatchesWithTheDefaultListAndSummarises) {
    TempTree tree{"a.tmp", "b.txt", "sub/~lock.doc", "sub/c._mp=12345", "sub/01234567.nch"};
    const auto r = Scan({tree.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string root = tree.Path();
    // "*._mp" is in the default list twice.
    EXPECT_EQ(Split(r.out, '\n'), Split(root + "/a.tmp\n" + root + "/sub/~lock.doc\n" + root + "/sub/c._mp\n" + root +
                                            "/sub/c._mp\n" + root + "/sub/01234567.nch\n",
                                        '\n'));
    EXPECT_EQ(r.err, "2 folders, 5 files, 10 bytes\n");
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
    EXPECT_EQ(Split(Scan({"-d", "1", tree.Path()}).out, '\n'),
              Split(tree.Path() + "/a.tmp\n" + tree.Path() + "/s/b.tmp\n", '\n'));
    EXPECT_EQ(Scan({"--no-subdirs", tree.Path()}).out, tree.Path() + "/a.tmp\n");
}

TEST(Cli, DeleteRemovesWhatItListsAndCountsRefusals) {
    TrashHome home; // a deletion empties the journal of the last removal
    TempTree tree{"a.tmp", "b.old", "keep.txt", "locked.tmp", "d._mp"};
    chmod(tree.Path("locked.tmp").c_str(), 0444);
    const auto r = Scan({"--delete", tree.Path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + tree.Path("locked.tmp") +
                         ": the file is read-only\n"
                         "1 folders, 5 files, 0 bytes, 3 removed, 1 not removed\n");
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
    // Enough output to fill the program's buffer of 64 KiB and a pipe of one
    // page: the program blocks in a listing while it still holds files back.
    const std::string padding(200, 'x');
    for (int i = 0; i < 400; ++i)
        tree.Add({"scan/" + std::to_string(i) + padding + ".tmp"});
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_GT(fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
    const int pipeSize = fcntl(out[1], F_GETPIPE_SZ);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, tree.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string program = FERNWICK_SCAN;
    const std::string root = tree.Path("scan");
    std::vector<std::string> args = {program, "--delete", "--filter", "*.tmp", root};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    // Wait until the pipe is full: the program is then blocked in the middle of
    // listing a file it has not deleted yet.
    int waiting = 0;
    for (int tries = 0; tries < 3000; ++tries) {
        if (ioctl(out[0], FIONREAD, &waiting) == 0 && waiting >= pipeSize)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(waiting, pipeSize) << "the program never filled the pipe";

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
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0);
        listing.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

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
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, file + "\n") << "listed all the same";
        EXPECT_EQ(r.err, "fernwick-scan: not removed: " + file + ": protected place\n" +
                             "1 folders, 1 files, 9 bytes, 0 removed, 1 not removed\n");
        EXPECT_EQ(Slurp(file), "integrity");
        EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());

        r = Scan({removal, "--allow-protected", "--filter", "*.chk", folder});
        EXPECT_EQ(r.err, "1 folders, 1 files, 9 bytes, 1 removed, 0 not removed\n");
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(Slurp(home.Trash("/files/libfake.chk")), "integrity") << "--trash moved it";
    EXPECT_NE(Scan({"--help"}).out.find("--allow-protected"), std::string::npos);
}

// Each file that --trash removes goes to the Trash with an info file naming
// its place, as --delete's checks allow; a later run (as after a restart)
// puts them back with --undo, and then has nothing left to undo.
TEST(Cli, TrashMovesWhatItListsAndUndoPutsItBack) {
    TrashHome home;
    TempTree tree{"a.tmp=aa", "sub/b.old=bbb", "keep.txt=keep", "locked.tmp", "sub/my file._mp=d"};
    chmod(tree.Path("locked.tmp").c_str(), 0444);
    const std::string root = tree.Path();
    auto r = Scan({"--trash", root});
    EXPECT_EQ(r.status, 0);
    // "*._mp" is in the default list twice: listed and counted twice, moved once.
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + tree.Path("locked.tmp") +
                         ": the file is read-only\n"
                         "2 folders, 5 files, 7 bytes, 3 removed, 1 not removed\n");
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
    ASSERT_EQ(Scan({"--trash", tree.Path()}).status, 0);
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
// nothing leaves the journal as it was, and a deletion leaves nothing to take
// back (its files are gone for good, and an earlier run's stay in the Trash).
TEST(Cli, UndoTakesBackTheLastRunThatRemovedAnything) {
    TrashHome home;
    TempTree tree{"first/a.tmp=a", "refused/r.tmp", "deleted/d.tmp"};
    chmod(tree.Path("refused/r.tmp").c_str(), 0444);
    ASSERT_EQ(Scan({"--trash", tree.Path("first")}).status, 0);
    EXPECT_NE(Scan({"--trash", tree.Path("refused")}).err.find("0 removed, 1 not removed"), std::string::npos);
    auto r = Scan({"--undo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("first/a.tmp") + "\n");

    ASSERT_EQ(Scan({"--trash", tree.Path("first")}).status, 0);
    ASSERT_EQ(Scan({"--delete", tree.Path("deleted")}).status, 0);
    r = Scan({"--undo"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "fernwick-scan: nothing to undo\n");
    EXPECT_EQ(EntryNames(home.Trash("/files")), std::vector<std::string>{"a.tmp"});
}

// A journal that cannot be written is said once. The files still go to the
// Trash, where the file manager can restore them; but --undo cannot, and the
// run says so in its status. After --delete nothing is lost for it.
TEST(Cli, AJournalThatCannotBeWrittenIsReportedOnce) {
    TrashHome home;
    std::ofstream(home.Data("/fernwick")) << "a file where the journal's folder should be";
    for (const char* removal : {"--trash", "--delete"}) {
        SCOPED_TRACE(removal);
        TempTree tree{"a.tmp", "b.tmp"};
        const auto r = Scan({removal, tree.Path()});
        const bool trash = std::string(removal) == "--trash";
        EXPECT_EQ(r.status, trash ? 1 : 0);
        const std::string said = trash ? "fernwick-scan: the journal of this removal cannot be written: "
                                       : "fernwick-scan: the journal of the last removal cannot be emptied: ";
        const auto at = r.err.find(said + home.Data("/fernwick/last-removal.journal"));
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("1 folders, 2 files, 0 bytes, 2 removed, 0 not removed\n"), std::string::npos);
        EXPECT_TRUE(EntryNames(tree.Path()).empty());
    }
    EXPECT_EQ(EntryNames(home.Trash("/files")), (std::vector<std::string>{"a.tmp", "b.tmp"}));
}

// The desktop's other readers of the Trash see what --trash moved, at its
// original place.
TEST(Cli, TrashCliListsWhatTrashMoved) {
    if (std::system("command -v trash-list >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    TrashHome home;
    TempTree tree{"with space+%.tmp=junk", "sub/x.chk"};
    ASSERT_EQ(Scan({"--trash", tree.Path()}).status, 0);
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
        {{missing}, 1, "error 76"},
        {{"--drives", "--letters", missing}, 1, missing},
        {{"--bogus"}, 2, "Usage:"},
        {{"--depth", "deep"}, 2, "--depth"},
        {{"--depth", "40000"}, 2, "--depth"},
        {{"--letters", "/"}, 2, "--drives"},
        {{"--filter"}, 2, "needs a value"},
        {{"a", "b"}, 2, "only one PATH"},
        {{"--trash", "--delete"}, 2, "--delete and --trash"},
        {{"--undo", tree.Path()}, 2, "--undo takes no PATH"},
        {{"--undo", "--filter", "*"}, 2, "--filter cannot be given with it"},
        {{"--long", "--undo"}, 2, "--long cannot be given with it"},
    };
    for (const auto& c : cases) {
        const auto r = Scan(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
    EXPECT_NE(Scan({missing}).err.find(missing), std::string::npos) << "the message names the root";
    const auto help = Scan({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: fernwick-scan", 0), 0u);
    const auto version = Scan({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("fernwick-scan ", 0), 0u);
}

} // namespace
} // namespace fernwick::test

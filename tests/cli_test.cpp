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
// says so in as many words. The test's files sit in a folder of its own below
// /opt, which only root may make.
TEST(Cli, DeleteLeavesTheSystemsOwnFoldersAloneUnlessAllowed) {
    char folder[] = "/opt/fernwick-test-XXXXXX";
    if (!::mkdtemp(folder))
        GTEST_SKIP() << "cannot make a folder below /opt: " << std::strerror(errno);
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{folder};
    std::ofstream(std::string(folder) + "/libfake.chk") << "integrity";

    auto r = Scan({"--delete", "--filter", "*.chk", folder});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(folder) + "/libfake.chk\n") << "listed all the same";
    EXPECT_EQ(r.err, "fernwick-scan: not removed: " + std::string(folder) + "/libfake.chk: protected place\n" +
                         "1 folders, 1 files, 9 bytes, 0 removed, 1 not removed\n");
    EXPECT_TRUE(fs::exists(std::string(folder) + "/libfake.chk"));

    r = Scan({"--delete", "--allow-protected", "--filter", "*.chk", folder});
    EXPECT_EQ(r.err, "1 folders, 1 files, 9 bytes, 1 removed, 0 not removed\n");
    EXPECT_FALSE(fs::exists(std::string(folder) + "/libfake.chk"));
    EXPECT_NE(Scan({"--help"}).out.find("--allow-protected"), std::string::npos);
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
        {{missing}, 1, "error 76"},           {{"--drives", "--letters", missing}, 1, missing},
        {{"--bogus"}, 2, "Usage:"},           {{"--depth", "deep"}, 2, "--depth"},
        {{"--depth", "40000"}, 2, "--depth"}, {{"--letters", "/"}, 2, "--drives"},
        {{"--filter"}, 2, "needs a value"},   {{"a", "b"}, 2, "only one PATH"},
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

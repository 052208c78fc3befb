// fernwick-scan end to end: the real executable over small trees.
#include "ScanFixture.h"

#include <sys/stat.h>
#include <sys/wait.h>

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
    EXPECT_EQ(Split(r.out, '\0'), Split("3\t" + tree.Path() + "/x.tmp" + '\0' + "4\t" + tree.Path() + "/new\nline.tmp" + '\0', '\0'));
}

TEST(Cli, DepthAndNoSubdirs) {
    TempTree tree{"a.tmp", "s/b.tmp", "s/t/c.tmp"};
    EXPECT_EQ(Split(Scan({"-d", "1", tree.Path()}).out, '\n'), Split(tree.Path() + "/a.tmp\n" + tree.Path() + "/s/b.tmp\n", '\n'));
    EXPECT_EQ(Scan({"--no-subdirs", tree.Path()}).out, tree.Path() + "/a.tmp\n");
}

TEST(Cli, DeleteRemovesWhatItListsAndCountsRefusals) {
    TempTree tree{"a.tmp", "b.old", "keep.txt", "locked.tmp", "d._mp"};
    chmod(tree.Path("locked.tmp").c_str(), 0444);
    const auto r = Scan({"--delete", tree.Path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "1 folders, 5 files, 0 bytes, 3 removed, 1 not removed\n");
    EXPECT_FALSE(tree.Exists("a.tmp"));
    EXPECT_FALSE(tree.Exists("b.old"));
    EXPECT_FALSE(tree.Exists("d._mp"));
    EXPECT_TRUE(tree.Exists("locked.tmp"));
    EXPECT_TRUE(tree.Exists("keep.txt"));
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

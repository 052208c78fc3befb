// A file saved over its name (ReplacingFile): written whole beside it, then put
// in its place; a link at the name is replaced, never written through, and a
// save that fails leaves the name as it was, with nothing of its own beside.
#include "ScanFixture.h"

#include "ReplacingFile.h"

#ifndef _WIN32
#include "PrivateMounts.h"

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <functional>

namespace fernwick::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Save(const std::string& path, std::string_view text, ReplacingFile& file) {
    return file.Open(path) && file.Write(text) && file.Commit();
}

TEST(ReplacingFile, ANewFileOrAFileStandingThereIsReplacedWhole) {
    TempTree tree{"old.csv=an older list, longer than the new one"};
    for (const char* name : {"new.csv", "old.csv"}) {
        SCOPED_TRACE(name);
        ReplacingFile file;
        ASSERT_TRUE(Save(tree.Path(name), "size,name\r\n", file)) << file.ErrorText();
        EXPECT_EQ(file.Error(), 0);
        EXPECT_EQ(Slurp(tree.Path(name)), "size,name\r\n");
    }
    EXPECT_EQ(Names(tree.Path()), (std::vector<std::string>{"new.csv", "old.csv"})) << "nothing left beside";
}

// Nothing is under the name before Commit, and a file given up leaves the
// name as it was.
TEST(ReplacingFile, UntilCommittedTheNameIsAsItWas) {
    TempTree tree{"list.csv=old"};
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(tree.Path("list.csv"))) << file.ErrorText();
        ASSERT_TRUE(file.Write(std::string(3 << 20, 'x')));
        EXPECT_EQ(Slurp(tree.Path("list.csv")), "old");
        EXPECT_EQ(Names(tree.Path()).size(), 2u) << "the new file, beside it";
    } // given up
    EXPECT_EQ(Slurp(tree.Path("list.csv")), "old");
    EXPECT_EQ(Names(tree.Path()), std::vector<std::string>{"list.csv"});
}

TEST(ReplacingFile, AFolderAtTheNameIsNotReplaced) {
    TempTree tree{"folder.csv/inside.txt=kept"};
    ReplacingFile file;
    EXPECT_FALSE(Save(tree.Path("folder.csv"), "x", file));
    EXPECT_NE(file.Error(), 0);
    EXPECT_FALSE(file.ErrorText().empty());
    EXPECT_EQ(Slurp(tree.Path("folder.csv/inside.txt")), "kept");
    EXPECT_EQ(Names(tree.Path()), std::vector<std::string>{"folder.csv"});
    EXPECT_FALSE(Save(tree.Path("missing/list.csv"), "x", file)) << "a folder that does not exist";
    EXPECT_FALSE(file.ErrorText().empty());
}

// A link of one's own at the name, in one's own folder: the link is replaced
// by the file, and what it led to is as it was.
TEST(ReplacingFile, ALinkAtTheNameIsReplacedNotWrittenThrough) {
    TempTree tree{"precious.txt=precious", "list.csv"};
    fs::remove(tree.Path("list.csv"));
    std::error_code ec;
    fs::create_symlink(tree.Path("precious.txt"), tree.Path("list.csv"), ec);
    if (ec)
        GTEST_SKIP() << "no link can be made here: " << ec.message();
    ReplacingFile file;
    ASSERT_TRUE(Save(tree.Path("list.csv"), "size,name\r\n", file)) << file.ErrorText();
    EXPECT_FALSE(fs::is_symlink(tree.Path("list.csv")));
    EXPECT_EQ(Slurp(tree.Path("list.csv")), "size,name\r\n");
    EXPECT_EQ(Slurp(tree.Path("precious.txt")), "precious");
    EXPECT_EQ(Names(tree.Path()), (std::vector<std::string>{"list.csv", "precious.txt"}));
}

#ifndef _WIN32
// Runs `body` in a child process as the user `uid` (and group of the same
// number) and returns its exit status.
int AsUser(uid_t uid, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Another user's link at the name in a folder that everybody may write but
// only owners remove from (mode 1777, as /tmp): a user other than its owner
// cannot replace it, and is told why; root can, and replaces the link.
// Nothing is written to the file it leads to, and nothing is left beside it.
TEST(ReplacingFile, AnotherUsersLinkInAStickyFolderIsNeverWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user needs root";
    constexpr uid_t kOther = 54321, kUser = 54322;
    TempTree tree{"home/precious.txt=precious", "share/"};
    ASSERT_EQ(::chmod(tree.Path("share").c_str(), 01777), 0);
    ASSERT_EQ(::chown(tree.Path("home/precious.txt").c_str(), kUser, kUser), 0);
    const std::string link = tree.Path("share/list.csv");
    ASSERT_EQ(AsUser(kOther, [&] { return ::symlink(tree.Path("home/precious.txt").c_str(), link.c_str()); }), 0);

    // The user the link is aimed at.
    const int refused = AsUser(kUser, [&] {
        ReplacingFile file;
        if (!file.Open(link) || !file.Write("size,name\r\n"))
            return 1;
        if (file.Commit())
            return 2;
        return file.Error() == EPERM && !file.ErrorText().empty() ? 0 : 3;
    });
    EXPECT_EQ(refused, 0) << "1: not begun, 2: replaced, 3: refused for another reason";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(tree.Path("home/precious.txt")), "precious");
    EXPECT_EQ(Names(tree.Path("share")), std::vector<std::string>{"list.csv"});

    // Root may remove any entry there.
    ReplacingFile file;
    ASSERT_TRUE(Save(link, "size,name\r\n", file)) << file.ErrorText();
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(link), "size,name\r\n");
    EXPECT_EQ(Slurp(tree.Path("home/precious.txt")), "precious");
    EXPECT_EQ(Names(tree.Path("share")), std::vector<std::string>{"list.csv"});
}

// A file standing at the name lends the new one its permissions; a new name
// gets those of any new file, and a file the user may not write is refused.
TEST(ReplacingFile, PermissionsOfTheFileReplacedAreKept) {
    TempTree tree{"shared.csv=old", "locked.csv=old"};
    ASSERT_EQ(::chmod(tree.Path("shared.csv").c_str(), 0640), 0);
    ReplacingFile file;
    ASSERT_TRUE(Save(tree.Path("shared.csv"), "new", file)) << file.ErrorText();
    struct stat st;
    ASSERT_EQ(::stat(tree.Path("shared.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const mode_t mask = ::umask(022);
    ASSERT_TRUE(Save(tree.Path("fresh.csv"), "new", file)) << file.ErrorText();
    ::umask(mask);
    ASSERT_EQ(::stat(tree.Path("fresh.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    ASSERT_EQ(::chmod(tree.Path("locked.csv").c_str(), 0444), 0);
    const auto refused = [&] {
        ReplacingFile own;
        return !own.Open(tree.Path("locked.csv")) && own.Error() == EACCES ? 0 : 1;
    };
    if (::geteuid() == 0) {
        // Root may write any file: a user without rights, in a folder that
        // anybody may write.
        ASSERT_EQ(::chmod(tree.Path().c_str(), 0777), 0);
        EXPECT_EQ(AsUser(65534, refused), 0);
    } else {
        EXPECT_EQ(refused(), 0);
    }
    EXPECT_EQ(Slurp(tree.Path("locked.csv")), "old");
}

// A save that runs out of room (a file system of a few KiB, mounted in a
// namespace of the test's own) leaves the old file as it was and nothing
// beside it, and says why.
TEST(ReplacingFile, ASaveThatRunsOutOfRoomLeavesTheOldFile) {
    TempTree tree{"full/"};
    const std::string folder = tree.Path("full"), path = folder + "/list.csv";
    const auto run = InPrivateMounts([&] {
        ASSERT_EQ(::mount("fernwick-test", folder.c_str(), "tmpfs", 0, "size=16k"), 0) << std::strerror(errno);
        std::ofstream(path) << "old list";
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path)) << file.ErrorText();
        // A megabyte at a time, as a list is saved.
        const std::string chunk(1 << 20, 'x');
        EXPECT_FALSE(file.Write(chunk) && file.Write(chunk) && file.Commit());
        EXPECT_EQ(file.Error(), ENOSPC) << file.ErrorText();
        EXPECT_FALSE(file.Commit()) << "a failed file is never committed";
        EXPECT_EQ(Slurp(path), "old list");
        EXPECT_EQ(Names(folder), std::vector<std::string>{"list.csv"});
    });
    if (run == PrivateMounts::Unavailable)
        GTEST_SKIP() << "no mounts of the test's own here (only root may mount)";
    EXPECT_EQ(run, PrivateMounts::Passed);
}
#endif

} // namespace
} // namespace fernwick::test

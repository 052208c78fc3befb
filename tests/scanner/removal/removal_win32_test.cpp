// What only Windows shows of removal: hidden files, names that would reach a
// stream of another file, the system's words for a refusal; and the removal
// log with Windows' line ends and readers.
#include "Win32Fixture.h"

#include "AppendLog.h"
#include "SafeRemove.h"

namespace fernwick::test {
namespace {

RemoveResult Remove(const Found& f) { return RemoveFoundFile(f.root, f.folder, f.name, f.id).result; }

std::wstring W(const std::string& utf8) { return Wide(utf8); }

TEST(SafeRemoveWin32, AHiddenFileIsRemovedLikeAnyOther) {
    TempTree tree{"hidden.tmp"};
    ASSERT_TRUE(::SetFileAttributesW(W(tree.Path("hidden.tmp")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    auto found = ScanFor(tree.Path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Remove(found.at("hidden.tmp")), RemoveResult::Removed);
    EXPECT_FALSE(tree.Exists("hidden.tmp"));
}

TEST(SafeRemoveWin32, ANameThatWouldReachAStreamIsRefused) {
    TempTree tree{"f.tmp", "g.tmp"};
    auto f = ScanFor(tree.Path()).at("g.tmp");
    // "f.tmp:stream" would name an alternate data stream of f.tmp.
    f.name = "f.tmp:stream";
    EXPECT_EQ(Remove(f), RemoveResult::Unreachable);
    EXPECT_TRUE(tree.Exists("f.tmp"));
    EXPECT_TRUE(tree.Exists("g.tmp"));
}

TEST(SafeRemoveWin32, ARefusalIsDescribedInTheSystemsWords) {
    const std::string refused = Describe({RemoveResult::Failed, ERROR_SHARING_VIOLATION});
    EXPECT_EQ(refused.rfind("the system refused: ", 0), 0u) << refused;
    EXPECT_GT(refused.size(), std::string("the system refused: ").size());
    EXPECT_NE(refused.back(), '\n');
}

// A log it creates begins with UTF-8's byte-order mark, for Notepads that
// would read it in the ANSI code page otherwise; one that is there already,
// even empty, is appended to as it is, with no mark in its middle.
TEST(AppendLogWin32, AppendsWindowsLinesAndMarksOnlyAFileItCreates) {
    TempTree tree{"existing.log=first\r\n", "empty.log=",
                  "marked.log=\xEF\xBB\xBF"
                  "first\r\n"};
    const struct {
        const char* name;
        std::string before;
    } cases[] = {
        {"existing.log", "first\r\n"},
        {"empty.log", ""},
        {"marked.log", "\xEF\xBB\xBF"
                       "first\r\n"},
        {"new.log", "\xEF\xBB\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* line : {"one", "two \xce\xa9"}) {
            // Opened again for each line, as every removal opens it.
            AppendLog logFile;
            ASSERT_TRUE(logFile.Open(tree.Path(c.name)));
            EXPECT_TRUE(logFile.AppendLine(line));
        }
        std::ifstream in(tree.Path(c.name), std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(all, c.before + "one\r\ntwo \xce\xa9\r\n");
    }
}

TEST(AppendLogWin32, AnotherReaderMayWatchItGrow) {
    TempTree tree;
    AppendLog logFile;
    ASSERT_TRUE(logFile.Open(tree.Path("Fernwick.Log")));
    HANDLE reader = ::CreateFileW(W(tree.Path("Fernwick.Log")).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "notepad could not open the log during a removal";
    EXPECT_TRUE(logFile.AppendLine("x"));
    ::CloseHandle(reader);
}

TEST(AppendLogWin32, RefusesAFolderOrALinkAtItsName) {
    TempTree tree{"folder.log/", "target/"};
    std::vector<std::string> names = {"folder.log"};
    if (MakeFolderLink(tree.Root() / "link.log", tree.Root() / "target"))
        names.push_back("link.log");
    for (const auto& name : names) {
        AppendLog logFile;
        EXPECT_FALSE(logFile.Open(tree.Path(name))) << name;
        EXPECT_NE(logFile.Error(), 0) << name;
        EXPECT_FALSE(logFile.ErrorText().empty()) << name;
        EXPECT_FALSE(logFile.AppendLine("x"));
    }
    EXPECT_TRUE(fs::is_empty(tree.Path("target")));
    RemoveFolderLink(tree.Root() / "link.log");
}

} // namespace
} // namespace fernwick::test

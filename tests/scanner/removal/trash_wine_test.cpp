// The Recycle Bin under Wine as it comes: Wine keeps it in the freedesktop.org
// Trash of the Unix side ($HOME/.local/share/Trash), which it shows through
// the drive of the Unix root (Z:), while the files lie on drive C:. Both
// drives may reach one Unix file system: a file goes there and comes back;
// one of another file system stays where it is. The test's HOME is a folder
// of the build's own (tests/CMakeLists.txt), never the Trash of whoever runs
// the tests.
#include "Win32Fixture.h"

#include "ProtectedPlaces.h"
#include "RemovalJournal.h"
#include "RestoreTrashed.h"
#include "SafeRemove.h"
#include "win32_recycle.h"

#include <cstdlib>
#include <random>

namespace fernwick::test {
namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path InTrash(const TrashPlace& place) { return fs::u8path(place.base) / fs::u8path(place.name); }

RemoveOutcome Trash(const Found& f) {
    cSafeRemover remover(ProtectedPlaces(), Disposal::Trash);
    return remover.Remove(f.root, f.folder, f.name, f.id);
}

bool StartsWith(const std::wstring& text, const std::wstring& start) {
    return text.size() >= start.size() &&
           ::CompareStringOrdinal(text.c_str(), static_cast<int>(start.size()), start.c_str(),
                                  static_cast<int>(start.size()), TRUE) == CSTR_EQUAL;
}

std::wstring WithoutLongPrefix(std::wstring path) {
    if (path.rfind(L"\\\\?\\", 0) == 0)
        path.erase(0, 4);
    return path;
}

// Wine's own Recycle Bin, in the test's HOME, reached through the drive of the
// Unix root; skips where the test does not run with it.
class WineRecycleBin : public ::testing::Test {
protected:
    void SetUp() override {
        if (!UnderWine())
            GTEST_SKIP() << "Wine's own Recycle Bin is Wine's";
        if (std::getenv("XDG_DATA_HOME"))
            GTEST_SKIP() << "runs with Wine's Recycle Bin as it comes, without XDG_DATA_HOME";
        unixRoot_ = platform::win32::UnixRootDrive();
        if (unixRoot_.empty())
            GTEST_SKIP() << "no drive of this Wine prefix shows the Unix root";
        // Wine makes the Trash, not the data folder it lies in.
        const std::wstring data = WithoutLongPrefix(DosPath(std::string(FERNWICK_WINE_HOME) + "/.local/share"));
        std::error_code ec;
        fs::create_directories(data, ec);
        const auto folders = platform::win32::RecycleBinFolders(L"C:\\", L"x");
        ASSERT_EQ(folders.size(), 1u);
        trash_ = WithoutLongPrefix(folders.front().folder);
        // What this test is about: the Recycle Bin is the Unix side's, in the
        // test's HOME, seen through another drive than the files' C:.
        ASSERT_TRUE(StartsWith(trash_, data)) << Narrow(trash_);
        ASSERT_TRUE(StartsWith(trash_, unixRoot_)) << Narrow(trash_);
    }

    std::wstring unixRoot_, trash_;
};

TEST_F(WineRecycleBin, AFileOfDriveCGoesToTheUnixSidesTrashAndComesBack) {
    TempTree tree{"a.tmp=contents", "sub/\xc4\x8d"
                                    "aj.tmp=more"};
    ASSERT_TRUE(StartsWith(tree.Root().wstring(), L"C:\\")) << tree.Path();
    for (const std::string file : {"a.tmp", "sub/\xc4\x8d"
                                            "aj.tmp"}) {
        const Found found = ScanFor(tree.Path()).at(file);
        const RemoveOutcome outcome = Trash(found);
        ASSERT_EQ(outcome.result, RemoveResult::Removed) << file << ": " << Describe(outcome);
        EXPECT_FALSE(tree.Exists(file)) << file;
        ASSERT_FALSE(outcome.trashed.Empty()) << file;
        EXPECT_TRUE(StartsWith(Wide(outcome.trashed.base), trash_)) << outcome.trashed.base;
        EXPECT_EQ(Contents(InTrash(outcome.trashed)), file == "a.tmp" ? "contents" : "more") << file;

        JournalEntry entry{found.root, found.folder, found.name, found.id, 0, outcome.trashed};
        const RestoreOutcome restored = RestoreTrashed(entry);
        EXPECT_EQ(restored.result, RestoreResult::Restored) << file << ": " << Describe(restored);
        EXPECT_EQ(Contents(tree.Root() / fs::u8path(file)), file == "a.tmp" ? "contents" : "more") << file;
        EXPECT_FALSE(fs::exists(fs::symlink_status(InTrash(outcome.trashed)))) << file;
        // Sent again, and undone from a journal that never learned its
        // place: it is looked for in the Recycle Bin by who it is.
        const Found second = ScanFor(tree.Path()).at(file);
        const RemoveOutcome again = Trash(second);
        ASSERT_EQ(again.result, RemoveResult::Removed) << file << ": " << Describe(again);
        const JournalEntry unplaced{second.root, second.folder, second.name, second.id, 0, TrashPlace{}};
        const RestoreOutcome back = RestoreTrashed(unplaced);
        EXPECT_EQ(back.result, RestoreResult::Restored) << file << ": " << Describe(back);
        EXPECT_TRUE(tree.Exists(file)) << file;
    }
}

// A file of another Unix file system (tmpfs at /dev/shm) cannot move into the
// Trash: it stays where it is, the very file, and nothing of ours beside it.
TEST_F(WineRecycleBin, AFileOfAnotherFileSystemStaysWhereItIs) {
    const std::string unixFolder = "/dev/shm/fernwick-test-" + std::to_string(std::random_device()());
    const fs::path elsewhere = WithoutLongPrefix(DosPath(unixFolder));
    std::error_code ec;
    if (!fs::is_directory(WithoutLongPrefix(DosPath("/dev/shm")), ec) || !fs::create_directories(elsewhere, ec))
        GTEST_SKIP() << "Wine shows no /dev/shm here";
    std::ofstream(elsewhere / "f.tmp", std::ios::binary) << "precious";
    const std::string root = Narrow(elsewhere.wstring());
    const Found found = ScanFor(root).at("f.tmp");
    const RemoveOutcome outcome = Trash(found);
    EXPECT_EQ(outcome.result, RemoveResult::NoTrash) << Describe(outcome);
    EXPECT_TRUE(outcome.trashed.Empty());
    EXPECT_EQ(Contents(elsewhere / "f.tmp"), "precious");
    const auto again = ScanFor(root);
    ASSERT_EQ(again.count("f.tmp"), 1u);
    EXPECT_EQ(again.at("f.tmp").id.inode, found.id.inode);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(elsewhere))
        names.push_back(Narrow(entry.path().filename().wstring()));
    EXPECT_EQ(names, std::vector<std::string>{"f.tmp"});
    fs::remove_all(elsewhere, ec);
}

} // namespace
} // namespace fernwick::test

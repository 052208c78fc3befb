// What only the Recycle Bin of the Win32 layer has: the Shell, from a thread of
// any COM apartment, and the desktop's view of the Recycle Bin; a journal at a
// link; a file the Recycle Bin cannot take stays where it was. What the
// freedesktop.org Trash must do alike is in trash_test.cpp.
//
// Under Wine, the Recycle Bin is the freedesktop.org Trash of the Unix side,
// reached through SHFileOperationW (Wine has no IFileOperation that can
// recycle). The tests give it a Trash inside the Wine prefix's drive C:
// (XDG_DATA_HOME, tests/CMakeLists.txt), so that a file and its place in the
// Recycle Bin lie on one drive, as they do on Windows.
#include "Win32Fixture.h"

#include "ProtectedPlaces.h"
#include "SafeRemove.h"
#include "RemovalJournal.h"
#include "RestoreTrashed.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdlib>
#include <thread>

namespace fernwick::test {
namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path InTrash(const TrashPlace& place) { return fs::u8path(place.base) / fs::u8path(place.name); }

// Whether the Recycle Bin, as the desktop shows it, lists a file that was in
// `folder` under `name`.
bool ListedInRecycleBin(const std::string& folder, const std::string& name) {
    const std::wstring wantFolder = Wide(folder), wantName = Wide(name);
    const std::wstring stem = fs::path(wantName).stem().wstring();
    bool listed = false;
    IShellFolder* desktop = nullptr;
    PIDLIST_ABSOLUTE bin = nullptr;
    IShellFolder2* recycleBin = nullptr;
    IEnumIDList* items = nullptr;
    if (SUCCEEDED(::SHGetDesktopFolder(&desktop)) &&
        SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &bin)) &&
        SUCCEEDED(desktop->BindToObject(bin, nullptr, IID_IShellFolder2, reinterpret_cast<void**>(&recycleBin))) &&
        recycleBin->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items) ==
            S_OK) {
        PITEMID_CHILD child = nullptr;
        while (!listed && items->Next(1, &child, nullptr) == S_OK) {
            // Column 0 is the name (its extension may be hidden), column 1
            // the folder it was in.
            std::wstring columns[2];
            for (UINT column = 0; column < 2; ++column) {
                SHELLDETAILS details{};
                wchar_t text[1024] = {};
                if (SUCCEEDED(recycleBin->GetDetailsOf(child, column, &details)) &&
                    SUCCEEDED(::StrRetToBufW(&details.str, child, text, 1024)))
                    columns[column] = text;
            }
            listed = ::CompareStringOrdinal(columns[1].c_str(), -1, wantFolder.c_str(), -1, TRUE) == CSTR_EQUAL &&
                     (columns[0] == wantName || columns[0] == stem);
            ::CoTaskMemFree(child);
        }
    }
    if (items)
        items->Release();
    if (recycleBin)
        recycleBin->Release();
    ::CoTaskMemFree(bin);
    if (desktop)
        desktop->Release();
    return listed;
}

// Wine makes its Trash in $XDG_DATA_HOME, but not that folder itself; without
// it, Wine has no Recycle Bin at all.
void MakeWineDataHome() {
    static const bool made = [] {
        const char* data = std::getenv("XDG_DATA_HOME");
        std::error_code ec;
        if (UnderWine() && data && *data == '/')
            fs::create_directories(DosPath(data), ec);
        return true;
    }();
    (void)made;
}

RemoveOutcome Trash(const Found& f) {
    MakeWineDataHome();
    cSafeRemover remover(ProtectedPlaces(), Disposal::Trash);
    return remover.Remove(f.root, f.folder, f.name, f.id);
}

JournalEntry EntryOf(const Found& f, const RemoveOutcome& outcome) {
    JournalEntry entry{f.root, f.folder, f.name, f.id, 0, outcome.trashed};
    return entry;
}

// Runs `work` on a thread of its own whose COM apartment is `apartment`
// (COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED), or none at all (-1).
template <typename Work>
void OnThreadWith(int apartment, Work work) {
    std::thread thread([&] {
        const bool initialised = apartment >= 0 && SUCCEEDED(::CoInitializeEx(nullptr, apartment));
        work();
        if (initialised)
            ::CoUninitialize();
    });
    thread.join();
}

TEST(TrashWin32, AFoundFileGoesToTheRecycleBinAndComesBack) {
    struct Case {
        const char* name;
        std::string file;
        int apartment;
    };
    const Case cases[] = {
        {"a plain name, no COM on the thread", "a.tmp", -1},
        {"a name beyond ASCII, deep down, from an apartment-threaded thread",
         "sub/deep/\xc4\x8d"
         "aj \xe2\x98\x95.tmp",
         COINIT_APARTMENTTHREADED},
        {"from a thread that COM serves multithreaded", "m t.tmp", COINIT_MULTITHREADED},
    };
    for (const auto& c : cases) {
        TempTree tree{c.file + "=contents"};
        const Found found = ScanFor(tree.Path()).at(c.file);
        RemoveOutcome outcome;
        OnThreadWith(c.apartment, [&] { outcome = Trash(found); });
        ASSERT_EQ(outcome.result, RemoveResult::Removed) << c.name << ": " << Describe(outcome);
        ASSERT_FALSE(outcome.trashed.Empty()) << c.name;
        EXPECT_FALSE(tree.Exists(c.file)) << c.name;
        EXPECT_EQ(Contents(InTrash(outcome.trashed)), "contents") << c.name;
        EXPECT_TRUE(ListedInRecycleBin(found.folder, found.name)) << c.name << ": the desktop does not show it";

        const JournalEntry entry = EntryOf(found, outcome);
        const RestoreOutcome restored = RestoreTrashed(entry);
        EXPECT_EQ(restored.result, RestoreResult::Restored) << c.name << ": " << Describe(restored);
        EXPECT_EQ(Contents(tree.Root() / fs::u8path(c.file)), "contents") << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(InTrash(outcome.trashed)))) << c.name;
        EXPECT_FALSE(ListedInRecycleBin(found.folder, found.name)) << c.name << ": its info file stayed behind";
        // It came back once: the Recycle Bin no longer holds it, and it
        // stands at its place.
        EXPECT_EQ(RestoreTrashed(entry).result, RestoreResult::AlreadyBack) << c.name;
        EXPECT_EQ(Contents(tree.Root() / fs::u8path(c.file)), "contents") << c.name;
    }
}

TEST(TrashWin32, TheJournalNeverFollowsALinkAtItsName) {
    TempTree tree{"target/", "journals/"};
    if (!MakeFolderLink(tree.Root() / "last-removal.journal", tree.Root() / "target") ||
        !MakeFolderLink(tree.Root() / "journals" / "x.journal", tree.Root() / "target"))
        GTEST_SKIP() << "no folder link can be made here";
    // The earlier version's journal, and one of the folder: neither is read
    // through the link (refused, or passed by).
    for (const bool earlier : {true, false}) {
        cUndoJournal journal(tree.Path("journals"));
        EXPECT_FALSE(journal.Take() && journal.Taken()) << earlier;
        if (earlier)
            RemoveFolderLink(tree.Root() / "last-removal.journal");
    }
    EXPECT_TRUE(fs::is_empty(tree.Path("target")));
    RemoveFolderLink(tree.Root() / "journals" / "x.journal");
}

// Where the Recycle Bin cannot take a file, the Shell deletes it outright
// unless it is stopped; the file must stay where it was.
TEST(TrashWin32, AFileTheRecycleBinCannotTakeStaysWhereItWas) {
    if (!UnderWine())
        GTEST_SKIP() << "needs a folder on the drive whose Recycle Bin cannot take its files; only the Wine "
                        "tests make one";
    // A folder of another Unix file system (tmpfs) reached through drive C:,
    // where Wine's Trash lies: Wine cannot move the file there, copies it and
    // deletes the file itself, without asking (where it has no Trash at all,
    // it deletes the file outright). The copy is not the file found.
    const std::string unixFolder = "/dev/shm/fernwick-test-" + std::to_string(std::random_device()());
    const fs::path elsewhere = DosPath(unixFolder);
    if (unixFolder.rfind("/dev/shm/", 0) != 0 || !fs::is_directory(DosPath("/dev/shm")) ||
        !fs::create_directories(elsewhere))
        GTEST_SKIP() << "Wine shows no /dev/shm here";
    TempTree tree;
    ASSERT_TRUE(MakeFolderLink(tree.Root() / "other", elsewhere));
    std::ofstream(elsewhere / "f.tmp", std::ios::binary) << "precious";
    // The root itself is a link, as a scan may be given one.
    const std::string root = tree.Path("other");
    const Found found = ScanFor(root).at("f.tmp");
    const RemoveOutcome outcome = Trash(found);
    EXPECT_EQ(outcome.result, RemoveResult::NoTrash) << Describe(outcome);
    EXPECT_FALSE(outcome.detail.empty());
    EXPECT_TRUE(outcome.trashed.Empty());
    EXPECT_EQ(Contents(elsewhere / "f.tmp"), "precious");
    // The very file, not a copy of it.
    const auto again = ScanFor(root);
    ASSERT_EQ(again.count("f.tmp"), 1u);
    EXPECT_EQ(again.at("f.tmp").id.inode, found.id.inode);
    EXPECT_EQ(again.at("f.tmp").id.birth.seconds, found.id.birth.seconds);
    // Nothing of ours stays beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(elsewhere))
        names.push_back(Narrow(entry.path().filename().wstring()));
    EXPECT_EQ(names, std::vector<std::string>{"f.tmp"});
    RemoveFolderLink(tree.Root() / "other");
    fs::remove_all(elsewhere);
}

} // namespace
} // namespace fernwick::test

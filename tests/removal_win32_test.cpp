// Removing a found file later on Windows, after the tree may have changed under
// it; and the removal log.
#include "Win32Fixture.h"

#include "platform/AppendLog.h"
#include "platform/SafeRemove.h"

namespace fernwick::test {
namespace {

using platform::RemoveResult;

// Everything a later RemoveFoundFile call needs, copied out of the scan so that it outlives the
// scanner and can be altered by a test to pose as another path or identity.
struct Found {
    std::string root, folder, name;
    platform::FoundIdentity id;
};

// Scans `root` and records every reported file as the window does.
std::map<std::string, Found> ScanFor(const std::string& root, const std::string& filter = "*") {
    cScanDirectories s;
    Recorder rec(root);
    std::map<std::string, Found> found;
    // Runs during BeginScanning, once per reported file. The identity belongs to the file being
    // reported at that moment, so it has to be fetched here and not after the scan.
    rec.onFile = [&](std::string& file, std::string& path, bool&) {
        Found f{s.CurrentRoot(), path, file, s.CurrentFileIdentity()};
        // The parts are joined with a backslash, but tests look entries up with forward slashes,
        // as in "sub/victim.tmp", so the keys rely on Relative to give that form.
        found[rec.Relative(path + "\\" + file)] = f;
    };
    s.SetListener(&rec);
    s.SetFilter(filter);
    s.SetStartPath(root);
    s.BeginScanning();
    return found;
}

RemoveResult Remove(const Found& f) { return platform::RemoveFoundFile(f.root, f.folder, f.name, f.id).result; }

// The wide Windows calls below take UTF-16, while the fixture's paths are UTF-8 strings.
std::wstring W(const std::string& utf8) { return Wide(utf8); }

TEST(SafeRemoveWin32, RemovesTheFileThatWasFound) {
    const std::string awkward = "\xce\xa9-\xe6\x97\xa5.tmp";
    TempTree tree{"a.tmp", "sub/deep/b.tmp", "hidden.tmp"};
    // The path goes through a wide string because fs::path reads a plain char string in the active
    // code page on Windows, which could garble this name.
    std::ofstream(fs::path(W(tree.Path("sub") + "\\" + awkward))) << "x";
    ASSERT_TRUE(::SetFileAttributesW(W(tree.Path("hidden.tmp")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    auto found = ScanFor(tree.Path());
    // The fourth file is the one with the awkward name. The count also proves that the hidden file
    // was reported, since the loop below only sees what the scan found.
    ASSERT_EQ(found.size(), 4u);
    for (const auto& [rel, f] : found)
        EXPECT_EQ(Remove(f), RemoveResult::Removed) << rel;
    EXPECT_FALSE(tree.Exists("a.tmp"));
    EXPECT_FALSE(tree.Exists("sub/deep/b.tmp"));
    EXPECT_FALSE(tree.Exists("hidden.tmp"));
    EXPECT_FALSE(fs::exists(fs::path(W(tree.Path("sub") + "\\" + awkward))));
}

TEST(SafeRemoveWin32, TheTreeChangedUnderTheFile) {
    struct Case {
        const char* name;
        std::function<void(TempTree&)> change;
        RemoveResult expected;
        const char* file; // the found file to remove
        bool survives;
    };
    const std::vector<Case> cases = {
        {"gone", [](TempTree& t) { fs::remove(t.Path("f.tmp")); }, RemoveResult::Gone, "f.tmp", false},
        {"replaced by another file",
         [](TempTree& t) {
             // The original lives on as "old", so the new file must have a different file index.
             fs::rename(t.Path("f.tmp"), t.Path("old"));
             std::ofstream(t.Path("f.tmp")) << "new";
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"deleted and made again under the same name (the file index may come back)",
         [](TempTree& t) {
             // On NTFS a file made again shortly after under the same name can inherit the old
             // creation time, so that time alone does not reveal the swap.
             fs::remove(t.Path("f.tmp"));
             std::ofstream(t.Path("f.tmp")) << "new";
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"made read-only",
         [](TempTree& t) { ::SetFileAttributesW(W(t.Path("f.tmp")).c_str(), FILE_ATTRIBUTE_READONLY); },
         RemoveResult::ReadOnly, "f.tmp", true},
        {"folder gone", [](TempTree& t) { fs::remove_all(t.Path("d")); }, RemoveResult::Gone, "d/g.tmp", false},
    };
    // Each case gets a fresh tree, scanned before the change. The attribute reset that ends the
    // pass matters for the read-only case, because Windows by default refuses to delete such a
    // file when the tree is cleared. Where f.tmp is already gone the reset fails, and its result
    // is ignored.
    for (const auto& c : cases) {
        TempTree tree{"f.tmp", "target=precious", "d/g.tmp"};
        auto found = ScanFor(tree.Path(), "*.tmp");
        c.change(tree);
        EXPECT_EQ(Remove(found.at(c.file)), c.expected) << c.name;
        EXPECT_EQ(tree.Exists(c.file), c.survives) << c.name;
        EXPECT_TRUE(tree.Exists("target")) << c.name;
        ::SetFileAttributesW(W(tree.Path("f.tmp")).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(SafeRemoveWin32, AFolderSwappedForALinkIsNotFollowed) {
    TempTree tree{"scan/sub/victim.tmp", "elsewhere/victim.tmp"};
    auto found = ScanFor(tree.Path("scan"));
    // Someone replaces the folder with a link to another folder that holds a file
    // of the same name.
    fs::remove_all(tree.Path("scan/sub"));
    ASSERT_TRUE(MakeFolderLink(tree.Root() / "scan" / "sub", tree.Root() / "elsewhere"));
    EXPECT_EQ(Remove(found.at("sub/victim.tmp")), RemoveResult::Unreachable);
    EXPECT_TRUE(tree.Exists("elsewhere/victim.tmp"));
    // Takes away the link itself while the tree still exists, so that clearing the tree does not
    // meet a link leading to another folder.
    RemoveFolderLink(tree.Root() / "scan" / "sub");
}

TEST(SafeRemoveWin32, AFileThatBecameAFolderIsKept) {
    TempTree tree{"f.tmp"};
    auto found = ScanFor(tree.Path());
    fs::remove(tree.Path("f.tmp"));
    fs::create_directory(tree.Path("f.tmp"));
    // Give the check the new folder's identity, so that only its kind tells.
    auto f = found.at("f.tmp");
    // Opening a folder with CreateFileW requires FILE_FLAG_BACKUP_SEMANTICS; without it the call
    // fails. Reading attributes is all the access the identity query needs.
    HANDLE h = ::CreateFileW(W(tree.Path("f.tmp")).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    f.id.device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002. The cast must come
    // before the shift, since shifting a 32-bit value by 32 is undefined.
    f.id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    f.id.birth = {};
    EXPECT_EQ(Remove(f), RemoveResult::KindChanged);
    EXPECT_TRUE(fs::is_directory(tree.Path("f.tmp")));
}

TEST(SafeRemoveWin32, NamesAndFoldersThatLeadElsewhereAreRefused) {
    TempTree tree{"x/f.tmp", "xy/f.tmp"};
    auto found = ScanFor(tree.Path("xy"));
    const auto original = found.at("f.tmp");
    struct Case {
        const char* name;
        std::function<void(Found&)> change;
    };
    // Each change spoils one field of a valid entry and leaves the identity alone. Joined to the
    // folder xy, the name "..\x\f.tmp" would arrive at x\f.tmp, and "f.tmp:stream" names an
    // alternate data stream of f.tmp. All must end as Unreachable, before any file is judged by
    // its identity.
    const Case cases[] = {
        {"a sibling of the root", [&](Found& f) { f.root = tree.Path("x"); }},
        {"a way up", [&](Found& f) { f.folder = tree.Path("xy") + "\\..\\x"; }},
        {"a stream of another file", [&](Found& f) { f.name = "f.tmp:stream"; }},
        {"a separator in the name", [&](Found& f) { f.name = "..\\x\\f.tmp"; }},
    };
    for (const auto& c : cases) {
        Found f = original;
        c.change(f);
        EXPECT_EQ(Remove(f), RemoveResult::Unreachable) << c.name;
    }
    EXPECT_TRUE(tree.Exists("x/f.tmp"));
    EXPECT_TRUE(tree.Exists("xy/f.tmp"));
}

TEST(SafeRemoveWin32, OutcomesAreDescribedInWords) {
    EXPECT_EQ(platform::Describe({RemoveResult::ReadOnly, 0}), "the file is read-only");
    const std::string refused = platform::Describe({RemoveResult::Failed, ERROR_SHARING_VIOLATION});
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The system's own words are not compared, as they vary with its language.
    EXPECT_EQ(refused.rfind("the system refused: ", 0), 0u) << refused;
    EXPECT_GT(refused.size(), std::string("the system refused: ").size());
    // Windows message texts usually end in a line break, which must not reach the description.
    EXPECT_NE(refused.back(), '\n');
}

TEST(AppendLogWin32, AppendsWindowsLinesAndCreatesTheFile) {
    TempTree tree{"existing.log=first\r\n"};
    for (const char* name : {"existing.log", "new.log"}) {
        platform::AppendLog logFile;
        ASSERT_TRUE(logFile.Open(tree.Path(name))) << name;
        EXPECT_TRUE(logFile.AppendLine("one"));
        EXPECT_TRUE(logFile.AppendLine("two \xce\xa9"));
    }
    // Binary mode keeps "\r\n" as it is on disk; text mode would turn it into "\n" and hide the
    // line ends under test.
    std::ifstream a(tree.Path("existing.log"), std::ios::binary), b(tree.Path("new.log"), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(a)), {}), fresh((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(all, "first\r\none\r\ntwo \xce\xa9\r\n");
    EXPECT_EQ(fresh, "one\r\ntwo \xce\xa9\r\n");
}

TEST(AppendLogWin32, AnotherReaderMayWatchItGrow) {
    TempTree tree;
    platform::AppendLog logFile;
    ASSERT_TRUE(logFile.Open(tree.Path("Fernwick.Log")));
    // The log is still open for writing, so the reader must share write access, and the log in
    // turn must have been opened with read sharing. Otherwise this open fails with a sharing
    // violation.
    HANDLE reader = ::CreateFileW(W(tree.Path("Fernwick.Log")).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "notepad could not open the log during a removal";
    EXPECT_TRUE(logFile.AppendLine("x"));
    ::CloseHandle(reader);
}

TEST(AppendLogWin32, RefusesAFolderOrALinkAtItsName) {
    TempTree tree{"folder.log/", "target/"};
    std::vector<std::string> names = {"folder.log"};
    // Making a link may fail on some systems; the folder case is then tested alone.
    if (MakeFolderLink(tree.Root() / "link.log", tree.Root() / "target"))
        names.push_back("link.log");
    for (const auto& name : names) {
        platform::AppendLog logFile;
        EXPECT_FALSE(logFile.Open(tree.Path(name))) << name;
        EXPECT_NE(logFile.Error(), 0) << name;
        EXPECT_FALSE(logFile.AppendLine("x"));
    }
    // An Open that followed the link could have left something inside the target folder.
    EXPECT_TRUE(fs::is_empty(tree.Path("target")));
    RemoveFolderLink(tree.Root() / "link.log");
}

} // namespace
} // namespace fernwick::test

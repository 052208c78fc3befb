// Removing a found file later, after the tree may have changed under it.
#include "ScanFixture.h"

#include "platform/AppendLog.h"
#include "platform/SafeRemove.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fernwick::test {
namespace {

using platform::RemoveResult;

// Holds what RemoveFoundFile needs once the scan is over. The members are copies, so an entry
// stays usable after the scanner in ScanFor is destroyed and the tree has changed.
struct Found {
    std::string root, folder, name;
    platform::FoundIdentity id;
};

// Scans `root` and records every reported file as the window does.
std::map<std::string, Found> ScanFor(const std::string& root, const std::string& filter = "*") {
    cScanDirectories s;
    Recorder rec(root);
    std::map<std::string, Found> found;
    // The root and identity are asked for inside the callback, while the reported file is still
    // the current one. The key is the path below the root: victim.tmp in the folder sub is looked
    // up as "sub/victim.tmp".
    rec.onFile = [&](std::string& file, std::string& path, bool&) {
        Found f{s.CurrentRoot(), path, file, s.CurrentFileIdentity()};
        found[rec.Relative(path + "/" + file)] = f;
    };
    s.SetListener(&rec);
    s.SetFilter(filter);
    s.SetStartPath(root);
    // The listener, filter and start path must be set before this call. The map is returned
    // straight after it, so the scan has to be finished when it returns.
    s.BeginScanning();
    return found;
}

RemoveResult Remove(const Found& f) { return platform::RemoveFoundFile(f.root, f.folder, f.name, f.id).result; }

TEST(SafeRemove, RemovesTheFileThatWasFound) {
    TempTree tree{"a.tmp", "sub/deep/b.tmp"};
    // A name with a line break and a byte that is not valid UTF-8 must come through scan and
    // removal unchanged. The temporary stream closes at the end of the statement, so the file is
    // complete before the scan.
    std::ofstream(tree.Path() + "/bad\xff\nname.tmp") << "x";
    auto found = ScanFor(tree.Path());
    // Without this check an empty map would let the loop below pass with nothing removed.
    ASSERT_EQ(found.size(), 3u);
    for (const auto& [rel, f] : found)
        EXPECT_EQ(Remove(f), RemoveResult::Removed) << rel;
    EXPECT_FALSE(tree.Exists("a.tmp"));
    EXPECT_FALSE(tree.Exists("sub/deep/b.tmp"));
    EXPECT_FALSE(tree.Exists("bad\xff\nname.tmp"));
}

TEST(SafeRemove, AFolderSwappedForALinkIsNotFollowed) {
    TempTree tree{"scan/sub/victim.tmp", "elsewhere/victim.tmp"};
    auto found = ScanFor(tree.Path("scan"));
    // Someone replaces the folder with a link to another folder that holds a file
    // of the same name.
    fs::remove_all(tree.Path("scan/sub"));
    fs::create_directory_symlink(tree.Path("elsewhere"), tree.Path("scan/sub"));
    // A lookup by plain path would now arrive at elsewhere/victim.tmp. Unreachable, rather than
    // Replaced, means the removal stopped at the folder and did not go on to judge the file behind
    // it.
    EXPECT_EQ(Remove(found.at("sub/victim.tmp")), RemoveResult::Unreachable);
    EXPECT_TRUE(tree.Exists("elsewhere/victim.tmp"));
}

TEST(SafeRemove, TheTreeChangedUnderTheFile) {
    struct Case {
        const char* name;
        std::function<void(TempTree&)> change;
        RemoveResult expected;
        const char* file; // the found file to remove
        // Whether anything stands at the name afterwards, be it the found file or whatever took
        // its place.
        bool survives;
    };
    const std::vector<Case> cases = {
        {"gone", [](TempTree& t) { fs::remove(t.Path("f.tmp")); }, RemoveResult::Gone, "f.tmp", false},
        {"replaced by another file",
         [](TempTree& t) {
             // The rename keeps the first file alive as "old", so its inode number cannot pass to
             // the new file.
             fs::rename(t.Path("f.tmp"), t.Path("old"));
             std::ofstream(t.Path("f.tmp")) << "new";
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"replaced by a link",
         [](TempTree& t) {
             fs::rename(t.Path("f.tmp"), t.Path("old"));
             fs::create_symlink(t.Path("target"), t.Path("f.tmp"));
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"deleted and made again under the same name (the inode number may be reused)",
         [](TempTree& t) {
             // Deleting frees the inode number, so the new file may receive the same one. Device
             // and inode alone then cannot tell the two apart.
             fs::remove(t.Path("f.tmp"));
             std::ofstream(t.Path("f.tmp")) << "new";
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"made read-only", [](TempTree& t) { chmod(t.Path("f.tmp").c_str(), 0444); }, RemoveResult::ReadOnly, "f.tmp", true},
        {"folder gone", [](TempTree& t) { fs::remove_all(t.Path("d")); }, RemoveResult::Gone, "d/g.tmp", false},
    };
    for (const auto& c : cases) {
        TempTree tree{"f.tmp", "target=precious", "d/g.tmp"};
        // The scan must come before the change, so that the identity is that of the original file.
        // The filter leaves "target" out of the map.
        auto found = ScanFor(tree.Path(), "*.tmp");
        c.change(tree);
        EXPECT_EQ(Remove(found.at(c.file)), c.expected) << c.name;
        EXPECT_EQ(tree.Exists(c.file), c.survives) << c.name;
        EXPECT_TRUE(tree.Exists("target")) << c.name;
    }
}

TEST(SafeRemove, AFoundLinkIsRemovedButNeverItsTarget) {
    TempTree tree{"scan/", "precious.tmp=keep"};
    fs::create_symlink(tree.Path("precious.tmp"), tree.Path("scan/link.tmp"));
    auto found = ScanFor(tree.Path("scan"));
    EXPECT_EQ(Remove(found.at("link.tmp")), RemoveResult::Removed);
    EXPECT_FALSE(tree.Exists("scan/link.tmp"));
    EXPECT_TRUE(tree.Exists("precious.tmp"));
}

TEST(SafeRemove, AFileThatBecameAFolderIsKept) {
    TempTree tree{"f.tmp"};
    auto found = ScanFor(tree.Path());
    fs::remove(tree.Path("f.tmp"));
    fs::create_directory(tree.Path("f.tmp"));
    // A new folder gets a new inode as a rule; keep the check honest either way.
    auto f = found.at("f.tmp");
    struct stat st;
    ASSERT_EQ(stat(tree.Path("f.tmp").c_str(), &st), 0);
    // Device and inode now match the folder, and the old birth is cleared so that it cannot give
    // the change away. Only the kind is left to produce KindChanged.
    f.id.inode = st.st_ino;
    f.id.device = st.st_dev;
    f.id.birth = {};
    EXPECT_EQ(Remove(f), RemoveResult::KindChanged);
    EXPECT_TRUE(fs::is_directory(tree.Path("f.tmp")));
}

TEST(SafeRemove, AFolderOutsideTheRootIsRefused) {
    TempTree tree{"x/f.tmp", "xy/f.tmp"};
    auto found = ScanFor(tree.Path("xy"));
    auto f = found.at("f.tmp");
    // The path of x is a plain string prefix of the path of xy, so a comparison that ignored the
    // separator would accept this root.
    f.root = tree.Path("x");
    EXPECT_EQ(Remove(f), RemoveResult::Unreachable) << "xy is not below x";
    f.root = tree.Path("xy");
    // This folder begins with the root as text, yet ".." leads out to x, where a file of the same
    // name stands.
    f.folder = tree.Path("xy") + "/../x";
    EXPECT_EQ(Remove(f), RemoveResult::Unreachable);
    EXPECT_TRUE(tree.Exists("x/f.tmp"));
    EXPECT_TRUE(tree.Exists("xy/f.tmp"));
}

} // namespace
} // namespace fernwick::test

namespace fernwick::test {
namespace {

TEST(AppendLog, AppendsLinesAndCreatesTheFile) {
    TempTree tree{"existing.log=first\n"};
    for (const char* name : {"existing.log", "new.log"}) {
        platform::AppendLog logFile;
        ASSERT_TRUE(logFile.Open(tree.Path(name))) << name;
        EXPECT_TRUE(logFile.AppendLine("one"));
        EXPECT_TRUE(logFile.AppendLine("two\xff"));
    }
    // Both logs went out of scope in the loop, so the files are closed before they are read.
    std::ifstream a(tree.Path("existing.log")), b(tree.Path("new.log"));
    std::string all((std::istreambuf_iterator<char>(a)), {}), fresh((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(all, "first\none\ntwo\xff\n");
    EXPECT_EQ(fresh, "one\ntwo\xff\n");
}

TEST(AppendLog, RefusesALinkOrAFifoAtItsName) {
    TempTree tree{"target=precious"};
    fs::create_symlink(tree.Path("target"), tree.Path("link.log"));
    // A blocking open of a FIFO for writing waits for a reader, and there is none here. Open has
    // to refuse it without hanging.
    ASSERT_EQ(mkfifo(tree.Path("fifo.log").c_str(), 0644), 0);
    for (const char* name : {"link.log", "fifo.log"}) {
        platform::AppendLog logFile;
        EXPECT_FALSE(logFile.Open(tree.Path(name))) << name;
        EXPECT_NE(logFile.Error(), 0) << name;
        EXPECT_FALSE(logFile.AppendLine("x"));
    }
    std::ifstream t(tree.Path("target"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(t)), {}), "precious");
}

} // namespace
} // namespace fernwick::test

// What only POSIX shows of removal: names that are bytes with a newline in
// them, and a log whose name is taken by a link or a fifo.
#include "ScanFixture.h"

#include "AppendLog.h"
#include "SafeRemove.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fernwick::test {
namespace {

// The byte 0xff can't occur in valid UTF-8 and the newline would split a line-based record, so the
// removal succeeds only if the name passes from the listing to the unlink as raw bytes.
TEST(SafeRemovePosix, ANameOfBytesWithANewlineIsRemovedAsItsBytes) {
    TempTree tree;
    const std::string name = "bad\xff\nname.tmp";
    std::ofstream(tree.Path() + "/" + name) << "x";
    cScanDirectories s;
    Recorder rec(tree.Path());
    RemoveOutcome outcome;
    // The removal runs inside the file event because CurrentRoot and CurrentFileIdentity are asked
    // of the scanner while it reports this file.
    rec.onFile = [&](std::string& file, std::string& path, bool&) {
        outcome = RemoveFoundFile(s.CurrentRoot(), path, file, s.CurrentFileIdentity());
    };
    s.SetListener(&rec);
    s.SetStartPath(tree.Path());
    s.BeginScanning();
    EXPECT_EQ(outcome.result, RemoveResult::Removed);
    // symlink_status looks at the entry itself, so even a dangling link left under the name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Path() + "/" + name)));
}

TEST(AppendLog, AppendsLinesAndCreatesTheFile) {
    TempTree tree{"existing.log=first\n"};
    for (const char* name : {"existing.log", "new.log"}) {
        AppendLog logFile;
        ASSERT_TRUE(logFile.Open(tree.Path(name))) << name;
        EXPECT_TRUE(logFile.AppendLine("one"));
        EXPECT_TRUE(logFile.AppendLine("two\xff"));
    }
    // Each log object is destroyed at the end of its loop pass, before the files are read back
    // here.
    std::ifstream a(tree.Path("existing.log")), b(tree.Path("new.log"));
    std::string all((std::istreambuf_iterator<char>(a)), {}), fresh((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(all, "first\none\ntwo\xff\n");
    EXPECT_EQ(fresh, "one\ntwo\xff\n");
}

// The link leads to an ordinary writable file, so an open that followed it would succeed and
// append to "precious"; a plain blocking open of the fifo for writing would hang, as nothing reads
// it.
TEST(AppendLog, RefusesALinkOrAFifoAtItsName) {
    TempTree tree{"target=precious"};
    fs::create_symlink(tree.Path("target"), tree.Path("link.log"));
    ASSERT_EQ(mkfifo(tree.Path("fifo.log").c_str(), 0644), 0);
    for (const char* name : {"link.log", "fifo.log"}) {
        AppendLog logFile;
        EXPECT_FALSE(logFile.Open(tree.Path(name))) << name;
        EXPECT_NE(logFile.Error(), 0) << name;
        EXPECT_FALSE(logFile.ErrorText().empty()) << name;
        EXPECT_FALSE(logFile.AppendLine("x"));
    }
    std::ifstream t(tree.Path("target"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(t)), {}), "precious");
}

} // namespace
} // namespace fernwick::test

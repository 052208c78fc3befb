// Removal and the scan's state, without a window: the tally a removal returns,
// its log records, and the states a scan goes through.
#include "window_support.h"

#include "Removal.h"
#include "RemovalValues.h"
#include "ScanControl.h"

#include <QProcess>

#include <filesystem>
#include <fstream>
#ifdef FERNWICK_FUSE_PASSTHROUGH
#include "FuseMount.h"

#include <atomic>
#include <fcntl.h>
#include <thread>
#endif

namespace fernwick::testing {
namespace {

namespace fs = std::filesystem;

// Scans `root` with the default patterns into a store, as the window does.
class Collector : public cScanDirectoriesEvents {
public:
    Collector(cScanDirectories& scanner, FoundFiles& store) : scanner_(scanner), store_(store) {}
    void CurrentFile(std::string& File, std::string& Path, bool&) override {
        store_.Append(scanner_.CurrentRoot(), Path, File, scanner_.CurrentFileSize(), scanner_.CurrentFileIdentity(),
                      FoundFiles::kNoPattern, scanner_.CurrentFileWritten());
    }
    void CurrentFolder(std::string&, bool&, bool&) override {}
    void DoneScanning(int32_t&, int32_t&) override {}

private:
    cScanDirectories& scanner_;
    FoundFiles& store_;
};

class RemovalTest : public ::testing::Test {
protected:
    void SetUp() override { root = fs::path(QFile::encodeName(dir.path()).toStdString()) / "tree"; }

    void Make(const std::string& name, std::size_t size) {
        fs::create_directories(root);
        std::ofstream(root / name, std::ios::binary) << std::string(size, 'x');
    }
    void Scan() {
        cScanDirectories scanner;
        Collector collector(scanner, store);
        scanner.SetListener(&collector);
        scanner.SetFilter("*.tmp");
        scanner.SetStartPath(root.string());
        scanner.BeginScanning();
    }
    std::size_t RowOf(const std::string& name) const {
        for (std::size_t i = 0; i < store.Size(); ++i)
            if (store.NameBytes(i) == name)
                return i;
        ADD_FAILURE() << name;
        return 0;
    }
    std::vector<std::string> LogLines() const {
        std::ifstream in(QFile::encodeName(LogPath()).toStdString(), std::ios::binary);
        std::vector<std::string> lines;
        // A log created on Windows begins with the UTF-8 mark.
        if (OnWindows()) {
            std::string mark(3, '\0');
            in.read(mark.data(), 3);
            EXPECT_EQ(mark, "\xEF\xBB\xBF");
        }
        // Each line ends as the system's lines do: "\r\n" on Windows.
        for (std::string line; std::getline(in, line);) {
            if (OnWindows() && line.ends_with('\r'))
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    QString LogPath() const { return dir.filePath("Fernwick.Log"); }

    QTemporaryDir dir;
    fs::path root;
    FoundFiles store;
    QLocale locale{QLocale::English, QLocale::UnitedStates};
};

TEST_F(RemovalTest, TheTallySaysWhatWentWhatWasGoneAndWhatStayedAndWhy) {
    Make("removed.tmp", 100);
    Make("gone.tmp", 20);
    Make("locked.tmp", 3);
    Make("replaced.tmp", 4);
    Scan();
    ASSERT_EQ(store.Size(), 4u);
    fs::remove(root / "gone.tmp");
    MakeReadOnly(root / "locked.tmp");
    fs::remove(root / "replaced.tmp");
    std::ofstream(root / "replaced.tmp") << "another";

    std::vector<std::pair<std::size_t, std::size_t>> progress;
    cRemoval removal(store, LogPath(), locale,
                     {[&](std::size_t d, std::size_t t) { progress.emplace_back(d, t); }, {}});
    const std::vector<std::size_t> rows = {RowOf("removed.tmp"), RowOf("gone.tmp"), RowOf("locked.tmp"),
                                           RowOf("replaced.tmp")};
    const RemovalTally tally = removal.Run(rows);

    EXPECT_EQ(tally.removed, 1);
    EXPECT_EQ(tally.bytes, 100);
    EXPECT_EQ(tally.gone, 1);
    EXPECT_EQ(tally.leaving, (std::vector<std::size_t>{RowOf("removed.tmp"), RowOf("gone.tmp")}));
    EXPECT_EQ(tally.leavingBytes, 120);
    ASSERT_EQ(tally.notRemoved.size(), 2u);
    EXPECT_EQ(tally.notRemoved[0].row, RowOf("locked.tmp"));
    EXPECT_NE(tally.notRemoved[0].reason.find("read-only"), std::string::npos) << tally.notRemoved[0].reason;
    EXPECT_EQ(tally.notRemoved[1].row, RowOf("replaced.tmp"));
    EXPECT_NE(tally.notRemoved[1].reason.find("another file"), std::string::npos) << tally.notRemoved[1].reason;
    EXPECT_EQ(tally.unrecorded, 0);
    EXPECT_FALSE(tally.stopped);
    EXPECT_TRUE(removal.LogProblem().isEmpty());
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    EXPECT_FALSE(fs::exists(root / "removed.tmp"));
    EXPECT_TRUE(fs::exists(root / "locked.tmp"));
    std::ifstream in(root / "replaced.tmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another");
    // A record for each file, before it was tried, and a second line for each
    // that was not removed.
    EXPECT_EQ(LogLines().size(), 7u);
}

TEST_F(RemovalTest, AFileInAProtectedPlaceIsRefusedWhoeverAsks) {
    Make("lib.chk.tmp", 9);
    std::error_code ec;
    store.SetProtectedPlaces(ProtectedPlaces({fs::canonical(root, ec).string()}));
    Scan();
    ASSERT_EQ(store.Size(), 1u);
    ASSERT_TRUE(store.IsProtected(0));
    cRemoval removal(store, LogPath(), locale, {});
    const RemovalTally tally = removal.Run({0});
    EXPECT_EQ(tally.removed, 0);
    ASSERT_EQ(tally.notRemoved.size(), 1u);
    EXPECT_EQ(tally.notRemoved[0].reason, "protected place");
    EXPECT_TRUE(fs::exists(root / "lib.chk.tmp"));
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("NOT REMOVED: protected place"), std::string::npos) << lines[1];
}

TEST_F(RemovalTest, EachRecordCarriesTheTimeItWasWritten) {
    Make("a.tmp", 1);
    Make("b.tmp", 1);
    Scan();
    // Between the two files, wait until the clock shows another second.
    const auto waitForNextSecond = [](std::size_t done, std::size_t) {
        if (done != 1)
            return;
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == second)
            QThread::msleep(5);
    };
    {
        cRemoval removal(store, LogPath(), locale, {waitForNextSecond, {}});
        removal.Run({RowOf("a.tmp"), RowOf("b.tmp")});
    }
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    // Name, folder and date fill 14-column zones; the time of day comes last.
    const auto timeOf = [](const std::string& line) { return line.substr(line.find_last_of(' ', line.size() - 4)); };
    EXPECT_NE(timeOf(lines[0]), timeOf(lines[1])) << lines[0] << "\n" << lines[1];
}

// The scan's state comes from the scanner and from the walk on the stack, as
// seen from inside the walk, where the window's clicks arrive.
// The window's removal keeps the journal through the removal service: the
// folder a root given as a link led to goes into it too, so that "Undo Last
// Removal" leaves a file in the Trash rather than put it into the folder the
// link leads to now.
TEST_F(RemovalTest, UndoLeavesAFileInTheTrashWhenItsLinkRootLeadsElsewhereNow) {
    Make("a.tmp", 10);
    fs::create_directories(dir.path().toStdString() + "/other");
    const fs::path data = root, link = fs::path(dir.path().toStdString()) / "dl";
    MakeLink(data, link);
    root = link;
    Scan();
    ASSERT_EQ(store.Size(), 1u);
    const std::string journal = dir.filePath("data/journals").toStdString();
    const DataHomeAt home(dir.filePath("data"));
    cRemoval removal(store, LogPath(), locale, {}, Disposal::Trash, journal);
    ASSERT_EQ(removal.Run({0}).removed, 1);
    RemoveTree(link);
    MakeLink(fs::path(dir.path().toStdString()) / "other", link);

    RestoreTally tally = removal.Restore();
    EXPECT_TRUE(tally.restored.empty());
    ASSERT_EQ(tally.notRestored.size(), 1u);
    EXPECT_EQ(tally.notRestored[0].reason,
              WithTrashName("its folder is no longer the one it was removed from; it stays in the Trash"));
    EXPECT_EQ(tally.left.size(), 1u);
    EXPECT_TRUE(fs::is_empty(fs::path(dir.path().toStdString()) / "other"));
    EXPECT_TRUE(fs::exists(dir.filePath("data/Trash/files/a.tmp").toStdString()));

    RemoveTree(link);
    MakeLink(data, link);
    tally = removal.Restore();
    EXPECT_EQ(tally.restored.size(), 1u);
    EXPECT_EQ(fs::file_size(data / "a.tmp"), 10u);
}

#ifdef FERNWICK_FUSE_PASSTHROUGH
// On a file system that refuses renameat2's flags (NFS, 9p, many FUSE file
// systems), another writer of the folder swaps the ticked file's name with a
// precious file's over and over during Remove Selected: the precious file is
// never lost, deleted or sent to the Trash.
TEST_F(RemovalTest, AFileSwappedInWhereRenamesCannotRefuseToReplaceIsNeverLost) {
    for (const Disposal disposal : {Disposal::Delete, Disposal::Trash}) {
        SCOPED_TRACE(disposal == Disposal::Trash ? "to the Trash" : "deleted");
        DataHomeAt data(dir.filePath("data"));
        fernwick::test::FuseMount mount({.refuseRenameFlags = true});
        if (!mount.Mounted())
            GTEST_SKIP() << mount.WhyNot();
        int removed = 0;
        for (int trial = 0; trial < 30 && !HasFailure(); ++trial) {
            const std::string folder = "t" + std::to_string(trial);
            root = fs::path(mount.Path(folder));
            const std::string precious = "precious " + std::to_string(trial);
            Make("a.tmp", 5);
            std::ofstream(root / "keep.doc") << precious;
            store.Clear();
            Scan();
            ASSERT_EQ(store.Size(), 1u);
            fernwick::test::NameSwapper swapper(mount.Behind(folder + "/a.tmp"), mount.Behind(folder + "/keep.doc"));
            swapper.WaitFor(1 + trial % 5);
            cRemoval removal(store, LogPath(), locale, {}, disposal, cRemovalJournal::DefaultFolder());
            const RemovalTally tally = removal.Run({0});
            swapper.Stop();
            removed += static_cast<int>(tally.removed);
            std::vector<std::string> holding;
            for (const auto& e : fs::recursive_directory_iterator(mount.Path()))
                if (e.is_regular_file() && !e.is_symlink()) {
                    std::ifstream in(e.path(), std::ios::binary);
                    if (std::string(std::istreambuf_iterator<char>(in), {}) == precious)
                        holding.push_back(fs::relative(e.path(), mount.Path()).string());
                }
            ASSERT_EQ(holding.size(), 1u) << "trial " << trial;
            EXPECT_EQ(holding[0].rfind(folder + "/", 0), 0u) << "trial " << trial << ": it went to " << holding[0];
        }
        EXPECT_GT(removed, 0);
    }
}
#endif

// A press of the window and a fernwick-scan --trash at the same time keep
// journals of their own: neither loses a file from the other's, and Undo
// brings both back, one after the other.
TEST_F(RemovalTest, ARemovalBesideOneOfTheCommandLineLeavesBothToUndo) {
    if (OnWindows())
        GTEST_SKIP() << "fernwick-scan keeps its journals in %LOCALAPPDATA%, which the tests cannot point elsewhere";
    constexpr int kFiles = 3000;
    const fs::path cli = fs::path(dir.path().toStdString()) / "cli";
    fs::create_directories(cli);
    for (int i = 0; i < kFiles; ++i) {
        Make(std::to_string(i) + ".tmp", 1);
        std::ofstream(cli / (std::to_string(i) + ".tmp"), std::ios::binary) << "c";
    }
    Scan();
    ASSERT_EQ(store.Size(), static_cast<std::size_t>(kFiles));
    const DataHomeAt home(dir.filePath("data"));
    const std::string journals = cRemovalJournal::DefaultFolder();
    std::vector<std::size_t> rows(store.Size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = i;
    cRemoval removal(store, LogPath(), locale, {}, Disposal::Trash, journals);
    QProcess other;
    other.start(QStringLiteral(FERNWICK_SCAN), {QStringLiteral("--trash"), QStringLiteral("-f"),
                                                QStringLiteral("*.tmp"), QString::fromStdString(cli.string())});
    ASSERT_TRUE(other.waitForStarted());
    const RemovalTally tally = removal.Run(rows);
    ASSERT_TRUE(other.waitForFinished(120000));
    EXPECT_EQ(tally.removed, kFiles);
    EXPECT_TRUE(tally.journalProblem.empty()) << tally.journalProblem;
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();

    std::size_t restored = 0;
    for (int undo = 0; undo < 2; ++undo)
        restored += removal.Restore().restored.size();
    EXPECT_EQ(restored, 2u * kFiles);
    EXPECT_TRUE(removal.Restore().restored.empty());
    std::size_t back = 0;
    for (int i = 0; i < kFiles; ++i)
        back += fs::exists(root / (std::to_string(i) + ".tmp")) + fs::exists(cli / (std::to_string(i) + ".tmp"));
    EXPECT_EQ(back, 2u * kFiles);
}

TEST(ScanControl, StatesFollowTheWalk) {
    const Tree tree(5);
    cScanDirectories scanner;
    cScanControl control(scanner);
    using State = cScanControl::State;
    std::vector<State> seen;

    struct Pump : cMessagePump {
        std::function<void()> onPass;
        void RunPending() override { onPass(); }
        void WaitForMore() override { onPass(); }
    } pump;
    // Pauses at the first pass and resumes at the next. The stop comes at the
    // first pass after that inside a folder below the root, so that the walk
    // has more to unwind and a pass to see it: the root's listing may begin
    // with "." and ".." (it does on Windows), and a stop there ends the walk.
    enum class Step { Pause, Resume, Stop, See, Done } step = Step::Pause;
    pump.onPass = [&] {
        switch (step) {
        case Step::Pause:
            seen.push_back(control.Current());
            control.Pause();
            step = Step::Resume;
            break;
        case Step::Resume:
            seen.push_back(control.Current());
            control.Resume();
            step = Step::Stop;
            break;
        case Step::Stop:
            if (scanner.TotalFolders() < 2) {
                EXPECT_EQ(control.Current(), State::Scanning);
                break;
            }
            seen.push_back(control.Current());
            control.Stop();
            step = Step::See;
            break;
        case Step::See:
            seen.push_back(control.Current());
            step = Step::Done;
            break;
        case Step::Done: break;
        }
    };
    scanner.SetMessagePump(&pump);
    EXPECT_EQ(control.Current(), State::Idle);
    ScanSettings settings;
    settings.startPath = tree.Root();
    settings.filter = "*.tmp";
    // Nothing reports the end here, so the outcome is the one for "no walk".
    control.Run(settings);
    EXPECT_EQ(seen, (std::vector<State>{State::Scanning, State::Paused, State::Scanning, State::Stopping}));
    EXPECT_EQ(control.Current(), State::Idle);
    EXPECT_LT(scanner.TotalFolders(), 6);

    settings.startPath = tree.Root() + "/not-there";
    EXPECT_EQ(control.Run(settings), cScanControl::Outcome::NotFound);
    EXPECT_EQ(control.Current(), State::Idle);
}

} // namespace
} // namespace fernwick::testing

// Folders read ahead of the walk: the walk with read-ahead threads must hear
// exactly what the walk on one thread hears, also when folders change under it,
// and the threads must read nothing while the scan is paused, hold no more
// handles than the budget and end with the walk.
#include "ScanFixture.h"

#include "Walk.h"

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fernwick::test {
namespace {

using namespace std::chrono_literals;

// A folder changed within the last tick of the clock is never read ahead, so a
// tree made just now would be walked by the walk alone.
void Settle() { std::this_thread::sleep_for(std::chrono::nanoseconds(platform::Folder::kSettledNanoseconds) + 50ms); }

// Everything a listener can learn, in order: events with the current entry's
// details and the counters as they stand, unreadable folders, the end.
class FullRecorder : public cScanDirectoriesEvents {
public:
    FullRecorder(cScanDirectories& s, std::string root) : s_(s), root_(std::move(root)) {}

    void CurrentFile(std::string& File, std::string& Path, bool& Delete) override {
        events.push_back("F " + Relative(Path) + "/" + File + Details());
        if (onFile)
            onFile(File, Path, Delete);
    }
    void CurrentFolder(std::string& Path, bool& Cancel, bool& Delete) override {
        events.push_back("D " + Relative(Path) + Details());
        if (onFolder)
            onFolder(Path, Cancel, Delete);
    }
    void FolderUnreadable(const std::string& Path, int Error) override {
        events.push_back("U " + Relative(Path) + " " + std::to_string(Error));
    }
    void DoneScanning(int32_t& TotalFolders, int32_t& TotalFiles) override {
        events.push_back("E " + std::to_string(TotalFolders) + " " + std::to_string(TotalFiles) + " " +
                         std::to_string(s_.FileDeleted()) + std::to_string(s_.FolderDeleted()));
    }

    std::string Relative(const std::string& path) const {
        return path == root_ ? "." : path.rfind(root_ + "/", 0) == 0 ? path.substr(root_.size() + 1) : path;
    }

    std::vector<std::string> events;
    std::function<void(std::string&, std::string&, bool&)> onFile;
    std::function<void(std::string&, bool&, bool&)> onFolder;

private:
    std::string Details() const {
        const FoundIdentity id = s_.CurrentFileIdentity();
        return " [" + s_.CurrentFileScanned().substr(0, s_.CurrentFileScanned().find('\0')) + " " +
               std::to_string(s_.CurrentFileSize()) + " " + std::to_string(s_.CurrentFileAttribute()) + " " +
               std::to_string(id.inode) + " " + std::to_string(s_.CurrentFileWritten().seconds) + " " +
               std::to_string(s_.TotalFolders()) + "/" + std::to_string(s_.TotalFiles()) + "]";
    }

    cScanDirectories& s_;
    std::string root_;
};

struct WalkSetup {
    std::string filter = "*.tmp|*.bak|~*";
    int16_t depth = 0;
    bool subfolders = true;
    std::vector<std::string> excluded; // below the root
    // Files matching this are deleted in their event, and empty folders whose
    // name starts with it in theirs.
    std::string deleteFiles, deleteFolders;
};

WalkSetup TmpFiles() {
    WalkSetup setup;
    setup.filter = "*.tmp";
    return setup;
}

struct Result {
    std::vector<std::string> events;
    int64_t readAhead = 0, takenOver = 0;
};

Result WalkTree(const std::string& root, int threads, const WalkSetup& setup,
                const std::function<void(FullRecorder&, cScanDirectories&)>& hook = {}) {
    cScanDirectories s;
    FullRecorder rec(s, root);
    s.SetListener(&rec);
    s.SetStartPath(root);
    s.SetFilter(setup.filter);
    s.SetScanDeep(setup.depth);
    s.SetSubDirectories(setup.subfolders);
    s.SetThreads(threads);
    std::vector<std::string> excluded;
    for (const auto& e : setup.excluded)
        excluded.push_back(root + "/" + e);
    s.SetExcludedFolders(excluded);
    if (!setup.deleteFiles.empty())
        rec.onFile = [&](std::string& file, std::string&, bool& del) {
            del = file.find(setup.deleteFiles) != std::string::npos;
        };
    if (!setup.deleteFolders.empty())
        rec.onFolder = [&](std::string& path, bool&, bool& del) {
            const auto slash = path.rfind('/');
            del = path.compare(slash + 1, setup.deleteFolders.size(), setup.deleteFolders) == 0;
        };
    if (hook)
        hook(rec, s);
    s.BeginScanning();
    return {rec.events, s.FoldersReadAhead(), s.FoldersTakenOver()};
}

// A tree of `width` folders per level, `levels` deep, each with a few files
// that match and a few that do not.
void MakeWide(const std::string& root, int width, int levels, const std::string& prefix = "") {
    if (levels == 0)
        return;
    for (int i = 0; i < width; ++i) {
        const std::string folder = root + "/" + prefix + "d" + std::to_string(i);
        mkdir(folder.c_str(), 0755);
        for (const char* name : {"a.tmp", "b.txt", "~c", "d.bak", "e.doc"})
            std::ofstream(folder + "/" + name) << folder.size() % 7 << name;
        MakeWide(folder, width, levels - 1);
    }
}

TEST(ReadAhead, TheWalkHearsWhatItHearsOnOneThread) {
    TempTree tree;
    const std::string root = tree.Path();
    MakeWide(root, 4, 4);
    // A folder of thousands of entries, whose listing comes in several parts,
    // with subfolders in every part.
    const std::string big = root + "/big";
    mkdir(big.c_str(), 0755);
    for (int i = 0; i < 3000; ++i) {
        const std::string name = big + "/" + std::string(40, 'n') + std::to_string(i);
        if (i % 100 == 0) {
            mkdir(name.c_str(), 0755);
            std::ofstream(name + "/inside.tmp") << i;
        } else {
            std::ofstream(name + (i % 3 ? ".tmp" : ".keep")) << i;
        }
    }
    // Deeper than the walk keeps handles for, with a side folder at each level.
    std::string deep = root + "/deep";
    for (int i = 0; i < static_cast<int>(Walk::kOpenLevels) + 40; ++i) {
        mkdir(deep.c_str(), 0755);
        mkdir((deep + "/side").c_str(), 0755);
        std::ofstream(deep + "/side/s" + std::to_string(i) + ".tmp") << i;
        deep += "/d";
    }
    for (const char* empty : {"gone1", "gone2", "d0/gone3"})
        mkdir((root + "/" + empty).c_str(), 0755);
    Settle();

    auto with = [](const std::function<void(WalkSetup&)>& change) {
        WalkSetup setup;
        change(setup);
        return setup;
    };
    const struct {
        const char* what;
        WalkSetup setup;
    } cases[] = {
        {"patterns", {}},
        {"every file", with([](WalkSetup& s) { s.filter = "*"; })},
        {"two levels", with([](WalkSetup& s) { s.depth = 2; })},
        {"no subfolders", with([](WalkSetup& s) { s.subfolders = false; })},
        {"excluded folders", with([](WalkSetup& s) {
             s.excluded = {"d1", "d0/d2/d1", "big"};
         })},
        {"deletions in events", with([](WalkSetup& s) {
             s.deleteFiles = ".bak";
             s.deleteFolders = "gone";
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deletions change the tree: each walk gets a fresh copy of it, whose
        // entries have inode numbers and times of their own.
        const bool copied = !c.setup.deleteFiles.empty() || !c.setup.deleteFolders.empty();
        const std::string copy = copied ? root + "-copy" : root;
        auto walk = [&](int threads) {
            std::error_code ec;
            if (copied) {
                fs::remove_all(copy, ec);
                fs::copy(root, copy, fs::copy_options::recursive);
                Settle();
            }
            Result r = WalkTree(copy, threads, c.setup, [&](FullRecorder& rec, cScanDirectories& s) {
                // Reading a file's details asks the read-ahead for them.
                auto onFile = rec.onFile;
                rec.onFile = [&s, onFile](std::string& file, std::string& path, bool& del) {
                    (void)s.CurrentFileSize();
                    if (onFile)
                        onFile(file, path, del);
                };
                // A walk slow enough for the threads to keep ahead of it on a
                // busy machine.
                auto onFolder = rec.onFolder;
                rec.onFolder = [threads, onFolder](std::string& path, bool& cancel, bool& del) {
                    if (threads > 1)
                        std::this_thread::sleep_for(200us);
                    if (onFolder)
                        onFolder(path, cancel, del);
                };
            });
            if (copied) {
                fs::remove_all(copy, ec);
                for (auto& e : r.events)
                    if (const auto at = e.find(" ["); at != std::string::npos)
                        e = e.substr(0, at) + " " + std::to_string(std::count(e.begin(), e.end(), ' '));
            }
            return r;
        };
        const Result alone = walk(1);
        const Result ahead = walk(4);
        // Left to the scanner, the threads come and go with the speed of the
        // folders; what the walk hears stays the same.
        const Result automatic = walk(0);
        EXPECT_EQ(automatic.events, alone.events);
        EXPECT_EQ(alone.readAhead, 0);
        ASSERT_EQ(ahead.events.size(), alone.events.size());
        for (std::size_t i = 0; i < alone.events.size(); ++i)
            ASSERT_EQ(ahead.events[i], alone.events[i]) << "event " << i;
        if (c.setup.subfolders) {
            EXPECT_GT(ahead.takenOver, 20) << "the walk took over next to nothing";
            EXPECT_LE(ahead.takenOver, ahead.readAhead);
        }
    }
}

// Folders changed after they were read ahead and before the walk gets there:
// the walk must see them as they are then, as the walk on one thread does.
TEST(ReadAhead, AFolderChangedAfterItWasReadAheadIsReadAgain) {
    const struct {
        const char* what;
        std::function<void(const std::string& b)> change;
        const char* seen; // an event the walk must hear, or must not ("!" first)
    } cases[] = {
        {"removed", [](const std::string& b) { fs::remove_all(b); }, "!F p/b/old.tmp"},
        {"replaced by another folder",
         [](const std::string& b) {
             fs::rename(b, b + "-moved");
             fs::create_directory(b);
             std::ofstream(b + "/new.tmp") << "new";
         },
         "F p/b/new.tmp"},
        {"a file added", [](const std::string& b) { std::ofstream(b + "/added.tmp") << "x"; }, "F p/b/added.tmp"},
        {"a file removed", [](const std::string& b) { fs::remove(b + "/old.tmp"); }, "!F p/b/old.tmp"},
        {"a subfolder removed", [](const std::string& b) { fs::remove_all(b + "/sub"); }, "!D p/b/sub"},
        {"replaced by a link",
         [](const std::string& b) {
             fs::rename(b, b + "-moved");
             fs::create_directory_symlink(b + "-moved", b);
         },
         "!F p/b/keep.tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto walk = [&](int threads) {
            TempTree tree{"p/x.tmp", "p/b/old.tmp", "p/b/keep.tmp", "p/b/sub/s.tmp"};
            Settle();
            const std::string b = tree.Path("p/b");
            FakePump pump;
            Result r = WalkTree(tree.Path(), threads, TmpFiles(), [&](FullRecorder& rec, cScanDirectories& s) {
                // At the root's first entry, time for the threads to read
                // everything below it.
                pump.onPass = [&] {
                    if (pump.passes == 1)
                        std::this_thread::sleep_for(300ms);
                };
                s.SetMessagePump(&pump);
                rec.onFolder = [&](std::string& path, bool&, bool&) {
                    if (path == tree.Path("p"))
                        c.change(b);
                };
            });
            // Listing order differs between two trees: compare as sets, with
            // the details left out.
            for (auto& e : r.events)
                e = e.substr(0, e.find(" ["));
            std::sort(r.events.begin(), r.events.end());
            return r;
        };
        const Result alone = walk(1);
        const Result ahead = walk(4);
        EXPECT_EQ(ahead.events, alone.events);
        const std::string seen = c.seen;
        const bool mustNot = seen[0] == '!';
        const bool heard =
            std::find(ahead.events.begin(), ahead.events.end(), mustNot ? seen.substr(1) : seen) != ahead.events.end();
        EXPECT_NE(heard, mustNot) << seen;
        // Every folder was read ahead before the change, and the changed one
        // not taken over.
        EXPECT_GE(ahead.readAhead, 3);
        EXPECT_LT(ahead.takenOver, ahead.readAhead);
    }
}

// inotify tells every open and every listing of a watched folder, whoever does it.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& root) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_directory())
                inotify_add_watch(fd_, e.path().c_str(), IN_OPEN | IN_ACCESS);
        inotify_add_watch(fd_, root.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FolderWatch() { close(fd_); }
    int Valid() const { return fd_ >= 0; }
    // How many reads were seen since the last call.
    int Reads() {
        int count = 0;
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++count;
        return count;
    }

private:
    int fd_;
};

int Threads() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/task"))
        (void)e, ++n;
    return n;
}

TEST(ReadAhead, NothingIsReadWhilePausedAndNothingRunsAfterTheWalk) {
    TempTree tree;
    MakeWide(tree.Path(), 6, 3);
    Settle();
    FolderWatch watch(tree.Path());
    ASSERT_TRUE(watch.Valid());
    // A sanitizer starts a thread of its own with the process's second one.
    std::thread([] {}).join();
    const int threadsBefore = Threads();

    cScanDirectories s;
    FullRecorder rec(s, tree.Path());
    FakePump pump;
    s.SetListener(&rec);
    s.SetMessagePump(&pump);
    s.SetStartPath(tree.Path());
    s.SetThreads(4);
    int folders = 0, threadsDuring = 0, readsBefore = 0, readsPaused = -1;
    rec.onFolder = [&](std::string&, bool&, bool&) {
        if (++folders == 8) {
            threadsDuring = Threads();
            s.PauseScanning();
        }
        // A walk slow enough for the threads to keep ahead of it on a busy
        // machine.
        std::this_thread::sleep_for(200us);
    };
    pump.onWait = [&] {
        readsBefore = watch.Reads();
        std::this_thread::sleep_for(300ms);
        readsPaused = watch.Reads();
        s.ResumeScanning();
    };
    s.BeginScanning();
    EXPECT_EQ(pump.waits, 1);
    EXPECT_GT(readsBefore, 8) << "the watch saw nothing";
    EXPECT_EQ(readsPaused, 0) << "folders were read during the pause";
    EXPECT_EQ(s.TotalFolders(), 1 + 6 + 36 + 216);
    EXPECT_GT(s.FoldersTakenOver(), 0);
    EXPECT_EQ(threadsDuring, threadsBefore + 3);
    EXPECT_EQ(Threads(), threadsBefore);

    // Stopped from an event: the threads end with the walk.
    folders = 0;
    rec.onFolder = [&](std::string&, bool&, bool&) {
        if (++folders == 20)
            s.CancelScanning();
    };
    s.BeginScanning();
    EXPECT_EQ(s.TotalFolders(), 20);
    EXPECT_EQ(Threads(), threadsBefore);
}

int OpenHandles() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
        (void)e, ++n;
    return n;
}

// A tree deeper than the walk's handles reach, with folders beside every
// level for the threads to read: the walk and the read-ahead together stay
// within the budget, and with fewer handles than that the walk still hears
// everything.
TEST(ReadAhead, WalkAndReadAheadStayWithinTheHandleBudget) {
    TempTree tree;
    const int levels = static_cast<int>(Walk::kOpenLevels) + 60;
    std::string deep = tree.Path();
    for (int i = 0; i < levels; ++i) {
        for (int j = 0; j < 4; ++j) {
            mkdir((deep + "/s" + std::to_string(j)).c_str(), 0755);
            std::ofstream(deep + "/s" + std::to_string(j) + "/f.tmp") << i;
        }
        deep += "/d";
        mkdir(deep.c_str(), 0755);
    }
    Settle();

    const int before = OpenHandles();
    std::atomic<int> most{0};
    std::atomic<bool> walking{true};
    std::thread sampler([&] {
        while (walking) {
            int n = OpenHandles() - 1; // the listing of /proc/self/fd itself
            for (int m = most; n > m && !most.compare_exchange_weak(m, n);)
                ;
            std::this_thread::sleep_for(200us);
        }
    });
    const Result plenty = WalkTree(tree.Path(), 4, TmpFiles());
    walking = false;
    sampler.join();
    EXPECT_GT(plenty.takenOver, levels);
    // The walk's levels, the entry read last and one being opened.
    EXPECT_LE(most - before, static_cast<int>(Walk::kOpenLevels) + 3);
    EXPECT_EQ(OpenHandles(), before);

    // The same walk in a child that may hold only 40 descriptors.
    const int status = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            rlimit lim{40, 40};
            if (setrlimit(RLIMIT_NOFILE, &lim) != 0)
                _exit(2);
            _exit(WalkTree(tree.Path(), 4, TmpFiles()).events == plenty.events ? 0 : 1);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 98;
    }();
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace fernwick::test

// Folders read ahead of the walk, on either platform: the walk with
// read-ahead threads must hear exactly what the walk on one thread hears, also
// when folders change under it; the threads must end with the walk; and the
// read-ahead's budget must hold at every step and come back empty. What only
// one platform can show (reads seen by inotify, the count of descriptors, a
// limit on them) is in scanner_posix_test.cpp and scanner_win32_test.cpp.
#include "ReadAheadFixture.h"
#include "RemovalPlatform.h"
#include "TestPlatform.h"

#include "ReadAhead.h"
#include "Walk.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

namespace fernwick::test {
namespace {

// The threads the process has, once those that were joined have left the
// system's list: a thread can still be listed for a moment after join returns,
// until the kernel has released it. One that really stays is counted after the
// wait as well.
std::size_t ThreadsOnceSettled(std::size_t expected) {
    std::size_t count = ThreadCount();
    for (int i = 0; i < 200 && count != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = ThreadCount();
    }
    return count;
}

// Wide folders, a folder of thousands of entries below one of them, whose
// listing comes in several parts and is longer than a thread reads ahead,
// with subfolders in every part, and a tree deeper than the walk keeps
// handles for, with a side folder at each level.
void MakeTree(const fs::path& root) {
    MakeWide(root, 4, 4);
    const fs::path big = root / "d3" / "big";
    fs::create_directory(big);
    for (int i = 0; i < 4000; ++i) {
        const fs::path name = big / (std::string(40, 'n') + std::to_string(i));
        if (i % 100 == 0) {
            fs::create_directory(name);
            std::ofstream(name / "inside.tmp") << i;
            // Trees that a tool manages among the subfolders of every part.
            if (i % 700 == 0)
                std::ofstream(name / "pyvenv.cfg") << "home = /usr/bin\n";
            if (i % 900 == 0)
                fs::create_directories(name / "node_modules" / "pkg");
        } else {
            std::ofstream(name.string() + (i % 3 ? ".tmp" : ".keep")) << i;
        }
    }
    fs::path deep = root / "deep";
    for (int i = 0; i < static_cast<int>(Walk::kOpenLevels) + 40; ++i) {
        fs::create_directories(deep / "side");
        std::ofstream(deep / "side" / ("s" + std::to_string(i) + ".tmp")) << i;
        deep /= "d";
    }
    for (const char* managed : {"d0/node_modules/a/b", "d1/d2/.git/objects/00", "d2/venv/lib/site"}) {
        fs::create_directories(root / managed);
        std::ofstream(root / managed / "m.tmp") << managed;
    }
    std::ofstream(root / "d2" / "venv" / "pyvenv.cfg") << "home = /usr/bin\n";
    for (const char* empty : {"gone1", "gone2", "d0/gone3"})
        fs::create_directory(root / fs::u8path(empty));
}

TEST(ReadAhead, TheWalkHearsWhatItHearsOnOneThread) {
    TempTree tree;
    MakeTree(tree.Root());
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
             s.excluded = {"d1", "d0/d2/d1", "d3/big"};
         })},
        {"trees that a tool manages", with([](WalkSetup& s) {
             s.managed = {"node_modules", ".git", std::string("*") + kSeparator + "pyvenv.cfg"};
         })},
        {"deletions in events", with([](WalkSetup& s) {
             s.deleteFiles = ".bak";
             s.deleteFolders = "gone";
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deletions change the tree: each walk gets a fresh one, made the same
        // way, whose entries have inode numbers and times of their own.
        const bool copied = !c.setup.deleteFiles.empty() || !c.setup.deleteFolders.empty();
        auto walk = [&](int threads, bool played = false) {
            std::optional<TempTree> fresh;
            if (copied) {
                MakeTree(fresh.emplace().Root());
                Settle();
            }
            WalkSetup setup = c.setup;
            setup.leaveFilesAlone = played;
            Result r = WalkTree(copied ? fresh->Path() : tree.Path(), threads, setup,
                                [&](FullRecorder& rec, cScanDirectories& s) {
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
        // Whole folders read by the threads and played back, with the
        // number of threads given and left to the scanner, where threads
        // read whole folders.
        for (const int threads : {4, 0}) {
            if (!platform::Folder::ReadsBelow() || platform::UsableCores() < 2)
                break;
            SCOPED_TRACE("played back, threads " + std::to_string(threads));
            const Result played = walk(threads, true);
            ASSERT_EQ(played.events.size(), alone.events.size());
            for (std::size_t i = 0; i < alone.events.size(); ++i)
                ASSERT_EQ(played.events[i], alone.events[i]) << "event " << i;
            if (c.setup.subfolders) {
                EXPECT_GT(played.takenOver, 20) << "next to nothing was played back";
                EXPECT_LE(played.takenOver, played.readAhead);
            }
        }
        if (!c.setup.managed.empty()) {
            for (const auto& e : alone.events)
                for (const char* gone : {"node_modules", ".git", "venv", "nnnnnnnnnnnn0/", "nnnnnnnnnnnn700"})
                    ASSERT_EQ(e.find(gone), std::string::npos) << e;
        }
        ASSERT_EQ(ahead.events.size(), alone.events.size());
        for (std::size_t i = 0; i < alone.events.size(); ++i)
            ASSERT_EQ(ahead.events[i], alone.events[i]) << "event " << i;
        if (c.setup.subfolders) {
            EXPECT_GT(ahead.takenOver, 20) << "the walk took over next to nothing";
            EXPECT_LE(ahead.takenOver, ahead.readAhead);
        }
    }
}

// At the root's first entry, time for the threads to read everything below
// it, so that what changes later was read ahead before.
void WaitAtTheFirstEntry(FakePump& pump, cScanDirectories& s) {
    pump.onPass = [&pump] {
        if (pump.passes == 1)
            std::this_thread::sleep_for(300ms);
    };
    s.SetMessagePump(&pump);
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
             std::ofstream(fs::path(b) / "new.tmp") << "new";
         },
         "F p/b/new.tmp"},
        {"a file added", [](const std::string& b) { std::ofstream(fs::path(b) / "added.tmp") << "x"; },
         "F p/b/added.tmp"},
        {"a file removed", [](const std::string& b) { fs::remove(fs::path(b) / "old.tmp"); }, "!F p/b/old.tmp"},
        {"a subfolder removed", [](const std::string& b) { fs::remove_all(fs::path(b) / "sub"); }, "!D p/b/sub"},
        {"replaced by a link",
         [](const std::string& b) {
             fs::rename(b, b + "-moved");
             ASSERT_TRUE(LinkFolder(b, b + "-moved"));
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
                WaitAtTheFirstEntry(pump, s);
                rec.onFolder = [&](std::string& path, bool&, bool&) {
                    if (path == tree.Path("p"))
                        c.change(b);
                };
            });
            if (std::string_view(c.what) == "replaced by a link")
                UnlinkFolder(b); // the link alone, before the tree goes with what it leads to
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

// Whole folders played back, and one of them swapped for a link to a folder
// outside the tree after its thread read it: the walk tells of its files as
// they were read, but what the listener asks to remove goes only from the
// very folder that was read, never through the link; a file of a folder
// still in its place goes as asked.
TEST(ReadAhead, APlayedFolderSwappedForALinkLosesNothingThroughTheLink) {
    if (!platform::Folder::ReadsBelow() || platform::UsableCores() < 2)
        GTEST_SKIP() << "whole folders are not read by threads here";
    TempTree tree{"p/x.tmp", "p/b/old.tmp", "p/e/"}, outside{"e/"};
    // The same file under a name outside: only the folder tells them apart.
    fs::create_hard_link(tree.Path("p/b/old.tmp"), outside.Path("old.tmp"));
    Settle();
    const std::string b = tree.Path("p/b"), e = tree.Path("p/e");
    WalkSetup setup = TmpFiles();
    setup.leaveFilesAlone = true;
    FakePump pump;
    Result r = WalkTree(tree.Path(), 4, setup, [&](FullRecorder& rec, cScanDirectories& s) {
        WaitAtTheFirstEntry(pump, s);
        rec.onFolder = [&](std::string& path, bool&, bool& del) {
            if (path == tree.Path("p")) {
                fs::rename(b, b + "-moved");
                ASSERT_TRUE(LinkFolder(b, outside.Path()));
                fs::rename(e, e + "-moved");
                ASSERT_TRUE(LinkFolder(e, outside.Path("e")));
            }
            del = path == e;
        };
        rec.onFile = [&](std::string&, std::string&, bool& del) { del = true; };
    });
    for (auto& event : r.events)
        event = event.substr(0, event.find(" ["));
    const auto heard = [&](const std::string& event) {
        return std::find(r.events.begin(), r.events.end(), event) != r.events.end();
    };
    EXPECT_TRUE(heard("F p/b/old.tmp")) << "the folder was not played back as its thread read it";
    EXPECT_TRUE(fs::exists(outside.Path("old.tmp"))) << "removed through the link";
    EXPECT_TRUE(fs::exists(b + "-moved/old.tmp"));
    EXPECT_TRUE(fs::is_directory(outside.Path("e"))) << "removed through the link";
    EXPECT_TRUE(fs::is_directory(e + "-moved"));
    EXPECT_FALSE(fs::exists(tree.Path("p/x.tmp"))) << "a file in its place stays";
    EXPECT_GE(r.takenOver, 2);
    UnlinkFolder(b);
    UnlinkFolder(e);
}

// Stopped or not, the walk ends its threads before BeginScanning returns.
TEST(ReadAhead, TheThreadsRunWithTheWalkAndEndWithIt) {
    TempTree tree;
    MakeWide(tree.Root(), 6, 3);
    Settle();
    // A sanitizer starts a thread of its own with the process's second one.
    std::thread([] {}).join();
    const std::size_t threadsBefore = ThreadCount();

    cScanDirectories s;
    FullRecorder rec(s, tree.Path());
    s.SetListener(&rec);
    s.SetStartPath(tree.Path());
    s.SetThreads(4);
    int folders = 0;
    std::size_t threadsDuring = 0;
    rec.onFolder = [&](std::string&, bool&, bool&) {
        if (++folders == 8)
            threadsDuring = ThreadCount();
    };
    s.BeginScanning();
    EXPECT_EQ(s.TotalFolders(), 1 + 6 + 36 + 216);
    EXPECT_GT(s.FoldersReadAhead(), 0);
    EXPECT_EQ(threadsDuring, threadsBefore + 3);
    EXPECT_EQ(ThreadsOnceSettled(threadsBefore), threadsBefore);

    // Stopped from an event.
    folders = 0;
    rec.onFolder = [&](std::string&, bool&, bool&) {
        if (++folders == 20)
            s.CancelScanning();
    };
    s.BeginScanning();
    EXPECT_EQ(s.TotalFolders(), 20);
    EXPECT_EQ(ThreadsOnceSettled(threadsBefore), threadsBefore);

    // Whole folders played back, with the threads left to the scanner: as
    // many as it picks, and one beside the walk in the background (where the
    // threads can read whole folders; elsewhere they start only for slow ones).
    if (!platform::Folder::ReadsBelow() || platform::UsableCores() < 2)
        return;
    s.SetEventsLeaveFilesAlone(true);
    s.SetThreads(0);
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "in the foreground");
        s.SetBackground(background);
        folders = 0;
        rec.onFolder = [&](std::string&, bool&, bool&) {
            if (++folders == 8)
                threadsDuring = ThreadCount();
        };
        s.BeginScanning();
        EXPECT_EQ(s.TotalFolders(), 1 + 6 + 36 + 216);
        // Beyond the cores only once folders are slow to read, which these
        // folders in memory are not.
        const int picked = std::min<int32_t>(cScanDirectories::DefaultThreads(tree.Path()),
                                             background ? Walk::kBackgroundThreads : 64);
        const int readers = std::min(picked - 1, std::max(1, platform::UsableCores() - 1));
        EXPECT_EQ(threadsDuring, threadsBefore + static_cast<std::size_t>(readers));
        EXPECT_EQ(ThreadsOnceSettled(threadsBefore), threadsBefore);
    }
}

// Two folders read ahead swap names while the walk lists their parent, after
// the parent was found unchanged: the walk must list under each name the
// folder that the name leads to then, as the walk on one thread does, not the
// one read ahead under that name.
TEST(ReadAhead, FoldersSwappedWhileTheirParentIsListedAreTheOnesTheirNamesLeadTo) {
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        TempTree tree{"p/d1/f1.tmp", "p/d2/f2.tmp", "p/d3/f3.tmp", "p/d4/f4.tmp"};
        Settle();
        const std::string p = tree.Path("p");
        FakePump pump;
        std::string first, a, b;
        Result r = WalkTree(tree.Path(), threads, TmpFiles(), [&](FullRecorder& rec, cScanDirectories& s) {
            WaitAtTheFirstEntry(pump, s);
            // At the first event inside p, two of its folders not yet opened
            // change places.
            rec.onFolder = [&](std::string& path, bool&, bool&) {
                if (!first.empty() || path.size() <= p.size() || path.compare(0, p.size(), p) != 0)
                    return;
                first = path.substr(p.size() + 1);
                std::vector<std::string> others;
                for (const char* d : {"d1", "d2", "d3"})
                    if (first != d)
                        others.push_back(d);
                a = others[0];
                b = others[1];
                const fs::path pa = fs::path(p) / a, pb = fs::path(p) / b;
                fs::rename(pa, fs::path(p) / "swap");
                fs::rename(pb, pa);
                fs::rename(fs::path(p) / "swap", pb);
            };
        });
        ASSERT_FALSE(b.empty());
        for (auto& e : r.events)
            e = e.substr(0, e.find(" ["));
        auto heard = [&](const std::string& event) {
            return std::find(r.events.begin(), r.events.end(), event) != r.events.end();
        };
        const std::string fa = "f" + a.substr(1) + ".tmp", fb = "f" + b.substr(1) + ".tmp";
        EXPECT_TRUE(heard("F p/" + a + "/" + fb)) << a << " <-> " << b;
        EXPECT_TRUE(heard("F p/" + b + "/" + fa)) << a << " <-> " << b;
        EXPECT_FALSE(heard("F p/" + a + "/" + fa)) << a << " <-> " << b;
        if (threads > 1) {
            EXPECT_GT(r.takenOver, 0);
        }
    }
}

// The walk's part, played on a ReadAhead alone: each subfolder taken in
// listing order, its listing the one read ahead when there is one, what lies
// below it dropped after it. `step` runs after every call into the read-ahead,
// `entered` as each folder is entered (with the count so far).
struct DrivenWalk {
    ReadAhead& ahead;
    std::function<void()> step = [] {};
    std::function<void(int)> entered = [](int) {};
    int folders = 0, takenOver = 0;

    void Walk(platform::Folder& folder, const ReadAhead::NodePtr& node) {
        entered(++folders);
        uint32_t parts = 0;
        std::string_view name;
        Kind kind;
        while (folder.Next(name, kind)) {
            if (folder.Parts() != parts) {
                parts = folder.Parts();
                ahead.Discover(node, folder);
                step();
            }
            if (kind != Kind::Folder || name == "." || name == "..")
                continue;
            const std::string childName(name);
            platform::Folder child;
            platform::EntryStat childSelf;
            const bool opened = child.OpenChild(folder, childName, childSelf) == platform::Folder::Open::Ok;
            ReadAhead::Taken taken = ahead.Take(node, childName);
            step();
            if (opened && taken.ready) {
                child.TakeListing(taken.folder);
                EXPECT_FALSE(child.ReadAgainIfChanged()) << childName;
                ++takenOver;
            }
            if (opened)
                Walk(child, taken.node);
            ahead.Drop(taken.node);
            step();
        }
    }
};

void ExpectEmptyBudget(ReadAhead& ahead) {
    ahead.Pause();
    const ReadAheadBudget end = ahead.Budget();
    EXPECT_TRUE(end.Holds());
    EXPECT_EQ(end.queued, 0u);
    EXPECT_EQ(end.running, 0u);
    EXPECT_EQ(end.ready, 0u);
    EXPECT_EQ(end.failed, 0u);
    EXPECT_EQ(end.bytes, 0u);
    ahead.Resume();
}

// The read-ahead on its own, driven as the walk drives it, with limits small
// enough to reach: at every step the budget holds and stays within them, and
// once the walk has taken or dropped everything, nothing is left counted.
TEST(ReadAhead, TheBudgetHoldsAtEveryStepAndIsEmptyAfterTheWalk) {
    TempTree tree;
    MakeWide(tree.Root(), 5, 3);
    Settle();
    platform::Folder root;
    platform::EntryStat self;
    ASSERT_EQ(root.OpenRoot(tree.Path(), self), platform::Folder::Open::Ok);
    ReadAhead::Settings settings;
    settings.threads = 4;
    settings.readyFolders = 3;
    settings.knownFolders = 20;
    ReadAhead ahead(root, tree.Path(), settings);
    ASSERT_TRUE(ahead.Started());

    int steps = 0;
    std::size_t mostReady = 0, mostKnown = 0;
    DrivenWalk walk{ahead};
    walk.step = [&] {
        const ReadAheadBudget b = ahead.Budget();
        ++steps;
        mostReady = std::max(mostReady, b.ready + b.running);
        mostKnown = std::max(mostKnown, b.Known());
        EXPECT_TRUE(b.Holds()) << "step " << steps;
        EXPECT_LE(b.ready + b.running, settings.readyFolders) << "step " << steps;
        EXPECT_LE(b.Known(), settings.knownFolders) << "step " << steps;
        EXPECT_LE(b.readers, 3u);
    };
    walk.Walk(root, ahead.Root());
    EXPECT_EQ(walk.folders, 1 + 5 + 25 + 125);
    EXPECT_GT(walk.takenOver, 0);
    EXPECT_GT(mostKnown, 1u) << "nothing was ever known ahead";
    ExpectEmptyBudget(ahead);
}

// Resting, the read-ahead runs no thread at all, from its start on if asked
// to; working again, it reads ahead with all of them, and what was known
// while it rested is read then. The walk, meanwhile, gets every folder.
TEST(ReadAhead, ItsThreadsEndWhileItRestsAndComeBackWhenItWorks) {
    TempTree tree;
    MakeWide(tree.Root(), 5, 3);
    Settle();
    std::thread([] {}).join(); // a sanitizer's own thread comes with the second one
    const std::size_t threadsBefore = ThreadCount();
    platform::Folder root;
    platform::EntryStat self;
    ASSERT_EQ(root.OpenRoot(tree.Path(), self), platform::Folder::Open::Ok);
    ReadAhead::Settings settings;
    settings.threads = 4;
    settings.startIdle = true;
    ReadAhead ahead(root, tree.Path(), settings);
    ASSERT_TRUE(ahead.Started());
    EXPECT_EQ(ThreadCount(), threadsBefore);

    // Idle for the first folders, then working and resting by turns.
    bool idle = true;
    int turns = 0;
    DrivenWalk walk{ahead};
    walk.entered = [&](int folders) {
        if (folders % 20 != 0)
            return;
        idle = !idle;
        ++turns;
        ahead.SetIdle(idle);
        const std::size_t expected = threadsBefore + (idle ? 0 : 3);
        EXPECT_EQ(ThreadsOnceSettled(expected), expected) << "turn " << turns;
    };
    walk.Walk(root, ahead.Root());
    EXPECT_EQ(walk.folders, 1 + 5 + 25 + 125);
    EXPECT_GE(turns, 6);
    // Woken with fewer threads, it starts no more; then all of them.
    ahead.SetIdle(true);
    ahead.Wake(2);
    EXPECT_EQ(ThreadsOnceSettled(threadsBefore + 2), threadsBefore + 2);
    ahead.SetIdle(false);
    EXPECT_EQ(ThreadCount(), threadsBefore + 3);
    EXPECT_GT(walk.takenOver, 0);
    EXPECT_GT(ahead.FoldersRead(), 0);
    ahead.SetIdle(true);
    EXPECT_EQ(ThreadsOnceSettled(threadsBefore), threadsBefore);
    ExpectEmptyBudget(ahead);
}

} // namespace
} // namespace fernwick::test

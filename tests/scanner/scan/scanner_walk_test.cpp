// The scanner's behaviour that holds on every platform: trees are made with
// std::filesystem, names are plain ASCII.
#include "ScanFixture.h"

#include "AutomationDate.h"

#include <chrono>
#include <ctime>
#include <set>
#include <stdexcept>

namespace fernwick::test {
namespace {

// Ties one scanner to one Recorder over the same tree. The scanner is given the address of rec, so
// a Scan has to stay where it was built. Nothing is walked until BeginScanning, which leaves a
// test room to change settings and hang handlers on rec first.
struct Scan {
    explicit Scan(const TempTree& tree, const std::string& filter = "*") : rec(tree.Path()) {
        s.SetListener(&rec);
        s.SetStartPath(tree.Path());
        s.SetFilter(filter);
    }
    cScanDirectories s;
    Recorder rec;
};

TEST(Scanner, NewScannerDefaults) {
    cScanDirectories s;
    EXPECT_EQ(s.Filter(), "*");
    EXPECT_FALSE(s.Patterns().UseFilter());
    EXPECT_EQ(s.ScanDriveType(), 6);
    EXPECT_EQ(s.Attributes(), 39);
    EXPECT_TRUE(s.SubDirectories());
    EXPECT_EQ(s.ScanDeep(), 0);
    EXPECT_FALSE(s.ScanDrives());
    EXPECT_FALSE(s.CustomScan());
    EXPECT_FALSE(s.ErrorOnFail());
    // The default start path is the working directory of the process, so the expected value is
    // asked for here and not written out.
    EXPECT_EQ(s.StartPath(), fs::current_path().string());
    EXPECT_FALSE(s.Scanning());
    EXPECT_FALSE(s.Paused());
    EXPECT_EQ(s.TotalFiles(), 0);
    EXPECT_EQ(s.TotalFolders(), 0);
    EXPECT_EQ(s.CurrentFileAttribute(), 0);
    EXPECT_EQ(s.CurrentFileSize(), 0);
}

// Leaving out the second argument empties the letters stored by the earlier call: "CD" becomes "".
TEST(Scanner, ScanDrivesWithoutLettersClearsThem) {
    cScanDirectories s;
    s.SetScanDrives(true, "CD");
    EXPECT_EQ(s.DriveLetters(), "CD");
    s.SetScanDrives(false);
    EXPECT_EQ(s.DriveLetters(), "");
}

// With no scan running, a pause request must leave no trace, or the next BeginScanning would
// merely clear it instead of walking. A pause asked inside a running scan's last event does
// survive; PauseAskedAfterTheLastCheckpointOutlivesTheScan covers that.
TEST(Scanner, PauseAndResumeOnAnIdleScannerDoNothing) {
    cScanDirectories s;
    s.PauseScanning();
    EXPECT_FALSE(s.Paused());
    s.ResumeScanning();
    EXPECT_FALSE(s.Paused());
    EXPECT_FALSE(s.Scanning());
}

TEST(Walk, ReportsFoldersAndMatchingFilesThenDoneOnce) {
    // sub/b.TMP matches the lower-case pattern *.tmp, so matching ignores case. The folder named
    // empty holds nothing and is still reported.
    TempTree tree{"a.tmp", "keep.txt", "sub/b.TMP", "sub/deep/c.old", "sub/deep/d.txt", "empty/"};
    Scan scan(tree, "*.tmp|*.old");
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("D"), Strings({".", "sub", "sub/deep", "empty"}));
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp", "sub/b.TMP", "sub/deep/c.old"}));
    ASSERT_FALSE(scan.rec.events.empty());
    EXPECT_EQ(scan.rec.events.front(), "D .");
    // The closing event carries the folder count, then the file count: the root, sub, sub/deep and
    // empty make 4, and three files match.
    EXPECT_EQ(scan.rec.events.back(), "E 4 3");
    EXPECT_EQ(scan.rec.done, 1);
    EXPECT_EQ(scan.s.TotalFolders(), 4);
    EXPECT_EQ(scan.s.TotalFiles(), 3);
    EXPECT_FALSE(scan.s.Scanning());
}

// A removal sets files aside in a staging folder of its own beside them; one
// that a run killed in the middle left behind, or one a removal beside the
// walk uses now, is the removal's bookkeeping, not part of the tree.
TEST(Walk, StagingFoldersOfARemovalAreNeitherEnteredNorReported) {
    // Two near misses stand beside the real staging folders. .fernwick-removing.tmp is a plain
    // file without the hyphen after "removing", and fernwick-removing-not lacks the leading dot.
    // Both must still be reported, so the skip may not rest on a looser match of the name.
    TempTree tree{"a.tmp",
                  ".fernwick-removing-Ab12Cd/set-aside.tmp",
                  "sub/.fernwick-removing-x/b.tmp",
                  "sub/c.tmp",
                  ".fernwick-removing.tmp",
                  "fernwick-removing-not/d.tmp"};
    Scan scan(tree, "*.tmp");
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("D"), Strings({".", "sub", "fernwick-removing-not"}));
    EXPECT_EQ(scan.rec.Sorted("F"),
              Strings({"a.tmp", "sub/c.tmp", ".fernwick-removing.tmp", "fernwick-removing-not/d.tmp"}));
}

// The order in which a directory lists its entries is not fixed, so the test compares positions of
// events and does not expect one exact sequence.
TEST(Walk, DepthFirstEachSubtreeBeforeTheParentsLaterEntries) {
    TempTree tree{"x/1/f.tmp", "x/2/g.tmp", "y/h.tmp"};
    Scan scan(tree, "*.tmp");
    scan.s.BeginScanning();
    // Every event below a folder comes after that folder's event and before the
    // event of any folder that is not below it.
    const auto& ev = scan.rec.events;
    // An event that did not come gets the position ev.size(), which is behind all the real ones.
    auto pos = [&](const std::string& e) { return std::find(ev.begin(), ev.end(), e) - ev.begin(); };
    for (const char* under : {"D x/1", "D x/2", "F x/1/f.tmp", "F x/2/g.tmp"}) {
        EXPECT_GT(pos(under), pos("D x"));
        // If x is walked before y, its contents must come before "D y"; if y goes first, "D x"
        // already lies behind it. Either way y cannot appear in the middle of x's subtree.
        EXPECT_TRUE(pos(under) < pos("D y") || pos("D x") > pos("D y")) << under;
    }
    EXPECT_GT(pos("F x/1/f.tmp"), pos("D x/1"));
    EXPECT_TRUE(pos("F x/1/f.tmp") < pos("D x/2") || pos("D x/1") > pos("D x/2"));
}

// The depth counts levels below the root, and 0 means no limit. With 2, a/b is reported along with
// its file while a/b/c, at level 3, is not. A negative depth shuts out even the root, and turning
// subfolders off beats whatever depth is set.
TEST(Walk, DepthAndSubfolderRules) {
    struct Case {
        const char* name;
        int16_t deep;
        bool subdirs;
        std::vector<std::string> folders;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {"no limit", 0, true, Strings({".", "a", "a/b", "a/b/c"}),
         Strings({"0.tmp", "a/1.tmp", "a/b/2.tmp", "a/b/c/3.tmp"})},
        {"one level", 1, true, Strings({".", "a"}), Strings({"0.tmp", "a/1.tmp"})},
        {"two levels", 2, true, Strings({".", "a", "a/b"}), Strings({"0.tmp", "a/1.tmp", "a/b/2.tmp"})},
        {"negative", -1, true, {}, {}},
        {"root only", 0, false, Strings({"."}), Strings({"0.tmp"})},
        {"root only wins over depth", 5, false, Strings({"."}), Strings({"0.tmp"})},
    };
    TempTree tree{"0.tmp", "a/1.tmp", "a/b/2.tmp", "a/b/c/3.tmp"};
    for (const auto& c : cases) {
        // A new Scan for each case starts with empty events and zero counters. The tree can be
        // shared because no case deletes from it.
        Scan scan(tree, "*.tmp");
        scan.s.SetScanDeep(c.deep);
        scan.s.SetSubDirectories(c.subdirs);
        scan.s.BeginScanning();
        EXPECT_EQ(scan.rec.Sorted("D"), c.folders) << c.name;
        EXPECT_EQ(scan.rec.Sorted("F"), c.files) << c.name;
        EXPECT_EQ(scan.s.TotalFolders(), static_cast<int32_t>(c.folders.size())) << c.name;
        // The done event comes even for the negative depth, where no folder or file was reported.
        EXPECT_EQ(scan.rec.done, 1) << c.name;
    }
}

TEST(Walk, NameMatchingSeveralPatternsIsReportedOncePerPattern) {
    TempTree tree{"a._mp", "b.tmp"};
    // a._mp matches the first and the third pattern and so gets two events; b.tmp matches only the
    // second. TotalFiles therefore ends at 3 with two files on disk: it counts events, not files.
    Scan scan(tree, "*._mp|*.tmp|*._mp");
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a._mp", "a._mp", "b.tmp"}));
    EXPECT_EQ(scan.s.TotalFiles(), 3);
}

TEST(Walk, WithoutFilterEveryFileOnce) {
    // The file named a has no extension, which a filter of "*" must not hold against it.
    TempTree tree{"a", "b.txt", "c/d.tmp"};
    Scan scan(tree, "*");
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a", "b.txt", "c/d.tmp"}));
}

// The same pattern given twice makes two events for x._mp. The deletion has to wait until both are
// over, because the second event still describes the file and a listener may want to open it.
TEST(Walk, DeleteAskedInEitherEventOfADoubleMatchHappensOnceAfterBoth) {
    for (int askIn : {1, 2}) {
        TempTree tree{"x._mp", "y.txt"};
        Scan scan(tree, "*._mp|*._mp");
        int seen = 0;
        bool existedDuringSecond = false;
        bool arrivedSet = false;
        scan.rec.onFile = [&](std::string&, std::string&, bool& del) {
            ++seen;
            // With askIn 1 the flag set in the first event arrives as true in the second. With
            // askIn 2 it arrives as false, is set there, and the file goes afterwards. In both
            // runs the file must still exist at this point.
            if (seen == 2) {
                existedDuringSecond = tree.Exists("x._mp");
                arrivedSet = del;
            }
            if (seen == askIn)
                del = true;
        };
        scan.s.BeginScanning();
        EXPECT_EQ(seen, 2);
        EXPECT_TRUE(existedDuringSecond) << askIn;
        EXPECT_EQ(arrivedSet, askIn == 1) << "the request carries over to the next event of the same file";
        EXPECT_FALSE(tree.Exists("x._mp")) << askIn;
        EXPECT_TRUE(tree.Exists("y.txt"));
        EXPECT_TRUE(scan.s.FileDeleted());
    }
}

TEST(Walk, DeleteRequestDoesNotCarryOverToTheNextFile) {
    TempTree tree{"a.tmp", "b.tmp", "c.tmp"};
    Scan scan(tree, "*.tmp");
    std::vector<bool> arrived;
    // Only the first event asks for a deletion. The flag has to start as false for each new file,
    // or one request would sweep away the files that follow.
    scan.rec.onFile = [&](std::string& file, std::string&, bool& del) {
        arrived.push_back(del);
        if (arrived.size() == 1)
            del = true;
        (void)file;
    };
    scan.s.BeginScanning();
    EXPECT_EQ(arrived, (std::vector<bool>{false, false, false}));
    // Which file comes first depends on the directory order, so the test counts the survivors and
    // does not name the one that went.
    int left = tree.Exists("a.tmp") + tree.Exists("b.tmp") + tree.Exists("c.tmp");
    EXPECT_EQ(left, 2);
}

TEST(Walk, FolderDeleteRemovesOnlyAnEmptyFolder) {
    TempTree tree{"empty/", "full/f.tmp"};
    Scan scan(tree, "*.tmp");
    std::vector<std::pair<std::string, bool>> outcomes;
    // Deletion is asked for each folder but the root. It is tried before the folder's contents are
    // walked, so full still holds f.tmp and stays, and the walk then enters it.
    scan.rec.onFolder = [&](std::string& path, bool&, bool& del) {
        if (scan.rec.Relative(path) != ".")
            del = true;
    };
    scan.rec.onFile = [&](std::string&, std::string& path, bool&) {
        // By the time the file's event comes, FolderDeleted must tell the outcome of the request
        // for full, even if empty was removed successfully just before.
        outcomes.emplace_back(scan.rec.Relative(path), scan.s.FolderDeleted());
    };
    scan.s.BeginScanning();
    EXPECT_FALSE(tree.Exists("empty"));
    EXPECT_TRUE(tree.Exists("full/f.tmp"));
    // The non-empty folder was walked as usual, and its removal had failed.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].first, "full");
    EXPECT_FALSE(outcomes[0].second);
    EXPECT_EQ(scan.rec.Sorted("D"), Strings({".", "empty", "full"}));
}

// Hears the found-file stream, and asks through it for the file to go.
class FoundAsker : public cFoundFileEvents {
public:
    std::function<void()> onFound;
    void FoundFile(const std::string&, const std::string&, bool& Delete) override {
        if (onFound)
            onFound();
        // The request is made after onFound, so a swap done there has already happened when the
        // scanner learns that the file is to go.
        Delete = true;
    }
};

// A listener's request to delete removes the file that was listed or nothing:
// not another file that took its name between the event and the deletion (the
// listener itself renames one over it), nor one in a protected place. Asked
// in CurrentFile or through the found-file stream, the same.
TEST(WalkDelete, RemovesTheFileThatWasListedOrNothing) {
    struct Case {
        const char* name;
        // throughFoundStream picks which listener asks for the deletion, swapInEvent replaces the
        // file while that listener is being called, protectFolder covers d, and removed is the
        // expected outcome.
        bool throughFoundStream, swapInEvent, protectFolder, removed;
    };
    const Case cases[] = {
        {"plain", false, false, false, true},
        {"plain, found stream", true, false, false, true},
        {"swapped in the event", false, true, false, false},
        {"swapped in the found event", true, true, false, false},
        {"in a protected place", false, false, true, false},
        {"in a protected place, found stream", true, false, true, false},
    };
    for (const Case& c : cases) {
        // The text after the equals sign is the file's content. It tells the two files in d apart
        // once one has taken the other's name.
        TempTree tree{"d/a.tmp=listed", "d/b.txt=another", "free/c.txt"};
        Scan scan(tree, "*.tmp");
        if (c.protectFolder)
            scan.s.SetProtectedPlaces(ProtectedPlaces({tree.Path("d")}));
        const auto swap = [&] {
            // The rename replaces the listed file in one step: the path d/a.tmp stays valid but
            // now leads to the former b.txt. A deletion that went by name alone would remove the
            // wrong file.
            if (c.swapInEvent)
                fs::rename(tree.Path("d/b.txt"), tree.Path("d/a.tmp"));
        };
        FoundAsker asker;
        if (c.throughFoundStream) {
            asker.onFound = swap;
            scan.s.SetFoundFileListener(&asker);
        } else {
            scan.rec.onFile = [&](std::string&, std::string&, bool& del) {
                swap();
                del = true;
            };
        }
        scan.s.BeginScanning();
        EXPECT_EQ(scan.rec.Sorted("F"), Strings({"d/a.tmp"})) << c.name;
        EXPECT_EQ(scan.s.FileDeleted(), c.removed) << c.name;
        EXPECT_EQ(tree.Exists("d/a.tmp"), !c.removed) << c.name;
        if (c.swapInEvent) {
            std::ifstream in(tree.Path("d/a.tmp"));
            std::string text;
            in >> text;
            EXPECT_EQ(text, "another") << c.name << ": the file that took the name stays";
        }
        EXPECT_TRUE(tree.Exists("free/c.txt")) << c.name;
        // b.txt beside a removed file, a.tmp where b.txt took its name.
        EXPECT_EQ(EntryNames(tree.Path("d")).size(), c.protectFolder ? 2u : 1u)
            << c.name << ": nothing is left behind in the folder";
    }
}

// A folder removed in its own event is the empty folder that was reported:
// not one that took its name in the event, nor a protected place or a folder
// in one.
TEST(WalkDelete, RemovesTheFolderThatWasReportedOrNothing) {
    struct Case {
        const char* name;
        bool swapInEvent;
        const char* protect; // a protected place, or none
        bool removed;
    };
    const Case cases[] = {
        {"plain", false, nullptr, true},
        {"swapped in the event", true, nullptr, false},
        {"in a protected place", false, "d", false},
        {"a protected place itself", false, "d/empty", false},
        {"beside a protected place", false, "other", true},
    };
    for (const Case& c : cases) {
        // d/empty is the only folder whose deletion is asked for, so d and other must survive in
        // every case.
        TempTree tree{"d/empty/", "other/"};
        Scan scan(tree, "*.tmp");
        if (c.protect)
            scan.s.SetProtectedPlaces(ProtectedPlaces({tree.Path(c.protect)}));
        scan.rec.onFolder = [&](std::string& path, bool&, bool& del) {
            if (scan.rec.Relative(path) != "d/empty")
                return;
            if (c.swapInEvent) {
                // The reported folder moves aside and a new one takes its name. Both are empty, so
                // emptiness and name cannot tell them apart; the scanner has to recognise the
                // folder itself.
                fs::rename(tree.Path("d/empty"), tree.Path("d/was"));
                fs::create_directory(tree.Path("d/empty"));
            }
            del = true;
        };
        scan.s.BeginScanning();
        // The folder other may be reported after d/empty without asking for anything, so the flag
        // has to keep the outcome of the last request until the scan is over.
        EXPECT_EQ(scan.s.FolderDeleted(), c.removed) << c.name;
        EXPECT_EQ(tree.Exists("d/empty"), !c.removed) << c.name;
        EXPECT_EQ(tree.Exists("d/was"), c.swapInEvent) << c.name;
    }
}

TEST(Walk, ChangesTheListenerMakesToItsArgumentsDoNotRedirectTheWalk) {
    TempTree tree{"a/x.tmp", "b.tmp"};
    Scan scan(tree, "*.tmp");
    // The handlers get references they can write to. The walk must go on from its own values: it
    // still enters a, and the deletions hit the listed files and not /nowhere/other.
    scan.rec.onFolder = [](std::string& path, bool&, bool&) { path = "/nowhere"; };
    scan.rec.onFile = [](std::string& file, std::string& path, bool& del) {
        file = "other";
        path = "/nowhere";
        del = true;
    };
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a/x.tmp", "b.tmp"}));
    EXPECT_FALSE(tree.Exists("a/x.tmp"));
    EXPECT_FALSE(tree.Exists("b.tmp"));
    // The root and a are the only folders, and a is reported after the root, so it is the last one
    // scanned whatever the listing order.
    EXPECT_EQ(scan.s.CurrentFolderScanned(), tree.Path("a"));
}

TEST(Walk, CancelInTheRootsFolderEventStopsBeforeAnyFile) {
    TempTree tree{"a.tmp", "b.tmp", "sub/c.tmp"};
    Scan scan(tree, "*.tmp");
    FakePump pump;
    scan.s.SetMessagePump(&pump);
    // Cancelling does not suppress the done event, and the root that was just reported stays
    // counted, hence "E 1 0".
    scan.rec.onFolder = [](std::string&, bool& cancel, bool&) { cancel = true; };
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.events, (std::vector<std::string>{"D .", "E 1 0"}));
    EXPECT_EQ(pump.passes, 1) << "the listing is opened and closed at its first checkpoint";
}

TEST(Walk, CancelFromAFileEventUnwindsEveryLevel) {
    TempTree tree{"a/b/c/one.tmp", "a/b/c/two.tmp", "a/b/three.tmp", "a/four.tmp", "five.tmp", "z/six.tmp"};
    Scan scan(tree, "*.tmp");
    scan.rec.onFile = [&](std::string&, std::string&, bool&) { scan.s.CancelScanning(); };
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F").size(), 1u);
    // How many folders were reported before the first file depends on the listing order, so the
    // count comes from the scanner. If five.tmp comes first, for example, the event is "E 1 1".
    EXPECT_EQ(scan.rec.events.back(), "E " + std::to_string(scan.s.TotalFolders()) + " 1");
    EXPECT_EQ(scan.rec.done, 1);
}

// A cancel request belongs to the running scan. Kept on an idle scanner, it would end the next
// scan before it had reported its files.
TEST(Walk, CancelOnAnIdleScannerDoesNotAffectTheNextScan) {
    TempTree tree{"a.tmp", "s/b.tmp"};
    Scan scan(tree, "*.tmp");
    scan.s.CancelScanning();
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp", "s/b.tmp"}));
}

TEST(Walk, PauseFromThePumpWaitsUntilResumedAndLosesNothing) {
    TempTree tree{"a.tmp", "b.tmp", "s/c.tmp", "s/d.tmp"};
    Scan scan(tree, "*.tmp");
    FakePump pump;
    scan.s.SetMessagePump(&pump);
    std::vector<std::pair<bool, bool>> stateWhileWaiting;
    // The pause is asked for in the middle of the walk, at the third pass through the pump, so
    // entries already reported and entries still to come lie on either side of it.
    pump.onPass = [&] {
        if (pump.passes == 3)
            scan.s.PauseScanning();
    };
    pump.onWait = [&] {
        // A paused walk counts as paused and not as scanning, although BeginScanning has not yet
        // returned.
        stateWhileWaiting.emplace_back(scan.s.Scanning(), scan.s.Paused());
        // The scanner has to keep calling the wait until something resumes it; resuming in the
        // third call makes exactly three waits.
        if (pump.waits == 3)
            scan.s.ResumeScanning();
    };
    scan.s.BeginScanning();
    EXPECT_EQ(pump.waits, 3);
    for (const auto& [scanning, paused] : stateWhileWaiting) {
        EXPECT_FALSE(scanning);
        EXPECT_TRUE(paused);
    }
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp", "b.tmp", "s/c.tmp", "s/d.tmp"}));
    EXPECT_FALSE(scan.s.Paused());
}

TEST(Walk, BeginScanningWhilePausedOnlyResumes) {
    TempTree tree{"a.tmp", "b.tmp", "c.tmp"};
    Scan scan(tree, "*.tmp");
    FakePump pump;
    scan.s.SetMessagePump(&pump);
    int filesAtPause = -1;
    pump.onPass = [&] {
        if (pump.passes == 2)
            scan.s.PauseScanning();
    };
    pump.onWait = [&] {
        filesAtPause = scan.s.TotalFiles();
        // During a pause BeginScanning stands in for ResumeScanning. A fresh start would reset the
        // counters and raise a second done event; here the count stays as it was and the
        // interrupted walk finishes with one.
        scan.s.BeginScanning();
        EXPECT_EQ(scan.s.TotalFiles(), filesAtPause) << "the counters stay";
    };
    scan.s.BeginScanning();
    EXPECT_EQ(pump.waits, 1);
    EXPECT_EQ(scan.rec.done, 1);
    EXPECT_EQ(scan.rec.Sorted("F").size(), 3u);
}

TEST(Walk, BeginScanningWhileWalkingChangesNothing) {
    TempTree tree{"a.tmp", "b.tmp"};
    Scan scan(tree, "*.tmp");
    // Called from inside an event, BeginScanning must return without starting a nested walk, which
    // would otherwise begin again at the root for every file. After the done event has begun a new
    // scan is allowed; see ANewScanFromDoneScanningRunsNestedAndCompletely.
    scan.rec.onFile = [&](std::string&, std::string&, bool&) { scan.s.BeginScanning(); };
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.done, 1);
    EXPECT_EQ(scan.s.TotalFiles(), 2);
}

TEST(Walk, CancelDuringAPauseEndsBoth) {
    TempTree tree{"a.tmp", "b.tmp", "c.tmp", "d.tmp"};
    Scan scan(tree, "*.tmp");
    FakePump pump;
    scan.s.SetMessagePump(&pump);
    pump.onPass = [&] {
        if (pump.passes == 2)
            scan.s.PauseScanning();
    };
    // Cancelling has to release the wait as well as end the walk. If the pause remained, the
    // scanner would go on waiting, as nobody here resumes it.
    pump.onWait = [&] { scan.s.CancelScanning(); };
    scan.s.BeginScanning();
    EXPECT_EQ(pump.waits, 1);
    EXPECT_FALSE(scan.s.Paused());
    EXPECT_LT(scan.s.TotalFiles(), 4);
    EXPECT_EQ(scan.rec.done, 1);
}

TEST(Walk, PauseAskedAfterTheLastCheckpointOutlivesTheScan) {
    // The root is empty and removed in its own event: the walk ends without
    // reaching another checkpoint.
    TempTree outer{"root/"};
    const std::string root = outer.Path("root");
    cScanDirectories s;
    Recorder rec(root);
    FakePump pump;
    s.SetListener(&rec);
    s.SetMessagePump(&pump);
    s.SetStartPath(root);
    rec.onFolder = [&](std::string&, bool&, bool& del) {
        s.PauseScanning();
        del = true;
    };
    s.BeginScanning();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"D .", "E 1 0"}));
    EXPECT_EQ(pump.waits, 0);
    // No checkpoint was left to act on the pause, so there was no wait and the request is still
    // standing after BeginScanning has returned.
    EXPECT_TRUE(s.Paused());
    EXPECT_FALSE(s.Scanning());

    // Adding the file also brings back root, which the first scan removed.
    outer.Add({"root/a.tmp"});
    rec.events.clear();
    rec.onFolder = nullptr;
    s.BeginScanning();
    EXPECT_FALSE(s.Paused());
    EXPECT_TRUE(rec.events.empty()) << "the next BeginScanning only clears the pause";
    // The call before this one was used up by clearing the pause; only this one walks.
    s.BeginScanning();
    EXPECT_EQ(rec.Sorted("F"), Strings({"a.tmp"}));
}

// Hears the found-file stream and logs it beside the Recorder's events: "S <path>
// <first pattern>" for each file.
struct StreamLog : cFoundFileEvents {
    StreamLog(cScanDirectories& scanner, Recorder& rec) : s(scanner), rec(rec) { s.SetFoundFileListener(this); }
    void FoundFile(const std::string& File, const std::string& Path, bool& Delete) override {
        rec.events.push_back("S " + rec.Relative(Path + kSeparator + File) + " " +
                             std::to_string(s.CurrentPatternIndex()));
        // The flag is written for every file, also with false. remove holds bare names without a
        // folder, so one entry applies in any folder. onFound runs last, so an exception from it
        // leaves the event already logged.
        Delete = remove.count(File) > 0;
        if (onFound)
            onFound();
    }
    cScanDirectories& s;
    Recorder& rec;
    std::set<std::string> remove;
    std::function<void()> onFound;
};

// The events that concern one file, in the order they came.
std::vector<std::string> EventsOf(const Recorder& rec, const std::string& file) {
    std::vector<std::string> out;
    // The size check comes first because compare throws when its start lies beyond the end of the
    // string.
    for (const auto& e : rec.events)
        if (e.size() > 2 && e.compare(2, file.size(), file) == 0 &&
            (e.size() == 2 + file.size() || e[2 + file.size()] == ' '))
            out.push_back(e.substr(0, 1) + e.substr(2 + file.size()));
    return out;
}

TEST(Walk, TheFoundFileStreamHearsOfEachFileOnceWithItsFirstPattern) {
    TempTree tree{"a.tmp", "a.bak", "s/b.tmp", "keep.txt", "s/a2.old"};
    struct Case {
        const char* name;
        const char* filter;
        std::map<std::string, std::vector<std::string>> events; // per file: "S i" then one "F" per pattern
    };
    // The index counts patterns from 0 and names the first that matches. In "A*|*.TMP|*.BAK",
    // a.tmp matches patterns 0 and 1 and gives "S 0" and two "F" events, while s/b.tmp matches
    // only pattern 1. s/a2.old matches A* because the pattern is held against the name without its
    // folder.
    const Case cases[] = {
        {"several patterns match one name",
         "A*|*.TMP|*.BAK",
         {{"a.tmp", {"S 0", "F", "F"}},
          {"a.bak", {"S 0", "F", "F"}},
          {"s/b.tmp", {"S 1", "F"}},
          {"s/a2.old", {"S 0", "F"}},
          {"keep.txt", {}}}},
        {"only a later pattern matches", "*.OLD|*.TXT", {{"s/a2.old", {"S 0", "F"}}, {"keep.txt", {"S 1", "F"}}}},
        {"every file", "*", {{"a.tmp", {"S 0", "F"}}, {"keep.txt", {"S 0", "F"}}, {"s/a2.old", {"S 0", "F"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(tree, c.filter);
        StreamLog stream(scan.s, scan.rec);
        scan.s.BeginScanning();
        for (const auto& [file, expected] : c.events)
            EXPECT_EQ(EventsOf(scan.rec, file), expected) << file;
    }
}

TEST(Walk, AFileTheStreamAsksForGoesAfterItsEventsWithoutTouchingTheirDeleteFlag) {
    TempTree tree{"a.tmp", "b.tmp"};
    // a.tmp matches both patterns, so it has two file events after the stream's request. Their
    // flag must still arrive as false: the stream's request is kept apart from the listener's,
    // unlike one made in an earlier event of the same file.
    Scan scan(tree, "*.TMP|A*");
    StreamLog stream(scan.s, scan.rec);
    stream.remove = {"a.tmp"};
    std::vector<bool> deleteArrived;
    scan.rec.onFile = [&](std::string&, std::string&, bool& del) { deleteArrived.push_back(del); };
    scan.s.BeginScanning();
    EXPECT_EQ(deleteArrived, (std::vector<bool>{false, false, false})) << "a.tmp twice, b.tmp once";
    EXPECT_FALSE(fs::exists(tree.Path() + "/a.tmp"));
    EXPECT_TRUE(fs::exists(tree.Path() + "/b.tmp"));
    EXPECT_EQ(scan.s.TotalFiles(), 3) << "the counter still counts every event";
}

TEST(Walk, TheStreamRunsWithoutTheEventListener) {
    TempTree tree{"a.tmp", "s/b.tmp"};
    cScanDirectories s;
    // This Recorder is not set as the scanner's listener and serves only as a place for the stream
    // to write, so no folder, file or done events may appear.
    Recorder log(tree.Path());
    StreamLog stream(s, log);
    s.SetStartPath(tree.Path());
    s.SetFilter("*.tmp");
    s.BeginScanning();
    std::sort(log.events.begin(), log.events.end());
    EXPECT_EQ(log.events, (std::vector<std::string>{"S a.tmp 0", "S s/b.tmp 0"}));
}

// A handler's exception ends the walk and reaches the caller whichever event
// threw it, with read-ahead threads running or not; the scanner is then idle
// and the next scan walks the whole tree.
TEST(Walk, AListenersExceptionEndsTheWalkAndReachesTheCaller) {
    TempTree tree{"a.tmp", "s/b.tmp", "s/t/c.tmp", "u/d.tmp"};
    const char* const throwers[] = {"file", "folder", "found", "done"};
    for (const char* thrower : throwers) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(thrower) + " threads " + std::to_string(threads));
            Scan scan(tree, "*.tmp");
            StreamLog stream(scan.s, scan.rec);
            scan.s.SetThreads(threads);
            const std::string what = thrower;
            // Each handler calls this with its own event name, and only the one that matches the
            // current thrower raises the exception, with that name as its text.
            auto fail = [what](const char* event) {
                if (what == event)
                    throw std::runtime_error(what);
            };
            scan.rec.onFile = [&](std::string&, std::string&, bool&) { fail("file"); };
            scan.rec.onFolder = [&](std::string& path, bool&, bool&) {
                // Throwing at s and not at the root makes sure the walk is already under way when
                // the exception comes.
                if (scan.rec.Relative(path) == "s")
                    fail("folder");
            };
            stream.onFound = [&] { fail("found"); };
            scan.rec.onDone = [&](int32_t&, int32_t&) { fail("done"); };
            try {
                scan.s.BeginScanning();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), what);
            }
            EXPECT_FALSE(scan.s.Scanning());
            // The Recorder counts the done event before it calls onDone, so a throw from there
            // still leaves 1. An exception from another event must skip the done event altogether.
            EXPECT_EQ(scan.rec.done, what == "done" ? 1 : 0);
            if (what != "done") {
                EXPECT_LT(scan.rec.Sorted("F").size(), 4u) << "the walk went on";
            }

            // Assigning a new Recorder clears the events and drops the throwing handlers, while
            // the object keeps the address that the scanner and the stream hold. onFound belongs
            // to the stream and needs clearing separately.
            scan.rec = Recorder(tree.Path());
            stream.onFound = nullptr;
            scan.s.BeginScanning();
            EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp", "s/b.tmp", "s/t/c.tmp", "u/d.tmp"}));
            EXPECT_EQ(scan.rec.done, 1);
        }
    }
}

// A counter already includes the item whose event is running: the first folder sees 1, not 0.
TEST(Walk, CountersSeeTheItemBeingReportedAndStayAfterTheScan) {
    TempTree tree{"a.tmp", "s/b.tmp"};
    Scan scan(tree, "*.tmp");
    std::vector<int32_t> folderCounts, fileCounts;
    scan.rec.onFolder = [&](std::string&, bool&, bool&) { folderCounts.push_back(scan.s.TotalFolders()); };
    scan.rec.onFile = [&](std::string&, std::string&, bool&) { fileCounts.push_back(scan.s.TotalFiles()); };
    scan.s.BeginScanning();
    EXPECT_EQ(folderCounts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(fileCounts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(scan.s.TotalFiles(), 2);
    EXPECT_EQ(scan.s.TotalFolders(), 2);
}

TEST(Walk, DoneScanningArgumentsAreTheCounters) {
    TempTree tree{"a.tmp"};
    Scan scan(tree, "*.tmp");
    // Both arguments refer to the counters themselves, so what the handler writes is what
    // TotalFolders and TotalFiles return after the scan.
    scan.rec.onDone = [](int32_t& folders, int32_t& files) {
        folders = 100;
        files = 200;
    };
    scan.s.BeginScanning();
    EXPECT_EQ(scan.s.TotalFolders(), 100);
    EXPECT_EQ(scan.s.TotalFiles(), 200);
}

TEST(Walk, ANewScanFromDoneScanningRunsNestedAndCompletely) {
    TempTree tree{"a.tmp"};
    Scan scan(tree, "*.tmp");
    scan.rec.onDone = [&](int32_t&, int32_t&) {
        // Only the first done event starts another scan; without this condition each nested scan
        // would start the next without end. One Recorder hears both, which is why a.tmp appears
        // twice.
        if (scan.rec.done == 1)
            scan.s.BeginScanning();
    };
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.done, 2);
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp", "a.tmp"}));
}

TEST(Roots, MissingStartPathRaisesNothingOrErrorSeventySix) {
    TempTree tree;
    const std::string missing = tree.Path("not-there");
    Scan scan(tree);
    scan.s.SetStartPath(missing);
    // Without ErrorOnFail a missing start path ends quietly, and not even a done event is raised.
    // With it, the same call throws a cScanError that carries the path, and the scanner is idle
    // afterwards.
    scan.s.BeginScanning();
    EXPECT_TRUE(scan.rec.events.empty());
    EXPECT_EQ(scan.s.TotalFolders(), 0);

    scan.s.SetErrorOnFail(true);
    try {
        scan.s.BeginScanning();
        FAIL() << "no error";
    } catch (const cScanError& e) {
        EXPECT_EQ(e.Number(), 76);
        EXPECT_EQ(e.Path(), missing);
    }
    EXPECT_FALSE(scan.s.Scanning());
    EXPECT_TRUE(scan.rec.events.empty());
}

TEST(Roots, ArgumentsOfBeginScanningStaySet) {
    TempTree tree{"sub/a.old", "sub/b.tmp"};
    Scan scan(tree);
    scan.s.BeginScanning(tree.Path("sub"), "*.old");
    EXPECT_EQ(scan.s.StartPath(), tree.Path("sub"));
    // The filter is kept in upper case, so it does not read back as it was passed in.
    EXPECT_EQ(scan.s.Filter(), "*.OLD");
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"sub/a.old"}));
}

TEST(Roots, EmptyFolderRootIsReportedAndDone) {
    TempTree tree;
    Scan scan(tree);
    scan.s.BeginScanning();
    EXPECT_EQ(scan.rec.events, (std::vector<std::string>{"D .", "E 1 0"}));
}

TEST(Roots, AttributeBitSixteenIsClearedForGood) {
    TempTree tree{"a.tmp"};
    Scan scan(tree, "*.tmp");
    scan.s.SetAttributes(16);
    scan.s.BeginScanning();
    // 16 was the only bit set, so clearing it leaves 0, and the setting itself stays changed after
    // the scan.
    EXPECT_EQ(scan.s.Attributes(), 0);
    // With a zero mask, every file here still has a non-zero attribute word.
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"a.tmp"}));
}

TEST(CurrentItem, DescribesTheRootDuringItsFolderEventAndTheFileDuringItsOwn) {
    TempTree tree;
    tree.Add({"sub/"});
    {
        // The inner block closes the stream before the scan, so that all 1200000 bytes have been
        // written when the size is read.
        std::ofstream big(tree.Path("big.tmp"), std::ios::binary);
        big << std::string(1200000, 'x');
    }
    tree.Add({"empty.tmp"});
    Scan scan(tree, "*.tmp");
    int32_t rootAttribute = 0;
    std::vector<std::pair<std::string, int64_t>> sizes;
    std::vector<std::string> scannedNames;
    scan.rec.onFolder = [&](std::string& path, bool&, bool&) {
        if (scan.rec.Relative(path) == ".")
            rootAttribute = scan.s.CurrentFileAttribute();
        else
            EXPECT_TRUE(scan.s.CurrentFileAttribute() & 16) << "a subfolder's own entry";
    };
    scan.rec.onFile = [&](std::string& file, std::string&, bool&) {
        sizes.emplace_back(file, scan.s.CurrentFileSize());
        const std::string field = scan.s.CurrentFileScanned();
        EXPECT_EQ(field.size(), 260u);
        // The name comes in a field of fixed width, 260 characters; the part before the first null
        // character is the name itself.
        scannedNames.push_back(field.substr(0, field.find('\0')));
        EXPECT_EQ(scannedNames.back(), file);
        EXPECT_FALSE(scan.s.CurrentFileAttribute() & 16);
    };
    scan.s.BeginScanning();
    EXPECT_TRUE(rootAttribute & 16);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::pair<std::string, int64_t>>{{"big.tmp", 1200000}, {"empty.tmp", 0}}));
}

TEST(CurrentItem, DateAndTimeAreLocalAutomationDates) {
    TempTree tree{"noon.tmp"};
    // Noon local time on 1 January 2000.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 100 and 0 mean January 2000. The -1 for
    // tm_isdst lets mktime work out whether daylight saving time applies.
    tm.tm_year = 100;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    fs::last_write_time(tree.Path("noon.tmp"), std::chrono::file_clock::from_sys(when));
    Scan scan(tree, "*.tmp");
    // time7 starts at -1 because the expected result is 0; a handler that did not run could not
    // pass for a correct answer.
    double date = 0, time = 0, date7 = 0, time7 = -1;
    scan.rec.onFile = [&](std::string&, std::string&, bool&) {
        date = scan.s.CurrentFileDate();
        time = scan.s.CurrentFileTime();
        date7 = scan.s.CurrentFileDate(7);
        time7 = scan.s.CurrentFileTime(7);
    };
    scan.s.BeginScanning();
    // Automation dates count days from 30 December 1899 and hold the time as a fraction of a day,
    // so noon is 0.5. Dates before that day are negative, as with 1601 below.
    EXPECT_EQ(date, 36526.0); // 1 January 2000
    EXPECT_DOUBLE_EQ(time, 0.5);
    // With the argument 7 the scanner returns 1 January 1601 and a time of zero in place of the
    // file's write time.
    EXPECT_EQ(date7, AutomationDate(1601, 1, 1));
    EXPECT_EQ(date7, -109205.0);
    EXPECT_EQ(time7, 0.0);
}

} // namespace
} // namespace fernwick::test

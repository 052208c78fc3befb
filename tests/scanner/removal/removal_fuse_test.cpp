// Removal on file systems that are not a local disk: renameat2's flags refused
// (NFS, 9p, many FUSE file systems), no birth time, an inode number given to
// the next new file at once. The tests' own pass-through file system shows a
// temporary folder so (FuseMount.h); what another writer of the file system
// does is done in the folder behind it, as another NFS client would.
#include "FuseMount.h"
#include "ReadAheadFixture.h"
#include "RemovalPlatform.h"
#include "ScanFixture.h"

#include "RemovalService.h"
#include "SafeRemove.h"
#include "TestPlatform.h"

#include <atomic>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

namespace fernwick::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Each file's content below `folder`, by its path there (staging folders and
// the Trash included), so that a file is found wherever it went.
std::multimap<std::string, std::string> Everything(const std::string& folder) {
    std::multimap<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (!e.is_directory() && !e.is_symlink())
            out.emplace(Slurp(e.path().string()), fs::relative(e.path(), folder).string());
    return out;
}

#define MOUNT_OR_SKIP(mount)                                                                                           \
    do {                                                                                                               \
        if (!(mount).Mounted())                                                                                        \
            GTEST_SKIP() << (mount).WhyNot();                                                                          \
    } while (false)

// The file system refuses what the removal would use first: the tests
// below are about what it does instead.
TEST(RemovalWithoutRenameFlags, TheFileSystemRefusesTheFlagsAndKeepsNoBirthTime) {
    FuseMount mount({.refuseRenameFlags = true});
    MOUNT_OR_SKIP(mount);
    Write(mount.Path("a"), "a");
    EXPECT_NE(::renameat2(AT_FDCWD, mount.Path("a").c_str(), AT_FDCWD, mount.Path("b").c_str(), RENAME_NOREPLACE), 0);
    EXPECT_EQ(errno, EINVAL);
    struct statx st;
    ASSERT_EQ(::statx(AT_FDCWD, mount.Path("a").c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st), 0);
    EXPECT_FALSE(st.stx_mask & STATX_BTIME);
}

// Another writer of the folder swaps the found file's name with a precious
// file's over and over while the file is removed, deleted or sent to the
// Trash. Whatever the timing, the precious file is never deleted nor put in
// the Trash, and "removed" means the found file left its folder.
void RemoveWhileNamesAreSwapped(Disposal disposal) {
    TestTrash trash;
    FuseMount mount({.refuseRenameFlags = true});
    MOUNT_OR_SKIP(mount);
    int removed = 0;
    for (int trial = 0; trial < 60 && !::testing::Test::HasFailure(); ++trial) {
        const std::string folder = "t" + std::to_string(trial);
        fs::create_directories(mount.Path(folder));
        Write(mount.Path(folder + "/a.tmp"), "found");
        Write(mount.Path(folder + "/keep.doc"), "precious " + std::to_string(trial));
        const Found found = ScanFor(mount.Path(folder), "*.tmp").at("a.tmp");
        NameSwapper swapper(mount.Behind(folder + "/a.tmp"), mount.Behind(folder + "/keep.doc"));
        swapper.WaitFor(1 + trial % 7);
        const RemoveOutcome outcome = cSafeRemover(ProtectedPlaces::SystemDefaults(), disposal)
                                          .Remove(found.root, found.folder, found.name, found.id);
        swapper.Stop();

        const auto all = Everything(mount.Path());
        const std::string precious = "precious " + std::to_string(trial);
        ASSERT_EQ(all.count(precious), 1u) << "trial " << trial << ": " << Describe(outcome);
        const std::string where = all.find(precious)->second;
        EXPECT_TRUE(where == folder + "/keep.doc" || where == folder + "/a.tmp" ||
                    where == folder + "/a.tmp (restored)")
            << "trial " << trial << ": the precious file stands at " << where;
        const auto inFolder = Everything(mount.Path(folder));
        const bool foundStays =
            std::any_of(inFolder.begin(), inFolder.end(), [](const auto& e) { return e.first == "found"; });
        EXPECT_EQ(foundStays, outcome.result != RemoveResult::Removed)
            << "trial " << trial << ": " << Describe(outcome);
        if (outcome.result == RemoveResult::Removed) {
            ++removed;
            if (disposal == Disposal::Trash) {
                EXPECT_EQ(Slurp(trash.FileAt(outcome.trashed).string()), "found") << "trial " << trial;
            }
        }
        for (const auto& e : fs::directory_iterator(mount.Path(folder)))
            EXPECT_FALSE(e.path().filename().string().starts_with(".fernwick-removing-"))
                << "trial " << trial << ": " << e.path();
    }
    EXPECT_GT(removed, 0) << "the found file was never removed: the test shows nothing";
}

TEST(RemovalWithoutRenameFlags, AFileSwappedInWhileTheFoundOneIsDeletedIsNeverLost) {
    RemoveWhileNamesAreSwapped(Disposal::Delete);
}

TEST(RemovalWithoutRenameFlags, AFileSwappedInWhileTheFoundOneGoesToTheTrashIsNeverLost) {
    RemoveWhileNamesAreSwapped(Disposal::Trash);
}

// With nothing swapped, the file goes as it goes on a local disk: deleted, or
// into the mount's Trash with its info file, and back again by Undo.
TEST(RemovalWithoutRenameFlags, DeletesTrashesAndRestores) {
    TestTrash trash;
    FuseMount mount({.refuseRenameFlags = true});
    MOUNT_OR_SKIP(mount);
    Write(mount.Path("gone.tmp"), "12345");
    Write(mount.Path("trashed.tmp"), "1234567");
    auto found = ScanFor(mount.Path(), "*.tmp");
    {
        cRemovalService deleting(ProtectedPlaces::SystemDefaults(), Disposal::Delete, trash.JournalFolder());
        const Found& gone = found.at("gone.tmp");
        EXPECT_EQ(deleting.Remove(gone.root, gone.folder, gone.name, gone.id, 5).fate, FileOutcome::Fate::Removed);
        EXPECT_FALSE(fs::exists(mount.Path("gone.tmp")));
        EXPECT_EQ(deleting.Finish().bytes, 5);
    }
    FileOutcome outcome;
    {
        cRemovalService trashing(ProtectedPlaces::SystemDefaults(), Disposal::Trash, trash.JournalFolder());
        const Found& t = found.at("trashed.tmp");
        outcome = trashing.Remove(t.root, t.folder, t.name, t.id, 7);
        ASSERT_EQ(outcome.fate, FileOutcome::Fate::Removed) << outcome.reason;
        EXPECT_FALSE(fs::exists(mount.Path("trashed.tmp")));
        EXPECT_EQ(Slurp(mount.Path(".Trash-" + std::to_string(::geteuid()) + "/files/" + outcome.removal.trashed.name)),
                  "1234567");
        EXPECT_TRUE(trash.HasInfoFile(outcome.removal.trashed));
        EXPECT_EQ(trashing.Finish().bytes, 7);
    }
    for (const auto& e : fs::directory_iterator(mount.Path()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".fernwick-removing-")) << e.path();

    cRemovalService undoing(ProtectedPlaces(), Disposal::Trash, trash.JournalFolder());
    const RestoreTally tally = undoing.Undo();
    ASSERT_EQ(tally.restored.size(), 1u);
    EXPECT_EQ(Slurp(mount.Path("trashed.tmp")), "1234567");
    EXPECT_FALSE(trash.HasInfoFile(outcome.removal.trashed));
}

// Without birth times, a file deleted after the scan and a new one written
// under its name can share the inode number (the mount gives it again at
// once): what the scan saw of the file (its size and last write) tells them
// apart, and the new file stays, deleted or trashed.
TEST(RemovalWithoutBirthTimes, ANewFileThatTookTheNameAndTheInodeNumberStays) {
    struct Case {
        const char* name;
        std::string newContent;
        bool sameWriteTime; // the new file's last write set to the found one's
    };
    const std::vector<Case> cases = {
        {"new work of another size", "real work, not junk at all", false},
        {"the same size, written later", "54321", false},
        {"another size, at the same last write", "real work written at the same instant", true},
    };
    for (const Disposal disposal : {Disposal::Delete, Disposal::Trash}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (disposal == Disposal::Trash ? ", to the Trash" : ", deleted"));
            TestTrash trash;
            FuseMount mount({.refuseRenameFlags = false, .reuseInodes = true});
            MOUNT_OR_SKIP(mount);
            Write(mount.Path("a.tmp"), "12345");
            const Found found = ScanFor(mount.Path(), "*.tmp").at("a.tmp");
            ASSERT_FALSE(found.id.birth.valid);
            struct stat before;
            ASSERT_EQ(::lstat(mount.Path("a.tmp").c_str(), &before), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            fs::remove(mount.Path("a.tmp"));
            Write(mount.Path("a.tmp"), c.newContent);
            if (c.sameWriteTime) {
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, mount.Path("a.tmp").c_str(), times, 0), 0);
            }
            struct stat after;
            ASSERT_EQ(::lstat(mount.Path("a.tmp").c_str(), &after), 0);
            ASSERT_EQ(after.st_ino, before.st_ino) << "the new file took the inode number";

            cRemovalService service(ProtectedPlaces::SystemDefaults(), disposal, trash.JournalFolder());
            const FileOutcome outcome = service.Remove(found.root, found.folder, found.name, found.id, 5);
            EXPECT_EQ(outcome.fate, FileOutcome::Fate::Stayed);
            EXPECT_EQ(outcome.removal.result, RemoveResult::Changed) << outcome.reason;
            EXPECT_EQ(Slurp(mount.Path("a.tmp")), c.newContent);
            EXPECT_EQ(service.Finish().bytes, 0);
        }
    }
}

// A walk on such a file system, with removals asked for in its events: with
// whole folders read by threads and played back, the walk hears what the walk
// alone hears and removes the same files, each from the folder it was listed
// in (taken again through the file system's own lookups).
TEST(WalkWithoutRenameFlags, PlayedBackHearsAndRemovesWhatTheWalkAloneDoes) {
    FuseMount mount({});
    MOUNT_OR_SKIP(mount);
    for (const char* side : {"alone", "played"}) {
        fs::create_directory(fs::path(mount.Path()) / side);
        MakeWide(fs::path(mount.Path()) / side, 4, 3);
    }
    auto walk = [&](const char* side, bool played) {
        WalkSetup setup;
        setup.deleteFiles = ".bak";
        setup.leaveFilesAlone = played;
        Result r = WalkTree(mount.Path() + "/" + side, played ? 4 : 1, setup);
        // Inode numbers and times are the copy's own.
        for (auto& e : r.events)
            e = e.substr(0, e.find(" ["));
        return r;
    };
    const Result alone = walk("alone", false);
    const Result played = walk("played", true);
    EXPECT_EQ(played.events, alone.events);
    EXPECT_GT(played.takenOver, 20) << "next to nothing was played back";
    int left = 0, bak = 0;
    for (const auto& e : fs::recursive_directory_iterator(mount.Path())) {
        left += e.path().extension() == ".tmp" ? 1 : 0;
        bak += e.path().extension() == ".bak" ? 1 : 0;
    }
    EXPECT_EQ(bak, 0) << "a file asked for was not removed";
    EXPECT_EQ(left, 2 * (4 + 16 + 64));
}

// Threads left to the scanner on a file system whose listings take long (a
// disk that seeks, a far server), in a process held to two cores: the walk
// starts with as many threads as cores, and the rest once it finds folders
// slow to read.
TEST(WalkOnASlowFileSystem, ThreadsBeyondTheCoresStartOnceFoldersAreSlowToRead) {
    FuseMount mount({.refuseRenameFlags = false, .reuseInodes = false, .slowListings = true});
    MOUNT_OR_SKIP(mount);
    MakeWide(mount.Path(), 4, 4); // 340 folders
    const int status = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            cpu_set_t two;
            CPU_ZERO(&two);
            CPU_SET(0, &two);
            CPU_SET(1, &two);
            if (::sched_setaffinity(0, sizeof two, &two) != 0 || platform::UsableCores() != 2)
                ::_exit(77);
            const int picked = cScanDirectories::DefaultThreads(mount.Path());
            if (picked <= 2)
                ::_exit(78); // nothing beyond the cores to start
            cScanDirectories s;
            FullRecorder rec(s, mount.Path());
            s.SetListener(&rec);
            s.SetStartPath(mount.Path());
            s.SetFilter("*.tmp");
            s.SetEventsLeaveFilesAlone(true);
            std::thread([] {}).join();
            const std::size_t before = ThreadCount();
            std::size_t first = 0, most = 0;
            int folders = 0;
            rec.onFolder = [&](std::string&, bool&, bool&) {
                const std::size_t now = ThreadCount();
                if (++folders == 4)
                    first = now;
                most = std::max(most, now);
            };
            s.BeginScanning();
            if (s.TotalFolders() != 1 + 4 + 16 + 64 + 256)
                ::_exit(1);
            // The walk and one reading beside it at first; all of them later.
            if (first != before + 1)
                ::_exit(2);
            ::_exit(most == before + static_cast<std::size_t>(picked) - 1 ? 0 : 3);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 99;
    }();
    if (status == 77 || status == 78)
        GTEST_SKIP() << "cannot hold the test to two cores with threads beyond them to start";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace fernwick::test

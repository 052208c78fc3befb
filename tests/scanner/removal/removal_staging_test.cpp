// Removal on POSIX moves a found file into a staging folder beside it before it
// checks and deletes it there: what only that shows. Someone swapping names
// while a file is removed, an entry that fails the check where it was set aside
// and must go back (beside its name when the name was taken meanwhile), names
// planted where a staging folder would go, and no staging folder left behind.
#include "ScanFixture.h"
#include "TestPlatform.h"

#include "SafeRemove.h"
#include "PosixSeams.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <set>
#include <thread>

namespace fernwick::test {
namespace {

constexpr std::string_view kStagingPrefix = ".fernwick-removing-";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a folder holds: each file's name and content, "<folder>" for a folder,
// "<link>" for a link.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink())
            out[name] = "<link>";
        else if (e.is_directory())
            out[name] = "<folder>";
        else
            out[name] = Slurp(e.path().string());
    }
    return out;
}

std::vector<std::string> StagingFolders(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& [name, content] : Contents(folder))
        if (name.starts_with(kStagingPrefix))
            out.push_back(name);
    return out;
}

std::vector<std::string> Named(const std::map<std::string, std::string>& contents, const std::string& content) {
    std::vector<std::string> names;
    for (const auto& [name, what] : contents)
        if (what == content)
            names.push_back(name);
    return names;
}

RemoveOutcome Remove(const Found& f) { return RemoveFoundFile(f.root, f.folder, f.name, f.id); }

// Another process swaps the found file's name with a decoy's over and over
// while the file is removed. Whatever the timing, the decoy is never deleted,
// and "removed" means the found file is gone.
TEST(SafeRemoveStaging, ADecoySwappedInWhileTheFileIsRemovedIsNeverDeleted) {
    for (int trial = 0; trial < 200 && !HasFailure(); ++trial) {
        TempTree tree{"f.tmp=found", "decoy=decoy"};
        const Found found = ScanFor(tree.Path(), "*.tmp").at("f.tmp");
        std::atomic<bool> stop = false;
        std::atomic<int> swaps = 0;
        std::thread swapper([&, a = tree.Path("f.tmp"), b = tree.Path("decoy")] {
            while (!stop)
                if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
        });
        while (swaps == 0)
            std::this_thread::yield();
        const RemoveOutcome outcome = Remove(found);
        stop = true;
        swapper.join();

        const auto contents = Contents(tree.Path());
        EXPECT_EQ(Named(contents, "decoy").size(), 1u) << "trial " << trial << ": " << Describe(outcome);
        EXPECT_EQ(Named(contents, "found").empty(), outcome.result == RemoveResult::Removed)
            << "trial " << trial << ": " << Describe(outcome);
        EXPECT_TRUE(StagingFolders(tree.Path()).empty()) << "trial " << trial;
    }
}

// The entry that stands under the name is not the file that was found, seen
// before it is moved or only where it was set aside: it ends up under its name
// untouched, or beside it when the name was taken meanwhile, and nothing is
// overwritten.
TEST(SafeRemoveStaging, AnEntryThatIsNotTheFileFoundGoesBack) {
    struct Case {
        const char* name;
        std::vector<std::string> extra; // more of the tree
        // Before the removal, on the tree.
        std::function<void(TempTree&)> before;
        // Once the entry is set aside, on its staging folder's handle and its name there.
        std::function<void(TempTree&, int, const std::string&)> aside;
        RemoveResult expected;
        std::map<std::string, std::string> after; // the folder afterwards
        std::string movedTo;
    };
    const auto swapWithDecoy = [](TempTree& t, int staging, const std::string& name) {
        ASSERT_EQ(renameat2(staging, name.c_str(), AT_FDCWD, t.Path("decoy").c_str(), RENAME_EXCHANGE), 0);
    };
    const auto takeTheName = [](TempTree& t) { t.Add({"f.tmp=newcomer"}); };
    const std::vector<Case> cases = {
        {"replaced before the removal: never moved",
         {},
         [](TempTree& t) {
             fs::rename(t.Path("f.tmp"), t.Path("old"));
             t.Add({"f.tmp=newcomer"});
         },
         {},
         RemoveResult::Replaced,
         {{"f.tmp", "newcomer"}, {"old", "found"}, {"decoy", "decoy"}},
         ""},
        {"swapped for the decoy after the check: the decoy goes back to the name",
         {},
         {},
         swapWithDecoy,
         RemoveResult::Replaced,
         {{"f.tmp", "decoy"}, {"decoy", "found"}},
         ""},
        {"swapped, and the name taken meanwhile: the decoy goes beside it",
         {},
         {},
         [&](TempTree& t, int staging, const std::string& name) {
             swapWithDecoy(t, staging, name);
             takeTheName(t);
         },
         RemoveResult::Replaced,
         {{"f.tmp", "newcomer"}, {"f.tmp (restored)", "decoy"}, {"decoy", "found"}},
         "f.tmp (restored)"},
        {"swapped, and the name and the first name beside it taken",
         {"f.tmp (restored)=earlier"},
         {},
         [&](TempTree& t, int staging, const std::string& name) {
             swapWithDecoy(t, staging, name);
             takeTheName(t);
         },
         RemoveResult::Replaced,
         {{"f.tmp", "newcomer"}, {"f.tmp (restored)", "earlier"}, {"f.tmp (restored 2)", "decoy"}, {"decoy", "found"}},
         "f.tmp (restored 2)"},
        {"made read-only after the check: it goes back",
         {},
         {},
         [](TempTree&, int staging, const std::string& name) {
             ASSERT_EQ(fchmodat(staging, name.c_str(), 0444, 0), 0);
         },
         RemoveResult::ReadOnly,
         {{"f.tmp", "found"}, {"decoy", "decoy"}},
         ""},
    };
    for (const auto& c : cases) {
        TempTree tree{"f.tmp=found", "decoy=decoy"};
        for (const auto& e : c.extra)
            tree.Add({e});
        const Found found = ScanFor(tree.Path(), "*.tmp").at("f.tmp");
        if (c.before)
            c.before(tree);
        Seams seams({{}, [&](int staging, const std::string& name) {
                         if (c.aside)
                             c.aside(tree, staging, name);
                     }});
        const RemoveOutcome outcome = Remove(found);
        EXPECT_EQ(outcome.result, c.expected) << c.name;
        EXPECT_EQ(outcome.movedTo, c.movedTo) << c.name;
        if (!c.movedTo.empty()) {
            EXPECT_NE(Describe(outcome).find('"' + c.movedTo + '"'), std::string::npos) << c.name;
        }
        EXPECT_EQ(Contents(tree.Path()), c.after) << c.name;
        chmod(tree.Path("f.tmp").c_str(), 0644);
    }
}

// Removing files of several folders in a row: each folder is left without a
// staging folder once the remover has moved on, and the last one when it goes;
// whatever it opened is closed again.
TEST(SafeRemoveStaging, NoStagingFolderIsLeftBehind) {
    TempTree tree{"a/1.tmp", "a/2.tmp", "a/locked.tmp", "a/3.tmp", "b/1.tmp", "b/2.tmp"};
    chmod(tree.Path("a/locked.tmp").c_str(), 0444);
    const auto found = ScanFor(tree.Path(), "*.tmp");
    const std::size_t handles = OpenHandleCount();
    {
        cSafeRemover remover;
        const auto remove = [&](const std::string& rel) {
            const Found& f = found.at(rel);
            return remover.Remove(f.root, f.folder, f.name, f.id).result;
        };
        for (const char* rel : {"a/1.tmp", "a/2.tmp", "a/3.tmp"})
            EXPECT_EQ(remove(rel), RemoveResult::Removed) << rel;
        EXPECT_EQ(remove("a/locked.tmp"), RemoveResult::ReadOnly);
        EXPECT_EQ(remove("b/1.tmp"), RemoveResult::Removed);
        EXPECT_EQ(Contents(tree.Path("a")), (std::map<std::string, std::string>{{"locked.tmp", ""}}));
        EXPECT_EQ(remove("b/2.tmp"), RemoveResult::Removed);
    }
    EXPECT_TRUE(Contents(tree.Path("b")).empty());
    EXPECT_EQ(OpenHandleCount(), handles);
    chmod(tree.Path("a/locked.tmp").c_str(), 0644);
}

// Anyone who may write the folder can plant an entry under a name a staging
// folder might take. A planted file, folder or link is never written to,
// entered or followed: the staging folder goes under another name.
TEST(SafeRemoveStaging, PlantedStagingNamesAreLeftAlone) {
    TempTree tree{"scan/f.tmp", "scan/.fernwick-removing-file=planted", "scan/.fernwick-removing-folder/", "outside/"};
    ASSERT_EQ(symlink(tree.Path("outside").c_str(), tree.Path("scan/.fernwick-removing-link").c_str()), 0);
    ASSERT_EQ(symlink("missing", tree.Path("scan/.fernwick-removing-dangling").c_str()), 0);
    const Found found = ScanFor(tree.Path("scan"), "*.tmp").at("f.tmp");
    std::vector<std::string> names = {".fernwick-removing-file", ".fernwick-removing-folder", ".fernwick-removing-link",
                                      ".fernwick-removing-dangling", ".fernwick-removing-free"};
    std::vector<std::string> tried;
    Seams seams({[&] {
                     tried.push_back(names.at(tried.size()));
                     return tried.back();
                 },
                 {}});
    EXPECT_EQ(Remove(found).result, RemoveResult::Removed);
    EXPECT_EQ(tried, names);
    EXPECT_EQ(Contents(tree.Path("scan")), (std::map<std::string, std::string>{
                                               {".fernwick-removing-file", "planted"},
                                               {".fernwick-removing-folder", "<folder>"},
                                               {".fernwick-removing-link", "<link>"},
                                               {".fernwick-removing-dangling", "<link>"},
                                           }));
    EXPECT_TRUE(Contents(tree.Path("scan/.fernwick-removing-folder")).empty());
    EXPECT_TRUE(Contents(tree.Path("outside")).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Path("missing"))));
}

// A run killed while it removed files of a folder leaves its staging folder
// there, empty when it was killed between two files. The next removal in that
// folder takes it away, and only such a one: a staging folder that holds an
// entry, that another removal is using right now, or that is not ours in
// owner or mode is left as it is.
TEST(SafeRemoveStaging, StagingFoldersThatAKilledRunLeftEmptyAreRemoved) {
    TempTree tree{"scan/f.tmp", "scan/g.tmp", "scan/.fernwick-removing-holds/keep=kept"};
    const std::string scan = tree.Path("scan");
    const auto make = [&](const std::string& name, mode_t mode) {
        ASSERT_EQ(mkdir((scan + "/" + name).c_str(), 0700), 0);
        ASSERT_EQ(chmod((scan + "/" + name).c_str(), mode), 0);
    };
    make(".fernwick-removing-killed", 0700);
    make(".fernwick-removing-killed2", 0700);
    make(".fernwick-removing-shared", 0755);
    chmod((scan + "/.fernwick-removing-holds").c_str(), 0700);
    make(".fernwick-removing-other", 0700);
    ASSERT_EQ(chown((scan + "/.fernwick-removing-other").c_str(), 54321, 54321), 0);
    ASSERT_EQ(symlink(tree.Path("scan/.fernwick-removing-holds").c_str(), (scan + "/.fernwick-removing-link").c_str()),
              0);
    const auto found = ScanFor(scan, "*.tmp");
    // Another removal is at work in the folder: its staging folder is empty
    // between two files, and in use.
    cSafeRemover other;
    const Found& g = found.at("g.tmp");
    const std::set<std::string> planted = {".fernwick-removing-killed", ".fernwick-removing-killed2",
                                           ".fernwick-removing-shared", ".fernwick-removing-holds",
                                           ".fernwick-removing-other",  ".fernwick-removing-link"};
    std::string othersStaging;
    {
        Seams seams({{}, [&](int, const std::string&) {
                         for (const auto& name : StagingFolders(scan))
                             if (!planted.count(name))
                                 othersStaging = name;
                     }});
        ASSERT_EQ(other.Remove(g.root, g.folder, g.name, g.id).result, RemoveResult::Removed);
    }
    ASSERT_FALSE(othersStaging.empty());

    EXPECT_EQ(Remove(found.at("f.tmp")).result, RemoveResult::Removed);
    auto left = StagingFolders(scan);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {".fernwick-removing-holds", ".fernwick-removing-link",
                                         ".fernwick-removing-other", ".fernwick-removing-shared", othersStaging};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(Slurp(scan + "/.fernwick-removing-holds/keep"), "kept");
}

} // namespace
} // namespace fernwick::test

// Protected places: which paths they cover, the system's own list, and the
// absolute folder of a found file that they are asked about.
#include "ScanFixture.h"

#include "FileFacts.h"
#include "ProtectedPlaces.h"
#include "SafeRemove.h"

#ifndef _WIN32
#include "PrivateMounts.h"

#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace fernwick::test {
namespace {

// What a scan of `root` with `places` said of each file: whether its folder is
// a protected place by identity, by the file's path below the root.
std::map<std::string, bool> MarkedByScan(const std::string& root, const ProtectedPlaces& places) {
    cScanDirectories s;
    Recorder rec(root);
    std::map<std::string, bool> marked;
    rec.onFile = [&](std::string& file, std::string& path, bool&) {
        marked[rec.Relative(path + kSeparator + file)] = s.CurrentFileInProtectedPlace();
    };
    s.SetListener(&rec);
    s.SetProtectedPlaces(places);
    s.SetStartPath(root);
    s.BeginScanning();
    return marked;
}

// What a remover with `places` does with each file a scan of `root` found.
std::map<std::string, RemoveResult> RemovedWith(const std::string& root, const ProtectedPlaces& places) {
    std::map<std::string, RemoveResult> results;
    cSafeRemover remover(places);
    for (const auto& [rel, f] : ScanFor(root))
        results[rel] = remover.Remove(f.root, f.folder, f.name, f.id).result;
    return results;
}

TEST(ProtectedPlaces, ThePlaceAndWhatLiesBelowItAreCoveredNothingElse) {
    const ProtectedPlaces places(
        {"/usr", "/var", "!/var/tmp", "/srv/data/", "/opt/keep", "!/opt/keep/cache", "/opt/keep/cache/hot"});
    struct Case {
        const char* path;
        bool covered;
    };
    const Case cases[] = {
        {"/usr", true},
        {"/usr/lib/x86_64-linux-gnu", true},
        {"/usr/", true},
        {"/usrlocal", false}, // a folder whose name only starts like a place
        {"/us", false},
        {"/", false},
        {"/home/moss/usr", false},
        {"/var/log", true},
        {"/var/tmp", false},
        {"/var/tmp/old", false},
        {"/var/tmpfiles", true}, // not /var/tmp itself
        {"/srv/data", true},     // a place written with a trailing separator
        {"/srv/data/x", true},
        {"/srv/database", false},
        {"/opt/keep/cache/cold", false}, // taken out below a place
        {"/opt/keep/cache/hot/a", true}, // and put back deeper still
        {"/opt/keep/other", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(places.Covers(c.path), c.covered) << c.path;
    EXPECT_FALSE(ProtectedPlaces().Covers("/usr")) << "an empty list protects nothing";
}

TEST(ProtectedPlaces, WindowsPathsCompareWithoutCaseAndEitherSeparator) {
    if (kSeparator != '\\')
        GTEST_SKIP() << "only Windows compares paths without regard to case";
    const ProtectedPlaces places({"C:\\Windows", "C:\\Program Files"});
    EXPECT_TRUE(places.Covers("c:\\windows\\System32"));
    EXPECT_TRUE(places.Covers("C:/Program Files/App"));
    EXPECT_FALSE(places.Covers("C:\\Program Files (x86)\\App"));
    EXPECT_FALSE(places.Covers("D:\\Windows"));
}

TEST(ProtectedPlaces, TheListSurvivesItsTextForm) {
    const ProtectedPlaces places({"/usr", "!/var/tmp", "/weird place/with  blanks"});
    const ProtectedPlaces back = ProtectedPlaces::FromText(places.Text());
    EXPECT_EQ(back.Entries(), places.Entries());
    EXPECT_EQ(ProtectedPlaces::FromText("  /usr \r\n\n\t/etc\n").Entries(), (std::vector<std::string>{"/usr", "/etc"}));
}

TEST(ProtectedPlaces, TheSystemsOwnFoldersAreProtected) {
    const ProtectedPlaces places = ProtectedPlaces::SystemDefaults();
    ASSERT_FALSE(places.Entries().empty());
    if (kSeparator == '/') {
        for (const char* path : {"/usr/lib/x86_64-linux-gnu", "/etc/ssl", "/boot", "/opt/app", "/var/lib/dpkg", "/bin",
                                 "/sbin", "/snap/core", "/proc/1", "/sys/class", "/dev/shm"})
            EXPECT_TRUE(places.Covers(path)) << path;
        for (const char* path : {"/var/tmp", "/var/tmp/x", "/tmp", "/home/moss", "/root", "/srv", "/mnt/usb"})
            EXPECT_FALSE(places.Covers(path)) << path;
    } else {
        // Under Wine, the Windows folder and Program Files exist as on Windows.
        const std::string windows = places.Entries().front();
        EXPECT_TRUE(places.Covers(windows + "\\system32"));
        EXPECT_FALSE(places.Covers("C:\\users"));
    }
}

TEST(ProtectedPlaces, AFoundFilesFolderIsMadeAbsoluteFromTheRootAsTheScanTookIt) {
    TempTree tree{"real/sub/deeper/"};
    const std::string real = ProtectedPlaces::AbsoluteFolder(tree.Path("real"), tree.Path("real"));
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(ProtectedPlaces::AbsoluteFolder(tree.Path("real"),
                                              tree.Path("real") + kSeparator + "sub" + kSeparator + "deeper"),
              real + kSeparator + "sub" + kSeparator + "deeper");
    EXPECT_EQ(ProtectedPlaces::AbsoluteFolder(tree.Path("missing"), tree.Path("missing")), "");
    EXPECT_EQ(ProtectedPlaces::AbsoluteFolder(tree.Path("real"), tree.Path("elsewhere")), "")
        << "a folder that is not below the root";
    EXPECT_EQ(ProtectedPlaces::AbsoluteFolder(tree.Path("real"), tree.Path("realm")), "")
        << "a sibling whose name starts like the root's";
    if (kSeparator == '/') {
        // A root given through a link, or relative to the current folder, is
        // resolved: a scan of "/usr" under another name is still a scan of /usr.
        std::filesystem::create_directory_symlink(tree.Path("real"), tree.Path("alias"));
        EXPECT_EQ(ProtectedPlaces::AbsoluteFolder(tree.Path("alias"), tree.Path("alias") + "/sub"), real + "/sub");
        const ProtectedPlaces places({real});
        EXPECT_TRUE(places.Covers(ProtectedPlaces::AbsoluteFolder(tree.Path("alias"), tree.Path("alias") + "/sub")));
    }
}

// A folder reached under another name is the same folder: a link given as the
// root, or a place named through a link, protects by the folder it leads to.
// The walk marks the files (the window shows them without a tick box) and a
// removal refuses them; a folder taken out below the place stays open.
TEST(PlaceIdentities, AProtectedFolderReachedThroughALinkIsProtected) {
    TempTree tree{"real/a.tmp", "real/sub/b.tmp", "real/open/c.tmp"};
    for (const char* link : {"alias", "alias2"}) {
        std::error_code ec;
        std::filesystem::create_directory_symlink(tree.Path("real"), tree.Path(link), ec);
        if (ec)
            GTEST_SKIP() << "no link to a folder can be made here: " << ec.message();
    }
    struct Case {
        const char* name;
        std::string place, root;
    };
    const Case cases[] = {
        {"a link as the root, the place by its own path", tree.Path("real"), tree.Path("alias")},
        {"the place named through a link, the folder scanned by its own path", tree.Path("alias"), tree.Path("real")},
        {"both through links of their own", tree.Path("alias"), tree.Path("alias2")},
    };
    const std::map<std::string, bool> marks = {{"a.tmp", true}, {"sub/b.tmp", true}, {"open/c.tmp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtectedPlaces places({c.place, "!" + c.place + kSeparator + "open"});
        EXPECT_EQ(MarkedByScan(c.root, places), marks);
        const auto results = RemovedWith(c.root, places);
        EXPECT_EQ(results.at("a.tmp"), RemoveResult::Protected);
        EXPECT_EQ(results.at("sub/b.tmp"), RemoveResult::Protected);
        EXPECT_EQ(results.at("open/c.tmp"), RemoveResult::Removed) << "taken out below the place";
        EXPECT_TRUE(tree.Exists("real/a.tmp"));
        EXPECT_TRUE(tree.Exists("real/sub/b.tmp"));
        EXPECT_FALSE(tree.Exists("real/open/c.tmp"));
        tree.Add({"real/open/c.tmp"});
    }
    EXPECT_EQ(MarkedByScan(tree.Path("alias"), ProtectedPlaces()),
              (std::map<std::string, bool>{{"a.tmp", false}, {"sub/b.tmp", false}, {"open/c.tmp", false}}))
        << "no places, nothing marked";
}

#ifndef _WIN32
// A bind mount of a folder at another folder, undone however the test ends;
// made before the tree is removed, so that the tree's removal never walks
// into the folder bound.
class BindMount {
public:
    BindMount(const std::string& folder, const std::string& at) : at_(at) {
        if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            error_ = errno;
    }
    ~BindMount() {
        if (error_ == 0)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    int Error() const { return error_; }

private:
    std::string at_;
    int error_ = 0;
};
#endif

// The same folder bound at another folder (as a container or a chroot sees
// it): the bound view of a protected place, a root inside it, and the bound
// view of a folder above a place are all protected; beside the place nothing is.
TEST(PlaceIdentities, AProtectedFolderReachedThroughABindMountIsProtected) {
#ifdef _WIN32
    GTEST_SKIP() << "bind mounts are POSIX's";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may bind a folder";
    TempTree tree{"outer/place/a.tmp", "outer/place/sub/b.tmp", "outer/beside/c.tmp", "view/", "above/"};
    const BindMount view(tree.Path("outer/place"), tree.Path("view"));
    if (view.Error())
        GTEST_SKIP() << "cannot bind a folder here: " << std::strerror(view.Error());
    const BindMount above(tree.Path("outer"), tree.Path("above"));
    ASSERT_EQ(above.Error(), 0) << std::strerror(above.Error());
    const ProtectedPlaces places({tree.Path("outer/place")});

    struct Case {
        const char* name;
        std::string root;
        std::map<std::string, bool> marks;
    };
    const Case cases[] = {
        {"the place bound elsewhere", tree.Path("view"), {{"a.tmp", true}, {"sub/b.tmp", true}}},
        {"a root below the bound place", tree.Path("view/sub"), {{"b.tmp", true}}},
        {"a folder above the place bound elsewhere",
         tree.Path("above"),
         {{"place/a.tmp", true}, {"place/sub/b.tmp", true}, {"beside/c.tmp", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkedByScan(c.root, places), c.marks);
        for (const auto& [rel, result] : RemovedWith(c.root, places))
            EXPECT_EQ(result, c.marks.at(rel) ? RemoveResult::Protected : RemoveResult::Removed) << rel;
        tree.Add({"outer/beside/c.tmp"});
    }
    EXPECT_TRUE(tree.Exists("outer/place/a.tmp"));
    EXPECT_TRUE(tree.Exists("outer/place/sub/b.tmp"));
#endif
}

// A folder below a protected place that a mount shows on its own, as
// /var/lib/x bound at /mnt/k: no protected folder lies on the way up from the
// mount point, yet it is the place's folder. And a folder bound into a place
// from elsewhere on its file system is the place's where it lies too. The scan
// marks their files and a removal refuses them, whatever root or way reaches
// them (--apply goes down from "/"); a folder taken out below the place stays
// open. The mounts are the test's own, in a namespace of its own.
TEST(PlaceIdentities, AFolderBelowAPlaceBoundOnItsOwnIsProtected) {
#ifdef _WIN32
    GTEST_SKIP() << "bind mounts are POSIX's";
#else
    TempTree tree{"place/x/a.tmp", "place/x/sub/b.tmp", "place/x/open/c.tmp", "place/y/", "user/y/d.tmp", "user/e.tmp",
                  "view/"};
    const ProtectedPlaces places({tree.Path("place"), "!" + tree.Path("place/x/open")});
    const auto run = InPrivateMounts([&] {
        for (const auto& [folder, at] : {std::pair{"place/x", "view"}, std::pair{"user/y", "place/y"}})
            ASSERT_EQ(::mount(tree.Path(folder).c_str(), tree.Path(at).c_str(), nullptr, MS_BIND, nullptr), 0)
                << folder << ": " << std::strerror(errno);
        struct Case {
            const char* name;
            std::string root;
            std::map<std::string, bool> marks;
        };
        const Case cases[] = {
            {"the folder bound below the place, as the root",
             tree.Path("view"),
             {{"a.tmp", true}, {"sub/b.tmp", true}, {"open/c.tmp", false}}},
            {"a root inside it", tree.Path("view/sub"), {{"b.tmp", true}}},
            {"a folder bound into the place, scanned where else it lies",
             tree.Path("user"),
             {{"y/d.tmp", true}, {"e.tmp", false}}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(MarkedByScan(c.root, places), c.marks);
            // The way down from "/" passes the mount point.
            cSafeRemover remover(places);
            for (const auto& [rel, f] : ScanFor(c.root))
                EXPECT_EQ(remover.Remove("/", f.folder, f.name, f.id).result,
                          c.marks.at(rel) ? RemoveResult::Protected : RemoveResult::Removed)
                    << "from /: " << rel;
            tree.Add({"place/x/open/c.tmp", "user/e.tmp"});
            for (const auto& [rel, result] : RemovedWith(c.root, places))
                EXPECT_EQ(result, c.marks.at(rel) ? RemoveResult::Protected : RemoveResult::Removed) << rel;
            tree.Add({"place/x/open/c.tmp", "user/e.tmp"});
        }
    });
    if (run == PrivateMounts::Unavailable)
        GTEST_SKIP() << "no mounts of the test's own here (only root may bind a folder)";
    EXPECT_EQ(run, PrivateMounts::Passed);
    for (const char* kept : {"place/x/a.tmp", "place/x/sub/b.tmp", "user/y/d.tmp"})
        EXPECT_TRUE(tree.Exists(kept)) << kept;
#endif
}

} // namespace
} // namespace fernwick::test

// Protected places: which paths they cover, the system's own list, and the
// absolute folder of a found file that they are asked about.
#include "ScanFixture.h"

#include "FileFacts.h"
#include "ProtectedPlaces.h"

namespace fernwick::test {
namespace {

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

} // namespace
} // namespace fernwick::test

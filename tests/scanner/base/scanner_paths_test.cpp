// Paths.h: one table of paths, each with what POSIX and what Windows make of
// it, run natively and under Wine; the build's platform picks the column.
#include "FileFacts.h"
#include "Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace fernwick::test {
namespace {

// Reads the platform off kSeparator at run time instead of a preprocessor switch, so both columns
// of each table are compiled in every build and only one of them is compared.
bool OnWindows() { return kSeparator == '\\'; }

// The views point at string literals, which live as long as the program, so the tables need no
// storage of their own for the texts.
struct Expect {
    // The start of the path as it is written, separators included: "C:/Users/a.tmp" has "C:/" on
    // Windows, while "d:x\a.tmp" has only "d:". Empty means a relative path.
    std::string_view root;
    // The names after the root. Doubled and trailing separators give no empty entry, so
    // "/tmp//sub/" is just "tmp" and "sub".
    std::vector<std::string_view> components;
    // The cut at the last separator. A path that ends in one has an empty name: "/tmp//sub/"
    // splits into "/tmp//sub" and "", the doubled separator inside staying as written. A root's
    // own separator stays with the folder, as in "C:\" for "C:\a.tmp".
    std::string_view folder, name; // SplitName
    // Differs from the folder when the path ends in a separator: "/tmp//sub/" has the folder
    // "/tmp//sub" but the parent "/tmp". A root alone and a single relative name have no parent,
    // so it is empty for them.
    std::string_view parent;
    // The root with a separator at its end, added where the path has none: "C:" gives "C:\" and
    // "\\server\share" gives "\\server\share\". It stays empty for a relative path.
    std::string_view rootFolder;
};

struct Case {
    const char* what;
    std::string_view path;
    Expect posix, windows;
};

// What a report, a root given on the command line or a resolved folder may
// hold. On POSIX a backslash and a colon are characters of a name.
const Case kCases[] = {
    {"the root", "/", {"/", {}, "/", "", "", "/"}, {"/", {}, "/", "", "", "/"}},
    {"a file at the top", "/a.tmp", {"/", {"a.tmp"}, "/", "a.tmp", "/", "/"}, {"/", {"a.tmp"}, "/", "a.tmp", "/", "/"}},
    {"a file in folders",
     "/tmp/sub/a.tmp",
     {"/", {"tmp", "sub", "a.tmp"}, "/tmp/sub", "a.tmp", "/tmp/sub", "/"},
     {"/", {"tmp", "sub", "a.tmp"}, "/tmp/sub", "a.tmp", "/tmp/sub", "/"}},
    {"doubled and trailing separators",
     "/tmp//sub/",
     {"/", {"tmp", "sub"}, "/tmp//sub", "", "/tmp", "/"},
     {"/", {"tmp", "sub"}, "/tmp//sub", "", "/tmp", "/"}},
    {"a relative name", "a.tmp", {"", {"a.tmp"}, "", "a.tmp", "", ""}, {"", {"a.tmp"}, "", "a.tmp", "", ""}},
    {"a relative folder with a separator at its end",
     "Downloads/x/",
     {"", {"Downloads", "x"}, "Downloads/x", "", "Downloads", ""},
     {"", {"Downloads", "x"}, "Downloads/x", "", "Downloads", ""}},
    {"a backslash",
     "a\\b.tmp",
     {"", {"a\\b.tmp"}, "", "a\\b.tmp", "", ""},
     {"", {"a", "b.tmp"}, "a", "b.tmp", "a", ""}},
    {"the current drive's root",
     "\\x\\a.tmp",
     {"", {"\\x\\a.tmp"}, "", "\\x\\a.tmp", "", ""},
     {"\\", {"x", "a.tmp"}, "\\x", "a.tmp", "\\x", "\\"}},
    {"a drive",
     "C:\\Users\\a.tmp",
     {"", {"C:\\Users\\a.tmp"}, "", "C:\\Users\\a.tmp", "", ""},
     {"C:\\", {"Users", "a.tmp"}, "C:\\Users", "a.tmp", "C:\\Users", "C:\\"}},
    {"a file at a drive's top",
     "C:\\a.tmp",
     {"", {"C:\\a.tmp"}, "", "C:\\a.tmp", "", ""},
     {"C:\\", {"a.tmp"}, "C:\\", "a.tmp", "C:\\", "C:\\"}},
    {"a drive alone", "C:", {"", {"C:"}, "", "C:", "", ""}, {"C:", {}, "C:", "", "", "C:\\"}},
    {"a drive's current folder",
     "d:x\\a.tmp",
     {"", {"d:x\\a.tmp"}, "", "d:x\\a.tmp", "", ""},
     {"d:", {"x", "a.tmp"}, "d:x", "a.tmp", "d:x", "d:\\"}},
    {"a drive written with slashes",
     "C:/Users/a.tmp",
     {"", {"C:", "Users", "a.tmp"}, "C:/Users", "a.tmp", "C:/Users", ""},
     {"C:/", {"Users", "a.tmp"}, "C:/Users", "a.tmp", "C:/Users", "C:/"}},
    {"a colon that is no drive", "1:\\a", {"", {"1:\\a"}, "", "1:\\a", "", ""}, {"", {"1:", "a"}, "1:", "a", "1:", ""}},
    {"a share",
     "\\\\server\\share\\dir\\a.tmp",
     {"", {"\\\\server\\share\\dir\\a.tmp"}, "", "\\\\server\\share\\dir\\a.tmp", "", ""},
     {"\\\\server\\share\\",
      {"dir", "a.tmp"},
      "\\\\server\\share\\dir",
      "a.tmp",
      "\\\\server\\share\\dir",
      "\\\\server\\share\\"}},
    {"a file at a share's top",
     "\\\\server\\share\\a.tmp",
     {"", {"\\\\server\\share\\a.tmp"}, "", "\\\\server\\share\\a.tmp", "", ""},
     {"\\\\server\\share\\", {"a.tmp"}, "\\\\server\\share\\", "a.tmp", "\\\\server\\share\\", "\\\\server\\share\\"}},
    {"a share alone",
     "\\\\server\\share",
     {"", {"\\\\server\\share"}, "", "\\\\server\\share", "", ""},
     {"\\\\server\\share", {}, "\\\\server\\share", "", "", "\\\\server\\share\\"}},
    {"a share written with slashes",
     "//server/share/a.tmp",
     {"/", {"server", "share", "a.tmp"}, "//server/share", "a.tmp", "//server/share", "/"},
     {"//server/share/", {"a.tmp"}, "//server/share/", "a.tmp", "//server/share/", "//server/share/"}},
    {"a long path on a drive",
     "\\\\?\\C:\\dir\\a.tmp",
     {"", {"\\\\?\\C:\\dir\\a.tmp"}, "", "\\\\?\\C:\\dir\\a.tmp", "", ""},
     {"\\\\?\\C:\\", {"dir", "a.tmp"}, "\\\\?\\C:\\dir", "a.tmp", "\\\\?\\C:\\dir", "\\\\?\\C:\\"}},
    {"a long path on a share",
     "\\\\?\\UNC\\server\\share\\a.tmp",
     {"", {"\\\\?\\UNC\\server\\share\\a.tmp"}, "", "\\\\?\\UNC\\server\\share\\a.tmp", "", ""},
     {"\\\\?\\UNC\\server\\share\\",
      {"a.tmp"},
      "\\\\?\\UNC\\server\\share\\",
      "a.tmp",
      "\\\\?\\UNC\\server\\share\\",
      "\\\\?\\UNC\\server\\share\\"}},
    {"a device",
     "\\\\.\\PhysicalDrive0",
     {"", {"\\\\.\\PhysicalDrive0"}, "", "\\\\.\\PhysicalDrive0", "", ""},
     {"\\\\.\\PhysicalDrive0", {}, "\\\\.\\PhysicalDrive0", "", "", "\\\\.\\PhysicalDrive0\\"}},
};

// The expectations carry no message of their own, so the trace with the row's description and path
// is what tells which row failed.
TEST(Paths, RootsComponentsAndParentsOfEveryKindOfPath) {
    for (const auto& c : kCases) {
        const Expect& e = OnWindows() ? c.windows : c.posix;
        SCOPED_TRACE(std::string(c.what) + ": " + std::string(c.path));
        EXPECT_EQ(paths::Root(c.path), e.root);
        // The table has no column for this: a path counts as absolute exactly when it has a root.
        // That includes "d:x\a.tmp" on Windows, whose root is "d:".
        EXPECT_EQ(paths::IsAbsolute(c.path), !e.root.empty());
        EXPECT_EQ(paths::RootFolder(c.path), e.rootFolder);
        EXPECT_EQ(paths::Components(c.path), e.components);
        const auto split = paths::SplitName(c.path);
        EXPECT_EQ(split.folder, e.folder);
        EXPECT_EQ(split.name, e.name);
        EXPECT_EQ(paths::Parent(c.path), e.parent);
        // Taken apart and put together again, a path names the same place.
        if (!split.name.empty() && !split.folder.empty()) {
            // Components are compared rather than text, because Join may write another separator
            // than the path had: on Windows "C:/Users" and "a.tmp" become "C:/Users\a.tmp". Rows
            // with an empty folder are left out, since Join would put a separator in front and
            // turn "a.tmp" into "/a.tmp".
            EXPECT_EQ(paths::Components(paths::Join(split.folder, split.name)), e.components);
        }
    }
}

// Separators at the end go, except one that belongs to the root. On Windows "\\server\share\\"
// therefore loses one backslash and keeps the other, while on POSIX it stays whole, since its
// backslashes are part of a name.
TEST(Paths, TrimmingKeepsARootsOwnSeparator) {
    struct Trim {
        std::string_view path, posix, windows;
    };
    const Trim cases[] = {
        {"/", "/", "/"},
        {"///", "/", "///"}, // Windows: a share with neither server nor share name
        {"/tmp//", "/tmp", "/tmp"},
        {"a/", "a", "a"},
        {"C:\\", "C:\\", "C:\\"},
        {"C:\\x\\\\", "C:\\x\\\\", "C:\\x"},
        {"\\\\server\\share\\\\", "\\\\server\\share\\\\", "\\\\server\\share\\"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths::TrimSeparators(c.path), OnWindows() ? c.windows : c.posix) << c.path;
}

// A separator is added only if the folder does not already end in one that the platform knows.
// "C:\" thus gets a slash on POSIX, where the backslash is a plain character, and none on Windows.
// An empty folder ends in no separator, so it gets one too.
TEST(Paths, JoinPutsOneSeparatorBetweenFolderAndName) {
    struct Joined {
        std::string_view folder, name, posix, windows;
    };
    const Joined cases[] = {
        {"/", "a.tmp", "/a.tmp", "/a.tmp"},
        {"/tmp", "a.tmp", "/tmp/a.tmp", "/tmp\\a.tmp"},
        {"Downloads/", "a.tmp", "Downloads/a.tmp", "Downloads/a.tmp"},
        {"C:\\", "a.tmp", "C:\\/a.tmp", "C:\\a.tmp"},
        {"C:/Users/", "a.tmp", "C:/Users/a.tmp", "C:/Users/a.tmp"},
        {"", "a.tmp", "/a.tmp", "\\a.tmp"},
    };
    for (const auto& c : cases) {
        const std::string_view want = OnWindows() ? c.windows : c.posix;
        EXPECT_EQ(paths::Join(c.folder, c.name), want) << c.folder << " + " << c.name;
        // Append changes its argument in place, so it works on a copy of the folder, and it must
        // arrive at the same text as Join.
        std::string appended(c.folder);
        paths::Append(appended, c.name);
        EXPECT_EQ(appended, want);
    }
    EXPECT_EQ(paths::Separator(), kSeparator);
}

TEST(Paths, OnlyTheSystemsSeparatorsSeparate) {
    EXPECT_TRUE(paths::IsSeparator('/'));
    EXPECT_EQ(paths::IsSeparator('\\'), OnWindows());
    // The character is shown as a number because '\0' would be unreadable in a failure message.
    for (char c : {':', 'a', '.', '\0', '?'})
        EXPECT_FALSE(paths::IsSeparator(c)) << static_cast<int>(c);
}

// On Windows std::filesystem::path reads a plain char string in the system's narrow encoding, not
// as UTF-8. The Greek name tells whether the bytes were taken as UTF-8, and filename() whether the
// path was also split in the right place.
TEST(Paths, AFilesystemPathNamesTheFileOfTheBytes) {
    const std::string greek = "/tmp/\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.tmp";
    const auto path = paths::FilesystemPath(greek);
    const std::u8string back = path.u8string();
    EXPECT_EQ(std::string(back.begin(), back.end()), greek);
    const std::u8string name = path.filename().u8string();
    EXPECT_EQ(std::string(name.begin(), name.end()), "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.tmp");
    if (!OnWindows()) {
        // POSIX names are bytes: one that is no UTF-8 is handed on as it is.
        const std::string bytes = "/tmp/\xff\xfe.tmp";
        // The bytes 0xFF and 0xFE never occur in UTF-8. POSIX keeps a path as bytes, so they must
        // come back unchanged. Windows keeps it as UTF-16, for which they would have to be decoded
        // first, hence the condition.
        const std::u8string kept = paths::FilesystemPath(bytes).u8string();
        EXPECT_EQ(std::string(kept.begin(), kept.end()), bytes);
    }
}

} // namespace
} // namespace fernwick::test

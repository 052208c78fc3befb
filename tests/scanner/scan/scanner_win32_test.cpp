// What only Windows can show: drive letters and their kinds, the attribute word
// as the system keeps it, read-only files, reparse points, paths past 260
// characters, 8.3 names, special folders, and the text at the wide API.
#include "Win32Fixture.h"

#include "Walk.h"
#include "Account.h"

#include <shlobj.h>
// windows.h names DeleteFile as a macro; here it is also the platform Folder's.
#undef DeleteFile

#include <map>

namespace fernwick::test {
namespace {

namespace win32 = platform::win32;

// Ties a cScanDirectories to the Recorder that hears its events. The constructor body runs once
// both members exist, so the address given to SetListener is that of a finished Recorder. The
// scanner keeps that address until BeginScanning, so a Scan must stay where it was made: a copy's
// scanner would report to the first object's rec. Tests set the callbacks on rec after
// construction and before they start the scan.
struct Scan {
    explicit Scan(const std::string& root, const std::string& filter = "*") : rec(root) {
        s.SetListener(&rec);
        s.SetStartPath(root);
        s.SetFilter(filter);
    }
    cScanDirectories s;
    Recorder rec;
};

// The prefix lets the wide calls take paths past MAX_PATH, but it also turns off the system's own
// tidying of the path. What goes in must therefore be absolute already, with single backslashes
// and no "." or ".." parts.
std::wstring LongForm(const std::wstring& path) { return L"\\\\?\\" + path; }

// ---------------------------------------------------------------------------
// Text and paths at the boundary

TEST(Win32Text, NamesSurviveTheTripThroughUtf8) {
    struct Case {
        const char* name;
        std::wstring wide;
        std::string utf8;
    };
    // The pair row shows a true surrogate pair joined into one character: 0xD83D gives 0x3D << 10
    // = 0xF400, 0xDE00 gives 0x200, and with 0x10000 added that is U+1F600, four bytes in UTF-8.
    // The lone and reversed units cannot be joined, so each is written as three bytes of its own,
    // 0xD800 as ed a0 80.
    const Case cases[] = {
        {"ASCII", L"junk.tmp", "junk.tmp"},
        {"Latin", L"\u00e9t\u00e9.tmp", "\xc3\xa9t\xc3\xa9.tmp"},
        {"CJK", L"\u65e5\u672c.tmp", "\xe6\x97\xa5\xe6\x9c\xac.tmp"},
        {"pair", std::wstring{0xD83D, 0xDE00}, "\xf0\x9f\x98\x80"},
        // NTFS takes any 16-bit units; a lone surrogate keeps its own three bytes.
        {"lone high", std::wstring{L'a', 0xD800, L'b'},
         "a\xed\xa0\x80"
         "b"},
        {"lone low", std::wstring{0xDC00}, "\xed\xb0\x80"},
        {"reversed pair", std::wstring{0xDE00, 0xD83D}, "\xed\xb8\x80\xed\xa0\xbd"},
    };
    for (const auto& c : cases) {
        // Both directions are checked on the same row, so a name read from the system and handed
        // back to it is unit for unit the one on disk, even where it is not valid UTF-16.
        EXPECT_EQ(Narrow(c.wide), c.utf8) << c.name;
        EXPECT_EQ(Wide(c.utf8), c.wide) << c.name;
    }
}

TEST(Win32Text, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // The literal is split because a hex escape runs on for as long as hex digits follow: written
    // in one piece, the "b" would become part of \xff.
    EXPECT_EQ(Wide("a\xff"
                   "b"),
              (std::wstring{L'a', 0xFFFD, L'b'}));
    // Bad input is replaced byte by byte, not sequence by sequence: the two bytes of the overlong
    // form give two U+FFFD, and so do the two bytes left of the three-byte character on the next
    // line.
    EXPECT_EQ(Wide("\xc0\xaf"), (std::wstring{0xFFFD, 0xFFFD})) << "an overlong form";
    EXPECT_EQ(Wide("\xe6\x97"), (std::wstring{0xFFFD, 0xFFFD})) << "a cut-off character";
}

// Takes the place of the system's full-path lookup, so that the expected results do not hang on
// the current folder of the machine. It acts as if the current folder were D:\work: "relative\dir"
// becomes "D:\work\relative\dir", while share paths and rooted drive paths come back as they are.
std::wstring FakeAbsolute(const std::wstring& path) {
    // This answers for the root of the current drive. An empty text would fall through to the last
    // line and give "D:\work\", so the "" row of the test below holds only if LongPath asks for
    // "\" in its place.
    if (path == L"\\")
        return L"D:\\";
    if (path.size() > 1 && path[0] == L'\\' && path[1] == L'\\')
        return path;
    // A bare "C:" has two characters and fails this test, so it would end up as "D:\work\C:".
    // LongPath has to make it a root before it asks here, or the first two rows of the test below
    // fail.
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\')
        return path;
    return L"D:\\work\\" + path;
}

// Besides adding the prefix, the table fixes what must not get it: a path that has it already is
// not given a second one, and a "\\.\" device path stays in its own namespace. A share loses its
// two leading backslashes and gets "UNC\" in their place.
TEST(Win32Paths, EveryPathIsHandedOnInItsLongForm) {
    const std::pair<std::string, std::wstring> cases[] = {
        {"C:", L"\\\\?\\C:\\"}, // a drive is its root, not its current folder
        {"c:", L"\\\\?\\c:\\"},
        {"C:\\", L"\\\\?\\C:\\"},
        {"", L"\\\\?\\D:\\"}, // the root of the current drive
        {"C:\\Users\\Zo\xc3\xab", L"\\\\?\\C:\\Users\\Zo\u00eb"},
        {"\\\\server\\share\\dir", L"\\\\?\\UNC\\server\\share\\dir"},
        {"relative\\dir", L"\\\\?\\D:\\work\\relative\\dir"},
        {"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {"\\\\.\\PhysicalDrive0", L"\\\\.\\PhysicalDrive0"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(win32::LongPath(path, &FakeAbsolute), expected) << path;
}

TEST(Win32Paths, JoinAddsOneBackslash) {
    // A drive root ends in a backslash already and a deeper folder does not, so Join has to look
    // at the end of the first part. Under the "\\?\" prefix the system does not collapse a doubled
    // separator, which is why the exact text matters.
    EXPECT_EQ(win32::Join(L"\\\\?\\C:\\", L"a"), L"\\\\?\\C:\\a");
    EXPECT_EQ(win32::Join(L"\\\\?\\C:\\dir", L"a"), L"\\\\?\\C:\\dir\\a");
}

TEST(Win32Paths, TheSystemsOwnFullPathIsUsed) {
    TempTree tree;
    wchar_t saved[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    // The current folder belongs to the whole process. It is saved before this line and put back
    // before the result is compared, so that a failed expectation leaves the other tests where
    // they were and the tree can be removed, since Windows keeps a folder that is some process's
    // current one.
    ASSERT_TRUE(::SetCurrentDirectoryW(tree.Root().wstring().c_str()));
    const std::wstring full = win32::LongPath("sub");
    ::SetCurrentDirectoryW(saved);
    EXPECT_EQ(full, LongForm(tree.Root().wstring() + L"\\sub"));
}

// ---------------------------------------------------------------------------
// Time stamps

TEST(Win32Time, FileTimesAndTimeStamps) {
    struct Case {
        const char* name;
        uint64_t ticks;
        int64_t seconds;
        int32_t nanoseconds;
    };
    // Ticks are units of 100 ns counted from 1601, and 116444736000000000 of them, or 11644473600
    // seconds, lead up to 1970. One tick before 1970 shows the rounding: seconds go down to -1 and
    // the nanoseconds stay positive at 999999900, since -1 s plus 0.9999999 s is -100 ns. A
    // conversion that cut towards zero would fail that row.
    const Case cases[] = {
        {"the zero file time", 0, -11644473600, 0},
        {"1970", 116444736000000000ull, 0, 0},
        {"just before 1970", 116444735999999999ull, -1, 999999900},
        {"noon, 1 January 2000 UTC", 125911584000000000ull + 432000000000ull, 946728000, 0},
        {"with a fraction", 116444736000000001ull, 0, 100},
    };
    for (const auto& c : cases) {
        const auto stamp = win32::StampFromTicks(c.ticks);
        EXPECT_TRUE(stamp.valid) << c.name;
        EXPECT_EQ(stamp.seconds, c.seconds) << c.name;
        EXPECT_EQ(stamp.nanoseconds, c.nanoseconds) << c.name;
        // The way back has to give the same tick count, so no precision is lost on the trip, down
        // to the single tick of the last row.
        uint64_t back = 0;
        ASSERT_TRUE(win32::TicksFromStamp(stamp, back)) << c.name;
        EXPECT_EQ(back, c.ticks) << c.name;
    }
    uint64_t ticks = 0;
    // A second before 1601 would need a negative tick count, which the unsigned result cannot
    // hold, so the conversion refuses it. The next line is refused for its valid flag alone:
    // second 0 is otherwise the "1970" row.
    EXPECT_FALSE(win32::TicksFromStamp(TimeStamp{-11644473601, 0, true}, ticks)) << "before 1601";
    EXPECT_FALSE(win32::TicksFromStamp(TimeStamp{0, 0, false}, ticks));
}

TEST(Win32Time, LocalTimeFollowsTheRulesOfTheStampsOwnDate) {
    // Central European time: one hour ahead of UTC, two from the last Sunday of
    // March to the last Sunday of October.
    TIME_ZONE_INFORMATION cet{};
    // Biases are in minutes and are added to local time to get UTC, so a zone ahead of UTC has a
    // negative one. In summer DaylightBias comes on top: -60 and -60 make two hours, which turns
    // 10:00 UTC on 1 July into 12:00.
    cet.Bias = -60;
    // The fields are year, month, day of week, day, hour and so on. A year of 0 makes this a
    // yearly rule instead of a date, with day of week 0 for Sunday and "day" 5 for the last one in
    // the month. The hours are in the local time in force just before the switch, hence 3 here and
    // 2 on the next line.
    cet.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};
    cet.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};
    cet.DaylightBias = -60;
    // Takes UTC and gives ticks. The day of the week is left at 0 because SystemTimeToFileTime
    // ignores it. The two 32-bit halves are joined by shifting, with no cast of the FILETIME
    // itself, which need not be aligned for a 64-bit read.
    auto ticksOf = [](WORD year, WORD month, WORD day, WORD hour) {
        SYSTEMTIME st{year, month, 0, day, hour, 0, 0, 0};
        FILETIME ft;
        ::SystemTimeToFileTime(&st, &ft);
        return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    };
    struct Case {
        const char* name;
        uint64_t ticks;
        platform::LocalTime expected;
    };
    const Case cases[] = {
        {"winter", ticksOf(2000, 1, 1, 11), {2000, 1, 1, 12, 0, 0}},
        {"summer", ticksOf(2000, 7, 1, 10), {2000, 7, 1, 12, 0, 0}},
        {"across midnight", ticksOf(1999, 12, 31, 23), {2000, 1, 1, 0, 0, 0}},
    };
    // The zone is passed in, so the outcome does not depend on the one set on the machine. The
    // winter and summer rows share that zone and differ only in date, which is what shows that the
    // stamp's own date picks the rule and not today's.
    for (const auto& c : cases) {
        platform::LocalTime t;
        ASSERT_TRUE(win32::LocalTimeOf(c.ticks, &cet, t)) << c.name;
        EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  (std::vector<int>{c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                                    c.expected.minute, c.expected.second}))
            << c.name;
    }
}

// ---------------------------------------------------------------------------
// Drives

TEST(Win32Account, TheAccountIsTheOneTheSessionNames) {
    // The window falls back to this name when USERNAME is not set.
    const std::string name = AccountName();
    ASSERT_FALSE(name.empty());
    wchar_t variable[257];
    // The call gives 0 when the variable is not set, the length without its terminator when the
    // text fits, and the size needed when it does not. The check below therefore lets only a
    // complete name through; otherwise the test asks no more than that the account name is not
    // empty.
    const DWORD n = ::GetEnvironmentVariableW(L"USERNAME", variable, 257);
    if (n > 0 && n < 257) {
        EXPECT_EQ(name, Narrow(std::wstring(variable, n)));
    }
}

TEST(Win32Drives, TheSystemDriveIsAFixedDiskNamedWithoutBackslash) {
    wchar_t windows[MAX_PATH];
    // A length above 2 makes sure that the two characters taken next, such as "C:", are there. The
    // Windows folder is used to find the system drive because it is on that drive whatever its
    // letter.
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    const std::string systemDrive = Narrow(std::wstring(windows, 2));
    const auto drives = platform::ListDrives(kDefaultMountTable, kDefaultDeviceRoot);
    ASSERT_TRUE(drives.has_value());
    const auto it = std::find_if(drives->begin(), drives->end(), [&](const auto& d) { return d.name == systemDrive; });
    ASSERT_NE(it, drives->end()) << systemDrive;
    EXPECT_EQ(it->root, systemDrive);
    EXPECT_EQ(it->kindBit, 2);
    // Each name has to be strictly less than the one after it, so this also rules out a drive
    // listed twice. It starts at 1 because each step looks back by one.
    for (std::size_t i = 1; i < drives->size(); ++i)
        EXPECT_LT((*drives)[i - 1].name, (*drives)[i].name) << "drive-letter order";
}

// Builds five drives of different kinds from folders of one tree, then uses them three times: for
// the kind bits ListDrives gives, for scans chosen by a mask of those bits, and for scans chosen
// by a list of letters. The expected values go through kindOfDrive, since the letters themselves
// depend on which ones are free on the machine.
TEST(Win32Drives, KindsComeFromTheSystemAndDriveModeWalksThemInLetterOrder) {
    if (!UnderWine())
        GTEST_SKIP() << "drives of every kind are made with Wine's mount manager";
    // Kinds given to the letters in an order unlike that of their bits.
    const std::pair<UINT, std::string> kinds[] = {
        {DRIVE_REMOTE, "remote"},       {DRIVE_RAMDISK, "ram"}, {DRIVE_CDROM, "cdrom"},
        {DRIVE_REMOVABLE, "removable"}, {DRIVE_FIXED, "fixed"},
    };
    // Letters and kinds are matched by position, so the order of the table above decides which
    // letter each kind gets. The size check comes first because the loop below indexes both by the
    // same i.
    const auto letters = FreeLetters(std::size(kinds));
    ASSERT_EQ(letters.size(), std::size(kinds));
    TempTree tree;
    // Declared after the tree, so it is destroyed first, while the folders its drives stand on
    // still exist.
    WineDrives wine;
    std::map<std::string, std::string> kindOfDrive; // "N:" -> "remote"
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::string& kind = kinds[i].second;
        // The kind is part of each file name, so a file reported under the wrong drive fails the
        // comparison by name. The shared "fernwick-" start lets one filter pick out these files
        // and nothing else a drive may hold.
        tree.Add({kind + "/fernwick-" + kind + ".tmp", kind + "/sub/fernwick-" + kind + "-deep.tmp"});
        ASSERT_TRUE(wine.Add(letters[i], kinds[i].first, tree.Root() / kind)) << kind;
        kindOfDrive[Narrow(std::wstring(1, letters[i])) + ":"] = kind;
    }

    const auto drives = platform::ListDrives(kDefaultMountTable, kDefaultDeviceRoot);
    ASSERT_TRUE(drives.has_value());
    std::map<std::string, int32_t> bits;
    for (const auto& d : *drives)
        if (kindOfDrive.count(d.name))
            bits[kindOfDrive[d.name]] = d.kindBit;
    // Drives that were there before the test were left out while collecting, so the map holds the
    // five made here. A drive missing from the list shows up as a missing kind.
    EXPECT_EQ(bits, (std::map<std::string, int32_t>{
                        {"fixed", 2}, {"removable", 4}, {"cdrom", 8}, {"ram", 16}, {"remote", 32}}));

    // What a drive-mode scan walks: the drives in the order walked (each drive
    // is walked whole before the next), and every file it reported.
    struct Walked {
        std::vector<std::string> drives;
        std::vector<std::string> files;
        int error = 0;
        int done = 0;
    };
    // Runs one drive-mode scan and returns what was heard. A cScanError does not leave the lambda:
    // its number goes into error, which stays 0 when the scan runs to its end, and the files heard
    // before it are kept.
    auto walk = [&](int32_t mask, const std::string& letterList, bool errorOnFail = false) {
        cScanDirectories s;
        Recorder rec("");
        s.SetListener(&rec);
        s.SetFilter("fernwick-*.tmp");
        s.SetScanDrives(true, letterList);
        s.SetScanDriveType(mask);
        s.SetErrorOnFail(errorOnFail);
        Walked w;
        rec.onFile = [&](std::string& file, std::string& path, bool&) {
            const std::string d = path.substr(0, 2);
            // A drive is noted only when it differs from the last one, so the many files of one
            // drive leave one entry, while a drive visited again later is noted again. That is how
            // the letter list further down can show "cd, ram, cd".
            if (w.drives.empty() || w.drives.back() != d)
                w.drives.push_back(d);
            w.files.push_back(path + "\\" + file);
        };
        try {
            s.BeginScanning();
        } catch (const cScanError& e) {
            w.error = e.Number();
        }
        w.done = rec.done;
        // The files are sorted because their order within a folder is up to the file system. The
        // drives are left as heard, since their order is what is being tested.
        std::sort(w.files.begin(), w.files.end());
        return w;
    };
    // Looks the letter up from the kind, the reverse of kindOfDrive. An unknown kind gives "?",
    // which no reported path begins with, so the comparison fails instead of passing by accident.
    auto drive = [&](const std::string& kind) {
        for (const auto& [name, k] : kindOfDrive)
            if (k == kind)
                return name;
        return std::string("?");
    };

    // The hard-disk bit is left out: it would walk the whole of every fixed drive.
    struct Case {
        int32_t mask;
        std::vector<std::string> kinds; // in the order walked
    };
    // The row with four bits has the walk follow the letters, which were given out as remote, ram,
    // cdrom, removable; in bit order it would be the reverse. A mask of 0 walks nothing and yet is
    // no error: the done event still comes once.
    const Case cases[] = {
        {4, {"removable"}},
        {8, {"cdrom"}},
        {16, {"ram"}},
        {32, {"remote"}},
        {4 | 8 | 16 | 32, {"remote", "ram", "cdrom", "removable"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        const auto w = walk(c.mask, "");
        std::vector<std::string> expectedDrives, expectedFiles;
        for (const auto& kind : c.kinds) {
            const std::string d = drive(kind);
            expectedDrives.push_back(d);
            // A drive root is named without its backslash; paths below it get one.
            expectedFiles.push_back(d + "\\fernwick-" + kind + ".tmp");
            expectedFiles.push_back(d + "\\sub\\fernwick-" + kind + "-deep.tmp");
        }
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(w.drives, expectedDrives) << "mask " << c.mask;
        EXPECT_EQ(w.files, expectedFiles) << "mask " << c.mask;
        EXPECT_EQ(w.done, 1) << "mask " << c.mask;
    }

    // Letters: each character followed by a colon, in the order given, whatever
    // the mask; a letter with no drive is skipped, or ends the scan with 76.
    const std::string ram = drive("ram").substr(0, 1), cd = drive("cdrom").substr(0, 1);
    // Asked for once the five drives are mapped, so that the letter taken here is not one of
    // theirs.
    const std::string none = Narrow(std::wstring(1, FreeLetters(std::size(kinds) + 1).back()));
    // The mask is 0, so whatever is walked comes from the letters alone. The letter without a
    // drive is passed over, and three visits with two files each make the 6 files checked below.
    auto w = walk(0, cd + none + ram + cd);
    EXPECT_EQ(w.drives, (std::vector<std::string>{cd + ":", ram + ":", cd + ":"}));
    EXPECT_EQ(w.files.size(), 6u) << "a letter given twice is walked twice";
    EXPECT_EQ(w.done, 1);
    // With errors asked for, the same kind of gap stops everything: ram was walked and its files
    // stay reported, cd after the gap is not reached, and no done event follows, so a listener
    // cannot count on one after an error.
    w = walk(0, ram + none + cd, true);
    EXPECT_EQ(w.drives, (std::vector<std::string>{ram + ":"}));
    EXPECT_EQ(w.error, 76);
    EXPECT_EQ(w.done, 0);
}

TEST(Win32Drives, ADriveRootIsWalkedAsTheDriveNotItsCurrentFolder) {
    // "C:" alone is, to Windows, the current folder of drive C; the walk means the
    // root. Run from a folder of that drive to tell the two apart.
    TempTree tree{"x/"};
    wchar_t saved[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    // Folder x is empty, so the mistake would show: a walk that took the bare drive for its
    // current folder would report the root and no subfolders. Without this step the current folder
    // might happen to be the root and hide the difference.
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(tree.Path("x")).c_str()));
    const std::string drive = tree.Path().substr(0, 2);

    std::vector<std::string> rootFolders; // what a listing of the drive's root holds
    WIN32_FIND_DATAW fd;
    // The backslash before the star makes this a search of the root; with the bare drive in front
    // of the star it would list the current folder, the very thing the test is to tell apart.
    HANDLE h = ::FindFirstFileW((Wide(drive) + L"\\*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = fd.cFileName;
        // The expected list holds only what the walk enters, so folder links are left out along
        // with "." and "..". The check after the loop matters too: with no subfolders in the root,
        // the expected list would be the same for a right and a wrong walk.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            name != L"." && name != L"..")
            rootFolders.push_back(Narrow(name));
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    ASSERT_FALSE(rootFolders.empty());

    // The root as given, and what its subfolders' paths begin with: paths are
    // joined, never normalised.
    const std::pair<std::string, std::string> cases[] = {
        {drive, drive + "\\"},
        {drive + "\\", drive + "\\"}, // one separator, never doubled
        {"", "\\"},                   // the root of the current drive, reported as the empty text
    };
    for (const auto& [root, prefix] : cases) {
        cScanDirectories s;
        Recorder rec(root);
        s.SetListener(&rec);
        s.SetStartPath(root);
        // A depth of 1 keeps the scan to the root and the folders directly in it; without the
        // limit it would go through the entire drive. The filter on the next line matches no file,
        // so only folder events are left to compare.
        s.SetScanDeep(1);
        s.SetFilter("no such file");
        std::vector<std::string> folders;
        rec.onFolder = [&](std::string& path, bool&, bool&) { folders.push_back(path); };
        s.BeginScanning();
        // The root is reported exactly as it was given, and the prefix applies to what lies below
        // it. Starting from "C:" a folder is "C:\Windows"; starting from the empty text it is
        // "\Windows", with no drive letter put in.
        std::vector<std::string> expected{root};
        for (const auto& f : rootFolders)
            expected.push_back(prefix + f);
        std::sort(folders.begin(), folders.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folders, expected) << "root \"" << root << "\"";
    }
    ::SetCurrentDirectoryW(saved);
}

// ---------------------------------------------------------------------------
// Entries as the system describes them

TEST(Win32Entries, TheAttributeWordIsTheSystemsOwn) {
    TempTree tree{"plain.txt", "hidden.txt", "system.txt", "readonly.txt", "both.txt", "sub/"};
    const std::pair<const char*, DWORD> set[] = {
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
        {"system.txt", FILE_ATTRIBUTE_SYSTEM},
        {"readonly.txt", FILE_ATTRIBUTE_READONLY},
        {"both.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& [name, attributes] : set)
        ASSERT_TRUE(::SetFileAttributesW(Wide(tree.Path(name)).c_str(), attributes)) << name;
    Scan scan(tree.Path(), "*");
    std::map<std::string, DWORD> seen, system;
    // Reads both values during the event, while the scanner's current entry is the one being
    // reported. The name after the last backslash serves as the key for files and folders alike.
    auto record = [&](const std::string& full) {
        const std::string name = full.substr(full.rfind('\\') + 1);
        seen[name] = static_cast<DWORD>(scan.s.CurrentFileAttribute());
        system[name] = ::GetFileAttributesW(Wide(full).c_str());
    };
    scan.rec.onFile = [&](std::string& file, std::string& path, bool&) { record(path + "\\" + file); };
    scan.rec.onFolder = [&](std::string& path, bool&, bool&) {
        if (path != tree.Path())
            record(path);
    };
    scan.s.BeginScanning();
    // Whole words are compared, so bits the test did not set itself, such as the archive bit, must
    // agree too. The lines below then fix the single bits: 1 read-only, 2 hidden, 4 system, 16
    // folder, and 0x17 for all four together, none of which may be set on the plain file.
    EXPECT_EQ(seen, system);
    EXPECT_EQ(seen["hidden.txt"] & 2, 2u);
    EXPECT_EQ(seen["system.txt"] & 4, 4u);
    EXPECT_EQ(seen["readonly.txt"] & 1, 1u);
    EXPECT_EQ(seen["both.txt"] & 3, 3u);
    EXPECT_EQ(seen["sub"] & 16, 16u);
    EXPECT_EQ(seen["plain.txt"] & 0x17, 0u);
    // Windows will not delete a read-only file, so the attributes are cleared before the tree is
    // removed.
    for (const auto& [name, attributes] : set)
        ::SetFileAttributesW(Wide(tree.Path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Entries, IdentityIsTheVolumeSerialAndTheFileIndex) {
    TempTree tree{"a.tmp", "b.tmp"};
    Scan scan(tree.Path(), "*.tmp");
    std::map<std::string, std::pair<uint64_t, uint64_t>> seen, system;
    scan.rec.onFile = [&](std::string& file, std::string& path, bool&) {
        seen[file] = {scan.s.CurrentFileDevice(), scan.s.CurrentFileInode()};
        // Asks only for the right to read attributes and shares reading and writing, so the open
        // gets in nobody's way. The two 32-bit halves of the file index are joined below into the
        // single number that CurrentFileInode gives.
        HANDLE h = ::CreateFileW(Wide(path + "\\" + file).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        ::GetFileInformationByHandle(h, &info);
        ::CloseHandle(h);
        system[file] = {info.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    };
    scan.s.BeginScanning();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen, system);
    // Equal maps alone would not notice an index that is the same for both files, so the two are
    // also compared with each other.
    EXPECT_NE(seen["a.tmp"].second, seen["b.tmp"].second);
}

TEST(Win32Entries, NamesOutsideTheCodePageAreFoundAndDeleted) {
    TempTree tree;
    const std::vector<std::string> names = {"\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.tmp", // Greek
                                            "\xe6\x97\xa5\xe6\x9c\xac.TMP",                 // CJK
                                            "\xf0\x9f\x98\x80.tmp"};                        // beyond the BMP
    tree.Add({"\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9/"});
    // The path goes in as wide text. A narrow path would be read in the machine's code page, which
    // need not have these characters, and the file would get another name or none at all.
    for (const auto& n : names)
        std::ofstream(fs::path(Wide(tree.Path("\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9") + "\\" + n))) << "x";
    Scan scan(tree.Path(), "*.tmp");
    std::vector<std::string> seen;
    // Each file is marked for deletion through the reference, so the test covers both ways across
    // the boundary: the name as it is reported, and the same name handed back to the system to
    // delete. The ".TMP" entry also shows that the "*.tmp" filter ignores case.
    scan.rec.onFile = [&](std::string& file, std::string& path, bool& del) {
        seen.push_back(scan.rec.Relative(path + "\\" + file));
        del = true;
    };
    scan.s.BeginScanning();
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected;
    for (const auto& n : names)
        expected.push_back("\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9/" + n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    for (const auto& n : names)
        EXPECT_FALSE(fs::exists(fs::path(Wide(tree.Path("\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9") + "\\" + n)))) << n;
}

// ---------------------------------------------------------------------------
// Deleting

TEST(Win32Delete, AHiddenFileIsDeletedLikeAnyOther) {
    TempTree tree{"hidden.tmp", "free.tmp"};
    ASSERT_TRUE(::SetFileAttributesW(Wide(tree.Path("hidden.tmp")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    Scan scan(tree.Path(), "*.tmp");
    std::map<std::string, bool> outcome;
    std::string pending;
    // A file is deleted after its event returns, so the result cannot be read inside that event.
    // It is read at the start of the next one, or in the done event for the last file. With files
    // A and B, the event for B records the outcome of A, and done records that of B.
    auto settle = [&] {
        if (!pending.empty())
            outcome[pending] = scan.s.FileDeleted();
        pending.clear();
    };
    scan.rec.onFile = [&](std::string& file, std::string&, bool& del) {
        settle();
        pending = file;
        del = true;
    };
    scan.rec.onDone = [&](int32_t&, int32_t&) { settle(); };
    scan.s.BeginScanning();
    EXPECT_EQ(outcome, (std::map<std::string, bool>{{"hidden.tmp", true}, {"free.tmp", true}}));
}

// ---------------------------------------------------------------------------
// Reparse points

TEST(Win32Links, AFolderLinkIsNeverEnteredButALinkGivenAsTheRootIs) {
    TempTree tree{"real/inside.tmp", "real/deeper/more.tmp", "scan/keep.tmp"};
    ASSERT_TRUE(MakeFolderLink(tree.Root() / "scan" / "dirlink", tree.Root() / "real"));
    // Makes sure the link really carries the reparse bit; if it were made as a plain folder, the
    // checks below would say nothing about links.
    ASSERT_TRUE(::GetFileAttributesW(Wide(tree.Path("scan\\dirlink")).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    Scan scan(tree.Path("scan"), "*.tmp");
    scan.s.BeginScanning();
    // The link is neither reported nor counted as a folder: only the scan root is, as ".". The two
    // files behind it do not turn up either.
    EXPECT_EQ(scan.rec.Sorted("D"), Strings({"."}));
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"keep.tmp"}));
    EXPECT_EQ(scan.s.TotalFolders(), 1);

    EXPECT_TRUE(platform::FolderExists(tree.Path("scan\\dirlink")));
    // The same link given as the start path is followed, and the reported files are relative to
    // the link. Being the root, it is opened as what it points to, whereas below a root it is
    // passed over.
    Scan root(tree.Path("scan\\dirlink"), "*.tmp");
    root.s.BeginScanning();
    EXPECT_EQ(root.rec.Sorted("F"), Strings({"deeper/more.tmp", "inside.tmp"}));
    // The link is taken away before the tree is, and the next line makes sure that this removed
    // the link and not the files it leads to.
    RemoveFolderLink(tree.Root() / "scan" / "dirlink");
    EXPECT_TRUE(tree.Exists("real/inside.tmp"));
}

// ---------------------------------------------------------------------------
// Read-ahead

// A folder's change time is trusted only once it is older than the stamp's
// last tick; the folders of a tree made just now are read ahead after this.
void LetStampsSettle() { ::Sleep(static_cast<DWORD>(platform::Folder::kSettledNanoseconds / 1'000'000) + 100); }

using Entries = std::vector<std::pair<std::string, Kind>>;

// Every entry the rest of a listing hands out, with its kind.
Entries Listed(platform::Folder& folder) {
    Entries entries;
    std::string_view name;
    Kind kind;
    while (folder.Next(name, kind))
        entries.emplace_back(name, kind);
    return entries;
}

// The entries Peek shows of the part read last.
Entries Peeked(const platform::Folder& folder) {
    Entries entries;
    // The position is kept here and not in the folder, so peeking uses up nothing: Next still
    // hands out the same entries afterwards.
    std::size_t cursor = 0;
    std::string_view name;
    Kind kind;
    while (folder.Peek(cursor, name, kind))
        entries.emplace_back(name, kind);
    return entries;
}

// For listings taken at different times or of a folder that has changed, where the order of
// entries is not under test.
Entries Sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Lists `parent` up to its entry `wanted`, as the walk does before it enters it.
bool ListUpTo(platform::Folder& parent, std::string_view wanted) {
    // The entries are used up as it goes: when it returns true, the parent stands just past the
    // wanted entry. When it returns false, the listing has been read to its end.
    std::string_view name;
    Kind kind;
    while (parent.Next(name, kind))
        if (name == wanted)
            return true;
    return false;
}

// The scan root `path` opened, and an anchor for read-ahead below it.
struct Anchored {
    explicit Anchored(const std::string& path) {
        platform::EntryStat self;
        // Duplicate is only tried when the root opened, so opened is true only if both steps
        // worked. Tests check it before they use the anchor, since the paths given to OpenAhead
        // are relative to that folder.
        opened = root.OpenRoot(path, self) == platform::Folder::Open::Ok && root.Duplicate(anchor);
    }
    platform::Folder root, anchor;
    bool opened = false;
};

// Follows one listing through its whole life: read ahead from the anchor, drained, taken over by
// the folder the walk opens, used for details and deletion, and at last drained and opened again.
// The steps depend on each other, so the order matters, for example one.tmp is deleted only after
// the listings have been compared with the usual one.
TEST(Win32ReadAhead, AListingReadAheadIsTheUsualOneAndStandsInForIt) {
    TempTree tree{"a/b/one.tmp=1", "a/b/two.txt=22", "a/b/sub/inner.tmp", "a/b/empty/", "a/b/\xce\xa9.tmp"};
    LetStampsSettle();
    Anchored at(tree.Path());
    ASSERT_TRUE(at.opened);
    platform::Folder usual;
    platform::EntryStat usualSelf, self;
    ASSERT_EQ(usual.OpenRoot(tree.Path("a\\b"), usualSelf), platform::Folder::Open::Ok);
    const Entries expected = Listed(usual);

    platform::Folder ahead;
    ASSERT_TRUE(ahead.OpenAhead(at.anchor, "a\\b"));
    EXPECT_EQ(ahead.Parts(), 1u);
    EXPECT_EQ(std::make_pair(ahead.Device(), ahead.Inode()), std::make_pair(usualSelf.device, usualSelf.inode));
    EXPECT_EQ(Peeked(ahead), expected);
    const std::size_t bytes = ahead.ListingBytes();
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, platform::Folder::kAheadBytes);
    // The thread reads the details of the files by path until it gives the
    // folder back; the listing itself stays.
    platform::EntryStat st;
    ASSERT_TRUE(ahead.Stat("two.txt", st));
    EXPECT_EQ(st.size, 2);
    // Drain splits the folder in two: the handle goes, so Stat fails from here on, while the
    // listing stays with its size and its part count unchanged. This is the state in which a
    // folder is handed to the walk.
    ahead.Drain();
    EXPECT_FALSE(ahead.IsOpen());
    EXPECT_FALSE(ahead.Stat("two.txt", st));
    EXPECT_EQ(ahead.ListingBytes(), bytes);
    EXPECT_EQ(ahead.Parts(), 1u);

    // The walk opens the folder itself, and the listing read ahead stands in
    // for its own: nothing more is read from the system.
    platform::Folder parent, taken;
    ASSERT_EQ(parent.OpenRoot(tree.Path("a"), self), platform::Folder::Open::Ok);
    ASSERT_TRUE(ListUpTo(parent, "b"));
    ASSERT_EQ(taken.OpenChild(parent, "b", self), platform::Folder::Open::Ok);
    taken.TakeListing(ahead);
    EXPECT_EQ(ahead.ListingBytes(), 0u);
    EXPECT_TRUE(Listed(ahead).empty()) << "the listing moved, it was not copied";
    // Has to be asked after the listing is taken over and before its entries are handed out. False
    // means the entries read ahead still hold, and the part count of 1 below confirms that the
    // folder was not listed a second time.
    EXPECT_FALSE(taken.ReadAgainIfChanged());
    EXPECT_EQ(Listed(taken), expected);
    EXPECT_EQ(taken.Parts(), 1u);

    // Its entries are reached by path, as in any folder the walk opens.
    ASSERT_TRUE(taken.Stat("two.txt", st));
    EXPECT_EQ(st.size, 2);
    platform::Folder sub;
    platform::EntryStat subSelf;
    ASSERT_EQ(sub.OpenChild(taken, "sub", subSelf), platform::Folder::Open::Ok);
    EXPECT_EQ(Listed(sub).size(), 3u) << ". .. inner.tmp";
    EXPECT_TRUE(taken.DeleteFile("one.tmp"));
    // A folder taken over can be removed in its own event: no handle of ours
    // keeps it.
    platform::Folder emptyAhead, empty;
    ASSERT_TRUE(emptyAhead.OpenAhead(at.anchor, "a\\b\\empty"));
    emptyAhead.Drain();
    ASSERT_EQ(empty.OpenChild(taken, "empty", self), platform::Folder::Open::Ok);
    empty.TakeListing(emptyAhead);
    EXPECT_TRUE(taken.RemoveFolder("empty", empty.Device(), empty.Identify()));
    EXPECT_FALSE(tree.Exists("a/b/one.tmp"));
    EXPECT_FALSE(tree.Exists("a/b/empty"));

    // Given back and taken again by path.
    taken.Drain();
    EXPECT_FALSE(taken.IsOpen());
    ASSERT_TRUE(taken.Reopen(sub));
    EXPECT_TRUE(taken.Stat("two.txt", st));
}

TEST(Win32ReadAhead, AListingTakenOverIsReadAgainWhenItsFolderChanged) {
    // An ASSERT leaves only the function it stands in, here the lambda, and requires one that
    // returns nothing. A failed rename is reported, and the test goes on from there.
    auto rename = [](const TempTree& tree, const std::string& from, const std::string& to) {
        ASSERT_TRUE(::MoveFileW(Wide(tree.Path(from)).c_str(), Wide(tree.Path(to)).c_str())) << from;
    };
    using Open = platform::Folder::Open;
    struct Case {
        const char* name;
        std::function<void(const TempTree&)> change;
        Open opened;
        bool readAgain;
        std::vector<std::string> shown, notShown; // in the listing the walk gets
    };
    // What counts is a change of the folder itself. Writing to a file in it leaves the folder's
    // entries and change time alone, so the listing is kept; adding, removing or renaming an entry
    // calls for a new one. In the fifth row the folder is a different one under the same name, and
    // none of the old names may be handed out.
    const Case cases[] = {
        {"unchanged", [](const TempTree&) {}, Open::Ok, false, {"old.tmp", "sub"}, {}},
        {"a file written to",
         [](const TempTree& t) { std::ofstream(t.Path("p/f/old.tmp"), std::ios::app) << "more"; },
         Open::Ok,
         false,
         {"old.tmp", "sub"},
         {}},
        {"a file added",
         [](const TempTree& t) { std::ofstream(t.Path("p/f/new.tmp")) << "x"; },
         Open::Ok,
         true,
         {"old.tmp", "new.tmp"},
         {}},
        {"a file removed",
         [](const TempTree& t) { ASSERT_TRUE(::DeleteFileW(Wide(t.Path("p/f/old.tmp")).c_str())); },
         Open::Ok,
         true,
         {"sub"},
         {"old.tmp"}},
        {"a file renamed",
         [&](const TempTree& t) { rename(t, "p/f/old.tmp", "p/f/renamed.tmp"); },
         Open::Ok,
         true,
         {"renamed.tmp"},
         {"old.tmp"}},
        {"replaced by another folder of that name",
         [&](const TempTree& t) {
             rename(t, "p/f", "p/gone");
             ASSERT_TRUE(::CreateDirectoryW(Wide(t.Path("p/f")).c_str(), nullptr));
             std::ofstream(t.Path("p/f/other.tmp")) << "x";
         },
         Open::Ok,
         true,
         {"other.tmp"},
         {"old.tmp", "sub"}},
        {"replaced by a link to itself",
         [&](const TempTree& t) {
             // The entry f leads to the very folder that was read ahead, so its contents would be
             // right. It is refused all the same, because f is now a link, and links below the
             // root are not entered.
             rename(t, "p/f", "p/real");
             ASSERT_TRUE(MakeFolderLink(t.Root() / "p" / "f", t.Root() / "p" / "real"));
         },
         Open::NotEntered,
         false,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree{"p/f/old.tmp=1", "p/f/sub/", "p/x.tmp"};
        // A link left behind would be followed when the tree goes.
        struct LinkGone {
            // Declared after the tree, so it runs before the tree is removed, also when an ASSERT
            // ends the test early. The name p/real exists only in the last case, so in the others
            // nothing is touched.
            const TempTree& tree;
            ~LinkGone() {
                if (tree.Exists("p/real"))
                    RemoveFolderLink(tree.Root() / "p" / "f");
            }
        } linkGone{tree};
        LetStampsSettle();
        Anchored at(tree.Path());
        ASSERT_TRUE(at.opened);
        platform::Folder parent, ahead, walked;
        platform::EntryStat self;
        ASSERT_TRUE(ahead.OpenAhead(at.anchor, "p\\f"));
        // Kept as a copy, because TakeListing empties the folder it takes from and the comparison
        // comes later. The handle is then given back before the change, so that the renames do not
        // run into one held here.
        const Entries readAhead = Peeked(ahead);
        ahead.Drain();
        c.change(tree);
        // The walk meets the folder in its parent's listing and opens it. The
        // parent is listed after the change, so that its entry shows a link as
        // one: Wine shows a Unix link as a reparse point only to a look by name.
        ASSERT_EQ(parent.OpenRoot(tree.Path("p"), self), Open::Ok);
        ASSERT_TRUE(ListUpTo(parent, "f"));
        const Open opened = walked.OpenChild(parent, "f", self);
        EXPECT_EQ(opened, c.opened);
        // The link case ends here: the folder was not opened, so there is nothing to take a
        // listing over into.
        if (opened != Open::Ok)
            continue;
        walked.TakeListing(ahead);
        EXPECT_EQ(walked.Parts(), 1u) << "the part read ahead";
        // Asked before the entries are listed, because this call decides whether the stale ones
        // are dropped. If it reads the folder anew, that is a second part on top of the one read
        // ahead, which is why 2 is expected below.
        EXPECT_EQ(walked.ReadAgainIfChanged(), c.readAgain);
        const Entries got = Sorted(Listed(walked));
        // A part more only when the folder was listed anew.
        EXPECT_EQ(walked.Parts(), c.readAgain ? 2u : 1u);
        platform::Folder now;
        // A fresh listing is the real measure: whatever happened, the walk has to get the folder
        // as it is at this moment. The shown and notShown names guard against both listings being
        // wrong in the same way.
        ASSERT_EQ(now.OpenRoot(tree.Path("p\\f"), self), Open::Ok);
        EXPECT_EQ(got, Sorted(Listed(now))) << "the folder as it is now";
        if (!c.readAgain) {
            EXPECT_EQ(got, Sorted(readAhead));
        }
        auto shows = [&](const std::string& name) {
            return std::any_of(got.begin(), got.end(), [&](const auto& e) { return e.first == name; });
        };
        for (const auto& name : c.shown)
            EXPECT_TRUE(shows(name)) << name;
        for (const auto& name : c.notShown)
            EXPECT_FALSE(shows(name)) << name;
    }
}

TEST(Win32ReadAhead, NothingIsReadAheadThroughALinkOrBeyondTheAnchor) {
    TempTree tree{"real/inner/deep.tmp", "scan/plain/inner/"};
    ASSERT_TRUE(MakeFolderLink(tree.Root() / "scan" / "dirlink", tree.Root() / "real"));
    LetStampsSettle();
    Anchored at(tree.Path("scan"));
    ASSERT_TRUE(at.opened);
    // A relative path has to be plain names with one backslash between them. "plain\.\inner" and
    // "plain\\inner" would lead to the same folder as the control row and are refused
    // nevertheless, as is the path that climbs out with "..". A refusal leaves the folder closed
    // and without any part.
    const std::pair<const char*, bool> cases[] = {
        {"plain\\inner", true},    // the control: a path of plain folders
        {"dirlink", false},        // the folder itself a link
        {"dirlink\\inner", false}, // a link on the way
        {"..\\real\\inner", false},
        {"plain\\.\\inner", false},
        {"plain\\\\inner", false},
        {"plain\\inner\\", false},
        {"", false},
        {"missing", false},
    };
    for (const auto& [relative, opened] : cases) {
        platform::Folder ahead;
        EXPECT_EQ(ahead.OpenAhead(at.anchor, relative), opened) << relative;
        EXPECT_EQ(ahead.IsOpen(), opened) << relative;
        EXPECT_EQ(ahead.Parts(), opened ? 1u : 0u) << relative;
    }
    RemoveFolderLink(tree.Root() / "scan" / "dirlink");
}

TEST(Win32ReadAhead, ALargeFolderIsReadInPartsAndReadAheadOnlyWhole) {
    TempTree tree{"big/", "mid/"};
    auto makeFiles = [&](const std::string& folder, int count) {
        for (int i = 0; i < count; ++i) {
            HANDLE h = ::CreateFileW(Wide(tree.Path(folder + "\\f" + std::to_string(i))).c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << folder << i;
            ::CloseHandle(h);
        }
    };
    // The two sizes lie on either side of what is read ahead: 1500 entries fit within kAheadBytes,
    // 5000 do not. With sub, "." and ".." the big folder lists 5003 entries.
    constexpr int kFiles = 5000;
    makeFiles("big", kFiles);
    makeFiles("mid", 1500);
    ::CreateDirectoryW(Wide(tree.Path("big\\sub")).c_str(), nullptr);
    LetStampsSettle();

    // The walk's own listing shows each part as it is read, so that the
    // subfolders in it can be read ahead: the parts together are the listing.
    platform::Folder usual;
    platform::EntryStat self;
    ASSERT_EQ(usual.OpenRoot(tree.Path("big"), self), platform::Folder::Open::Ok);
    Entries handedOut, peeked;
    std::string_view name;
    Kind kind;
    // Peeks exactly once for each part. If the first part held 1000 entries, the first Next would
    // make handedOut 1 against 0 peeked, so the part is copied; the next copy comes at entry 1001,
    // when handedOut overtakes the 1000 already peeked. Equal lists at the end mean that no part
    // was skipped or shown twice.
    while (usual.Next(name, kind)) {
        handedOut.emplace_back(name, kind);
        if (usual.Parts() > 0 && peeked.size() < handedOut.size())
            for (auto& entry : Peeked(usual))
                peeked.push_back(std::move(entry));
    }
    EXPECT_EQ(handedOut.size(), kFiles + 3u) << "the files, sub, . and ..";
    EXPECT_EQ(peeked, handedOut);
    EXPECT_GT(usual.Parts(), 1u) << "a part is bounded";

    // Drained halfway: the rest comes from memory, and is no part of its own.
    platform::Folder drained;
    ASSERT_EQ(drained.OpenRoot(tree.Path("big"), self), platform::Folder::Open::Ok);
    Entries again;
    // The count is tested before Next is called. The other way round, the last call would take an
    // entry that is then dropped, and the joined halves would be one short.
    for (std::size_t i = 0; i < handedOut.size() / 2 && drained.Next(name, kind); ++i)
        again.emplace_back(name, kind);
    const uint32_t parts = drained.Parts();
    // Draining an unfinished listing reads the rest into memory first. The entries then continue
    // where they stopped, with no gap and no repeat, but there is no part left to peek at and the
    // part count does not grow.
    drained.Drain();
    EXPECT_TRUE(Peeked(drained).empty());
    for (auto& entry : Listed(drained))
        again.push_back(std::move(entry));
    EXPECT_EQ(again, handedOut);
    EXPECT_EQ(drained.Parts(), parts);

    // Read ahead, a listing is whole and within kAheadBytes, or left to the
    // walk: thousands of entries take more.
    Anchored at(tree.Path());
    ASSERT_TRUE(at.opened);
    platform::Folder ahead;
    // A listing that grows too large is given up as a whole, and no bytes of it are kept. Half a
    // listing would be of no use to a walk that takes it over in place of its own.
    EXPECT_FALSE(ahead.OpenAhead(at.anchor, "big"));
    EXPECT_EQ(ahead.ListingBytes(), 0u);
    ASSERT_TRUE(ahead.OpenAhead(at.anchor, "mid"));
    EXPECT_EQ(Peeked(ahead).size(), 1500u + 2u);
    EXPECT_LE(ahead.ListingBytes(), platform::Folder::kAheadBytes);
    cScanDirectories s;
    s.SetStartPath(tree.Path());
    s.SetFilter("*");
    s.SetThreads(4);
    s.BeginScanning();
    // A full scan with four threads has to find the files of both folders, whether a listing was
    // read ahead or not. The 4 folders are the root, big, big\sub and mid.
    EXPECT_EQ(s.TotalFiles(), kFiles + 1500);
    EXPECT_EQ(s.TotalFolders(), 4);
}

TEST(Win32ReadAhead, TheDefaultNumberOfThreadsIsAlwaysOneThatWorks) {
    TempTree tree;
    // Covers a folder that exists, one that does not, the empty text and a bare drive, so whatever
    // start path is given, the count has to fall from 2 to 8.
    for (const std::string& root : {tree.Path(), tree.Path("missing"), std::string(), tree.Path().substr(0, 2)}) {
        const int threads = platform::DefaultThreads(root);
        EXPECT_GE(threads, 2) << root;
        EXPECT_LE(threads, 8) << root;
    }
}

// A tree with files to report and to pass over, files and an empty folder
// removed from the events, and a folder link, under `top`.
void MakeWalkTree(TempTree& tree, const std::string& top, const fs::path& linkTarget) {
    // The text after "=" becomes the contents of the file, so it also sets the size: x.tmp has 5
    // bytes, a.tmp has 1. Sizes that differ make a report that carries another file's details
    // stand out.
    for (const std::string entry :
         {"a.tmp=1", "b.txt=22", "keep.old=333", "del-top.tmp=4444", "one/x.tmp=55555", "one/y.dat", "one/deep/z.tmp=6",
          "one/deep/del-deep.tmp=77", "one/deep/deeper/w.tmp=888", "one/deep/deeper/v.txt",
          "one/deep/deeper/last/u.old", "two/empty/", "two/u.tmp=9", "two/del-two.tmp", "three/t.old", "three/q.txt",
          "three/sub1/r.tmp=10", "three/sub2/p.tmp", "three/sub2/del-sub.old=11"})
        tree.Add({top + "/" + entry});
    // Two attributes are set so that the attribute values reported by the two walks are not the
    // same for all files. The hidden file matches the filter used later, the read-only one does
    // not and is passed over.
    ASSERT_TRUE(::SetFileAttributesW(Wide(tree.Path(top + "/keep.old")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesW(Wide(tree.Path(top + "/three/q.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MakeFolderLink(tree.Root() / top / "three" / "link", linkTarget));
}

// The entries of every folder below `root`, in listing order.
std::vector<std::string> ListingOrder(const std::string& root) {
    std::vector<std::string> order;
    platform::Folder folder;
    platform::EntryStat self;
    if (folder.OpenRoot(root, self) != platform::Folder::Open::Ok)
        return order;
    // Goes depth first: what lies below a folder comes straight after its name. A folder that
    // cannot be opened adds nothing, which would show as a difference between the two trees.
    for (const auto& [name, kind] : Listed(folder)) {
        order.push_back(name);
        if (kind == Kind::Folder && name != "." && name != "..")
            for (auto& below : ListingOrder(root + "\\" + name))
                order.push_back(name + "\\" + below);
    }
    return order;
}

TEST(Win32ReadAhead, AWalkReportsTheSameWithOneThreadOrFour) {
    TempTree tree{"target/elsewhere.tmp"};
    MakeWalkTree(tree, "alone", tree.Root() / "target");
    MakeWalkTree(tree, "ahead", tree.Root() / "target");
    ASSERT_EQ(ListingOrder(tree.Path("alone")), ListingOrder(tree.Path("ahead")))
        << "the two trees must list alike for their walks to compare";
    LetStampsSettle();

    // Every walk overwrites this, so after both it holds the value of the second, the one with
    // four threads. Running them the other way round would leave the count of the single-threaded
    // walk.
    int64_t takenOver = 0;
    auto walk = [&](const std::string& root, int32_t threads) {
        cScanDirectories s;
        Recorder rec(root);
        s.SetListener(&rec);
        s.SetStartPath(root);
        s.SetFilter("*.tmp|*.old");
        s.SetThreads(threads);
        // At the root's first entry, time for the threads to read what lies
        // below it, so that the walk has folders to take over.
        FakePump pump;
        // The pause is made once, in the first pass of the pump, and only when there are threads
        // to wait for. It gives read-ahead a head start, without which the walk might reach the
        // folders first and have none to take over.
        pump.onPass = [&] {
            if (pump.passes == 1 && threads > 1)
                ::Sleep(500);
        };
        s.SetMessagePump(&pump);
        std::vector<std::string> heard;
        // Takes down the scanner's state at the moment of each event, not just at the end. Running
        // counts and the results of earlier deletions therefore have to agree step by step between
        // the two walks.
        auto state = [&] {
            return " name=" + std::string(s.CurrentFileScanned().c_str()) +
                   " size=" + std::to_string(s.CurrentFileSize()) +
                   " attributes=" + std::to_string(s.CurrentFileAttribute()) +
                   " counted=" + std::to_string(s.TotalFolders()) + "/" + std::to_string(s.TotalFiles()) +
                   " deleted=" + std::to_string(s.FileDeleted()) + std::to_string(s.FolderDeleted());
        };
        // The line is noted before the file is marked, so it shows the state as the event found
        // it. Files whose names begin with "del-" are marked for deletion, and the folder event
        // below does the same for two/empty alone, by its relative path.
        rec.onFile = [&](std::string& file, std::string& path, bool& del) {
            heard.push_back("F " + rec.Relative(path + "\\" + file) + state());
            del = file.rfind("del-", 0) == 0;
        };
        rec.onFolder = [&](std::string& path, bool&, bool& del) {
            heard.push_back("D " + rec.Relative(path) + state());
            del = rec.Relative(path) == "two/empty";
        };
        rec.onDone = [&](int32_t& folders, int32_t& files) {
            heard.push_back("E " + std::to_string(folders) + "/" + std::to_string(files) + state());
        };
        s.BeginScanning();
        takenOver = s.FoldersTakenOver();
        return heard;
    };
    const auto alone = walk(tree.Path("alone"), 1);
    const auto ahead = walk(tree.Path("ahead"), 4);
    EXPECT_EQ(alone, ahead);
    // Guards against two walks that agree because both saw nothing. The link under three is not
    // among the folders, nor is the file behind it among the files.
    EXPECT_EQ(alone.size(), 25u) << "10 folders, 14 files, the end";
    // Without this the comparison could pass with read-ahead never having been used, and then it
    // would show nothing.
    EXPECT_GT(takenOver, 0) << "read-ahead must have worked for the walks to compare";
    for (const std::string gone :
         {"del-top.tmp", "one/deep/del-deep.tmp", "two/del-two.tmp", "three/sub2/del-sub.old", "two/empty"}) {
        EXPECT_FALSE(tree.Exists("alone/" + gone)) << gone;
        EXPECT_FALSE(tree.Exists("ahead/" + gone)) << gone;
    }
    EXPECT_TRUE(tree.Exists("target/elsewhere.tmp"));
    RemoveFolderLink(tree.Root() / "alone" / "three" / "link");
    RemoveFolderLink(tree.Root() / "ahead" / "three" / "link");
}

// ---------------------------------------------------------------------------
// Long paths

TEST(Win32LongPaths, FoldersPastTwoHundredSixtyCharactersAreListedAndCleaned) {
    TempTree tree;
    std::wstring deep = tree.Root().wstring();
    std::vector<std::wstring> levels;
    // Each round adds a backslash and 60 characters, until the path is longer than 400. From a
    // root of 40 characters that takes six levels, ending at 406. Every level has its own letter,
    // and each name by itself stays within the limit for a single component.
    for (wchar_t c = L'a'; deep.size() <= 400; ++c) {
        deep += L"\\" + std::wstring(60, c);
        ASSERT_TRUE(::CreateDirectoryW(LongForm(deep).c_str(), nullptr));
        levels.push_back(deep);
    }
    const std::wstring file = deep + L"\\deep.tmp";
    {
        HANDLE h = ::CreateFileW(LongForm(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(h, "12345", 5, &written, nullptr);
        ::CloseHandle(h);
    }
    // The path is given without the long prefix, as a user of the scanner would have it, so the
    // platform code has to add the prefix itself.
    EXPECT_TRUE(platform::FolderExists(Narrow(deep)));

    Scan scan(tree.Path(), "*.tmp");
    std::string reportedPath;
    int64_t size = -1;
    // The size is read inside the event, while this file is the current one. The path reported
    // must be the plain one, without the prefix, as the check against Narrow(deep) shows.
    scan.rec.onFile = [&](std::string&, std::string& path, bool& del) {
        reportedPath = path;
        size = scan.s.CurrentFileSize();
        del = true;
    };
    // The deepest folder is removed in its own event once its file is gone: a
    // second scan asks for it.
    scan.s.BeginScanning();
    // One more than the levels made here, because the scan root counts as a folder too.
    EXPECT_EQ(scan.s.TotalFolders(), static_cast<int32_t>(levels.size() + 1));
    EXPECT_EQ(reportedPath, Narrow(deep));
    EXPECT_GT(reportedPath.size(), 260u);
    EXPECT_EQ(size, 5);
    EXPECT_TRUE(scan.s.FileDeleted());
    EXPECT_EQ(::GetFileAttributesW(LongForm(file).c_str()), INVALID_FILE_ATTRIBUTES);

    Scan again(tree.Path(), "*");
    again.rec.onFolder = [&](std::string& path, bool&, bool& del) {
        if (path == Narrow(deep))
            del = true;
    };
    again.s.BeginScanning();
    EXPECT_TRUE(again.s.FolderDeleted());
    EXPECT_EQ(::GetFileAttributesW(LongForm(deep).c_str()), INVALID_FILE_ATTRIBUTES);
    // Goes from the deepest level upwards, as a folder has to be empty before it can be removed.
    // It starts one step in, since the second scan has already removed the deepest one.
    for (auto it = levels.rbegin() + 1; it != levels.rend(); ++it)
        ::RemoveDirectoryW(LongForm(*it).c_str());
}

TEST(Win32LongPaths, LevelsBeyondTheOpenWindowGiveTheirListingBackAndTakeItAgain) {
    // Deeper than the levels a walk keeps open: the shallow ones read the rest of
    // their listing into memory on the way down and find their folder again by
    // its path on the way up, where their later entries are still reported and
    // deleted.
    constexpr int kLevels = static_cast<int>(Walk::kOpenLevels) + 72;
    TempTree tree;
    std::wstring folder = tree.Root().wstring();
    std::vector<std::wstring> folders;
    std::vector<std::string> expected;
    std::string rel;
    for (int level = 0; level < kLevels; ++level) {
        // The names are chosen to lie on either side of the subfolder "d". Where a folder lists in
        // name order, the "a" file is met on the way down and the "y" file only after everything
        // below has been walked, when a shallow level has to find its folder again.
        for (const char* prefix : {"a", "y"}) {
            const std::string name = prefix + std::to_string(level) + ".tmp";
            HANDLE h = ::CreateFileW(LongForm(folder + L"\\" + Wide(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << level;
            ::CloseHandle(h);
            expected.push_back(rel + name);
        }
        folder += L"\\d";
        rel += "d/";
        ASSERT_TRUE(::CreateDirectoryW(LongForm(folder).c_str(), nullptr)) << level;
        folders.push_back(folder);
    }
    Scan scan(tree.Path(), "*.tmp");
    std::vector<std::string> seen;
    std::string pending;
    int deleted = 0;
    // A deletion's result is known only once its event has returned, so it is read in the next
    // event, or in done for the last file. Only successful deletions add to the count.
    auto settle = [&] {
        if (!pending.empty())
            deleted += scan.s.FileDeleted();
        pending.clear();
    };
    scan.rec.onFile = [&](std::string& file, std::string& path, bool& del) {
        settle();
        seen.push_back(scan.rec.Relative(path + "\\" + file));
        // Only the "y" files are deleted, so the deletions fall on the way back up, through
        // folders that were given up and opened again. One per level makes the kLevels expected
        // below.
        if (file[0] == 'y') {
            pending = file;
            del = true;
        }
    };
    scan.rec.onDone = [&](int32_t&, int32_t&) { settle(); };
    scan.s.BeginScanning();
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(scan.s.TotalFolders(), kLevels + 1);
    EXPECT_EQ(deleted, kLevels);

    // What is left: the "a" files only, and the empty folders.
    Scan again(tree.Path(), "y*.tmp");
    again.s.BeginScanning();
    EXPECT_TRUE(again.rec.Sorted("F").empty());
    // Works upwards from the deepest folder, first the "a" file beside it, then the folder. With
    // three levels the first round has index 2: it deletes a2.tmp in d\d and then removes d\d\d,
    // which is empty by then.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const std::wstring parent = it->substr(0, it->rfind(L'\\'));
        ::DeleteFileW(LongForm(parent + L"\\a" + std::to_wstring(folders.rend() - it - 1) + L".tmp").c_str());
        ::RemoveDirectoryW(LongForm(*it).c_str());
    }
}

// ---------------------------------------------------------------------------
// 8.3 names

TEST(Win32ShortNames, PatternsMatchTheLongNameOnly) {
    // A search by pattern would also match a file whose short name fits it:
    // "report.tmpfile" is "REPORT~1.TMP" to 8.3.
    TempTree tree{"report.tmpfile", "notes.tmp", "backup.old1"};
    // Starts out as zeros, so if the call fails the name is empty, falls short of four characters
    // and the test is skipped. It then runs only where a short name ending in .TMP really exists
    // and could mislead the filter.
    wchar_t shortName[MAX_PATH] = {};
    ::GetShortPathNameW(Wide(tree.Path("report.tmpfile")).c_str(), shortName, MAX_PATH);
    const std::wstring s = shortName;
    if (s.size() < 4 || s.substr(s.size() - 4) != L".TMP")
        GTEST_SKIP() << "this volume keeps no 8.3 names";
    Scan scan(tree.Path(), "*.tmp|*.old");
    scan.s.BeginScanning();
    // With short names in play, "backup.old1" would fit "*.old" just as "report.tmpfile" would fit
    // "*.tmp". Only the file whose long name matches may be reported.
    EXPECT_EQ(scan.rec.Sorted("F"), Strings({"notes.tmp"}));
}

// ---------------------------------------------------------------------------
// Special folders

std::string Trimmed(std::wstring s) {
    // Takes off one backslash at most. The emptiness check has to come first, since back() on an
    // empty string is undefined.
    if (!s.empty() && s.back() == L'\\')
        s.pop_back();
    return Narrow(s);
}

TEST(Win32SpecialFolders, TheShellsFoldersAndTheFallBacks) {
    // The buffer is reused by all four calls, so each result is copied into a string before the
    // next call overwrites it. It has one place more than MAX_PATH, because the temp path can be
    // that long with its closing backslash.
    wchar_t buf[MAX_PATH + 1];
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, buf), 0u);
    const std::string temp = Trimmed(buf);
    ASSERT_GT(::GetWindowsDirectoryW(buf, MAX_PATH), 0u);
    const std::string windows = Trimmed(buf);
    ASSERT_GT(::GetSystemDirectoryW(buf, MAX_PATH), 0u);
    const std::string system = Trimmed(buf);
    ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
    const std::string documents = Narrow(buf);

    // The last rows are codes that must give an empty path: one with a flag mixed in, one below
    // the range and one just above 255. They are not cut down to a code that would fit, so 0x100
    // does not turn into 0.
    const std::pair<int32_t, std::string> cases[] = {
        {255, temp}, // not a shell code: always the fall-back, without its backslash
        {36, windows}, {37, system}, {5, documents}, {CSIDL_PERSONAL | CSIDL_FLAG_CREATE, ""}, // flags are not codes
        {-1, ""},      {0x100, ""},
    };
    for (const auto& [code, path] : cases) {
        // Wine's shell gives some folders with a trailing backslash that Windows
        // leaves off; the path is handed on as the shell gives it.
        std::string got = platform::SpecialFolderPath(code);
        if (UnderWine() && code != 255 && !got.empty() && got.back() == '\\')
            got.pop_back();
        EXPECT_EQ(got, path) << code;
    }
    EXPECT_FALSE(platform::SpecialFolderPath(38).empty());
}

TEST(Win32SpecialFolders, FallBacksWhenTheShellKnowsNoPath) {
    // One set of folders serves all rows, and the loop overwrites the Windows folder and the
    // variable each time. The system and temp folders stay as given here.
    win32::SystemFolders sys{"C:\\WINDOWS\\", "C:\\WINDOWS\\system32", "C:\\Temp\\", ""};
    struct Case {
        int32_t code;
        std::string variable;
        std::string windows;
        std::string expected;
    };
    // For 38 the variable comes first and is handed back untouched, closing backslash included.
    // Without it the drive is taken from the Windows folder, so "E:\WINNT" leads to "E:\Program
    // Files", and with neither known there is no path. For 36 and 255 a closing backslash is taken
    // off; 8 has no fall-back.
    const Case cases[] = {
        {36, "", "C:\\WINDOWS\\", "C:\\WINDOWS"},
        {37, "", "C:\\WINDOWS", "C:\\WINDOWS\\system32"},
        {255, "", "C:\\WINDOWS", "C:\\Temp"},
        {38, "D:\\Apps\\", "C:\\WINDOWS", "D:\\Apps\\"}, // returned as it is
        {38, "", "E:\\WINNT", "E:\\Program Files"},
        {38, "", "", ""},
        {8, "", "C:\\WINDOWS", ""},
    };
    for (const auto& c : cases) {
        sys.programFilesVariable = c.variable;
        sys.windows = c.windows;
        EXPECT_EQ(win32::FallbackFolderPath(c.code, sys), c.expected) << c.code << " " << c.variable;
    }
}

TEST(Win32Upper, LettersBeyondAsciiAreUpperCasedByTheSystem) {
    // One character goes in and one comes out, so a letter whose upper case would take two, and a
    // character without case, both come back unchanged. The last line lies beyond the BMP and
    // takes two units at the wide API; handling one unit at a time would leave it as it was.
    EXPECT_EQ(platform::UpperCase(U'\u00e9'), U'\u00c9');
    EXPECT_EQ(platform::UpperCase(U'\u03c9'), U'\u03a9'); // omega
    EXPECT_EQ(platform::UpperCase(U'\u00df'), U'\u00df') << "no single upper-case form";
    EXPECT_EQ(platform::UpperCase(U'\u65e5'), U'\u65e5');
    EXPECT_EQ(platform::UpperCase(U'\U00010428'), U'\U00010400'); // Deseret, beyond the BMP
}

} // namespace
} // namespace fernwick::test

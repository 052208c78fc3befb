// What only the freedesktop.org Trash of the POSIX layer has: its folders (the
// home Trash, a file system's .Trash/$uid and .Trash-$uid) and who may own
// them, its info files, names taken there, and links on the way. Every case
// ends with each file at its place or in a Trash with a valid info file: never
// lost, never written through a link, never put over another file. What the
// Recycle Bin must do alike is in trash_test.cpp.
#include "ScanFixture.h"
#include "TestPlatform.h"

#include "JournalFixture.h"
#include "RemovalJournal.h"
#include "RestoreTrashed.h"
#include "PosixSeams.h"

#include <cstdio>
#include <set>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fernwick::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A user's data folder of its own for each test, on the file system the
// test trees are made on: its Trash is the home Trash.
class Home {
public:
    Home() : xdg_("XDG_DATA_HOME", tree_.Path("data")) { fs::create_directories(tree_.Path("data")); }
    std::string Trash(const std::string& rel = "") const { return tree_.Path("data/Trash" + rel); }
    std::string Data() const { return tree_.Path("data"); }

private:
    TempTree tree_;
    EnvVar xdg_;
};

// The entry a trashed file got, as an undo would find it in the journal.
JournalEntry Entry(const Found& f, const RemoveOutcome& outcome) {
    return JournalEntry{f.root, f.folder, f.name, f.id, 0, outcome.trashed, {}, outcome.folder};
}

RemoveOutcome Trash(const Found& f) {
    return cSafeRemover(ProtectedPlaces(), Disposal::Trash).Remove(f.root, f.folder, f.name, f.id);
}

// The Path= and DeletionDate= of an info file, decoded.
struct Info {
    std::string path, date;
};
Info ReadInfo(const std::string& file) {
    const std::string text = Slurp(file);
    Info info;
    EXPECT_TRUE(text.starts_with("[Trash Info]\n")) << text;
    const auto p = text.find("\nPath="), d = text.find("\nDeletionDate=");
    EXPECT_NE(p, std::string::npos);
    EXPECT_NE(d, std::string::npos);
    if (p == std::string::npos || d == std::string::npos)
        return info;
    EXPECT_TRUE(PercentDecodePath(text.substr(p + 6, text.find('\n', p + 1) - p - 6), info.path));
    info.date = text.substr(d + 14, text.find('\n', d + 1) - d - 14);
    return info;
}

// The home Trash, its folders for the owner alone, and an info file whose
// Path= keeps every byte of the name.
TEST(TrashPosix, AFileGoesToTheHomeTrashWithItsInfoFileAndComesBack) {
    Home home;
    const std::string awkward = "100% a+b\n" + AwkwardFileName() + ".tmp";
    TempTree tree{"sub/" + awkward + "=junk", "sub/keep.txt=keep"};
    const Found found = ScanFor(tree.Path(), "*.tmp").at("sub/" + awkward);

    const RemoveOutcome out = Trash(found);
    ASSERT_EQ(out.result, RemoveResult::Removed) << Describe(out);
    EXPECT_FALSE(tree.Exists("sub/" + awkward));
    EXPECT_EQ(out.trashed.base, home.Data());
    EXPECT_EQ(out.trashed.within, "Trash");
    EXPECT_EQ(out.trashed.name, awkward);
    EXPECT_EQ(Slurp(home.Trash("/files/" + awkward)), "junk");
    const Info info = ReadInfo(home.Trash("/info/" + awkward + ".trashinfo"));
    EXPECT_EQ(info.path, fs::canonical(tree.Path("sub")).string() + "/" + awkward);
    EXPECT_EQ(info.date.size(), 19u) << info.date; // YYYY-MM-DDThh:mm:ss
    EXPECT_EQ(info.date[10], 'T');
    for (const char* folder : {"", "/files", "/info"})
        EXPECT_EQ(fs::status(home.Trash(folder)).permissions() & fs::perms::all, fs::perms::owner_all) << folder;

    const RestoreOutcome back = RestoreTrashed(Entry(found, out));
    EXPECT_EQ(back.result, RestoreResult::Restored) << Describe(back);
    EXPECT_EQ(Slurp(tree.Path("sub/" + awkward)), "junk");
    EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
    EXPECT_TRUE(EntryNames(home.Trash("/info")).empty());
}

// A name taken in the Trash, by a file or by an info file of its own, is never
// overwritten: the file takes the next free name.
TEST(TrashPosix, TakenNamesInTheTrashAreNeverOverwritten) {
    Home home;
    fs::create_directories(home.Trash("/files"));
    fs::create_directories(home.Trash("/info"));
    fs::permissions(home.Trash(), fs::perms::owner_all);
    std::ofstream(home.Trash("/info/x.tmp.trashinfo")) << "someone's";
    std::ofstream(home.Trash("/files/x.tmp.2")) << "stray";
    TempTree tree{"a/x.tmp=first", "b/x.tmp=second"};
    auto found = ScanFor(tree.Path(), "*.tmp");

    const RemoveOutcome first = Trash(found.at("a/x.tmp")), second = Trash(found.at("b/x.tmp"));
    ASSERT_EQ(first.result, RemoveResult::Removed) << Describe(first);
    ASSERT_EQ(second.result, RemoveResult::Removed) << Describe(second);
    // x.tmp's info file and x.tmp.2's file are someone else's.
    EXPECT_EQ(first.trashed.name, "x.tmp.3");
    EXPECT_EQ(second.trashed.name, "x.tmp.4");
    EXPECT_EQ(Slurp(home.Trash("/info/x.tmp.trashinfo")), "someone's");
    EXPECT_EQ(Slurp(home.Trash("/files/x.tmp.2")), "stray");
    EXPECT_EQ(Slurp(home.Trash("/files/" + first.trashed.name)), "first");
    EXPECT_EQ(Slurp(home.Trash("/files/" + second.trashed.name)), "second");
    EXPECT_NE(first.trashed.name, second.trashed.name);
    EXPECT_EQ(ReadInfo(home.Trash("/info/" + second.trashed.name + ".trashinfo")).path,
              fs::canonical(tree.Path("b")).string() + "/x.tmp");
}

// A name that many trashed files share does not cost a try for each of them,
// and none is lost or overwritten.
TEST(TrashPosix, ManyFilesOfOneNameAllFindAPlaceInTheTrash) {
    Home home;
    TempTree tree;
    for (int i = 0; i < 40; ++i)
        tree.Add({"d" + std::to_string(i) + "/~$temp.tmp=" + std::to_string(i)});
    std::set<std::string> names, contents;
    cSafeRemover remover(ProtectedPlaces(), Disposal::Trash);
    for (const auto& [rel, f] : ScanFor(tree.Path(), "*.tmp")) {
        const RemoveOutcome out = remover.Remove(f.root, f.folder, f.name, f.id);
        ASSERT_EQ(out.result, RemoveResult::Removed) << rel << ": " << Describe(out);
        EXPECT_TRUE(names.insert(out.trashed.name).second) << out.trashed.name;
        contents.insert(Slurp(home.Trash("/files/" + out.trashed.name)));
    }
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(contents.size(), 40u);
    EXPECT_EQ(EntryNames(home.Trash("/info")).size(), 40u);
}

// A name of 255 bytes: the info file's name would pass the limit, so the name
// in the Trash is cut short (not inside a character); Path= keeps it whole.
TEST(TrashPosix, ALongNameIsShortenedInTheTrashAndKeptWholeInItsInfoFile) {
    Home home;
    std::string name;
    while (name.size() < 251)
        name += "ä";
    name = name.substr(0, 250) + ".tmp";
    if (name.size() > 255)
        name = name.substr(name.size() - 255);
    ASSERT_LE(name.size(), 255u);
    TempTree tree{name + "=long"};
    const Found found = ScanFor(tree.Path(), "*.tmp").begin()->second;
    const RemoveOutcome out = Trash(found);
    ASSERT_EQ(out.result, RemoveResult::Removed) << Describe(out);
    EXPECT_LE(out.trashed.name.size() + 10, 255u);
    const std::vector<std::string> infos = EntryNames(home.Trash("/info"));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(ReadInfo(home.Trash("/info/" + infos[0])).path, fs::canonical(tree.Path()).string() + "/" + found.name);
    // Cut between characters: what is left is whole UTF-8.
    EXPECT_EQ(out.trashed.name.size() % 2, 0u) << out.trashed.name;
    EXPECT_EQ(RestoreTrashed(Entry(found, out)).result, RestoreResult::Restored);
    EXPECT_EQ(Slurp(tree.Path(found.name)), "long");
}

// A Trash folder that is a link, or that another user owns, is refused: the
// file keeps its place and nothing is written where the link leads.
TEST(TrashPosix, ATrashFolderThatIsALinkOrAnotherUsersIsRefused) {
    struct Case {
        const char* what;
        std::function<void(const Home&, const TempTree& elsewhere)> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"Trash a link", [](const Home& h, const TempTree& e) { fs::create_directory_symlink(e.Path(), h.Trash()); },
         "the Trash folder is a link"},
        {"files a link",
         [](const Home& h, const TempTree& e) {
             fs::create_directory(h.Trash());
             fs::permissions(h.Trash(), fs::perms::owner_all);
             fs::create_directory_symlink(e.Path(), h.Trash("/files"));
         },
         "the Trash folder is a link"},
        {"info a link",
         [](const Home& h, const TempTree& e) {
             fs::create_directories(h.Trash("/files"));
             fs::permissions(h.Trash(), fs::perms::owner_all);
             fs::permissions(h.Trash("/files"), fs::perms::owner_all);
             fs::create_directory_symlink(e.Path(), h.Trash("/info"));
         },
         "the Trash folder is a link"},
        {"others may write",
         [](const Home& h, const TempTree&) {
             fs::create_directory(h.Trash());
             fs::permissions(h.Trash(), fs::perms::all);
         },
         "the Trash folder may be written by others"},
        {"another user's",
         [](const Home& h, const TempTree&) {
             fs::create_directory(h.Trash());
             fs::permissions(h.Trash(), fs::perms::owner_all);
             if (::chown(h.Trash().c_str(), ::geteuid() == 0 ? 65534 : 0, 0) != 0)
                 fs::remove(h.Trash()); // nobody else's to give away: the case cannot be set up
         },
         "the Trash folder belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        TempTree elsewhere;
        c.plant(home, elsewhere);
        if (!fs::exists(fs::symlink_status(home.Trash())))
            continue;
        TempTree tree{"f.tmp=junk"};
        const Found found = ScanFor(tree.Path(), "*.tmp").at("f.tmp");
        const RemoveOutcome out = Trash(found);
        EXPECT_EQ(out.result, RemoveResult::NoTrash);
        EXPECT_NE(Describe(out).find(c.reason), std::string::npos) << Describe(out);
        EXPECT_EQ(Slurp(tree.Path("f.tmp")), "junk");
        EXPECT_TRUE(EntryNames(elsewhere.Path()).empty());
        EXPECT_TRUE(out.trashed.Empty());
    }
}

// The file leaves its name between its check and the move; or someone swaps
// another file into the Trash in its place right after the move. Either way
// nothing is lost, and the info file goes again.
TEST(TrashPosix, AFileThatVanishesOrIsSwappedIsNotTrashedAndLeavesNoInfoFile) {
    {
        Home home;
        TempTree tree{"f.tmp=junk"};
        const Found found = ScanFor(tree.Path(), "*.tmp").at("f.tmp");
        Seams seams({.beforeMove = [&] { fs::rename(tree.Path("f.tmp"), tree.Path("moved")); }});
        const RemoveOutcome out = Trash(found);
        EXPECT_EQ(out.result, RemoveResult::Gone) << Describe(out);
        EXPECT_EQ(Slurp(tree.Path("moved")), "junk");
        EXPECT_TRUE(EntryNames(home.Trash("/info")).empty());
        EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
    }
    {
        Home home;
        TempTree tree{"f.tmp=found", "decoy=decoy"};
        const Found found = ScanFor(tree.Path(), "*.tmp").at("f.tmp");
        Seams seams({.setAside = [&](int files, const std::string& name) {
            ASSERT_EQ(::renameat2(files, name.c_str(), AT_FDCWD, tree.Path("decoy").c_str(), RENAME_EXCHANGE), 0);
        }});
        const RemoveOutcome out = Trash(found);
        EXPECT_EQ(out.result, RemoveResult::Replaced) << Describe(out);
        // The decoy went back to the free name; the found file is where the
        // decoy stood. Nothing stays in the Trash.
        EXPECT_EQ(Slurp(tree.Path("f.tmp")), "decoy");
        EXPECT_EQ(Slurp(tree.Path("decoy")), "found");
        EXPECT_TRUE(EntryNames(home.Trash("/info")).empty());
        EXPECT_TRUE(EntryNames(home.Trash("/files")).empty());
    }
}

// Runs the test in another current folder, and goes back when it ends.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(old_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path old_;
};

// A removal that ended between its journal entry and its move left the file
// at its place, and maybe the info file it reserved: an undo counts the file
// as never gone (not as lost) and removes that info file, but only one that
// names this very file, whole or cut short; another's info under the name
// stays.
TEST(TrashPosix, AnEntryWrittenAheadOfAMoveThatNeverCameIsNeitherRestoredNorLost) {
    struct Case {
        const char* name;
        std::string info; // what stands at info/f.tmp.trashinfo ("-" for nothing)
        bool removed;
    };
    for (const bool cut : {false, true}) {
        Home home;
        TempTree tree{"d/f.tmp=mine", "d/other.tmp=x"};
        const auto found = ScanFor(tree.Path(), "*.tmp");
        // Makes the Trash and its folders, as a removal does.
        ASSERT_EQ(Trash(found.at("d/other.tmp")).result, RemoveResult::Removed);
        const std::string mine = TrashInfoText(tree.Path("d/f.tmp"), "2027-01-03T12:00:00");
        const Case cases[] = {
            {"its own info file", cut ? mine.substr(0, 20) : mine, true},
            {"another's info file", TrashInfoText(tree.Path("d/elsewhere.tmp"), "2027-01-03T12:00:00"), false},
            {"no info file", "-", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string info = home.Trash("/info/f.tmp.trashinfo");
            fs::remove(info);
            if (c.info != "-")
                std::ofstream(info, std::ios::binary) << c.info;
            JournalEntry entry = Entry(found.at("d/f.tmp"), RemoveOutcome{});
            entry.place = TrashPlace{home.Data(), "Trash", "f.tmp"};
            const RestoreOutcome back = RestoreTrashed(entry);
            EXPECT_EQ(back.result, RestoreResult::AlreadyBack) << Describe(back);
            EXPECT_EQ(Slurp(tree.Path("d/f.tmp")), "mine");
            EXPECT_EQ(fs::exists(info), c.info != "-" && !c.removed);
        }
    }
}

// A root given relative to the current folder is kept as the folder it named
// at the removal: an undo run from elsewhere, beside a folder of the same
// relative name, puts the file back where it was found and nowhere else.
TEST(TrashPosix, AJournalKeepsARelativeRootAsTheFolderItNamedAtTheRemoval) {
    Home home;
    TempTree tree{"here/t/sub/f.tmp=junk", "elsewhere/t/sub/"};
    const std::string journalFolder = home.Data() + "/fernwick/journals";
    {
        CurrentFolder here(tree.Path("here"));
        const Found found = ScanFor("t", "*.tmp").at("sub/f.tmp");
        ASSERT_EQ(found.root, "t");
        cRemovalJournal journal(journalFolder);
        ASSERT_TRUE(journal.Begin()) << journal.Problem();
        const RemoveOutcome out = Trash(found);
        ASSERT_EQ(out.result, RemoveResult::Removed) << Describe(out);
        std::size_t number = 0;
        ASSERT_TRUE(journal.Add(Entry(found, out), number));
        ASSERT_TRUE(journal.Finish()) << journal.Problem();
    }
    CurrentFolder elsewhere(tree.Path("elsewhere"));
    std::vector<JournalEntry> entries;
    std::string problem;
    ASSERT_TRUE(UndoableEntries(journalFolder, entries, problem)) << problem;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].folder, fs::canonical(tree.Path("here")).string() + "/t/sub");
    EXPECT_EQ(RestoreTrashed(entries[0]).result, RestoreResult::Restored);
    EXPECT_EQ(Slurp(tree.Path("here/t/sub/f.tmp")), "junk");
    EXPECT_TRUE(EntryNames(tree.Path("elsewhere/t/sub")).empty());
}

// A root given as a link leads an undo only to the folder it led to at the
// removal: pointed elsewhere since, the file waits in the Trash instead of
// going into the other folder, and comes back once the link leads home again.
// A journal of the earlier version, which kept no identity of the root, is
// read and undone as it always was.
TEST(TrashPosix, AnUndoFollowsALinkRootOnlyToTheFolderItLedToAtTheRemoval) {
    struct Case {
        const char* name;
        bool repoint;    // the link leads to the other folder at the undo
        bool oldJournal; // the journal is written as the earlier version wrote it
        RestoreResult expected;
    };
    const Case cases[] = {
        {"link unchanged", false, false, RestoreResult::Restored},
        {"link pointed elsewhere", true, false, RestoreResult::FolderChanged},
        {"journal of the earlier version", false, true, RestoreResult::Restored},
    };
    for (const Case& c : cases) {
        Home home;
        TempTree tree{"data/sub/f.tmp=junk", "other/sub/"};
        fs::create_directory_symlink(tree.Path("data"), tree.Path("dl"));
        const Found found = ScanFor(tree.Path("dl"), "*.tmp").at("sub/f.tmp");
        const std::string journalFolder = home.Data() + "/fernwick/journals";
        // The earlier version kept one journal, beside the folder.
        const std::string journalPath = home.Data() + "/fernwick/last-removal.journal";
        const RemoveOutcome out = Trash(found);
        ASSERT_EQ(out.result, RemoveResult::Removed) << c.name << ": " << Describe(out);
        struct stat data;
        ASSERT_EQ(::stat(tree.Path("data").c_str(), &data), 0);
        EXPECT_EQ(out.root, (FolderIdentity{data.st_dev, data.st_ino, true})) << c.name;
        if (c.oldJournal) {
            // Fourteen fields, the last one empty.
            fs::create_directories(home.Data() + "/fernwick");
            std::ofstream(journalPath, std::ios::binary)
                << "fernwick removal journal 1\n"
                << PercentEncodePath(found.root) << '\t' << PercentEncodePath(found.folder) << "\tf.tmp\t"
                << found.id.device << '\t' << found.id.inode << '\t' << found.id.attributes << '\t'
                << (found.id.birth.valid ? 1 : 0) << '\t' << found.id.birth.seconds << '\t'
                << found.id.birth.nanoseconds << "\t4\t" << PercentEncodePath(out.trashed.base) << '\t'
                << PercentEncodePath(out.trashed.within) << '\t' << PercentEncodePath(out.trashed.name) << "\t\n";
        } else {
            cRemovalJournal journal(journalFolder);
            ASSERT_TRUE(journal.Begin()) << journal.Problem();
            JournalEntry entry = Entry(found, out);
            entry.rootIdentity = out.root;
            std::size_t number = 0;
            ASSERT_TRUE(journal.Add(entry, number));
            ASSERT_TRUE(journal.Finish()) << journal.Problem();
        }
        if (c.repoint) {
            fs::remove(tree.Path("dl"));
            fs::create_directory_symlink(tree.Path("other"), tree.Path("dl"));
        }

        std::vector<JournalEntry> entries;
        std::string problem;
        ASSERT_TRUE(UndoableEntries(journalFolder, entries, problem)) << c.name << ": " << problem;
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].rootIdentity.known, !c.oldJournal) << c.name;
        const RestoreOutcome back = RestoreTrashed(entries[0]);
        EXPECT_EQ(back.result, c.expected) << c.name << ": " << Describe(back);
        EXPECT_TRUE(EntryNames(tree.Path("other/sub")).empty()) << c.name;
        if (c.expected == RestoreResult::Restored) {
            EXPECT_EQ(Slurp(tree.Path("data/sub/f.tmp")), "junk") << c.name;
            continue;
        }
        EXPECT_EQ(Describe(back), "its folder is no longer the one it was removed from; it stays in the Trash");
        EXPECT_EQ(Slurp(home.Trash("/files/f.tmp")), "junk") << c.name;
        EXPECT_TRUE(fs::exists(home.Trash("/info/f.tmp.trashinfo"))) << c.name;
        // Kept for another try, identity and all: the link leads home again.
        ASSERT_TRUE(UndoableEntries(journalFolder, entries, problem)) << problem;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].rootIdentity, out.root) << c.name;
        fs::remove(tree.Path("dl"));
        fs::create_directory_symlink(tree.Path("data"), tree.Path("dl"));
        EXPECT_EQ(RestoreTrashed(entries[0]).result, RestoreResult::Restored) << c.name;
        EXPECT_EQ(Slurp(tree.Path("data/sub/f.tmp")), "junk") << c.name;
    }
}

// Another program that reads the Trash sees the file at its original place.
TEST(TrashPosix, TrashCliListsWhatWasTrashed) {
    if (std::system("command -v trash-list >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    Home home; // trash-list reads $XDG_DATA_HOME/Trash
    TempTree tree{"with space+%.tmp=junk"};
    const Found found = ScanFor(tree.Path(), "*.tmp").at("with space+%.tmp");
    ASSERT_EQ(Trash(found).result, RemoveResult::Removed);
    const std::string out = tree.Path("listed");
    ASSERT_EQ(std::system(("trash-list >'" + out + "' 2>&1").c_str()), 0) << Slurp(out);
    EXPECT_NE(Slurp(out).find(fs::canonical(tree.Path()).string() + "/with space+%.tmp"), std::string::npos)
        << Slurp(out);
}

// Mounts a small tmpfs, standing for another file system: root only.
class Tmpfs {
public:
    explicit Tmpfs(const std::string& options) {
        mounted_ = ::mount("fernwick-test", tree_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~Tmpfs() {
        if (mounted_)
            ::umount2(tree_.Path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    std::string Path(const std::string& rel = "") const { return tree_.Path() + rel; }

private:
    TempTree tree_;
    bool mounted_ = false;
};

// A file on another file system goes to that file system's own Trash: the
// shared .Trash/$uid when .Trash is a real folder with the sticky bit, else
// .Trash-$uid. Never to the home Trash across file systems.
TEST(TrashPosix, AFileOnAnotherFileSystemGoesToThatFileSystemsTrash) {
    struct Case {
        const char* what;
        std::function<void(const Tmpfs&)> plant;
        std::string trash; // below the mount
    };
    const std::string uid = std::to_string(::geteuid());
    const Case cases[] = {
        {"no .Trash", [](const Tmpfs&) {}, "/.Trash-" + uid},
        {"sticky .Trash",
         [](const Tmpfs& m) {
             fs::create_directory(m.Path("/.Trash"));
             ::chmod(m.Path("/.Trash").c_str(), 01777);
         },
         "/.Trash/" + uid},
        {".Trash without the sticky bit",
         [](const Tmpfs& m) {
             fs::create_directory(m.Path("/.Trash"));
             ::chmod(m.Path("/.Trash").c_str(), 0777);
         },
         "/.Trash-" + uid},
        {".Trash a link",
         [](const Tmpfs& m) {
             fs::create_directory(m.Path("/real"));
             ::chmod(m.Path("/real").c_str(), 01777);
             fs::create_directory_symlink("real", m.Path("/.Trash"));
         },
         "/.Trash-" + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        Tmpfs mount("size=1m,mode=0755");
        if (!mount.Mounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";
        c.plant(mount);
        fs::create_directories(mount.Path("/sub"));
        std::ofstream(mount.Path("/sub/f.tmp")) << "junk";
        const Found found = ScanFor(mount.Path(), "*.tmp").at("sub/f.tmp");
        const RemoveOutcome out = Trash(found);
        ASSERT_EQ(out.result, RemoveResult::Removed) << Describe(out);
        EXPECT_EQ(out.trashed.base, mount.Path());
        EXPECT_EQ("/" + out.trashed.within, c.trash);
        EXPECT_EQ(Slurp(mount.Path(c.trash + "/files/f.tmp")), "junk");
        EXPECT_EQ(ReadInfo(mount.Path(c.trash + "/info/f.tmp.trashinfo")).path, mount.Path("/sub/f.tmp"));
        EXPECT_FALSE(fs::exists(home.Trash()));
        EXPECT_EQ(RestoreTrashed(Entry(found, out)).result, RestoreResult::Restored);
        EXPECT_EQ(Slurp(mount.Path("/sub/f.tmp")), "junk");
    }
}

// A full Trash file system, and a Trash whose info folder cannot be written:
// the file stays where it is, with the reason.
TEST(TrashPosix, AFullOrUnwritableTrashLeavesTheFileInPlace) {
    {
        Home home;
        Tmpfs mount("size=64k,mode=0755");
        if (!mount.Mounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";
        std::ofstream(mount.Path("/f.tmp")) << "junk";
        const Found found = ScanFor(mount.Path(), "*.tmp").at("f.tmp");
        // Fill it up, Trash folders made beforehand.
        fs::create_directories(mount.Path("/.Trash-" + std::to_string(::geteuid()) + "/files"));
        fs::create_directories(mount.Path("/.Trash-" + std::to_string(::geteuid()) + "/info"));
        for (const char* folder : {"", "/files", "/info"})
            ::chmod(mount.Path("/.Trash-" + std::to_string(::geteuid()) + folder).c_str(), 0700);
        {
            std::ofstream filler(mount.Path("/filler"), std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && filler; ++i)
                filler << block;
        }
        const RemoveOutcome out = Trash(found);
        EXPECT_EQ(out.result, RemoveResult::NoTrash) << Describe(out);
        EXPECT_NE(Describe(out).find("info file"), std::string::npos) << Describe(out);
        EXPECT_EQ(Slurp(mount.Path("/f.tmp")), "junk");
        EXPECT_TRUE(EntryNames(mount.Path("/.Trash-" + std::to_string(::geteuid()) + "/info")).empty());
    }
    // Permissions do not bind root: the unwritable info folder is tried by an
    // ordinary user, in a child.
    TempTree tree;
    if (::geteuid() == 0 && ::chown(tree.Path().c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot hand a folder to another user";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        ::setenv("XDG_DATA_HOME", (tree.Path() + "/data").c_str(), 1);
        fs::create_directories(tree.Path("data/Trash/files"));
        fs::create_directories(tree.Path("data/Trash/info"));
        for (const char* folder : {"data/Trash", "data/Trash/files"})
            ::chmod(tree.Path(folder).c_str(), 0700);
        ::chmod(tree.Path("data/Trash/info").c_str(), 0500);
        std::ofstream(tree.Path("f.tmp")) << "junk";
        const Found found = ScanFor(tree.Path(), "*.tmp").at("f.tmp");
        const RemoveOutcome out = Trash(found);
        const bool ok = out.result == RemoveResult::NoTrash && Describe(out).find("info file") != std::string::npos &&
                        Slurp(tree.Path("f.tmp")) == "junk" && EntryNames(tree.Path("data/Trash/files")).empty();
        ::_exit(ok ? 0 : 11);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace fernwick::test

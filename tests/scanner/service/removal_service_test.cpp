// The removal service that both front ends hand their files to: what it says
// of each file, how it keeps the journal of the last removal (and says when it
// cannot), the undo, and the files of a report. It runs here against the POSIX
// layer and under Wine against the Win32 layer.
#include "RemovalPlatform.h"
#include "ScanFixture.h"
#include "TestPlatform.h"

#include "LeftoverKinds.h"
#include "RemovalService.h"
#include "RemovalValues.h"
#include "Report.h"

#include <map>

namespace fernwick::test {
namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

FileOutcome RemoveWith(cRemovalService& service, const Found& f, int64_t size = 0) {
    return service.Remove(f.root, f.folder, f.name, f.id, size);
}

using Fate = FileOutcome::Fate;

TEST(RemovalService, EachFileIsRemovedOrNamedWithWhyItStayed) {
    TestTrash trash;
    TempTree tree{"removed.tmp=12345", "gone.tmp", "locked.tmp", "replaced.tmp", "sub/also.tmp=123"};
    auto found = ScanFor(tree.Path(), "*.tmp");
    fs::remove(tree.Path("gone.tmp"));
    SetReadOnly(tree.Root() / "locked.tmp", true);
    fs::remove(tree.Path("replaced.tmp"));
    tree.Add({"replaced.tmp=new"});

    cRemovalService service(ProtectedPlaces(), Disposal::Delete, trash.JournalFolder());
    const std::pair<const char*, Fate> order[] = {
        {"removed.tmp", Fate::Removed}, {"gone.tmp", Fate::Gone},        {"locked.tmp", Fate::Stayed},
        {"replaced.tmp", Fate::Stayed}, {"sub/also.tmp", Fate::Removed},
    };
    for (const auto& [rel, fate] : order) {
        const FileOutcome outcome = RemoveWith(service, found.at(rel), fs::exists(tree.Path(rel)) ? 5 : 0);
        EXPECT_EQ(outcome.fate, fate) << rel << ": " << outcome.reason;
        EXPECT_EQ(outcome.reason.empty(), fate == Fate::Removed) << rel;
        if (fate != Fate::Removed) {
            EXPECT_EQ(outcome.reason, Describe(outcome.removal)) << rel;
        }
    }
    const RemovalOutcomes& outcomes = service.Finish();
    EXPECT_EQ(outcomes.removed, 2);
    EXPECT_EQ(outcomes.bytes, 8) << "the sizes of what went (5 and 3 bytes), not those handed over";
    EXPECT_EQ(outcomes.gone, 1);
    ASSERT_EQ(outcomes.notRemoved.size(), 3u);
    // Each named by its place in the order the files came, with its reason.
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {1, "the file is gone"},
        {2, "the file is read-only"},
        {3, "another file stands under this name now"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outcomes.notRemoved[i].file, expected[i].first);
        EXPECT_EQ(outcomes.notRemoved[i].outcome.reason, expected[i].second);
    }
    EXPECT_EQ(outcomes.journal, JournalTrouble::None);
    EXPECT_FALSE(tree.Exists("removed.tmp"));
    EXPECT_FALSE(tree.Exists("sub/also.tmp"));
    EXPECT_EQ(Contents(tree.Path("replaced.tmp")), "new");
    SetReadOnly(tree.Root() / "locked.tmp", false);

    // A file the caller gave up on counts with those not removed.
    const FileOutcome given = service.NotTried("out of memory");
    EXPECT_EQ(given.fate, Fate::Stayed);
    ASSERT_EQ(service.Outcomes().notRemoved.size(), 4u);
    EXPECT_EQ(service.Outcomes().notRemoved[3].file, 5u);
    EXPECT_EQ(service.Outcomes().notRemoved[3].outcome.reason, "out of memory");
}

TEST(RemovalService, NothingInAProtectedPlaceIsRemoved) {
    TestTrash trash;
    TempTree tree{"system/lib.chk", "mine/a.chk"};
    auto found = ScanFor(tree.Path());
    const std::string system = ProtectedPlaces::AbsoluteFolder(tree.Path(), tree.Path("system"));
    ASSERT_FALSE(system.empty());
    cRemovalService service(ProtectedPlaces({system}), Disposal::Delete, trash.JournalFolder());
    EXPECT_EQ(RemoveWith(service, found.at("system/lib.chk")).reason, "protected place");
    EXPECT_EQ(RemoveWith(service, found.at("mine/a.chk")).fate, Fate::Removed);
    EXPECT_TRUE(tree.Exists("system/lib.chk"));
}

// The journal of a removal is begun with the first file that goes and names
// the files that went to the Trash; a deletion keeps none. One that cannot be kept is
// a trouble the service names, whichever front end asked; the files go all the
// same.
TEST(RemovalService, TheJournalOfTheLastRemovalIsKeptOrItsTroubleNamed) {
    enum class Journal { Writable, Blocked, NoDataFolder };
    struct Case {
        const char* name;
        Disposal disposal;
        Journal journal;
        JournalTrouble trouble;
        bool undoable; // the journal names the files of this removal afterwards
    };
    const Case cases[] = {
        {"trashed, journal kept", Disposal::Trash, Journal::Writable, JournalTrouble::None, true},
        {"trashed, journal blocked", Disposal::Trash, Journal::Blocked, JournalTrouble::NotKept, false},
        {"trashed, no data folder", Disposal::Trash, Journal::NoDataFolder, JournalTrouble::NotKept, false},
        {"deleted, journal emptied", Disposal::Delete, Journal::Writable, JournalTrouble::None, false},
        // A deletion keeps no journal, and leaves those of earlier removals.
        {"deleted, journal blocked", Disposal::Delete, Journal::Blocked, JournalTrouble::None, false},
        // Without a data folder there is no journal to empty, nor one that an
        // undo could find.
        {"deleted, no data folder", Disposal::Delete, Journal::NoDataFolder, JournalTrouble::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTrash trash;
        TempTree tree{"a.tmp=a", "d/b.tmp=b"};
        auto found = ScanFor(tree.Path(), "*.tmp");
        std::string journalPath = trash.JournalFolder();
        if (c.journal == Journal::Blocked) {
            // A file where the journal's folder should be.
            tree.Add({"blocked=a file"});
            journalPath = tree.Path("blocked/journals");
        } else if (c.journal == Journal::NoDataFolder) {
            journalPath.clear();
        }
        std::vector<TrashPlace> places;
        RemovalOutcomes outcomes;
        {
            // Gone before the undo, as the removal of a press or a run is:
            // it lets go of the folders it reached.
            cRemovalService service(ProtectedPlaces(), c.disposal, journalPath);
            for (const char* rel : {"a.tmp", "d/b.tmp"}) {
                const FileOutcome outcome = RemoveWith(service, found.at(rel));
                EXPECT_EQ(outcome.fate, Fate::Removed) << rel << ": " << outcome.reason;
                places.push_back(outcome.removal.trashed);
            }
            outcomes = service.Finish();
        }
        // Whatever the journal says, nothing of this case stays in the Trash.
        const auto emptied = [&] {
            for (const TrashPlace& place : places)
                trash.Empty(place);
        };
        EXPECT_EQ(outcomes.journal, c.trouble);
        EXPECT_EQ(outcomes.journalProblem.empty(), c.trouble == JournalTrouble::None) << outcomes.journalProblem;
        EXPECT_EQ(outcomes.removed, 2);
        EXPECT_FALSE(tree.Exists("a.tmp"));
        if (c.journal != Journal::NoDataFolder) {
            EXPECT_EQ(cRemovalJournal::AnyHoldsFiles(journalPath), c.undoable);
        }
        if (c.undoable) {
            const RestoreTally tally = cRemovalService(ProtectedPlaces(), Disposal::Trash, journalPath).Undo();
            EXPECT_EQ(tally.restored.size(), 2u);
            EXPECT_EQ(Contents(tree.Path("d/b.tmp")), "b");
        }
        emptied();
    }
}

// A removal that removes nothing leaves the journal of the last one to undo,
// deleting or not.
TEST(RemovalService, ARemovalThatRemovesNothingLeavesTheLastOneToUndo) {
    TestTrash trash;
    TempTree tree{"first.tmp=1", "later.tmp=2"};
    auto found = ScanFor(tree.Path(), "*.tmp");
    {
        cRemovalService service(ProtectedPlaces(), Disposal::Trash, trash.JournalFolder());
        ASSERT_EQ(RemoveWith(service, found.at("first.tmp")).fate, Fate::Removed);
    }
    fs::remove(tree.Path("later.tmp"));
    for (const Disposal disposal : {Disposal::Trash, Disposal::Delete}) {
        cRemovalService service(ProtectedPlaces(), disposal, trash.JournalFolder());
        EXPECT_EQ(RemoveWith(service, found.at("later.tmp")).fate, Fate::Gone);
        EXPECT_EQ(service.Finish().journal, JournalTrouble::None);
        EXPECT_TRUE(cRemovalJournal::AnyHoldsFiles(trash.JournalFolder()));
    }
    const RestoreTally tally = cRemovalService(ProtectedPlaces(), Disposal::Trash, trash.JournalFolder()).Undo();
    ASSERT_EQ(tally.restored.size(), 1u);
    EXPECT_EQ(tally.restored[0].name, "first.tmp");
    EXPECT_EQ(Contents(tree.Path("first.tmp")), "1");
}

// An undo brings back what it safely can, tells of each file as it goes, and
// leaves in the journal only what may come back at another try.
TEST(RemovalService, AnUndoKeepsWhatMayComeBackLaterAndDropsWhatLeftTheTrash) {
    TestTrash trash;
    TempTree tree{"ok.tmp=ok", "taken/f.tmp=old", "left.tmp=left"};
    auto found = ScanFor(tree.Path(), "*.tmp");
    std::map<std::string, TrashPlace> places;
    {
        cRemovalService service(ProtectedPlaces(), Disposal::Trash, trash.JournalFolder());
        for (const char* rel : {"ok.tmp", "taken/f.tmp", "left.tmp"}) {
            const FileOutcome outcome = RemoveWith(service, found.at(rel), 2);
            ASSERT_EQ(outcome.fate, Fate::Removed) << rel << ": " << outcome.reason;
            places[rel] = outcome.removal.trashed;
        }
        ASSERT_EQ(service.Finish().journal, JournalTrouble::None);
    }
    tree.Add({"taken/f.tmp=new"});
    trash.Empty(places.at("left.tmp"));

    std::vector<std::string> heard;
    cRemovalService service(ProtectedPlaces(), Disposal::Trash, trash.JournalFolder());
    RestoreTally tally = service.Undo([&](std::size_t done, std::size_t total, const JournalEntry& entry,
                                          const RestoreOutcome& outcome, const std::string& why) {
        EXPECT_EQ(why.empty(), outcome.result == RestoreResult::Restored) << entry.name;
        heard.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + entry.name + ": " +
                        (why.empty() ? "restored" : why));
    });
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "1/3 ok.tmp: restored",
                         WithTrashName("2/3 f.tmp: another file stands at its place now; it stays in the Trash"),
                         WithTrashName("3/3 left.tmp: it is no longer in the Trash as it was moved there"),
                     }));
    EXPECT_EQ(tally.trouble, RestoreTally::Trouble::None);
    ASSERT_EQ(tally.restored.size(), 1u);
    ASSERT_EQ(tally.notRestored.size(), 2u);
    ASSERT_EQ(tally.left.size(), 1u);
    EXPECT_EQ(tally.left[0].name, "f.tmp");
    EXPECT_EQ(Contents(tree.Path("ok.tmp")), "ok");

    // The journal kept what waits: with its place free, it comes back.
    fs::remove(tree.Path("taken/f.tmp"));
    tally = service.Undo();
    ASSERT_EQ(tally.restored.size(), 1u);
    EXPECT_TRUE(tally.notRestored.empty());
    EXPECT_EQ(Contents(tree.Path("taken/f.tmp")), "old");
    // Nothing is left to undo.
    tally = service.Undo();
    EXPECT_TRUE(tally.restored.empty() && tally.notRestored.empty());
    EXPECT_EQ(tally.trouble, RestoreTally::Trouble::None);
}

TEST(RemovalService, AnUndoWithoutAJournalToReadTriesNothing) {
    TempTree tree{"notours=hello\n"};
    struct Case {
        const char* name;
        std::string journal;
        RestoreTally::Trouble trouble;
    };
    const Case cases[] = {
        {"no data folder", "", RestoreTally::Trouble::NoJournal},
        {"not a journal", tree.Path("notours"), RestoreTally::Trouble::Unreadable},
    };
    for (const Case& c : cases) {
        bool heard = false;
        const RestoreTally tally = cRemovalService(ProtectedPlaces(), Disposal::Trash, c.journal)
                                       .Undo([&](auto, auto, const auto&, const auto&, const auto&) { heard = true; });
        EXPECT_EQ(tally.trouble, c.trouble) << c.name;
        EXPECT_FALSE(tally.journalProblem.empty()) << c.name;
        EXPECT_FALSE(heard) << c.name;
    }
    EXPECT_EQ(Contents(tree.Path("notours")), "hello\n");
}

// What a scan's report line says of a file, as `fernwick-scan --json` writes it.
ReportFields LineOf(const std::string& path) {
    cScanDirectories s;
    Recorder rec(path);
    ReportFields fields;
    rec.onFile = [&](std::string& file, std::string& folder, bool&) {
        fields.path = folder + kSeparator + file;
        fields.size = s.CurrentFileSize();
        fields.modified = s.CurrentFileWritten();
        const FoundIdentity id = s.CurrentFileIdentity();
        fields.device = id.device;
        fields.inode = id.inode;
        fields.birth = id.birth;
        fields.kind = KindOfFound(id.attributes);
    };
    s.SetListener(&rec);
    s.SetStartPath(fs::path(path).parent_path().string());
    s.SetFilter(fs::path(path).filename().string());
    s.BeginScanning();
    return fields;
}

// A report's line names its file by its path alone: the file goes only while
// it is still what the report saw, its size and last write included, and once
// however often the report lists it.
TEST(RemovalService, AReportsLinesRemoveTheFilesTheyNameAsTheyWereListed) {
    TestTrash trash;
    TempTree tree{"listed.tmp=junk", "grown.tmp=junk", "unchecked.tmp=junk"};
    const ReportFields listed = LineOf(tree.Path("listed.tmp"));
    ReportFields grown = LineOf(tree.Path("grown.tmp")), unchecked = LineOf(tree.Path("unchecked.tmp"));
    ASSERT_EQ(listed.size, 4);
    // The file is not what the report saw: it has grown since. (Told by the
    // report's side, since writing to the file would change its birth time
    // too where Wine takes that from the inode's change time.)
    grown.size -= 1;
    unchecked.modified = TimeStamp{};

    cRemovalService service(ProtectedPlaces(), Disposal::Delete, trash.JournalFolder());
    const auto first = service.RemoveListed(listed);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->fate, Fate::Removed) << first->reason;
    EXPECT_FALSE(service.RemoveListed(listed).has_value()) << "a line given twice names one file, removed once";
    const auto changed = service.RemoveListed(grown);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->reason, "the file has changed since it was listed (its size or last write)");
    const auto bare = service.RemoveListed(unchecked);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->reason, "the report gives no last write to check it against");
    EXPECT_FALSE(tree.Exists("listed.tmp"));
    EXPECT_TRUE(tree.Exists("grown.tmp"));
    EXPECT_TRUE(tree.Exists("unchecked.tmp"));
    EXPECT_EQ(service.Finish().removed, 1);
    EXPECT_EQ(service.Outcomes().notRemoved.size(), 2u);
}

// A report's line of a leftover goes only while its kind's check still
// offers the file, with the kinds known now: a backup whose original was
// removed since the report stays, and so does a line of a kind not known;
// a line marked as in a protected place stays while the service protects any.
TEST(RemovalService, AReportsLeftoverIsCheckedAgainAndAProtectedLineStays) {
    TestTrash trash;
    TempTree tree{"notes.txt=n", "notes.txt~=b", "gone.txt=g", "gone.txt~=b", "later.txt=l", "later.txt~=b", "a.tmp=a"};
    cKindCatalogues catalogues;
    catalogues.AddText("test.kinds", "kind backup-copy\nname = Backup copy\npatterns = ?*~\ncheck = backup-beside\n"
                                     "reason = backup copy\n");
    ASSERT_EQ(catalogues.Kinds().size(), 1u);
    const auto leftover = [&](const std::string& rel, const std::string& kind) {
        ReportFields line = LineOf(tree.Path(rel));
        line.leftover = kind;
        line.reason = "backup copy";
        return line;
    };
    const ReportFields notes = leftover("notes.txt~", "backup-copy"), gone = leftover("gone.txt~", "backup-copy"),
                       later = leftover("later.txt~", "backup-of-a-later-version");
    ReportFields marked = LineOf(tree.Path("a.tmp"));
    marked.protectedPlace = true;
    fs::remove(tree.Path("gone.txt"));

    {
        cRemovalService service(ProtectedPlaces(), Disposal::Delete, trash.JournalFolder());
        const auto unknown = service.RemoveListed(notes);
        ASSERT_TRUE(unknown.has_value());
        EXPECT_EQ(unknown->fate, Fate::Stayed);
        EXPECT_EQ(unknown->reason, "its kind \"backup-copy\" is not known now, so it cannot be checked again")
            << "no kinds given, none is known";
    }
    TempTree elsewhere;
    cRemovalService service(ProtectedPlaces({elsewhere.Path()}), Disposal::Delete, trash.JournalFolder());
    service.SetLeftoverKinds(catalogues.Kinds());
    const std::pair<const ReportFields*, std::string> cases[] = {
        {&notes, ""},
        {&gone, "checked again as backup-copy: gone.txt is not beside it: it may be the only copy left"},
        {&later, "its kind \"backup-of-a-later-version\" is not known now, so it cannot be checked again"},
        {&marked, "protected place"},
    };
    for (const auto& [line, reason] : cases) {
        const auto outcome = service.RemoveListed(*line);
        ASSERT_TRUE(outcome.has_value()) << line->path;
        EXPECT_EQ(outcome->fate, reason.empty() ? Fate::Removed : Fate::Stayed) << line->path;
        EXPECT_EQ(outcome->reason, reason) << line->path;
    }
    EXPECT_FALSE(tree.Exists("notes.txt~"));
    EXPECT_TRUE(tree.Exists("gone.txt~"));
    EXPECT_TRUE(tree.Exists("later.txt~"));
    EXPECT_TRUE(tree.Exists("a.tmp"));
    // A service that protects no place (--allow-protected) takes the line's
    // file: its own checks are the ones it was asked to make.
    cRemovalService unprotected(ProtectedPlaces(), Disposal::Delete, trash.JournalFolder());
    const auto taken = unprotected.RemoveListed(marked);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->fate, Fate::Removed) << taken->reason;
}

// Each line once, whatever the size of the report: the service keeps a hash
// and a place a line, and reads a line back from its place only when the
// hashes are equal, so that a line is taken for a repeat only when the line
// read back is the same. A place read back as another line (as when two
// lines share a hash) leaves the new line to be removed; one that cannot be
// read back does too, and a second try finds the file gone.
TEST(RemovalService, EachLineOnceByHashesAndTheLinesReadBack) {
    TestTrash trash;
    TempTree tree{"a.tmp=junk", "b.tmp=junk", "c.tmp=junk"};
    const ReportFields a = LineOf(tree.Path("a.tmp")), b = LineOf(tree.Path("b.tmp")), c = LineOf(tree.Path("c.tmp"));
    std::map<uint64_t, ReportFields> report = {{0, a}, {100, b}, {200, a}, {300, c}};
    std::vector<uint64_t> readBack;
    std::optional<ReportFields> instead; // what a place reads back as, when set
    const cListedLines::LineAt at = [&](uint64_t place) -> std::optional<ReportFields> {
        readBack.push_back(place);
        if (instead)
            return instead;
        return report.at(place);
    };
    cRemovalService service(ProtectedPlaces(), Disposal::Delete, trash.JournalFolder());
    service.ExpectListed(report.size());
    ASSERT_TRUE(service.RemoveListed(a, 0, at).has_value());
    ASSERT_TRUE(service.RemoveListed(b, 100, at).has_value());
    EXPECT_TRUE(readBack.empty()) << "lines of other hashes are not read back";
    EXPECT_FALSE(service.RemoveListed(a, 200, at).has_value()) << "a line given twice names one file, removed once";
    EXPECT_EQ(readBack, std::vector<uint64_t>{0});

    // The place of c's first line reads back as another line: c is new.
    ASSERT_TRUE(service.RemoveListed(c, 300, at).has_value());
    instead = b;
    readBack.clear();
    const auto again = service.RemoveListed(c, 400, at);
    ASSERT_TRUE(again.has_value()) << "only the same line is a repeat";
    EXPECT_EQ(again->fate, Fate::Gone);
    EXPECT_EQ(readBack, std::vector<uint64_t>{300});
    EXPECT_EQ(service.Finish().removed, 3);
    EXPECT_FALSE(tree.Exists("a.tmp") || tree.Exists("b.tmp") || tree.Exists("c.tmp"));
}

// A caller that names each file that stays as it comes keeps only their count.
TEST(RemovalService, FilesThatStayCanBeCountedWithoutKeepingEach) {
    TestTrash trash;
    TempTree tree;
    for (const bool keep : {true, false}) {
        cRemovalService service(ProtectedPlaces(), Disposal::Delete, trash.JournalFolder());
        service.KeepEachNotRemoved(keep);
        for (int i = 0; i < 3; ++i)
            service.Remove(tree.Path(), tree.Path(), "missing" + std::to_string(i) + ".tmp", FoundIdentity{}, 1);
        const auto& outcomes = service.Finish();
        EXPECT_EQ(outcomes.notRemovedCount, 3) << keep;
        EXPECT_EQ(outcomes.gone, 3) << keep;
        EXPECT_EQ(outcomes.notRemoved.size(), keep ? 3u : 0u);
    }
}

// The root a report's path is reached from: the top of its file system, or
// the current folder for a relative path, so that no folder on the way is
// taken on trust.
TEST(RemovalService, AReportsPathIsReachedFromTheTopOfItsFileSystem) {
    struct Case {
        const char* path;
        const char* root;
        const char* folder;
        const char* name;
    };
    const bool windows = kSeparator == '\\';
    const std::vector<Case> cases =
        windows ? std::vector<Case>{
                      {"C:\\Users\\me\\f.tmp", "C:\\", "C:\\Users\\me", "f.tmp"},
                      {"C:\\f.tmp", "C:\\", "C:\\", "f.tmp"},
                      {"\\\\server\\share\\d\\f.tmp", "\\\\server\\share\\", "\\\\server\\share\\d", "f.tmp"},
                      {"\\d\\f.tmp", "\\", "\\d", "f.tmp"},
                      {"d\\f.tmp", ".", ".\\d", "f.tmp"},
                      {"f.tmp", ".", ".", "f.tmp"},
                      // "." goes: the folder it stands in is the same.
                      {".\\f.tmp", ".", ".", "f.tmp"},
                      {".\\d\\.\\f.tmp", ".", ".\\d", "f.tmp"},
                      {"C:\\a\\.\\d\\f.tmp", "C:\\", "C:\\a\\d", "f.tmp"},
                  }
                : std::vector<Case>{
                      {"/home/me/f.tmp", "/", "/home/me", "f.tmp"},
                      {"/f.tmp", "/", "/", "f.tmp"},
                      {"/home//me//f.tmp", "/", "/home//me", "f.tmp"},
                      {"d/f.tmp", ".", "./d", "f.tmp"},
                      {"f.tmp", ".", ".", "f.tmp"},
                      // "." goes: the folder it stands in is the same.
                      {"./f.tmp", ".", ".", "f.tmp"},
                      {"./d/./f.tmp", ".", "./d", "f.tmp"},
                      {"d/./sub/f.tmp", ".", "./d/sub", "f.tmp"},
                      {"/a/./d/f.tmp", "/", "/a/d", "f.tmp"},
                      {"/./f.tmp", "/", "/", "f.tmp"},
                  };
    for (const Case& c : cases) {
        ReportFields line;
        line.path = c.path;
        line.size = 7;
        line.modified = TimeStamp{1, 2, true};
        line.device = 3;
        line.inode = 4;
        line.kind = Kind::Link;
        std::string why;
        const auto found = cRemovalService::FoundInReport(line, why);
        ASSERT_TRUE(found.has_value()) << c.path << ": " << why;
        EXPECT_EQ(found->root, c.root) << c.path;
        EXPECT_EQ(found->folder, c.folder) << c.path;
        EXPECT_EQ(found->name, c.name) << c.path;
        EXPECT_EQ(found->identity.device, 3u);
        EXPECT_EQ(found->identity.inode, 4u);
        EXPECT_EQ(KindOfFound(found->identity.attributes), Kind::Link);
        EXPECT_EQ(found->identity.size, std::optional<int64_t>(7));
        ASSERT_TRUE(found->identity.written.has_value());
        EXPECT_EQ(found->identity.written->seconds, 1);
    }
    // ".." is refused for what it is: after a link it leads elsewhere than
    // its text says.
    for (const char* path : {"/a/d/../d/f.tmp", "../f.tmp", "d/../f.tmp"}) {
        ReportFields line;
        line.path = path;
        line.modified = TimeStamp{1, 2, true};
        std::string why;
        EXPECT_FALSE(cRemovalService::FoundInReport(line, why).has_value()) << path;
        EXPECT_NE(why.find("\"..\""), std::string::npos) << path << ": " << why;
    }
}

} // namespace
} // namespace fernwick::test

// Removal into the Trash and the way back, as both platform layers must do it:
// here against the freedesktop.org Trash of the POSIX layer, under Wine against
// the Recycle Bin of the Win32 layer. Every case ends with each file at its
// place or in the Trash: never lost, never put over another file. What only one
// system has (the Trash folders of XDG and their owners, the Shell's COM
// apartments) is tested in trash_posix_test.cpp and trash_win32_test.cpp.
#include "RemovalPlatform.h"
#include "ScanFixture.h"
#include "TestPlatform.h"

#include "JournalFixture.h"
#include "RemovalJournal.h"
#include "RestoreTrashed.h"
#include "SafeRemove.h"

namespace fernwick::test {
namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

RemoveOutcome ToTrash(const Found& f) {
    return cSafeRemover(ProtectedPlaces(), Disposal::Trash).Remove(f.root, f.folder, f.name, f.id);
}

// The entry a trashed file got, as an undo finds it in the journal.
JournalEntry EntryOf(const Found& f, const RemoveOutcome& outcome) {
    return JournalEntry{f.root, f.folder, f.name, f.id, 0, outcome.trashed, outcome.root, outcome.folder};
}

TEST(Trash, AFoundFileGoesToTheTrashWithItsInfoFileAndComesBackOnce) {
    const std::string cases[] = {
        "a.tmp",
        "sub/deep/\xc4\x8d"
        "aj \xe2\x98\x95.tmp",
        "sub/" + AwkwardFileName() + ".tmp",
    };
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        TestTrash trash;
        TempTree tree{file + "=contents", "keep.txt=keep"};
        const Found found = ScanFor(tree.Path(), "*.tmp").at(file);
        const RemoveOutcome out = ToTrash(found);
        ASSERT_EQ(out.result, RemoveResult::Removed) << Describe(out);
        ASSERT_FALSE(out.trashed.Empty());
        EXPECT_TRUE(out.root.known);
        EXPECT_FALSE(tree.Exists(file));
        EXPECT_EQ(Contents(trash.FileAt(out.trashed)), "contents");
        EXPECT_TRUE(trash.HasInfoFile(out.trashed));

        const JournalEntry entry = EntryOf(found, out);
        const RestoreOutcome back = RestoreTrashed(entry);
        EXPECT_EQ(back.result, RestoreResult::Restored) << Describe(back);
        EXPECT_EQ(Contents(tree.Root() / fs::u8path(file)), "contents");
        EXPECT_FALSE(fs::exists(fs::symlink_status(trash.FileAt(out.trashed))));
        EXPECT_FALSE(trash.HasInfoFile(out.trashed)) << "its info file stayed behind";
        // It came back once: the Trash no longer holds it, and it stands at
        // its place (neither restored again nor lost).
        EXPECT_EQ(RestoreTrashed(entry).result, RestoreResult::AlreadyBack);
        EXPECT_EQ(Contents(tree.Root() / fs::u8path(file)), "contents");
        EXPECT_TRUE(tree.Exists("keep.txt"));
    }
}

// An undo brings back only what is still the file moved to the Trash, to a
// place that is free, in the folder its root led to at the removal; the rest
// stays in the Trash, and comes back once what stood in its way is gone.
TEST(Trash, AnUndoRestoresOnlyTheFileThatWentAndNeverOverAnother) {
    struct Case {
        const char* name;
        std::function<void(TempTree&, const fs::path& inTrash, JournalEntry&)> change;
        RestoreResult expected;
        const char* standing; // what stands at the file's name afterwards ("" for nothing)
        const char* inTrash;  // what stays in the Trash at its place ("" for nothing)
        // Undoes the change, so that a second undo brings the file back.
        std::function<void(TempTree&, JournalEntry&)> settle = {};
        // Only where a folder's identity outlives an inode number given
        // again: Wine makes a folder's file index of its Unix inode, which
        // ext4 hands to the next folder at once (NTFS adds a sequence
        // number, POSIX has the birth time).
        bool needsLastingIdentity = false;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](TempTree&, const fs::path&, JournalEntry&) {}, RestoreResult::Restored, "old", ""},
        {"another file took its place", [](TempTree& t, const fs::path&, JournalEntry&) { t.Add({"d/f.tmp=new"}); },
         RestoreResult::PlaceTaken, "new", "old", [](TempTree& t, JournalEntry&) { fs::remove(t.Path("d/f.tmp")); }},
        {"its folder is gone", [](TempTree& t, const fs::path&, JournalEntry&) { fs::remove_all(t.Path("d")); },
         RestoreResult::FolderGone, "", "old"},
        // Another folder under its folder's name is not the one it left,
        // even where it got the removed folder's inode number back.
        {"its folder was made anew",
         [](TempTree& t, const fs::path&, JournalEntry&) {
             fs::remove_all(t.Path("d"));
             t.Add({"d/"});
         },
         RestoreResult::FolderChanged,
         "",
         "old",
         {},
         true},
        {"its folder's name leads to another folder",
         [](TempTree& t, const fs::path&, JournalEntry&) {
             fs::rename(t.Path("d"), t.Path("moved"));
             t.Add({"d/"});
         },
         RestoreResult::FolderChanged, "", "old",
         [](TempTree& t, JournalEntry&) {
             fs::remove(t.Path("d"));
             fs::rename(t.Path("moved"), t.Path("d"));
         }},
        {"its root leads to another folder now",
         [](TempTree&, const fs::path&, JournalEntry& e) { e.rootIdentity.inode ^= 1; }, RestoreResult::FolderChanged,
         "", "old", [](TempTree&, JournalEntry& e) { e.rootIdentity.inode ^= 1; }},
        {"it left the Trash", [](TempTree&, const fs::path& p, JournalEntry&) { fs::remove(p); },
         RestoreResult::NotInTrash, "", ""},
        {"another file stands at its place in the Trash",
         [](TempTree&, const fs::path& p, JournalEntry&) {
             fs::remove(p);
             std::ofstream(p, std::ios::binary) << "planted";
         },
         RestoreResult::NotInTrash, "", "planted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsLastingIdentity && kSeparator == '\\')
            continue;
        TestTrash trash;
        TempTree tree{"d/f.tmp=old"};
        const Found found = ScanFor(tree.Path()).at("d/f.tmp");
        const RemoveOutcome outcome = ToTrash(found);
        ASSERT_EQ(outcome.result, RemoveResult::Removed) << Describe(outcome);
        const fs::path inTrash = trash.FileAt(outcome.trashed);
        JournalEntry entry = EntryOf(found, outcome);
        c.change(tree, inTrash, entry);
        const RestoreOutcome back = RestoreTrashed(entry);
        EXPECT_EQ(back.result, c.expected) << Describe(back);
        EXPECT_EQ(tree.Exists("d/f.tmp") ? Contents(tree.Path("d/f.tmp")) : "", c.standing);
        EXPECT_EQ(fs::exists(fs::symlink_status(inTrash)) ? Contents(inTrash) : "", c.inTrash);
        if (c.settle) {
            c.settle(tree, entry);
            EXPECT_EQ(RestoreTrashed(entry).result, RestoreResult::Restored);
            EXPECT_EQ(Contents(tree.Path("d/f.tmp")), "old");
        }
        trash.Empty(outcome.trashed);
    }
}

// An entry whose place in the Trash the removal never learned (it ended
// after the move, before the place came back from the Shell): the file is
// looked for in the Recycle Bin by its identity, and a file at its place is
// back already. On POSIX the place is known before the move, and nothing is
// looked for: such an entry waits, never lost.
TEST(Trash, AnEntryWithoutItsPlaceIsLookedForOrWaits) {
    TestTrash trash;
    TempTree tree{"d/f.tmp=went", "d/g.tmp=stayed"};
    const auto found = ScanFor(tree.Path(), "*.tmp");
    const RemoveOutcome out = ToTrash(found.at("d/f.tmp"));
    ASSERT_EQ(out.result, RemoveResult::Removed) << Describe(out);
    JournalEntry went = EntryOf(found.at("d/f.tmp"), out);
    went.place = TrashPlace{};
    JournalEntry stayed = EntryOf(found.at("d/g.tmp"), out);
    stayed.place = TrashPlace{};
    EXPECT_EQ(RestoreTrashed(stayed).result, RestoreResult::AlreadyBack);
    const RestoreOutcome back = RestoreTrashed(went);
    if (kSeparator == '\\') {
        EXPECT_EQ(back.result, RestoreResult::Restored) << Describe(back);
        EXPECT_EQ(Contents(tree.Path("d/f.tmp")), "went");
        EXPECT_FALSE(fs::exists(fs::symlink_status(trash.FileAt(out.trashed))));
    } else {
        EXPECT_EQ(back.result, RestoreResult::PlaceUnknown) << Describe(back);
        EXPECT_EQ(Contents(trash.FileAt(out.trashed)), "went");
        trash.Empty(out.trashed);
    }
}

// The journal carries the removal across a restart: what is read back leads
// to the very files, whatever bytes their names hold.
TEST(Trash, TheJournalKeepsNamesBeyondAsciiAndLeadsBack) {
    TestTrash trash;
    const std::vector<std::string> files = {"\xce\xa9mega.tmp", "\xe6\x97\xa5\xe6\x9c\xac/\xd1\x84\xd0\xb0\xd0\xb9\xd0"
                                                                "\xbb \xe2\x98\x95.tmp"};
    TempTree tree{files[0] + "=one", files[1] + "=two"};
    const auto found = ScanFor(tree.Path());
    // The journal's folder does not exist yet: it is made.
    const std::string folder = trash.JournalFolder();
    std::vector<JournalEntry> written;
    {
        cRemovalJournal journal(folder);
        ASSERT_TRUE(journal.Begin()) << journal.Problem();
        for (const auto& file : files) {
            const Found& f = found.at(file);
            const RemoveOutcome outcome = ToTrash(f);
            ASSERT_EQ(outcome.result, RemoveResult::Removed) << file << ": " << Describe(outcome);
            written.push_back(EntryOf(f, outcome));
            std::size_t number = 0;
            ASSERT_TRUE(journal.Add(written.back(), number)) << journal.Problem();
            EXPECT_EQ(number, written.size() - 1);
        }
        ASSERT_TRUE(journal.Finish()) << journal.Problem();
    }
    // As a new run of the program.
    std::vector<JournalEntry> read;
    std::string problem;
    EXPECT_TRUE(cRemovalJournal::AnyHoldsFiles(folder));
    ASSERT_TRUE(UndoableEntries(folder, read, problem, {0})) << problem;
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].root, written[i].root);
        EXPECT_EQ(read[i].folder, written[i].folder);
        EXPECT_EQ(read[i].name, written[i].name);
        EXPECT_EQ(read[i].identity.device, written[i].identity.device);
        EXPECT_EQ(read[i].identity.inode, written[i].identity.inode);
        EXPECT_EQ(read[i].identity.birth.seconds, written[i].identity.birth.seconds);
        EXPECT_EQ(read[i].identity.birth.nanoseconds, written[i].identity.birth.nanoseconds);
        EXPECT_EQ(read[i].place.base, written[i].place.base);
        EXPECT_EQ(read[i].place.within, written[i].place.within);
        EXPECT_EQ(read[i].place.name, written[i].place.name);
        EXPECT_EQ(read[i].rootIdentity, written[i].rootIdentity);
        EXPECT_EQ(read[i].folderIdentity, written[i].folderIdentity);
    }
    // What an undo settled leaves the journal.
    ASSERT_TRUE(UndoableEntries(folder, read, problem)) << problem;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, written[1].name);
    for (const JournalEntry& entry : written)
        EXPECT_EQ(RestoreTrashed(entry).result, RestoreResult::Restored) << entry.name;
    EXPECT_EQ(Contents(tree.Root() / fs::u8path(files[0])), "one");
    EXPECT_EQ(Contents(tree.Root() / fs::u8path(files[1])), "two");
    // A journal whose every entry is settled is removed.
    EXPECT_TRUE(cRemovalJournal::AnyHoldsFiles(folder));
    ASSERT_TRUE(UndoableEntries(folder, read, problem, {0}));
    EXPECT_FALSE(cRemovalJournal::AnyHoldsFiles(folder));
    ASSERT_TRUE(UndoableEntries(folder, read, problem));
    EXPECT_TRUE(read.empty());
}

TEST(Trash, AJournalThatIsNotOursOrDamagedIsReported) {
    TempTree tree{"notours/j/x.journal=hello\n", "damaged/j/x.journal=fernwick removal journal 2\nbroken\nline\n",
                  "cut/j/x.journal=fernwick removal journal 2\nE\t%2Ftmp\tx", "missing/"};
    std::vector<JournalEntry> entries;
    std::string problem;
    for (const char* name : {"notours", "damaged"}) {
        EXPECT_FALSE(UndoableEntries(tree.Path(name) + kSeparator + "j", entries, problem)) << name;
        EXPECT_FALSE(problem.empty());
    }
    // A last line cut short by an ending is passed over; a missing journal is empty.
    for (const char* name : {"cut", "missing"}) {
        EXPECT_TRUE(UndoableEntries(tree.Path(name) + kSeparator + "j", entries, problem)) << name << ": " << problem;
        EXPECT_TRUE(entries.empty());
    }
}

TEST(TrashPercentEncoding, AwkwardNamesSurviveTheRoundTrip) {
    const std::string cases[] = {
        "/tmp/plain.tmp",    "/tmp/100% sure.tmp", "/tmp/a+b.tmp",       "/tmp/line\nbreak.tmp",
        "/tmp/\xff\xfe.tmp", "/tmp/Grüße.tmp",     "/tmp/tab\there#?&=", "/tmp/[brackets]*.chk",
    };
    for (const std::string& path : cases) {
        const std::string text = PercentEncodePath(path);
        // Only what a URI carries as it is, and the separators.
        for (char c : text)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) ||
                        std::string_view("-_.~/%").find(c) != std::string_view::npos)
                << text;
        std::string back;
        EXPECT_TRUE(PercentDecodePath(text, back));
        EXPECT_EQ(back, path);
    }
    EXPECT_EQ(PercentEncodePath("/a b/c+d%"), "/a%20b/c%2Bd%25");
    std::string bytes;
    for (const char* bad : {"%", "%4", "%zz", "a%g1"})
        EXPECT_FALSE(PercentDecodePath(bad, bytes)) << bad;
}

// What a removal or an undo says of a file that stays names the Trash by the
// system's own word: the Trash on a freedesktop.org desktop, the Recycle Bin on
// Windows, and never the one word with the other.
TEST(Trash, WhatStaysIsToldInTheSystemsOwnWordForTheTrash) {
    const bool windows = kSeparator == '\\';
    EXPECT_EQ(kTrashName, windows ? "Recycle Bin" : "Trash");
    RemoveOutcome noTrash;
    noTrash.result = RemoveResult::NoTrash;
    noTrash.detail = "it lies on another drive";
    RemoveOutcome leftInTrash;
    leftInTrash.result = RemoveResult::Changed;
    leftInTrash.trashed = TrashPlace{"base", "within", "a.tmp"};
    std::vector<std::string> texts = {Describe(noTrash), Describe(leftInTrash)};
    for (const RestoreResult result :
         {RestoreResult::NotInTrash, RestoreResult::PlaceTaken, RestoreResult::FolderGone, RestoreResult::FolderChanged,
          RestoreResult::Unreachable, RestoreResult::PlaceUnknown}) {
        RestoreOutcome outcome;
        outcome.result = result;
        texts.push_back(Describe(outcome));
    }
    for (const std::string& text : texts) {
        EXPECT_NE(text.find(std::string(kTrashName)), std::string::npos) << text;
        if (windows)
            EXPECT_EQ(text.find("Trash"), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("Recycle Bin"), std::string::npos) << text;
    }
    EXPECT_EQ(Describe(noTrash), "its " + std::string(kTrashName) + " cannot be used: it lies on another drive");
    EXPECT_EQ(WithTrashName("MOVING TO THE TRASH; the Trash"),
              windows ? "MOVING TO THE RECYCLE BIN; the Recycle Bin" : "MOVING TO THE TRASH; the Trash");
}

} // namespace
} // namespace fernwick::test

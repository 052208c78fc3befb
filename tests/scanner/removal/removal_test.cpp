// Removing a found file later, after the tree may have changed under it; and the
// walk's own deletion refusing a read-only file. One suite for both platform
// layers: it runs here against the POSIX layer and under Wine against the Win32
// layer.
#include "RemovalPlatform.h"
#include "ScanFixture.h"
#include "TestPlatform.h"

#include "AppendLog.h"
#include "ProtectedPlaces.h"
#include "SafeRemove.h"

namespace fernwick::test {
namespace {

// What a scan records of the folder `rel` below the tree's root.
FoundIdentity IdentityOfFolder(const TempTree& tree, const std::string& rel) {
    // The identity is read inside the callback, while the walk stands at that folder. If no folder
    // matches `rel`, id stays as it was constructed, so the caller has to check it before use.
    cScanDirectories s;
    Recorder rec(tree.Path());
    FoundIdentity id;
    rec.onFolder = [&](std::string& path, bool&, bool&) {
        if (rec.Relative(path) == rel)
            id = s.CurrentFileIdentity();
    };
    s.SetListener(&rec);
    s.SetStartPath(tree.Path());
    s.BeginScanning();
    return id;
}

RemoveResult Remove(const Found& f) { return RemoveFoundFile(f.root, f.folder, f.name, f.id).result; }

TEST(SafeRemove, RemovesTheFileThatWasFound) {
    const std::string awkward = "sub/" + AwkwardFileName();
    TempTree tree{"a.tmp", "sub/deep/b.tmp", awkward};
    auto found = ScanFor(tree.Path());
    // Asserted, not expected: with an empty result the loop below would pass without removing
    // anything.
    ASSERT_EQ(found.size(), 3u);
    for (const auto& [rel, f] : found)
        EXPECT_EQ(Remove(f), RemoveResult::Removed) << rel;
    // The list needs one element type, hence c_str() beside the literals; `awkward` outlives the
    // loop, and each `rel` is a copy.
    for (const std::string rel : {"a.tmp", "sub/deep/b.tmp", awkward.c_str()})
        EXPECT_FALSE(tree.Exists(rel)) << rel;
}

// Every case gets a tree and a scan of its own, then the change, then the removal with what the
// scan recorded before it. A change therefore can't leak into the next case.
TEST(SafeRemove, TheTreeChangedUnderTheFile) {
    struct Case {
        const char* name;
        // False when this platform's tests cannot make the change.
        std::function<bool(TempTree&)> change;
        RemoveResult expected;
        const char* file; // the found file to remove
        bool survives;
    };
    const std::vector<Case> cases = {
        {"gone", [](TempTree& t) { return fs::remove(t.Path("f.tmp")); }, RemoveResult::Gone, "f.tmp", false},
        {"replaced by another file",
         [](TempTree& t) {
             // Renamed, not deleted: the old file keeps its inode number in use, so the new f.tmp
             // must get a different one. The case that deletes first gives no such guarantee.
             fs::rename(t.Path("f.tmp"), t.Path("old"));
             t.Add({"f.tmp=new"});
             return true;
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"replaced by a link",
         [](TempTree& t) {
             // Where no link can be made this returns false and the case is skipped; the rename
             // before it does no harm, as the tree belongs to this case alone.
             fs::rename(t.Path("f.tmp"), t.Path("old"));
             return LinkFile(t.Root() / "f.tmp", t.Root() / "target");
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"deleted and made again under the same name (the inode number or file index may come back)",
         [](TempTree& t) {
             // Deleting frees the number for the new file, so an equal inode must not be enough to
             // take it for the found one.
             fs::remove(t.Path("f.tmp"));
             t.Add({"f.tmp=new"});
             return true;
         },
         RemoveResult::Replaced, "f.tmp", true},
        {"made read-only",
         [](TempTree& t) {
             SetReadOnly(t.Root() / "f.tmp", true);
             return true;
         },
         RemoveResult::ReadOnly, "f.tmp", true},
        {"folder gone", [](TempTree& t) { return fs::remove_all(t.Path("d")) > 0; }, RemoveResult::Gone, "d/g.tmp",
         false},
    };
    for (const auto& c : cases) {
        // "target" doesn't match the "*.tmp" filter, so it is not among the found files; it is
        // there to show that a link put at f.tmp is not followed.
        TempTree tree{"f.tmp", "target=precious", "d/g.tmp"};
        auto found = ScanFor(tree.Path(), "*.tmp");
        if (!c.change(tree))
            continue;
        EXPECT_EQ(Remove(found.at(c.file)), c.expected) << c.name;
        EXPECT_EQ(tree.Exists(c.file), c.survives) << c.name;
        EXPECT_TRUE(tree.Exists("target")) << c.name;
        // Windows won't delete a read-only file, so the mark is taken off before the tree goes out
        // of scope.
        if (tree.Exists("f.tmp"))
            SetReadOnly(tree.Root() / "f.tmp", false);
    }
}

TEST(SafeRemove, AFolderSwappedForALinkIsNotFollowed) {
    TempTree tree{"scan/sub/victim.tmp", "elsewhere/victim.tmp"};
    // Only "scan" is the root, so "elsewhere" lies outside it and the key is "sub/victim.tmp".
    auto found = ScanFor(tree.Path("scan"));
    // Someone replaces the folder with a link to another folder that holds a file
    // of the same name.
    fs::remove_all(tree.Path("scan/sub"));
    // The old folder has to be gone first to free its name. Without the link the removal would
    // meet a missing folder, which is another case.
    ASSERT_TRUE(LinkFolder(tree.Root() / "scan" / "sub", tree.Root() / "elsewhere"));
    EXPECT_EQ(Remove(found.at("sub/victim.tmp")), RemoveResult::Unreachable);
    EXPECT_TRUE(tree.Exists("elsewhere/victim.tmp"));
    UnlinkFolder(tree.Root() / "scan" / "sub");
}

TEST(SafeRemove, AFoundLinkIsRemovedButNeverItsTarget) {
    // precious.tmp stands outside the scanned folder, so the link is the only thing found there.
    TempTree tree{"scan/", "precious.tmp=keep"};
    if (!LinkFile(tree.Root() / "scan" / "link.tmp", tree.Root() / "precious.tmp"))
        GTEST_SKIP() << "no link to a file can be made here";
    auto found = ScanFor(tree.Path("scan"));
    // Here the link itself is what the scan recorded, so it may go. A link that took the place of
    // a found file is answered with Replaced in the test of changed trees.
    EXPECT_EQ(Remove(found.at("link.tmp")), RemoveResult::Removed);
    EXPECT_FALSE(tree.Exists("scan/link.tmp"));
    EXPECT_TRUE(tree.Exists("precious.tmp"));
}

TEST(SafeRemove, AFileThatBecameAFolderIsKept) {
    TempTree tree{"f.tmp"};
    auto f = ScanFor(tree.Path()).at("f.tmp");
    fs::remove(tree.Path("f.tmp"));
    fs::create_directory(tree.Path("f.tmp"));
    // Give the check the new folder's identity, so that only its kind tells.
    const FoundIdentity folder = IdentityOfFolder(tree, "f.tmp");
    // Stops the test if the walk never reported the folder, since the removal could then be
    // refused for a wrong identity instead of the kind.
    ASSERT_NE(folder.inode, 0u);
    f.id.device = folder.device;
    f.id.inode = folder.inode;
    f.id.birth = folder.birth;
    EXPECT_EQ(Remove(f), RemoveResult::KindChanged);
    EXPECT_TRUE(fs::is_directory(tree.Path("f.tmp")));
}

TEST(SafeRemove, NamesAndFoldersThatLeadElsewhereAreRefused) {
    // "x" is a prefix of "xy" on purpose: compared as plain text, the folder ".../xy" would seem
    // to lie below the root ".../x", though the next character is 'y' and no separator.
    TempTree tree{"x/f.tmp", "xy/f.tmp"};
    const auto original = ScanFor(tree.Path("xy")).at("f.tmp");
    const std::string sep(1, kSeparator);
    struct Case {
        const char* name;
        std::function<void(Found&)> change;
    };
    // "A way up" and "a separator in the name" both lead to x/f.tmp, which exists. Unreachable
    // instead of Gone or Replaced shows that the path itself is refused.
    const Case cases[] = {
        {"a sibling of the root", [&](Found& f) { f.root = tree.Path("x"); }},
        {"a way up", [&](Found& f) { f.folder = tree.Path("xy") + sep + ".." + sep + "x"; }},
        {"a separator in the name", [&](Found& f) { f.name = ".." + sep + "x" + sep + "f.tmp"; }},
        {"no name", [](Found& f) { f.name.clear(); }},
        {"the folder itself", [](Found& f) { f.name = "."; }},
        {"its parent", [](Found& f) { f.name = ".."; }},
    };
    for (const auto& c : cases) {
        // A fresh copy each time, so that a case changes one thing only.
        Found f = original;
        c.change(f);
        EXPECT_EQ(Remove(f), RemoveResult::Unreachable) << c.name;
    }
    EXPECT_TRUE(tree.Exists("x/f.tmp"));
    EXPECT_TRUE(tree.Exists("xy/f.tmp"));
}

// Nothing in a protected place is removed, whoever asks; a caller that means to
// clean there says so with a list of its own.
TEST(SafeRemove, NothingInAProtectedPlaceIsRemoved) {
    TempTree tree{"system/lib.chk", "system/sub/x.chk", "mine/a.chk"};
    auto found = ScanFor(tree.Path());
    const auto removeWith = [&](cSafeRemover& remover, const std::string& rel) {
        // `rel` must be a name the scan found: operator[] would add an empty entry for any other.
        const Found& f = found[rel];
        return remover.Remove(f.root, f.folder, f.name, f.id).result;
    };
    const std::string system = ProtectedPlaces::AbsoluteFolder(tree.Path(), tree.Path("system"));
    ASSERT_FALSE(system.empty());
    {
        // Listing the folder must cover a file directly in it and one a level deeper, while its
        // sibling "mine" stays removable.
        cSafeRemover remover(ProtectedPlaces({system}));
        EXPECT_EQ(removeWith(remover, "system/lib.chk"), RemoveResult::Protected);
        EXPECT_EQ(removeWith(remover, "system/sub/x.chk"), RemoveResult::Protected);
        EXPECT_EQ(removeWith(remover, "mine/a.chk"), RemoveResult::Removed);
    }
    EXPECT_TRUE(tree.Exists("system/lib.chk"));
    EXPECT_TRUE(tree.Exists("system/sub/x.chk"));
    // The same file, by a caller that said the place may be cleaned.
    cSafeRemover allowed{ProtectedPlaces()};
    // Root, folder, name and identity are the same as in the refused call; only the list differs,
    // so the list alone caused the refusal.
    EXPECT_EQ(removeWith(allowed, "system/lib.chk"), RemoveResult::Removed);
    EXPECT_FALSE(tree.Exists("system/lib.chk"));
}

TEST(SafeRemove, OutcomesAreDescribedInWords) {
    // The last case fills the third field with the name the other file was given; the cases that
    // leave it out get no second half of the sentence.
    const std::pair<RemoveOutcome, std::string> cases[] = {
        {{RemoveResult::Removed, 0}, "removed"},
        {{RemoveResult::Gone, 0}, "the file is gone"},
        {{RemoveResult::Replaced, 0}, "another file stands under this name now"},
        {{RemoveResult::ReadOnly, 0}, "the file is read-only"},
        {{RemoveResult::Unreachable, 0}, "its folder cannot be reached without following a link"},
        {{RemoveResult::Protected, 0}, "protected place"},
        {{RemoveResult::Replaced, 0, "f.tmp (restored)"},
         "another file stands under this name now; it now stands in its folder as \"f.tmp (restored)\""},
    };
    for (const auto& [outcome, words] : cases)
        EXPECT_EQ(Describe(outcome), words);
    // 2 is "no such file" on both systems; the system says it in its own words.
    const std::string refused = Describe({RemoveResult::Failed, 2});
    EXPECT_EQ(refused, "the system refused: " + SystemErrorText(2));
    const std::string why = SystemErrorText(2);
    EXPECT_FALSE(why.empty());
    EXPECT_NE(why, "error 2") << "the system has words for it";
    // Windows ends its message texts with a full stop and a line break; both must be gone, because
    // the text is put into a longer sentence.
    EXPECT_NE(why.back(), '\n');
    EXPECT_NE(why.back(), '.');
}

// On POSIX the right to delete comes from the folder, not from the file's own mode, so the walk
// has to refuse a read-only file by itself to behave alike on both systems.
TEST(WalkDelete, AReadOnlyFileIsRefusedAsWindowsRefusesIt) {
    TempTree tree{"locked.tmp", "free.tmp"};
    SetReadOnly(tree.Root() / "locked.tmp", true);
    cScanDirectories s;
    Recorder rec(tree.Path());
    std::map<std::string, bool> outcome;
    std::string pending;
    // The walk deletes only after onFile returns, so the result for one file is fetched at the
    // next callback. With two files: the first onFile has nothing to settle, the second records
    // the first file, and onDone records the second.
    auto settle = [&] {
        if (!pending.empty())
            outcome[pending] = s.FileDeleted();
        pending.clear();
    };
    rec.onFile = [&](std::string& file, std::string&, bool& del) {
        settle();
        pending = file;
        del = true;
    };
    // No onFile follows the last file; without this its outcome would be missing from the map.
    rec.onDone = [&](int32_t&, int32_t&) { settle(); };
    s.SetListener(&rec);
    s.SetFilter("*.tmp");
    s.SetStartPath(tree.Path());
    s.BeginScanning();
    // Maps compare by sorted key, so the order in which the walk meets the two files doesn't
    // matter.
    EXPECT_EQ(outcome, (std::map<std::string, bool>{{"locked.tmp", false}, {"free.tmp", true}}));
    EXPECT_TRUE(tree.Exists("locked.tmp"));
    SetReadOnly(tree.Root() / "locked.tmp", false);
}

TEST(AppendLog, AFailureIsToldInTheSystemsWords) {
    TempTree tree;
    AppendLog log;
    EXPECT_TRUE(log.ErrorText().empty());
    // The folder "missing" is never made, so the open has to fail. The same log object is opened
    // again below to show that success clears the error.
    EXPECT_FALSE(log.Open(tree.Path("missing/Fernwick.Log")));
    EXPECT_NE(log.Error(), 0);
    EXPECT_EQ(log.ErrorText(), SystemErrorText(log.Error()));
    EXPECT_FALSE(log.ErrorText().empty());
    EXPECT_NE(log.ErrorText(), "error " + std::to_string(log.Error())) << "the system has words for it";
    ASSERT_TRUE(log.Open(tree.Path("Fernwick.Log")));
    EXPECT_TRUE(log.ErrorText().empty()) << "an open that succeeds leaves no failure behind";
}

} // namespace
} // namespace fernwick::test

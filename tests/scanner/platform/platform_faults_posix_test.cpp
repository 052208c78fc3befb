// The POSIX layer meets system calls that fail: an interrupted call (EINTR)
// is made again and the operation goes on as if nothing happened; an error of
// the disk (EIO) or a full disk (ENOSPC) is told with the system's error, and
// leaves no half-written record behind.
#include "PosixSeams.h"
#include "ReadAheadFixture.h"
#include "RemovalPlatform.h"
#include "ScanFixture.h"

#include "AppendLog.h"
#include "FoundFileReader.h"
#include "RemovalService.h"
#include "SystemError.h"
#include "Platform.h"
#include "PlatformRemoval.h"

#include <functional>
#include <iostream>
#include <set>
#include <string_view>

namespace fernwick::test {
namespace {

// Reads in binary mode, so the bytes arrive as they stand on the disk. A file that cannot be
// opened gives "", the same as an empty one.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names a folder lists, "." and ".." left out, and why the listing ended.
struct Listing {
    std::set<std::string> names;
    // Zero when the listing came to its end. It is needed beside the names because a listing that
    // broke off may still hold some.
    int error = 0;
};
Listing ListAll(const std::string& path) {
    Listing listing;
    platform::Folder folder;
    platform::EntryStat self;
    if (folder.OpenRoot(path, self) != platform::Folder::Open::Ok)
        return {{}, folder.Error()};
    std::string_view name;
    Kind kind;
    while (folder.Next(name, kind))
        if (name != "." && name != "..")
            listing.names.emplace(name);
    // Next returns false both at the end and on a failure, so only the error asked for after the
    // loop tells the two apart.
    listing.error = folder.Error();
    return listing;
}

// Must match the top level of the tree that AnInterruptedCallIsMadeAgain builds. c.txt is not in
// it, as it lies inside "sub" and a listing covers one folder only.
const std::set<std::string> kListed = {"a.txt", "b.txt", "sub"};
// Shared by the table and the test, which finds this operation by its name to pass over it where
// the system cannot do it.
constexpr const char* kReadAhead = "a listing read ahead";

// One operation of the layer, run on a tree of its own: "" when it did what it
// does without a fault, else what went wrong.
struct Operation {
    const char* name;
    Fault fault; // an EINTR at the call the operation makes
    std::function<std::string(TempTree&)> run;
};

// The text in `what` is built before the call even when ok is true, so it has to be something that
// can be put together after a success as well.
std::string Expect(bool ok, const std::string& what) { return ok ? std::string() : what; }

// Each operation has to end with its full result although one of its calls is interrupted. A fault
// gives the call, the error and, where needed, the file it is meant for; skip lets that many
// matching calls through first.
const Operation kInterrupted[] = {
    {"a folder's listing",
     {Call::Getdents, EINTR},
     [](TempTree& tree) {
         const Listing l = ListAll(tree.Path());
         return Expect(l.names == kListed && l.error == 0,
                       "listed " + std::to_string(l.names.size()) + " names, error " + std::to_string(l.error));
     }},
    {"the rest of a small folder's listing, read to tell a file in it",
     {Call::Getdents, EINTR, {}, /*skip=*/1},
     [](TempTree& tree) {
         platform::Folder folder;
         platform::EntryStat self;
         if (folder.OpenRoot(tree.Path(), self) != platform::Folder::Open::Ok)
             return std::string("not opened");
         return Expect(folder.ListsFile("a.txt") == platform::Folder::Listed::Yes, "not told");
     }},
    {kReadAhead,
     {Call::Getdents, EINTR},
     [](TempTree& tree) {
         platform::Folder anchor, ahead;
         platform::EntryStat self;
         if (anchor.OpenRoot(tree.Path(), self) != platform::Folder::Open::Ok)
             return std::string("not opened");
         // A false answer can also mean that the system reads no listing ahead, so the test asks
         // ReadsAhead before it counts this as an error.
         return Expect(ahead.OpenAhead(anchor, "sub"), "not read ahead");
     }},
    {"a found file's contents",
     {Call::Read, EINTR, "/a.txt"},
     [](TempTree& tree) {
         platform::ReadHandle file;
         platform::EntryStat what;
         char data[16];
         std::size_t got = 0;
         if (const int error = file.Open(tree.Path("a.txt"), what))
             return SystemErrorText(error);
         const int error = file.Read(data, sizeof data, got);
         // The buffer has no terminating zero, so the string is built from the number of bytes
         // read. With room for 16, the five bytes of "alpha" must arrive in a single Read.
         return Expect(error == 0 && std::string(data, got) == "alpha", "read: " + SystemErrorText(error));
     }},
    {"a record of a journal",
     {Call::Write, EINTR, "/journal"},
     [](TempTree& tree) {
         platform::LockedFile journal;
         if (const int error = journal.Create(tree.Path("journal")))
             return SystemErrorText(error);
         const int error = journal.Append("E\t1\n");
         // The comparison is with the whole file: a record lost through the interruption shows,
         // and so does one written twice when the call is made again.
         return Expect(error == 0 && Contents(tree.Path("journal")) == "E\t1\n", SystemErrorText(error));
     }},
    {"a journal read back",
     {Call::Pread, EINTR, "/journal"},
     [](TempTree& tree) {
         // The tree writes the journal itself, so that this operation tests the reading without
         // leaning on Create and Append.
         tree.Add({"journal=E\t1\n"});
         platform::LockedFile journal;
         int error = 0;
         if (journal.Open(tree.Path("journal"), error) != platform::LockedFile::Opened::Done)
             return SystemErrorText(error);
         char data[16];
         std::size_t got = 0;
         error = journal.ReadAt(0, data, sizeof data, got);
         return Expect(error == 0 && std::string(data, got) == "E\t1\n", SystemErrorText(error));
     }},
    {"a line of the removal log",
     {Call::Write, EINTR, "/log"},
     [](TempTree& tree) {
         AppendLog log;
         if (!log.Open(tree.Path("log")))
             return SystemErrorText(log.Error());
         // AppendLine ends the line by itself: "removed" goes in and "removed\n" stands in the
         // file.
         return Expect(log.AppendLine("removed") && Contents(tree.Path("log")) == "removed\n",
                       SystemErrorText(log.Error()));
     }},
    {"a small file read whole",
     {Call::Read, EINTR, "/a.txt"},
     [](TempTree& tree) {
         std::string contents;
         const int error = platform::ReadWholeFile(tree.Path("a.txt"), contents);
         return Expect(error == 0 && contents == "alpha", SystemErrorText(error));
     }},
    {"a small file replaced whole",
     {Call::Write, EINTR, "/b.txt"},
     [](TempTree& tree) {
         const int error = platform::ReplaceWholeFile(tree.Path("b.txt"), "gamma");
         return Expect(error == 0 && Contents(tree.Path("b.txt")) == "gamma", SystemErrorText(error));
     }},
};

// Whether the system reads a listing ahead at all (openat2 may be missing, or
// refused by a sandbox).
bool ReadsAhead(const TempTree& tree) {
    // Takes the same steps as the read-ahead operation but without a fault, so a false here comes
    // from the system and not from the interruption.
    platform::Folder anchor, ahead;
    platform::EntryStat self;
    return anchor.OpenRoot(tree.Path(), self) == platform::Folder::Open::Ok && ahead.OpenAhead(anchor, "sub");
}

TEST(SystemCallFaults, AnInterruptedCallIsMadeAgain) {
    for (const Operation& op : kInterrupted) {
        SCOPED_TRACE(op.name);
        // Each operation gets a fresh tree, because some of them write into it: one replaces b.txt
        // and others create a journal or a log.
        TempTree tree{"a.txt=alpha", "b.txt=beta", "sub/c.txt=c"};
        Settle(); // or the listing is not read ahead
        // The comparison goes through string_view to compare the text and not the pointers.
        // ReadsAhead has to run before the faults are set up, or its own listing could use up the
        // one meant for the operation.
        if (std::string_view(op.name) == kReadAhead && !ReadsAhead(tree)) {
            std::cout << "[  SKIPPED ] " << op.name << ": this system reads no listing ahead\n";
            continue;
        }
        {
            SystemCallFaults faults({op.fault});
            EXPECT_EQ(op.run(tree), "");
            // Without this count an operation that never made the call would pass untested.
            // Exactly one also shows that the repeated call went through.
            EXPECT_EQ(faults.Met(), 1) << "the call was not interrupted";
        }
    }
}

// A failed call: the operation's answer, which must carry the system's error.
struct Failure {
    const char* name;
    Fault fault;
    // Not always the error injected: a write that takes no bytes sets none, and the operation is
    // then expected to tell EIO.
    int expected; // the error the operation tells
    // Runs the operation: its error, and in `left` what stands on the disk
    // afterwards where it must be whole.
    std::function<int(TempTree&, std::string& left)> run;
    const char* whole; // what `left` must be
};

const Failure kFailures[] = {
    {"a folder's listing",
     {Call::Getdents, EIO},
     EIO,
     [](TempTree& tree, std::string& left) {
         const Listing l = ListAll(tree.Path());
         left = std::to_string(l.names.size()) + " listed";
         return l.error;
     },
     "0 listed"},
    {"a journal's record on a full disk, half written",
     {Call::Write, ENOSPC, "/journal", /*skip=*/1, /*partial=*/3},
     ENOSPC,
     [](TempTree& tree, std::string& left) {
         platform::LockedFile journal;
         if (const int error = journal.Create(tree.Path("journal")))
             return error;
         journal.Append("E\t1\n"); // whole: the fault waits for the second write
         // The disk takes three bytes of this record, "E\t2", before it is full. Append must take
         // them back, or they would stand after "E\t1\n" as half a record and the comparison with
         // `whole` would fail.
         const int error = journal.Append("E\t2\tsome/longer/record\n");
         left = Contents(tree.Path("journal"));
         return error;
     },
     "E\t1\n"},
    {"a journal's record that the disk takes none of",
     {Call::Write, 0, "/journal", /*skip=*/1},
     EIO,
     [](TempTree& tree, std::string& left) {
         platform::LockedFile journal;
         if (const int error = journal.Create(tree.Path("journal")))
             return error;
         journal.Append("E\t1\n");
         // This write reports zero bytes taken and no error. Append must neither try again for
         // ever nor report success, but answer with an error of its own choice, EIO.
         const int error = journal.Append("E\t2\n");
         left = Contents(tree.Path("journal"));
         return error;
     },
     "E\t1\n"},
    {"a line of the removal log on a full disk",
     {Call::Write, ENOSPC, "/log"},
     ENOSPC,
     [](TempTree& tree, std::string& left) {
         AppendLog log;
         if (!log.Open(tree.Path("log")))
             return log.Error();
         // The result is not looked at here; the error that the log keeps is what the test
         // compares.
         log.AppendLine("removed");
         left = Contents(tree.Path("log"));
         return log.Error();
     },
     ""},
    {"a small file read whole",
     {Call::Read, EIO, "/a.txt"},
     EIO,
     [](TempTree& tree, std::string& left) {
         std::string contents;
         const int error = platform::ReadWholeFile(tree.Path("a.txt"), contents);
         left = Contents(tree.Path("a.txt"));
         return error;
     },
     "alpha"},
    {"a small file replaced whole on a full disk",
     {Call::Write, ENOSPC, "/b.txt"},
     ENOSPC,
     [](TempTree& tree, std::string& left) {
         const int error = platform::ReplaceWholeFile(tree.Path("b.txt"), "gamma");
         // One string checks two things: b.txt must still hold "beta", and a b.txt.new left behind
         // would lengthen the text so that it no longer matches.
         left = Contents(tree.Path("b.txt")) + (tree.Exists("b.txt.new") ? " and b.txt.new" : "");
         return error;
     },
     "beta"},
};

TEST(SystemCallFaults, AFailedCallIsToldWithTheSystemsErrorAndLeavesNoHalfRecord) {
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(f.name);
        TempTree tree{"a.txt=alpha", "b.txt=beta", "sub/c.txt=c"};
        // Set up after the tree is built, so that writing the tree's files cannot meet the fault.
        SystemCallFaults faults({f.fault});
        std::string left;
        const int error = f.run(tree, left);
        EXPECT_EQ(faults.Met(), 1) << "the call did not fail";
        EXPECT_EQ(error, f.expected) << SystemErrorText(error);
        EXPECT_EQ(left, f.whole);
    }
}

TEST(SystemCallFaults, AFoundFileThatCannotBeReadSaysWhy) {
    TempTree tree{"a.tmp=alpha"};
    // The scan supplies the id that the reader is given along with the path. It runs before any
    // fault is set, so only the reading itself can fail.
    const auto found = ScanFor(tree.Path(), "*.tmp");
    ASSERT_EQ(found.count("a.tmp"), 1u);
    cFoundFileReader reader;
    // The same call fails in two ways: EINTR must not be noticeable in the result, while EIO must
    // reach the outcome both as a number and in its description.
    for (const int injected : {EINTR, EIO}) {
        SCOPED_TRACE(SystemErrorText(injected));
        std::string bytes;
        SystemCallFaults faults({{Call::Read, injected, "/a.tmp"}});
        const ReadOutcome outcome = reader.Read(tree.Path("a.tmp"), found.at("a.tmp").id,
                                                [&](const char* data, std::size_t size) { bytes.append(data, size); });
        EXPECT_EQ(faults.Met(), 1);
        if (injected == EINTR) {
            EXPECT_EQ(outcome.result, ReadResult::Read) << Describe(outcome);
            EXPECT_EQ(bytes, "alpha");
        } else {
            EXPECT_EQ(outcome.result, ReadResult::Failed);
            EXPECT_EQ(outcome.error, EIO);
            EXPECT_NE(Describe(outcome).find(SystemErrorText(EIO)), std::string::npos) << Describe(outcome);
        }
    }
}

// The disk fills up in the middle of a record of the journal: the removal
// says that its journal was not kept, why, and the journal ends with its last
// whole record, so that an undo brings back what it names.
TEST(SystemCallFaults, ARemovalWhoseJournalFindsTheDiskFullSaysSoAndKeepsItWhole) {
    TestTrash trash;
    TempTree tree{"a.tmp=a", "d/b.tmp=b"};
    const auto found = ScanFor(tree.Path(), "*.tmp");
    const std::string journals = trash.JournalFolder();
    RemovalOutcomes outcomes;
    // Collects where the removed files went, so that the test can clear them out of the trash at
    // its end.
    std::vector<TrashPlace> places;
    int met = 0;
    {
        cRemovalService service(ProtectedPlaces(), Disposal::Trash, journals);
        const FileOutcome first =
            service.Remove(found.at("a.tmp").root, found.at("a.tmp").folder, "a.tmp", found.at("a.tmp").id, 0);
        EXPECT_EQ(first.fate, FileOutcome::Fate::Removed) << first.reason;
        places.push_back(first.removal.trashed);
        // Set up only after the first removal, so that its record is whole. The next write to the
        // journal then stops after two bytes.
        SystemCallFaults faults({{Call::Write, ENOSPC, "journals", 0, /*partial=*/2}});
        const Found& b = found.at("d/b.tmp");
        const FileOutcome second = service.Remove(b.root, b.folder, b.name, b.id, 0);
        places.push_back(second.removal.trashed);
        outcomes = service.Finish();
        // Copied out because the faults end with this block, as does the service, before the
        // journal is read and undone.
        met = faults.Met();
    }
    EXPECT_EQ(met, 1) << "the journal's write did not fail";
    EXPECT_EQ(outcomes.journal, JournalTrouble::NotKept);
    EXPECT_NE(outcomes.journalProblem.find(SystemErrorText(ENOSPC)), std::string::npos) << outcomes.journalProblem;
    std::size_t journalsSeen = 0;
    for (const auto& entry : fs::directory_iterator(journals)) {
        ++journalsSeen;
        const std::string text = Contents(entry.path());
        // The check for an empty text comes first because back() on an empty string is undefined.
        EXPECT_TRUE(!text.empty() && text.back() == '\n') << entry.path() << " ends in half a record: " << text;
    }
    // With no journal in the folder the loop above would check nothing and still pass.
    EXPECT_EQ(journalsSeen, 1u);
    // A new service that knows nothing of the removals but the journal folder, so whatever comes
    // back was found through the journal. Only a.tmp is expected back, as its record is the one
    // that was written whole.
    cRemovalService(ProtectedPlaces(), Disposal::Trash, journals).Undo();
    EXPECT_EQ(Contents(tree.Path("a.tmp")), "a") << "the file the journal names whole did not come back";
    for (const TrashPlace& place : places)
        trash.Empty(place);
}

} // namespace
} // namespace fernwick::test

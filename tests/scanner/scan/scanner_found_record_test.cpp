// The found-file stream's record of a file: what Found hands over is what the
// scanner's properties of the current file say while the event runs, for a
// scan of plain patterns and one of leftover kinds, and a listener written
// for the older FoundFile alone still hears every file and can ask for it to go.
#include "ScanFixture.h"

#include "AutomationDate.h"
#include "LeftoverKinds.h"
#include "Platform.h"

#include <map>
#include <set>

namespace fernwick::test {
namespace {

// The date and time the properties give for a stamp of the record (the zero
// file time for one the system does not keep).
std::pair<double, double> DateAndTime(const TimeStamp& stamp) {
    platform::LocalTime t;
    if (!platform::ToLocalTime(stamp, t))
        t = platform::LocalTime();
    return {AutomationDate(t.year, t.month, t.day), AutomationTime(t.hour, t.minute, t.second)};
}

bool Same(const TimeStamp& a, const TimeStamp& b) { return a.valid == b.valid && SameStamp(a, b); }

bool Same(const FoundIdentity& a, const FoundIdentity& b) {
    const bool written = a.written.has_value() == b.written.has_value() && (!a.written || Same(*a.written, *b.written));
    return a.device == b.device && a.inode == b.inode && a.attributes == b.attributes && Same(a.birth, b.birth) &&
           a.size == b.size && written;
}

// The fields of `file` in which it differs from what the scanner's
// properties say now; none while its event runs.
std::vector<std::string> Differences(const FoundFileRecord& file, const cScanDirectories& s) {
    std::vector<std::string> out;
    const auto check = [&out](bool same, const char* field) {
        if (!same)
            out.push_back(field);
    };
    const std::string scanned = s.CurrentFileScanned();
    check(file.root == s.CurrentRoot(), "root");
    check(file.name == std::string_view(scanned.c_str()), "name");
    check(file.size == s.CurrentFileSize(), "size");
    check(Same(file.written, s.CurrentFileWritten()), "written");
    const TimeStamp* times[] = {&file.written, &file.created, &file.accessed};
    for (int32_t mode = 0; mode < 3; ++mode) {
        const auto [date, time] = DateAndTime(*times[mode]);
        check(date == s.CurrentFileDate(mode) && time == s.CurrentFileTime(mode), "the times of modes 0, 1, 2");
    }
    check(Same(file.identity, s.CurrentFileIdentity()), "identity");
    check(file.identity.attributes == static_cast<uint32_t>(s.CurrentFileAttribute()), "attributes");
    check(file.identity.device == s.CurrentFileDevice() && file.identity.inode == s.CurrentFileInode(),
          "device and inode");
    check(file.pattern == s.CurrentPatternIndex(), "pattern");
    check(file.inProtectedPlace == s.CurrentFileInProtectedPlace(), "protected place");
    check(file.kind == s.CurrentFileKind(), "kind");
    check(file.reason == s.CurrentFileReason(), "reason");
    return out;
}

// What a record says of a file that a test knows beforehand.
struct Heard {
    int64_t size = 0;
    uint16_t pattern = 0;
    bool inProtectedPlace = false;
    std::string kind; // the kind's id; empty for plain patterns
    std::string reason;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << "{size " << h.size << ", pattern " << h.pattern << ", protected " << h.inProtectedPlace << ", kind \""
              << h.kind << "\", reason \"" << h.reason << "\"}";
}

// Takes the stream's files through Found, and holds each record against the
// scanner's properties while the event runs.
class RecordListener : public cFoundFileEvents {
public:
    RecordListener(cScanDirectories& scanner, const Recorder& rec) : s_(scanner), rec_(rec) {}
    void Found(const FoundFileRecord& file, bool&) override {
        const std::string path = rec_.Relative(std::string(file.folder) + kSeparator + std::string(file.name));
        EXPECT_EQ(Differences(file, s_), std::vector<std::string>{}) << path;
        EXPECT_TRUE(file.identity.size.has_value()) << path;
        heard[path] = {file.size, file.pattern, file.inProtectedPlace, file.kind ? file.kind->id : "",
                       std::string(file.reason)};
    }
    void FoundFile(const std::string& File, const std::string&, bool&) override {
        ADD_FAILURE() << File << ": the listener takes Found, which does not pass the file on";
    }
    std::map<std::string, Heard> heard;

private:
    cScanDirectories& s_;
    const Recorder& rec_;
};

// A listener written before the record: it overrides FoundFile alone, and
// asks for the files named in `remove` to go.
class OldStyleListener : public cFoundFileEvents {
public:
    OldStyleListener(cScanDirectories& scanner, const Recorder& rec) : s_(scanner), rec_(rec) {}
    void FoundFile(const std::string& File, const std::string& Path, bool& Delete) override {
        const std::string path = rec_.Relative(Path + kSeparator + File);
        heard.push_back(path);
        // The record a listener of this kind can still have, from the
        // current item.
        const FoundFileRecord file = s_.CurrentFoundFile(File, Path);
        EXPECT_EQ(Differences(file, s_), std::vector<std::string>{}) << path;
        EXPECT_EQ(file.name, File);
        EXPECT_EQ(file.folder, Path);
        Delete = remove.count(path) > 0;
    }
    std::vector<std::string> heard;
    std::set<std::string> remove;

private:
    cScanDirectories& s_;
    const Recorder& rec_;
};

// The kinds a scan of kinds checks here: one whose check looks beside the
// file and says what it saw, one with no check whose two patterns a name
// can both match.
std::vector<LeftoverKind> TestKinds() {
    cKindCatalogues catalogues;
    catalogues.AddText("test.kinds", "kind backup-copy\n"
                                     "name = Backup copy\n"
                                     "patterns = ?*~\n"
                                     "check = backup-beside\n"
                                     "reason = backup copy\n"
                                     "\n"
                                     "kind scratch\n"
                                     "name = Scratch file\n"
                                     "patterns = *.tmp | a*\n"
                                     "check = none\n");
    EXPECT_TRUE(catalogues.Problems().empty());
    return catalogues.Kinds();
}

struct Case {
    const char* name;
    bool kinds; // leftover kinds (TestKinds) instead of plain patterns
    std::map<std::string, Heard> expected;
};

// Two trees of the same shape: "p" is the protected place, and "a.tmp"
// matches two patterns of the list, "*.tmp" first.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"plain patterns",
         false,
         {{"a.tmp", {5, 0, false, "", ""}},
          {"ab.log", {2, 1, false, "", ""}},
          {"s/c.tmp", {3, 0, false, "", ""}},
          {"p/b.tmp", {1, 0, true, "", ""}},
          {"p/q/a.bak", {4, 1, true, "", ""}}}},
        {"leftover kinds",
         true,
         {{"notes.txt~", {5, 0, false, "backup-copy", "backup copy: notes.txt is beside it"}},
          {"p/notes.txt~", {2, 0, true, "backup-copy", "backup copy: notes.txt is beside it"}},
          {"a.tmp", {5, 1, false, "scratch", "Scratch file"}},
          {"ab.log", {2, 2, false, "scratch", "Scratch file"}},
          {"s/c.tmp", {3, 1, false, "scratch", "Scratch file"}},
          {"p/b.tmp", {1, 1, true, "scratch", "Scratch file"}},
          {"p/q/a.bak", {4, 2, true, "scratch", "Scratch file"}}}},
    };
    return cases;
}

void MakeTree(TempTree& tree) {
    tree.Add({"a.tmp=12345", "ab.log=xx", "keep.txt=k", "s/c.tmp=abc", "p/b.tmp=x", "p/q/a.bak=abcd", "notes.txt=n",
              "notes.txt~=older", "gone.txt~=alone", "p/notes.txt=n", "p/notes.txt~=ol"});
}

void Configure(cScanDirectories& s, const TempTree& tree, const Case& c, int32_t threads) {
    s.SetThreads(threads);
    s.SetProtectedPlaces(ProtectedPlaces({tree.Path("p")}));
    if (c.kinds)
        s.SetLeftoverKinds(TestKinds());
    else
        s.SetFilter("*.tmp|a*");
}

TEST(FoundFileRecord, IsWhatThePropertiesSayDuringItsEvent) {
    for (const Case& c : Cases())
        // On one thread, with listings read ahead, and with whole folders
        // read by threads and played back.
        for (const auto& [threads, played] : {std::pair{1, false}, std::pair{4, false}, std::pair{4, true}}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads) + (played ? ", played" : ""));
            TempTree tree;
            MakeTree(tree);
            cScanDirectories s;
            Recorder rec(tree.Path());
            RecordListener found(s, rec);
            s.SetListener(&rec);
            s.SetFoundFileListener(&found);
            Configure(s, tree, c, threads);
            s.SetEventsLeaveFilesAlone(played);
            s.BeginScanning(tree.Path());
            EXPECT_EQ(found.heard, c.expected);
            // Each file the stream told of is the file its CurrentFile events name.
            std::set<std::string> listed;
            for (const auto& path : rec.Sorted("F"))
                listed.insert(path);
            std::set<std::string> told;
            for (const auto& [path, heard] : found.heard)
                told.insert(path);
            EXPECT_EQ(told, listed);
        }
}

TEST(FoundFileRecord, AListenerOfFoundFileAloneHearsEveryFileAndCanRemoveIt) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        MakeTree(tree);
        cScanDirectories s;
        Recorder rec(tree.Path());
        OldStyleListener old(s, rec);
        s.SetListener(&rec);
        s.SetFoundFileListener(&old);
        Configure(s, tree, c, 1);
        old.remove = {"a.tmp"};
        s.BeginScanning(tree.Path());
        std::vector<std::string> expected;
        for (const auto& [path, heard] : c.expected)
            expected.push_back(path);
        std::sort(old.heard.begin(), old.heard.end());
        EXPECT_EQ(old.heard, expected);
        EXPECT_FALSE(tree.Exists("a.tmp")) << "its Delete reached the walk";
        EXPECT_TRUE(tree.Exists("ab.log"));
    }
}

} // namespace
} // namespace fernwick::test

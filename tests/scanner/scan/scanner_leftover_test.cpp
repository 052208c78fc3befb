// The checks of leftover kinds against real leftovers, made by the programs
// that leave them wherever the system has them (cp, mv, install, patch, Vim,
// a crash) and built from their published formats where it has none, and
// against files that only look like them by their names.
#include "RemovalPlatform.h"
#include "ScanFixture.h"
#include "TestPlatform.h"

#include "LeftoverChecks.h"
#include "LeftoverKinds.h"

#include <chrono>
#include <cstring>

#include "Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fernwick::test {
namespace {

// Reads each catalogue at most once in a run. The empty catalogue goes into the map first and is
// filled in place, and a std::map never moves its nodes, so the references handed out here and by
// KindOf stay valid while other catalogues are added. Nothing guards the map, so call this from
// one thread at a time.
const cKindCatalogues& Catalogue(const std::string& file) {
    static std::map<std::string, cKindCatalogues> read;
    auto it = read.find(file);
    if (it == read.end()) {
        it = read.emplace(file, cKindCatalogues{}).first;
        it->second.AddFile(std::string(FERNWICK_KINDS_SOURCE) + "/" + file);
    }
    return it->second;
}

// Throws on an unknown id instead of returning null, so a misspelt kind in a test's table fails
// that test with the catalogue and the id named, rather than crashing in the check.
const LeftoverKind& KindOf(const std::string& catalogue, const std::string& id) {
    const LeftoverKind* kind = Catalogue(catalogue).Find(id);
    if (!kind)
        throw std::runtime_error(catalogue + " has no kind " + id);
    return *kind;
}

// The extra five minutes put the file clearly past the full day: with 2 days its last write lies
// 48 hours and 5 minutes back, so a reason that counts whole days says 2. Call it after the
// contents are written, since a later write would make the file recent again.
void Age(const TempTree& tree, const std::string& rel, int days) {
    fs::last_write_time(tree.Path(rel),
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * days) - std::chrono::minutes(5));
}

// The verdict on the file `rel` of `tree` as the kind's check gives it, the
// file found by a scan as the window and fernwick-scan find it.
CheckVerdict CheckFound(cLeftoverChecker& checker, const LeftoverKind& kind, const TempTree& tree,
                        const std::string& rel) {
    // The scan supplies the identity (`id`) that the checker compares with the file it opens, so
    // the tests take the same two steps as the program: find first, then check.
    const auto found = ScanFor(tree.Path());
    const auto it = found.find(rel);
    // A file that the scan missed also comes back as Unreadable. Tests that expect Unreadable must
    // therefore look at the reason too, or a scan that found nothing would pass for the verdict
    // they want.
    if (it == found.end())
        return {Verdict::Unreadable, "the scan did not find " + rel};
    return checker.Check(kind, FoundLeftover{it->second.root, it->second.folder, it->second.name, it->second.id});
}

// Uses a new checker with its default host name and process probe, so a swap file checked through
// this overload is judged against the real computer. A test that needs a made-up host or process
// must set up its own checker.
CheckVerdict CheckFound(const std::string& catalogue, const std::string& id, const TempTree& tree,
                        const std::string& rel) {
    cLeftoverChecker checker;
    return CheckFound(checker, KindOf(catalogue, id), tree, rel);
}

// Builds the string byte by byte because the signatures hold zeros and values above 0x7f: a plain
// literal would end at its first zero when turned into a std::string.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// Writes the lowest byte first whatever the byte order of the machine running the tests: 4096
// becomes 00 10 00 00. It overwrites and does not grow the string, so at + 4 must not exceed its
// size.
void Put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// An ELF core of 64 bits, little-endian, as the kernel writes one: the
// header, one PT_NOTE program header, the notes NT_PRSTATUS (the signal) and
// NT_PRPSINFO (the program's name).
std::string ElfCore(const std::string& program, int signal, uint16_t type = 4) {
    // 64 bytes of ELF header and 56 of the one program header, 120 in all, which is where the
    // notes begin. Fields not set below stay zero.
    std::string core(64 + 56, '\0');
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of ELF is one. The last two bytes say 64 bits and little-endian.
    core.replace(0, 6,
                 "\x7f"
                 "ELF\x02\x01");
    core[6] = 1;
    // Type 4 is a core. A caller that passes 2 gets an executable with otherwise the same
    // contents, which shows that the check looks at the type and not just at the ELF signature.
    // Only the low byte is stored, so the type must stay below 256.
    core[16] = static_cast<char>(type);
    core[32] = 64; // e_phoff
    core[54] = 56; // e_phentsize
    core[56] = 1;  // e_phnum
    // A note is three 32-bit words (length of the name, length of the data, kind), then name and
    // data, each padded to a multiple of 4. The name's length of 5 counts the zero after CORE,
    // while 8 bytes are stored. The data's length is written before the padding is added, as a
    // reader expects the true one.
    const auto note = [](uint32_t kind, std::string desc) {
        std::string n(12, '\0');
        Put32(n, 0, 5);
        Put32(n, 4, static_cast<uint32_t>(desc.size()));
        Put32(n, 8, kind);
        n += std::string("CORE\0\0\0\0", 8);
        desc.resize((desc.size() + 3) & ~std::size_t{3}, '\0');
        return n + desc;
    };
    // The signal is the first field of the status record, so it goes to offset 0, and the rest may
    // stay zero.
    std::string status(336, '\0');
    Put32(status, 0, static_cast<uint32_t>(signal));
    std::string psinfo(136, '\0');
    // Equal lengths are replaced, so the record keeps its 136 bytes. The field at 40 holds 16
    // bytes in the 64-bit layout, so a program's name should have at most 15 characters to keep
    // its closing zero.
    psinfo.replace(40, program.size(), program);
    const std::string notes = note(1, status) + note(3, psinfo);
    Put32(core, 64, 4); // PT_NOTE
    // The offset of the notes in the file, 120, fits into the lowest byte of its 8-byte field. The
    // test of the read limit overwrites these same bytes to move the notes away.
    core[64 + 8] = static_cast<char>(120);
    // The size of the notes in the file: 12 + 8 + 336 for the status and 12 + 8 + 136 for the
    // program's record, 512 bytes in all.
    Put32(core, 64 + 32, static_cast<uint32_t>(notes.size()));
    // The filler after the notes takes the place of the dumped memory, so the notes do not end
    // with the file.
    return core + notes + std::string(4096, '\xcc');
}

// Block 0 of a Vim swap file (Vim's memline.c): "b0VIM 9.0", the pid at 24,
// the user at 28, the host at 68, the edited file's name at 108.
std::string VimSwap(uint32_t pid, const std::string& host, const std::string& file) {
    // One whole block of zeros, so every text put in below is ended by the zeros that follow it
    // and the offsets stay fixed.
    std::string b0(4096, '\0');
    b0.replace(0, 9, "b0VIM 9.0");
    // The page size that the block states agrees with the length of the string returned.
    Put32(b0, 12, 4096);
    Put32(b0, 24, pid);
    b0.replace(28, 4, "user");
    // The host's field is the 40 bytes from 68 to 107. A longer name would be overwritten from 108
    // on by the file's name, and the check would read the two as one.
    b0.replace(68, host.size(), host);
    b0.replace(108, file.size(), file);
    return b0;
}

// The owner record of Word: the name's length, the name, padding, the
// length again and the name in UTF-16; 162 bytes in all.
std::string OwnerRecord(const std::string& user) {
    // The sizes fit together: one length byte and 53 for the name end at 54, two bytes of length
    // follow, and 53 UTF-16 units from 56 end at 162. A user's name may therefore have at most 53
    // characters.
    std::string r(162, '\0');
    r[0] = static_cast<char>(user.size());
    r.replace(1, user.size(), user);
    r[54] = static_cast<char>(user.size());
    // Only the low byte of each unit is written and the high one stays zero, which is right for
    // ASCII names alone. For Ann the letters land at 56, 58 and 60.
    for (std::size_t i = 0; i < user.size(); ++i)
        r[56 + 2 * i] = user[i];
    return r;
}

// The signature and 504 zeros make 512 bytes, the size of a compound file's header. The tests use
// it both as a Thumbs.db and as a temporary copy of an Office document, since both are stored in
// this format.
const std::string kOle = Bytes({0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1}) + std::string(504, '\0');
// The length 8 is given because the literal starts with zeros and would otherwise make an empty
// string. It is split before Bud1 because B is a hex digit and would be drawn into the escape
// \x01.
const std::string kDsStore = std::string("\0\0\0\x01"
                                         "Bud1",
                                         8) +
                             std::string(2048, '\0');
// Longer than its signature on purpose: the table below also has a file of just the four letters
// MDMP, which must be refused.
const std::string kMinidump = "MDMP" + Bytes({0x93, 0xa7, 0, 0}) + std::string(64, '\0');

// Runs one table of kinds from both catalogues on every system, since these checks depend on
// names, contents and ages and not on the platform. Most kinds come with a real leftover and with
// a file that merely bears its name, so a check that accepts too much fails here as surely as one
// that accepts too little.
TEST(LeftoverChecks, EachCheckTellsTheLeftoverFromItsLookAlikes) {
    // A `rel` that ends in a slash makes a folder, and its contents are then ignored. One case
    // uses this to put a folder where the original of a backup should be.
    struct File {
        std::string rel, contents;
        // Zero leaves the file as just written, which is what the TooRecent cases rely on.
        int days = 0; // its last write, days ago
    };
    struct Case {
        const char* catalogue;
        const char* kind;
        // The files after the first are the neighbours the check looks for, such as the original
        // of a backup. They are created before the check but get no verdict of their own.
        std::vector<File> files; // the first is checked
        Verdict expected;
        // Compared as a prefix, so a case may leave out the part that does not matter to it, such
        // as the age at the end.
        std::string reason; // the reason's beginning
    };
    // A JSON schema may well be stored in a file named just `core`, so the name alone must not
    // make it a core dump.
    const std::string json = "{\"$schema\": \"https://json-schema.org/draft/2020-12/schema\"}\n";
    // The names matter as much as the contents. The owner file ~$port.docx stands for report.docx,
    // whose first two letters gave way to ~$, while the short ab.docx keeps its whole name in
    // ~$ab.docx; the check has to find the document in both cases. The swap file from `elsewhere`
    // is refused on its host, so its process id plays no part.
    const std::vector<Case> cases = {
        {"linux.kinds",
         "core-dump",
         {{"core", ElfCore("bash", 11), 40}},
         Verdict::Offered,
         "core dump of bash (signal 11), 40 days old"},
        {"linux.kinds",
         "core-dump",
         {{"core.1234", ElfCore("crashy", 6)}},
         Verdict::Offered,
         "core dump of crashy (signal 6)"},
        {"linux.kinds", "core-dump", {{"vocabularies/core", json}}, Verdict::NotLeftover, "it is no core dump"},
        {"linux.kinds",
         "core-dump",
         {{"core", "just some text about the core of things\n"}},
         Verdict::NotLeftover,
         "it is no core dump"},
        {"linux.kinds", "core-dump", {{"core", ElfCore("ld", 0, 2)}}, Verdict::NotLeftover, "it is no core dump"},
        {"linux.kinds", "core-dump", {{"core", ""}}, Verdict::NotLeftover, "it is no core dump"},
        {"linux.kinds",
         "vim-swap",
         {{".dead.txt.swp", VimSwap(4194000, "elsewhere", "~/dead.txt")}},
         Verdict::NotLeftover,
         "swap file of Vim for dead.txt; that Vim ran on elsewhere"},
        {"linux.kinds", "vim-swap", {{".notes.swp", "not a swap file"}}, Verdict::NotLeftover, "it is no swap file"},
        {"linux.kinds",
         "backup-copy",
         {{"notes.txt~", "old"}, {"notes.txt", "new"}},
         Verdict::Offered,
         "backup copy: notes.txt is beside it"},
        {"linux.kinds",
         "backup-copy",
         {{"notes.txt.~3~", "old"}, {"notes.txt", "new"}},
         Verdict::Offered,
         "backup copy: notes.txt is beside it"},
        {"linux.kinds",
         "backup-copy",
         {{"notes.txt~", "the only copy"}},
         Verdict::NotLeftover,
         "notes.txt is not beside it"},
        {"linux.kinds",
         "backup-copy",
         {{"notes.txt~", "old"}, {"notes.txt/", ""}},
         Verdict::NotLeftover,
         "notes.txt beside it is no regular file"},
        {"linux.kinds",
         "emacs-autosave",
         {{"#notes.txt#", "unsaved"}, {"notes.txt", "saved"}},
         Verdict::Offered,
         "auto-save file of Emacs: notes.txt is beside it"},
        {"linux.kinds", "emacs-autosave", {{"#notes.txt#", "unsaved"}}, Verdict::NotLeftover, "notes.txt is not"},
        {"linux.kinds",
         "patch-original",
         {{"main.c.orig", "a"}, {"main.c", "b"}},
         Verdict::Offered,
         "original kept by patch: main.c is beside it"},
        {"linux.kinds",
         "patch-reject",
         {{"main.c.rej", "***************\n*** 1,3 ****\n"}},
         Verdict::Offered,
         "hunks that patch could not apply for main.c"},
        {"linux.kinds",
         "patch-reject",
         {{"notes.rej", "rejected: see the mail\n"}},
         Verdict::NotLeftover,
         "it holds no hunk"},
        {"linux.kinds",
         "partial-download",
         {{"setup.exe.part", "MZ", 2}},
         Verdict::Offered,
         "partial download of setup.exe, 2 days old"},
        {"linux.kinds",
         "partial-download",
         {{"Unconfirmed 123456.crdownload", "", 3}},
         Verdict::Offered,
         "partial download of Unconfirmed 123456"},
        {"linux.kinds",
         "partial-download",
         {{"setup.exe.crdownload", "MZ"}},
         Verdict::TooRecent,
         "it was written less"},
        {"linux.kinds",
         "partial-download",
         {{"sparse-zip64-c0-0x200000000.part", "PK", 400}},
         Verdict::NotLeftover,
         "its name names no downloaded file"},
        {"linux.kinds",
         "libreoffice-lock",
         {{".~lock.report.odt#", ",Ann Example,host,01.01.2027 10:00,file:///home/ann;\n", 2}, {"report.odt", "PK"}},
         Verdict::Offered,
         "lock file of LibreOffice for report.odt, which is beside it"},
        {"linux.kinds",
         "libreoffice-lock",
         {{".~lock.report.odt#", ",Ann,host,date,url;\n", 2}},
         Verdict::NotLeftover,
         "report.odt is not beside it"},
        {"linux.kinds", "thumbnail-cache", {{"Thumbs.db", kOle}}, Verdict::Offered, "thumbnail cache of Windows"},
        {"linux.kinds",
         "thumbnail-cache",
         {{"Thumbs.db", "SQLite format 3"}},
         Verdict::NotLeftover,
         "it is no thumbnail"},
        {"linux.kinds", "ds-store", {{".DS_Store", kDsStore}}, Verdict::Offered, "folder settings of macOS"},
        {"linux.kinds", "ds-store", {{".DS_Store", "Bud1"}}, Verdict::NotLeftover, "it is no folder settings"},
        {"windows.kinds", "crash-dump", {{"app.mdmp", kMinidump}}, Verdict::Offered, "crash dump"},
        {"windows.kinds", "crash-dump", {{"app.hdmp", "MDMP"}}, Verdict::NotLeftover, "it is no crash dump"},
        {"windows.kinds",
         "memory-dump",
         {{"MEMORY.DMP", "PAGEDU64" + std::string(4096, '\0')}},
         Verdict::Offered,
         "memory dump (a system memory dump)"},
        {"windows.kinds", "memory-dump", {{"x.dmp", kMinidump}}, Verdict::Offered, "memory dump (a minidump)"},
        {"windows.kinds",
         "memory-dump",
         {{"x.dmp", ElfCore("srv", 7)}},
         Verdict::Offered,
         "memory dump of srv (signal 7)"},
        {"windows.kinds",
         "memory-dump",
         {{"table.dmp", "CREATE TABLE t (a int);\n"}},
         Verdict::NotLeftover,
         "it is no memory dump"},
        {"windows.kinds",
         "office-owner",
         {{"~$port.docx", OwnerRecord("Ann"), 2}, {"report.docx", "PK"}},
         Verdict::Offered,
         "owner file of report.docx (opened by Ann): the document is beside it, 2 days old"},
        {"windows.kinds",
         "office-owner",
         {{"~$ab.docx", OwnerRecord("Ann"), 2}, {"ab.docx", "PK"}},
         Verdict::Offered,
         "owner file of ab.docx"},
        {"windows.kinds",
         "office-owner",
         {{"~$port.docx", OwnerRecord("Ann"), 2}},
         Verdict::NotLeftover,
         "the document it stands for is not beside it"},
        {"windows.kinds",
         "office-owner",
         {{"~$port.docx", std::string(2000, 'x'), 2}, {"report.docx", "PK"}},
         Verdict::NotLeftover,
         "it is no owner file"},
        {"windows.kinds",
         "office-owner",
         {{"~$port.docx", OwnerRecord("Ann")}, {"report.docx", "PK"}},
         Verdict::TooRecent,
         "it was written less than 1 day ago"},
        {"windows.kinds",
         "office-temporary",
         {{"~WRL0001.tmp", kOle, 1}},
         Verdict::Offered,
         "temporary copy of an Office document, 1 day old"},
        {"windows.kinds", "office-temporary", {{"ppt1A2B.tmp", "PK\x03\x04", 3}}, Verdict::Offered, "temporary copy"},
        {"windows.kinds",
         "office-temporary",
         {{"ppt1A2B.tmp", "plain text", 3}},
         Verdict::NotLeftover,
         "it is no copy"},
        {"windows.kinds",
         "disk-check-fragment",
         {{"FILE0000.CHK", "any bytes at all"}},
         Verdict::Offered,
         "fragment recovered by a disk check"},
        {"windows.kinds",
         "disk-check-fragment",
         {{"libsoftokn3.chk", Bytes({0xf1, 0xc5, 1, 2, 0, 0, 0, 12})}},
         Verdict::NotLeftover,
         "it is a signature file of NSS"},
        {"windows.kinds",
         "help-index",
         {{"WINHELP.GID", Bytes({0x3f, 0x5f, 3, 0}) + std::string(60, '\0')}},
         Verdict::Offered,
         "index of Windows Help"},
        {"windows.kinds", "help-index", {{"project.gid", "gid=1000\n"}}, Verdict::NotLeftover, "it is no index"},
        {"windows.kinds",
         "prefetch",
         {{"NOTEPAD.EXE-0123ABCD.pf", std::string("\x1e\0\0\0SCCA", 8) + std::string(64, '\0')}},
         Verdict::Offered,
         "prefetch file"},
        {"windows.kinds", "prefetch", {{"slides.pf", "%PDF-1.4"}}, Verdict::NotLeftover, "it is no prefetch"},
        {"windows.kinds", "temporary-file", {{"~DF12AB.tmp", "", 2}}, Verdict::Offered, "temporary file, 2 days old"},
        {"windows.kinds", "temporary-file", {{"~DF12AB.tmp", ""}}, Verdict::TooRecent, "it was written less"},
    };
    for (const auto& c : cases) {
        // A new tree for each case, because several cases use the same names and a neighbour left
        // from one would change the verdict of the next.
        TempTree tree;
        for (const auto& f : c.files) {
            tree.Add({f.rel + (f.rel.back() == '/' ? "" : "=" + f.contents)});
            // The age is set after the contents are written, as writing sets the time anew.
            if (f.days > 0)
                Age(tree, f.rel, f.days);
        }
        const CheckVerdict v = CheckFound(c.catalogue, c.kind, tree, c.files[0].rel);
        // EXPECT and not ASSERT, so one failing case does not hide those after it. The message
        // names the kind and the file, as the line number is the same for the whole table.
        EXPECT_EQ(v.verdict, c.expected) << c.kind << " " << c.files[0].rel << ": " << v.reason;
        EXPECT_TRUE(v.reason.starts_with(c.reason))
            << c.kind << " " << c.files[0].rel << ": \"" << v.reason << "\", not \"" << c.reason << "...\"";
    }
}

TEST(LeftoverChecks, AChecksReadStopsAtAFewKilobytes) {
    // Notes beyond what a check reads are not looked for: the core is told by
    // its header, its program is not.
    std::string core = ElfCore("late", 11);
    // Changes the notes' offset from 120 to 32768: the lowest byte goes to 0 and the next to 0x80,
    // and 0x80 times 256 is 32768.
    core[64 + 8] = 0;
    core[64 + 9] = static_cast<char>(0x80); // the notes at 32768
    TempTree tree;
    // Writes the 120 bytes of headers, 32648 zeros and then the notes, so that the offset in the
    // header is true and the notes really are there for a check that reads far enough. The stream
    // is a temporary, closed at the end of the statement and so before the scan.
    std::ofstream(tree.Root() / "core", std::ios::binary)
        << core.substr(0, 120) << std::string(32768 - 120, '\0') << core.substr(120);
    const CheckVerdict v = CheckFound("linux.kinds", "core-dump", tree, "core");
    EXPECT_EQ(v.verdict, Verdict::Offered) << v.reason;
    // Compared whole: without the notes the reason must name neither a program nor a signal, not
    // even a blank or a zero one.
    EXPECT_EQ(v.reason, "core dump");
}

// One swap file is scanned once and judged under several made-up hosts and process states. This
// covers answers that a real system cannot be made to give on demand, such as a process whose
// state cannot be learnt.
TEST(LeftoverChecks, AVimSwapFileIsOfferedOnlyWhenItsVimIsGoneFromThisHost) {
    TempTree tree{"dead.txt=x"};
    // The block holds a full path, while the expected reasons name just dead.txt, so the check has
    // to cut the folder off.
    std::ofstream(tree.Root() / ".dead.txt.swp", std::ios::binary) << VimSwap(13710, "thishost", "/home/ann/dead.txt");
    const auto found = ScanFor(tree.Path());
    // A reference into `found`, which must therefore stay alive until the fields are copied or
    // used.
    const Found& swap = found.at(".dead.txt.swp");
    const FoundLeftover file{swap.root, swap.folder, swap.name, swap.id};
    const LeftoverKind& kind = KindOf("linux.kinds", "vim-swap");
    struct Case {
        std::string host;
        // `known` is what the probe returns and `running` what it reports through its argument;
        // `running` means something only if `known` is true.
        bool known, running;
        Verdict expected;
        std::string reason;
    };
    // A computer's name is compared without regard to case, hence the THISHOST row. An unknown
    // state gives Unreadable and not Offered: without proof that Vim has ended, the file must
    // stay.
    const std::vector<Case> cases = {
        {"thishost", true, false, Verdict::Offered,
         "swap file of Vim for dead.txt; that Vim (pid 13710) is no longer running"},
        {"THISHOST", true, false, Verdict::Offered, "swap file of Vim for dead.txt; that Vim (pid 13710) is no longer"},
        {"thishost", true, true, Verdict::NotLeftover,
         "swap file of Vim for dead.txt; that Vim (pid 13710) is still running"},
        {"thishost", false, false, Verdict::Unreadable, "swap file of Vim for dead.txt; whether that Vim"},
        {"otherhost", true, false, Verdict::NotLeftover, "swap file of Vim for dead.txt; that Vim ran on thishost"},
    };
    for (const auto& c : cases) {
        cLeftoverChecker checker;
        checker.SetHostName(c.host);
        // No real Vim is asked about with id 0, so a value still 0 after the check shows that the
        // probe was never called.
        uint32_t asked = 0;
        // Captures this round's variables by reference, so it must not be used after the round.
        // The checker that holds it is local to the loop body as well.
        checker.SetProcessProbe([&](uint32_t pid, bool& running) {
            asked = pid;
            running = c.running;
            return c.known;
        });
        const CheckVerdict v = checker.Check(kind, file);
        EXPECT_EQ(v.verdict, c.expected) << c.host << ": " << v.reason;
        EXPECT_TRUE(v.reason.starts_with(c.reason)) << v.reason;
        // The id must come out of the swap file unchanged. For the other host nothing is asserted,
        // since a process id has no meaning here when it was given out on another computer.
        if (c.host != "otherhost") {
            EXPECT_EQ(asked, 13710u);
        }
    }
}

TEST(LeftoverChecks, TheSystemIsAskedWhetherTheVimOfASwapFileRuns) {
    // This process, on this computer, as Vim would have written them: still
    // running, asked of the system itself (kill(pid, 0); OpenProcess).
#ifdef _WIN32
    const auto self = static_cast<uint32_t>(::GetCurrentProcessId());
#else
    const auto self = static_cast<uint32_t>(::getpid());
#endif
    const std::string host = platform::HostName();
    // With an empty name the swap file below would carry no host, and the last check of this test
    // could not show that the host was recognised.
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(platform::ProcessStateOf(self), platform::ProcessState::Running);
    // A process that has ended, and been waited for.
#ifdef _WIN32
    wchar_t command[] = L"cmd.exe /c exit 0";
    // The command line above is an array and not a literal because CreateProcessW may write into
    // it. The size in `cb` has to be set before the call.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &startup, &child));
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    // The id is used only after the wait and after both handles are closed, when this test no
    // longer keeps the ended process alive.
    const auto ended = static_cast<uint32_t>(child.dwProcessId);
#else
    // The child leaves by _exit, so the copy of the test program runs no destructors and flushes
    // no output that belongs to the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    // Ended, and not yet collected by its parent (a zombie): it runs no more.
    siginfo_t info{};
    // WNOWAIT waits for the end but leaves the child uncollected. A signal 0 can still be sent to
    // such a process, so a probe that relied on kill alone would call it running.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(platform::ProcessStateOf(static_cast<uint32_t>(child)), platform::ProcessState::NotRunning);
    // Now the child is collected and its id released, which gives the second way of not running:
    // no such process at all.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const auto ended = static_cast<uint32_t>(child);
#endif
    EXPECT_EQ(platform::ProcessStateOf(ended), platform::ProcessState::NotRunning);
    // For kill, process 0 means the caller's own process group, so asking about it would succeed
    // and say nothing about one process. The answer must be Unknown, not Running.
    EXPECT_EQ(platform::ProcessStateOf(0), platform::ProcessState::Unknown);
    TempTree tree{"notes.txt=x"};
    std::ofstream(tree.Root() / ".notes.txt.swp", std::ios::binary) << VimSwap(self, host, "notes.txt");
    const CheckVerdict v = CheckFound("linux.kinds", "vim-swap", tree, ".notes.txt.swp");
    EXPECT_EQ(v.verdict, Verdict::NotLeftover) << v.reason;
    EXPECT_EQ(v.reason, "swap file of Vim for notes.txt; that Vim (pid " + std::to_string(self) + ") is still running");
}

// What bears a leftover's name may be a link or a fifo. A followed link would have the check judge
// another file, and opening a fifo to read waits until somebody writes, so a wrong check would
// hang here rather than fail.
TEST(LeftoverChecks, WhatStandsUnderALeftoversNameIsNotFollowedNorWaitedFor) {
    TempTree tree{"target.txt=the only copy", "notes.txt=x", "linked.txt~=old"};
    // Links to files where the system's tests can make them (not under
    // Wine); a backup whose "original" is a link: its target is no original.
    const bool linked = LinkFile(tree.Root() / "notes.txt~", tree.Root() / "target.txt") &&
                        LinkFile(tree.Root() / "Thumbs.db", tree.Root() / "target.txt") &&
                        LinkFile(tree.Root() / "linked.txt", tree.Root() / "target.txt");
    // Named `core` so that the scan takes it up under the kind of core dumps.
    const bool fifo = MakeFifo(tree.Path("core"));
    if (!linked && !fifo)
        GTEST_SKIP() << "this system's tests can make neither a link to a file nor a fifo";
    struct Case {
        const char* kind;
        const char* rel;
        Verdict expected;
        std::string reason;
    };
    std::vector<Case> cases;
    // The table holds just the cases whose files could be made. The third differs from the others:
    // linked.txt~ is itself a regular file and can be read, but its original is a link, so the
    // verdict is NotLeftover and not Unreadable.
    if (linked)
        cases = {
            {"backup-copy", "notes.txt~", Verdict::Unreadable,
             "it cannot be read: it is no longer the file that was found: a link"},
            {"thumbnail-cache", "Thumbs.db", Verdict::Unreadable,
             "it cannot be read: it is no longer the file that was found: a link"},
            {"backup-copy", "linked.txt~", Verdict::NotLeftover, "linked.txt beside it is a link"},
        };
    if (fifo)
        cases.push_back({"core-dump", "core", Verdict::Unreadable,
                         "it cannot be read: it is no longer the file that was found: a device, a fifo"});
    for (const auto& c : cases) {
        const CheckVerdict v = CheckFound("linux.kinds", c.kind, tree, c.rel);
        EXPECT_EQ(v.verdict, c.expected) << c.rel << ": " << v.reason;
        // The reason tells the checker's Unreadable from the one CheckFound gives when the scan
        // found nothing.
        EXPECT_TRUE(v.reason.starts_with(c.reason)) << c.rel << ": " << v.reason;
    }
}

TEST(LeftoverChecks, AFileSwappedSinceTheScanIsNotJudged) {
    TempTree tree{"core=" + ElfCore("bash", 11)};
    const auto found = ScanFor(tree.Path());
    // Renamed and not deleted: the old file keeps its identity in use, so the system cannot give
    // the same one to the new file and make the two look alike.
    fs::rename(tree.Path("core"), tree.Path("aside"));
    // The new file is a valid core dump under the same name. Its identity is all that can give it
    // away, and without that comparison it would be offered.
    tree.Add({"core=" + ElfCore("other", 6)});
    cLeftoverChecker checker;
    const Found& f = found.at("core");
    const CheckVerdict v =
        checker.Check(KindOf("linux.kinds", "core-dump"), FoundLeftover{f.root, f.folder, f.name, f.id});
    EXPECT_EQ(v.verdict, Verdict::Unreadable) << v.reason;
    EXPECT_TRUE(v.reason.starts_with("it cannot be read: it is no longer the file that was found: another file"))
        << v.reason;
}

#ifndef _WIN32
// Runs `command` with sh in `folder`; its exit status.
int Shell(const std::string& folder, const std::string& command) {
    // The folder is put between single quotes and so must not contain one. The command is passed
    // to sh as it is, so it may use && and redirections. Callers compare the result with 0 alone.
    return std::system(("cd '" + folder + "' && " + command + " >/dev/null 2>&1").c_str());
}

// Asks the shell itself through `command -v`, so no program has to be started to learn whether it
// is installed.
bool Have(const char* program) { return Shell("/", std::string("command -v ") + program) == 0; }

TEST(LeftoverChecks, BackupsMadeByCpMvAndInstallAreOfferedWhileTheirOriginalStands) {
    // One original for each way of making a backup, so that no command finds the backup of
    // another. `new` is the source of all the copies and has to last to the end.
    TempTree tree{"a.txt=1", "b.txt=1", "c.txt=1", "d.txt=1", "gone.txt=1", "new=2"};
    ASSERT_EQ(Shell(tree.Path(), "cp --backup=simple new a.txt"), 0);
    // Two runs give b.txt.~1~ and b.txt.~2~, so the check must strip a numbered ending and find
    // b.txt for both.
    ASSERT_EQ(Shell(tree.Path(), "cp --backup=numbered new b.txt && cp --backup=numbered new b.txt"), 0);
    // mv uses up its source, so a copy is moved and `new` remains for the commands below.
    ASSERT_EQ(Shell(tree.Path(), "cp new moved && mv -b moved c.txt"), 0);
    ASSERT_EQ(Shell(tree.Path(), "install -b -m 644 new d.txt"), 0);
    // The same backup as that of a.txt, but with its original removed, which turns the verdict:
    // the backup may now hold the last copy of the data.
    ASSERT_EQ(Shell(tree.Path(), "cp --backup=simple new gone.txt && rm gone.txt"), 0);
    const struct {
        const char* rel;
        Verdict expected;
        const char* reason;
    } cases[] = {
        {"a.txt~", Verdict::Offered, "backup copy: a.txt is beside it"},
        {"b.txt.~1~", Verdict::Offered, "backup copy: b.txt is beside it"},
        {"b.txt.~2~", Verdict::Offered, "backup copy: b.txt is beside it"},
        {"c.txt~", Verdict::Offered, "backup copy: c.txt is beside it"},
        {"d.txt~", Verdict::Offered, "backup copy: d.txt is beside it"},
        {"gone.txt~", Verdict::NotLeftover, "gone.txt is not beside it: it may be the only copy left"},
    };
    for (const auto& c : cases) {
        const CheckVerdict v = CheckFound("linux.kinds", "backup-copy", tree, c.rel);
        EXPECT_EQ(v.verdict, c.expected) << c.rel << ": " << v.reason;
        EXPECT_EQ(v.reason, c.reason) << c.rel;
    }
}

TEST(LeftoverChecks, WhatAFailedPatchLeavesIsOffered) {
    if (!Have("patch"))
        GTEST_SKIP() << "no patch here (scripts/install-deps installs it)";
    // The hunk wants to remove TWO where the file has two. Patch may overlook differences in
    // context lines but not in a line to be removed, so the hunk is bound to fail.
    TempTree tree{"main.c=one\ntwo\nthree\n",
                  "fix.diff=--- main.c\n+++ main.c\n@@ -1,3 +1,3 @@\n one\n-TWO\n+2\n three\n"};
    // No particular status is expected, since it is the files asserted next that matter.
    EXPECT_NE(Shell(tree.Path(), "patch -p0 < fix.diff"), 0) << "the hunk should fail";
    ASSERT_TRUE(tree.Exists("main.c.rej"));
    ASSERT_TRUE(tree.Exists("main.c.orig"));
    const CheckVerdict rej = CheckFound("linux.kinds", "patch-reject", tree, "main.c.rej");
    EXPECT_EQ(rej.verdict, Verdict::Offered) << rej.reason;
    EXPECT_EQ(rej.reason, "hunks that patch could not apply for main.c");
    const CheckVerdict orig = CheckFound("linux.kinds", "patch-original", tree, "main.c.orig");
    EXPECT_EQ(orig.verdict, Verdict::Offered) << orig.reason;
    EXPECT_EQ(orig.reason, "original kept by patch: main.c is beside it");
    // The patch itself is no reject, whatever it is named.
    fs::rename(tree.Path("fix.diff"), tree.Path("fix.rej"));
    fs::remove(tree.Path("main.c.rej"));
    // Prose under a reject's name: the verdict has to come from the contents, as this name fits
    // the kind just as main.c.rej did.
    tree.Add({"notes.rej=These changes were rejected at the review.\n"});
    EXPECT_EQ(CheckFound("linux.kinds", "patch-reject", tree, "notes.rej").verdict, Verdict::NotLeftover);
}

TEST(LeftoverChecks, AFileThatCannotBeReadIsNotOfferedAndSaysWhy) {
    // Root is needed twice over: the test makes files as one account and then becomes another.
    // Root itself would read them whatever their permissions say.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to check as another user";
    TempTree tree{"core=" + ElfCore("bash", 11), "notes.txt~=old", "notes.txt=new"};
    // Others may list and enter the folder while the two files are closed to them, so the refusal
    // comes from opening the file and not from reaching it.
    fs::permissions(tree.Root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(tree.Path("core"), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(tree.Path("notes.txt~"), fs::perms::owner_read | fs::perms::owner_write);
    // Scanned before the fork and still as root, so the child starts with the identities already
    // known and does nothing but the checks.
    const auto found = ScanFor(tree.Path());
    // Checked by an account that may not read them (uid 54321, which no one has).
    int pipe[2];
    // The child's memory is its own after the fork, so its verdicts come back through a pipe as
    // text, one line for each file.
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        // The group goes first: once the user is no longer root, the process may not change its
        // group any more.
        if (::setresgid(54321, 54321, 54321) != 0 || ::setresuid(54321, 54321, 54321) != 0)
            ::_exit(2);
        // The child collects text instead of using EXPECT, whose failures would be recorded in the
        // child's copy of the test and lost with it.
        std::string out;
        cLeftoverChecker checker;
        for (const auto& [rel, kind] : {std::pair{"core", "core-dump"}, std::pair{"notes.txt~", "backup-copy"}}) {
            const Found& f = found.at(rel);
            const CheckVerdict v =
                checker.Check(KindOf("linux.kinds", kind), FoundLeftover{f.root, f.folder, f.name, f.id});
            out += std::to_string(static_cast<int>(v.verdict)) + " " + v.reason + "\n";
        }
        // A short or failed write ends with status 3 and a failed change of account with 2, so the
        // parent can tell the two apart from the status it prints.
        const bool written = ::write(pipe[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe[1]);
    std::string got;
    char buffer[512];
    // The read returns 0 only when no process holds the writing end any more, which is why the
    // parent closes its own copy before this loop; otherwise it would wait for itself.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    // Waits only after the pipe is read to its end, so the child can never be stuck writing while
    // the parent waits for it to finish.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string unreadable = std::to_string(static_cast<int>(Verdict::Unreadable));
    // The text is taken from the system and not written out, so the comparison holds whatever
    // wording the C library uses.
    const std::string denied = "it cannot be read: " + std::string(std::strerror(EACCES));
    // The backup is refused too, although its original stands beside it: a file that cannot be
    // opened is not offered on its name and neighbour alone.
    EXPECT_EQ(got, unreadable + " " + denied + "\n" + unreadable + " " + denied + "\n");
}

// Sets /proc/sys/kernel/core_pattern to a plain "core" (a file in the
// crashing process's folder) for the life of the object, where it is not so
// already and may be set.
// A scan of leftover kinds reports a file only once its check found it to be
// the leftover its name says, with the kind and the reason during its events;
// what only looks like one is counted by kind, and reported nowhere. The same
// when the walk's threads check the files of the folders they read, and the
// walk plays them back: the tree lies a level down, in folders of their own.
TEST(LeftoverScan, OnlyCheckedLeftoversAreReportedAndTheRestIsCounted) {
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "checked by the threads" : "checked by the walk");
        TempTree tree{"in/notes.txt=the notes\n",
                      "in/notes.txt~=older notes\n",
                      "in/gone.txt~=the only copy left\n",
                      "in/core={\"$schema\": \"https://json-schema.org/draft/2020-12/schema\"}\n",
                      "in/sub/main.c=int main;\n",
                      "in/sub/main.c.rej=--- main.c\n+++ main.c\n@@ -1,3 +1,3 @@\n-a\n+b\n",
                      "in/sub/review.rej=These changes were rejected at the review.\n",
                      "in/plain.tmp=not a kind's name\n"};
        cScanDirectories s;
        // The two settings change together: four threads, and the promise that the events leave
        // the files alone, let the threads check ahead of the walk. All that is expected below is
        // the same in both rounds.
        s.SetThreads(played ? 4 : 1);
        s.SetEventsLeaveFilesAlone(played);
        Recorder rec(tree.Path());
        s.SetListener(&rec);
        std::map<std::string, std::pair<std::string, std::string>> reported; // file: kind, reason
        // The current kind and reason belong to the event being delivered, so they are copied
        // here. The kind is null in a scan by plain patterns, which the last part of the test
        // relies on.
        rec.onFile = [&](std::string& file, std::string&, bool&) {
            const LeftoverKind* kind = s.CurrentFileKind();
            reported[file] = {kind ? kind->id : "(none)", s.CurrentFileReason()};
        };
        s.SetLeftoverKinds(Catalogue("linux.kinds").Kinds());
        ASSERT_FALSE(s.LeftoverKinds().empty());
        // A value no scan can report, so a missing final event is not mistaken for a scan that
        // found nothing.
        int32_t total = -1;
        rec.onDone = [&](int32_t&, int32_t& files) { total = files; };
        s.BeginScanning(tree.Path());
        const std::map<std::string, std::pair<std::string, std::string>> expected = {
            {"notes.txt~", {"backup-copy", "backup copy: notes.txt is beside it"}},
            {"main.c.rej", {"patch-reject", "hunks that patch could not apply for main.c"}},
        };
        EXPECT_EQ(reported, expected);
        EXPECT_EQ(total, 2);
        const auto& kinds = s.LeftoverKinds();
        // The tallies stand in the order of the kinds, so the index of a kind is also that of its
        // tally. An unknown id fails the test and yields an empty tally, so the comparisons after
        // it can still run.
        const auto tallyOf = [&](const std::string& id) {
            for (std::size_t i = 0; i < kinds.size(); ++i)
                if (kinds[i].id == id)
                    return s.KindTallies().at(i);
            ADD_FAILURE() << "no kind " << id;
            return KindTally{};
        };
        const KindTally backups = tallyOf("backup-copy"), cores = tallyOf("core-dump"),
                        rejects = tallyOf("patch-reject");
        EXPECT_EQ(backups.offered, 1);
        // The length of "older notes" with its newline: 11 + 1.
        EXPECT_EQ(backups.offeredBytes, 12);
        EXPECT_EQ(backups.notLeftover, 1); // gone.txt~: its original is gone
        EXPECT_EQ(cores.notLeftover, 1);   // a JSON schema named "core"
        EXPECT_EQ(rejects.offered, 1);
        EXPECT_EQ(rejects.notLeftover, 1); // prose in review.rej
        // The sum of the three above: gone.txt~, the schema named core and review.rej. The file
        // plain.tmp matches no kind and is counted nowhere.
        EXPECT_EQ(s.LookAlikes(), 3);

        // The next scan counts afresh; with plain patterns nothing is checked.
        s.BeginScanning(tree.Path());
        // Still 1 and not 2, as a tally belongs to one scan and is not added to that of the scan
        // before.
        EXPECT_EQ(tallyOf("backup-copy").offered, 1);
        EXPECT_EQ(s.LookAlikes(), 3);
        // Plain patterns replace the kinds. Five names match, look-alikes included: notes.txt~,
        // gone.txt~, core, main.c.rej and review.rej. The map is cleared because the scan before
        // filled it again.
        s.SetFilter("*~|core|*.rej");
        reported.clear();
        s.BeginScanning(tree.Path());
        EXPECT_EQ(reported.size(), 5u);
        EXPECT_EQ(reported["gone.txt~"], std::make_pair(std::string("(none)"), std::string()));
        EXPECT_TRUE(s.LeftoverKinds().empty());
        EXPECT_EQ(s.LookAlikes(), 0);
        // Guards against a round that passes without testing the threads at all. Asked only where
        // folders can be read that way and two cores are there to do it; the two folders are in
        // and in/sub.
        if (played && platform::Folder::ReadsBelow() && platform::UsableCores() >= 2) {
            EXPECT_GE(s.FoldersTakenOver(), 2) << "the folders were not played back";
        }
    }
}

// The kind's age and the scan's own keep files back before any check.
TEST(LeftoverScan, AKindsMinimumAgeAndTheScansOwnKeepRecentFilesBack) {
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "checked by the threads" : "checked by the walk");
        TempTree tree{"in/report.pdf.part=%PDF-1.7 half a download", "in/old.zip.part=PK half a download"};
        // Only this file is aged. The other .part file keeps the time of its creation and so falls
        // under the kind's minimum age.
        Age(tree, "in/old.zip.part", 3);
        cScanDirectories s;
        s.SetThreads(played ? 4 : 1);
        s.SetEventsLeaveFilesAlone(played);
        Recorder rec(tree.Path());
        s.SetListener(&rec);
        std::vector<std::string> files;
        rec.onFile = [&](std::string& file, std::string&, bool&) { files.push_back(file); };
        s.SetLeftoverKinds(Catalogue("linux.kinds").Kinds());
        s.BeginScanning(tree.Path());
        EXPECT_EQ(files, std::vector<std::string>{"old.zip.part"});
        const auto& kinds = s.LeftoverKinds();
        std::size_t partial = 0;
        // Looks up the index once for both scans; the kinds are not set anew between them, so it
        // stays good.
        while (partial < kinds.size() && kinds[partial].id != "partial-download")
            ++partial;
        ASSERT_LT(partial, kinds.size());
        EXPECT_EQ(s.KindTallies()[partial].tooRecent, 1);
        EXPECT_EQ(s.LookAlikes(), 0) << "too recent is no look-alike";
        // Kept back by the scan's own rule, a file is not judged at all.
        files.clear();
        // Five days is more than the three of old.zip.part, so the scan's own rule now holds back
        // both files. The kind's tally of recent files must then stay at 0, because that rule
        // comes first.
        s.SetKeepRecentDays(5);
        s.BeginScanning(tree.Path());
        EXPECT_TRUE(files.empty());
        EXPECT_EQ(s.KindTallies()[partial].tooRecent, 0);
    }
}

// The setting belongs to the whole kernel, not to this process, so it affects other programs'
// crashes while the object lives. An empty `old_` means that the destructor has nothing to put
// back.
class PlainCorePattern {
public:
    PlainCorePattern() {
        old_ = Read();
        // Both patterns write a plain file into the folder of the crashing process, and the test
        // looks for either name. Nothing is changed then, so root is not needed.
        if (old_ == "core" || old_ == "core.%p") {
            ok_ = true;
            old_.clear();
            return;
        }
        // Read back after writing, so that `ok_` rests on what the kernel now says and not on the
        // write alone. Where the file does not exist, both steps fail and the test is skipped.
        ok_ = Write("core") && Read() == "core";
        if (!ok_)
            old_.clear();
    }
    ~PlainCorePattern() {
        if (!old_.empty())
            Write(old_);
    }
    bool Ok() const { return ok_; }

private:
    static std::string Read() {
        std::ifstream in("/proc/sys/kernel/core_pattern");
        std::string line;
        std::getline(in, line);
        return line;
    }
    static bool Write(const std::string& pattern) {
        std::ofstream out("/proc/sys/kernel/core_pattern");
        out << pattern << '\n';
        // The stream buffers its output, so a refusal by the kernel shows only when it is flushed.
        // Without this the state returned below would still be good.
        out.flush();
        return static_cast<bool>(out);
    }
    std::string old_;
    bool ok_ = false;
};

TEST(LeftoverChecks, ARealCrashsCoreDumpIsOfferedWithItsProgramAndSignal) {
    // Made before the fork, so the pattern is in force when the child crashes, and restored only
    // after everything declared later is gone.
    PlainCorePattern pattern;
    if (!pattern.Ok())
        GTEST_SKIP() << "the kernel's core_pattern is not a plain file and cannot be set here";
    TempTree tree;
    // A small program of its own: sleep, started with core dumps allowed,
    // crashed with SIGSEGV.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Sets the soft and the hard limit. A soft limit of 0, common as a default, would keep the
        // kernel from writing any dump.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        // The child moves into the tree because a plain pattern writes the dump to the current
        // folder of the crashing process.
        if (::setrlimit(RLIMIT_CORE, &unlimited) != 0 || ::chdir(tree.Path().c_str()) != 0)
            ::_exit(2);
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(3);
    }
    // Once it is sleep (its name in /proc says so), crash it.
    for (int i = 0; i < 10000; ++i) {
        // Polled for up to about ten seconds. A signal sent before exec has taken effect would
        // crash the copy of the test program, and the dump would name that and not sleep.
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "sleep")
            break;
        ::usleep(1000);
    }
    ::kill(child, SIGSEGV);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The signal ended the child, but the kernel may still have written nothing. That is a limit
    // of the surroundings and no failure of the check.
    if (!WCOREDUMP(status))
        GTEST_SKIP() << "the kernel wrote no core dump here (a container's limit)";
    // The dump is named core or core.<pid>, depending on the pattern and on whether the kernel is
    // set to add the process id.
    std::string rel = "core";
    if (!tree.Exists(rel))
        rel = "core." + std::to_string(child);
    ASSERT_TRUE(tree.Exists(rel)) << ::testing::PrintToString(EntryNames(tree.Path()));
    const CheckVerdict v = CheckFound("linux.kinds", "core-dump", tree, rel);
    EXPECT_EQ(v.verdict, Verdict::Offered) << v.reason;
    // 11 is the number of SIGSEGV on Linux; program and signal both come from the notes of a dump
    // the kernel wrote, which also tests the layout that ElfCore builds by hand.
    EXPECT_EQ(v.reason, "core dump of sleep (signal 11)");
    // The manual page of core dumps, and a schema named so, beside it.
    tree.Add({"man5/", "vocabularies/core={\"$id\": \"https://json-schema.org/draft/2020-12/meta/core\"}"});
    ASSERT_EQ(Shell(tree.Path(), "echo '.TH CORE 5' | gzip > man5/core.5.gz"), 0);
    EXPECT_EQ(CheckFound("linux.kinds", "core-dump", tree, "vocabularies/core").verdict, Verdict::NotLeftover);
}

// A tmux server of the test's own, on a socket of its own, ended with the test.
class Tmux {
public:
    // The process id in the socket's name keeps test programs that run at the same time from
    // sharing a server, and from ending each other's.
    explicit Tmux(const std::string& folder) : folder_(folder), socket_("fernwick-" + std::to_string(::getpid())) {}
    // Ends the server and with it the windows still open. It runs in `folder_`, so the tree that
    // holds the folder must be declared before this object and so outlive it.
    ~Tmux() { Shell(folder_, "tmux -L " + socket_ + " kill-server"); }
    // Starts `command` in a window of its own; the pid of its process.
    pid_t Start(const std::string& name, const std::string& command) {
        // The session is detached and of a fixed size, as no terminal is attached, and /dev/null
        // keeps the user's own settings out. The command stands between double quotes, so it may
        // contain single quotes but no double ones.
        if (Shell(folder_, "tmux -L " + socket_ + " -f /dev/null new-session -d -s " + name + " -x 80 -y 24 \"" +
                               command + "\"") != 0)
            return -1;
        // The process id is that of the program the window started, which is a shell unless the
        // command replaces it with exec. Every failure here returns -1, so callers need only ask
        // for a value above 0.
        FILE* out = ::popen(("tmux -L " + socket_ + " display-message -p -t " + name + " '#{pane_pid}'").c_str(), "r");
        if (!out)
            return -1;
        int pid = -1;
        if (std::fscanf(out, "%d", &pid) != 1)
            pid = -1;
        ::pclose(out);
        return pid;
    }

private:
    std::string folder_, socket_;
};

// Polls every 10 ms, up to 3000 times, so it gives up after some 30 seconds but returns as soon as
// the condition holds.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        ::usleep(10000);
    }
    // Asked once more, so a condition that came true during the last sleep still counts.
    return done();
}

TEST(LeftoverChecks, TheSwapFileOfAVimKilledIsOfferedAndThatOfAVimEditingIsNot) {
    if (!Have("vim") || !Have("tmux"))
        GTEST_SKIP() << "no vim or tmux here (scripts/install-deps installs them)";
    // The tmux folder also serves as Vim's home, so whatever is written there stays out of the
    // folder with the edited files.
    TempTree tree{"edit/dead.txt=dead\n", "edit/live.txt=live\n", "tmux/"};
    Tmux tmux(tree.Path("tmux"));
    // Without the user's settings and history, Vim puts its swap file beside the edited file,
    // where the test looks. The exec makes Vim take the place of the shell, so the id from tmux is
    // that of Vim itself, the one in the swap file.
    const std::string vim =
        "cd '" + tree.Path("edit") + "' && HOME='" + tree.Path("tmux") + "' exec vim -u NONE -i NONE -N ";
    const pid_t dead = tmux.Start("dead", vim + "dead.txt");
    const pid_t live = tmux.Start("live", vim + "live.txt");
    ASSERT_GT(dead, 0);
    ASSERT_GT(live, 0);
    // Both swap files must exist before the kill, since a Vim killed too early would leave none.
    ASSERT_TRUE(WaitFor([&] { return tree.Exists("edit/.dead.txt.swp") && tree.Exists("edit/.live.txt.swp"); }))
        << ::testing::PrintToString(EntryNames(tree.Path("edit")));
    // SIGKILL cannot be caught, so Vim gets no chance to remove its swap file as it would on a
    // normal exit.
    ASSERT_EQ(::kill(dead, SIGKILL), 0);
    // Gone, or ended and waiting for tmux to collect it (which it may be
    // slow to do): either way it runs no more.
    ASSERT_TRUE(WaitFor([&] {
        return platform::ProcessStateOf(static_cast<uint32_t>(dead)) == platform::ProcessState::NotRunning;
    })) << "the killed Vim is still there";
    ASSERT_TRUE(tree.Exists("edit/.dead.txt.swp")) << "a Vim killed with SIGKILL leaves its swap file";
    // Goes through a checker with its defaults, so host name and process state are the real ones
    // and no probe is faked. This ties the hand-made block of VimSwap to what Vim really writes.
    const CheckVerdict gone = CheckFound("linux.kinds", "vim-swap", tree, "edit/.dead.txt.swp");
    EXPECT_EQ(gone.verdict, Verdict::Offered) << gone.reason;
    EXPECT_EQ(gone.reason,
              "swap file of Vim for dead.txt; that Vim (pid " + std::to_string(dead) + ") is no longer running");
    // The second Vim still runs in its window, as tmux ends it only when the test does. The two
    // files differ in that alone, so the verdict must turn on the process.
    const CheckVerdict editing = CheckFound("linux.kinds", "vim-swap", tree, "edit/.live.txt.swp");
    EXPECT_EQ(editing.verdict, Verdict::NotLeftover) << editing.reason;
    EXPECT_EQ(editing.reason,
              "swap file of Vim for live.txt; that Vim (pid " + std::to_string(live) + ") is still running");
}
#endif

} // namespace
} // namespace fernwick::test

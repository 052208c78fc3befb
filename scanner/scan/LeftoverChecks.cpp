#include "LeftoverChecks.h"

#include "SystemError.h"
#include "Platform.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>

namespace fernwick {

// What a check has at hand: the kind, the file, and the ways to look at it.
struct cLeftoverChecker::Context {
    const LeftoverKind& kind;
    const FoundLeftover& file;
    cFoundFileReader& reader;
    const std::string& host;
    const std::function<bool(uint32_t, bool&)>& probe;
    std::string start;   // the file's first bytes, at most kMostBytes
    std::string refusal; // why it could not be read, when it could not

    // The entry `name` beside the file is a regular file (not a link, not a
    // folder). `why` says otherwise.
    bool FileBeside(const std::string& name, std::string& why) {
        const BesideEntry beside = reader.Beside(file.root, file.folder, name);
        if (beside.error != 0) {
            why = name + " beside it cannot be looked at: " + SystemErrorText(beside.error);
            return false;
        }
        if (!beside.exists) {
            why = name + " is not beside it: it may be the only copy left";
            return false;
        }
        if (beside.kind != Kind::File) {
            why = name + " beside it is " + (beside.kind == Kind::Link ? "a link" : "no regular file");
            return false;
        }
        return true;
    }
};

namespace {

using Context = cLeftoverChecker::Context;

CheckVerdict Offer(std::string reason) { return {Verdict::Offered, std::move(reason)}; }
CheckVerdict Refuse(std::string reason) { return {Verdict::NotLeftover, std::move(reason)}; }

std::string_view Bytes(const std::string& start, std::size_t at, std::size_t size) {
    if (at > start.size())
        return {};
    return std::string_view(start).substr(at, size);
}

bool StartsWith(const std::string& start, std::string_view magic, std::size_t at = 0) {
    return Bytes(start, at, magic.size()) == magic;
}

// An unsigned number of `size` bytes at `at`, in the byte order given.
std::optional<uint64_t> Number(const std::string& start, uint64_t at, std::size_t size, bool bigEndian) {
    if (at > start.size() || start.size() - at < size)
        return std::nullopt;
    uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte =
            static_cast<unsigned char>(start[static_cast<std::size_t>(at) + (bigEndian ? i : size - 1 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

// Text of a fixed-size field that ends at its first NUL.
std::string Field(const std::string& start, std::size_t at, std::size_t size) {
    const std::string_view field = Bytes(start, at, size);
    return std::string(field.substr(0, field.find('\0')));
}

std::string LastComponent(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// ---- core dumps ---------------------------------------------------------

constexpr uint16_t kElfCore = 4;          // ET_CORE
constexpr uint32_t kNote = 4;             // PT_NOTE
constexpr uint32_t kPrStatus = 1;         // NT_PRSTATUS
constexpr uint32_t kPrPsInfo = 3;         // NT_PRPSINFO
constexpr uint32_t kSigInfo = 0x53494749; // NT_SIGINFO ("SIGI")

struct CoreFacts {
    std::string program;
    int signal = 0;
};

bool IsElfCore(const std::string& start) {
    if (!StartsWith(start, "\x7f"
                           "ELF") ||
        start.size() < 52)
        return false;
    const char elfClass = start[4], data = start[5];
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        return false;
    return Number(start, 16, 2, data == 2) == kElfCore;
}

// The program and the signal from the notes of the core's first PT_NOTE
// segment, as far as they lie in what was read.
CoreFacts ReadCoreNotes(const std::string& start) {
    CoreFacts facts;
    const bool wide = start[4] == 2, big = start[5] == 2;
    const auto phoff = Number(start, wide ? 32 : 28, wide ? 8 : 4, big);
    const auto phentsize = Number(start, wide ? 54 : 42, 2, big);
    const auto phnum = Number(start, wide ? 56 : 44, 2, big);
    if (!phoff || !phentsize || !phnum || *phentsize < (wide ? 56u : 32u))
        return facts;
    for (uint64_t i = 0; i < *phnum; ++i) {
        const uint64_t header = *phoff + i * *phentsize;
        const auto type = Number(start, header, 4, big);
        if (!type)
            return facts; // the program headers go on beyond what was read
        if (*type != kNote)
            continue;
        const auto offset = Number(start, header + (wide ? 8 : 4), wide ? 8 : 4, big);
        const auto size = Number(start, header + (wide ? 32 : 16), wide ? 8 : 4, big);
        if (!offset || !size)
            return facts;
        const uint64_t end = std::min<uint64_t>(*offset + *size, start.size());
        for (uint64_t at = *offset; at + 12 <= end;) {
            const auto nameSize = *Number(start, at, 4, big);
            const auto descSize = *Number(start, at + 4, 4, big);
            const auto noteType = *Number(start, at + 8, 4, big);
            const uint64_t desc = at + 12 + ((nameSize + 3) & ~uint64_t{3});
            const std::string owner =
                Field(start, static_cast<std::size_t>(at + 12), static_cast<std::size_t>(nameSize));
            if (owner == "CORE" && noteType == kPrPsInfo)
                // elf_prpsinfo: pr_fname[16] after the state, flag, ids
                facts.program = Field(start, static_cast<std::size_t>(desc + (wide ? 40 : 28)), 16);
            if (owner == "CORE" && (noteType == kPrStatus || noteType == kSigInfo) && facts.signal == 0)
                // elf_prstatus and siginfo both begin with si_signo
                if (const auto signal = Number(start, desc, 4, big); signal && *signal > 0 && *signal < 128)
                    facts.signal = static_cast<int>(*signal);
            at = desc + ((descSize + 3) & ~uint64_t{3});
            if (descSize > end)
                break;
        }
        return facts;
    }
    return facts;
}

std::string CoreReason(const std::string& lead, const std::string& start) {
    const CoreFacts facts = ReadCoreNotes(start);
    std::string reason = lead;
    if (!facts.program.empty())
        reason += " of " + facts.program;
    if (facts.signal != 0)
        reason += " (signal " + std::to_string(facts.signal) + ")";
    return reason;
}

CheckVerdict ElfCore(Context& c) {
    if (!IsElfCore(c.start))
        return Refuse("it is no core dump (no ELF core header)");
    return Offer(CoreReason(c.kind.reason, c.start));
}

bool IsMinidump(const std::string& start) { return StartsWith(start, "MDMP\x93\xa7"); }

CheckVerdict Minidump(Context& c) {
    if (!IsMinidump(c.start))
        return Refuse("it is no crash dump (no minidump signature)");
    return Offer(c.kind.reason);
}

CheckVerdict MemoryDump(Context& c) {
    if (IsMinidump(c.start))
        return Offer(c.kind.reason + " (a minidump)");
    if (StartsWith(c.start, "PAGEDUMP") || StartsWith(c.start, "PAGEDU64"))
        return Offer(c.kind.reason + " (a system memory dump)");
    if (IsElfCore(c.start))
        return Offer(CoreReason(c.kind.reason, c.start));
    return Refuse("it is no memory dump (neither a minidump, a system dump nor an ELF core)");
}

// ---- Vim swap files -----------------------------------------------------
// Block 0 of a swap file: "b0" and "VIM " and the version, the page size,
// the edited file's time and inode, the pid, the user's name (40 bytes), the
// host's name (40 bytes) and the edited file's name; the numbers are of four
// bytes, the lowest first, whatever the machine.

CheckVerdict VimSwap(Context& c) {
    if (!StartsWith(c.start, "b0VIM ") || c.start.size() < 1008)
        return Refuse("it is no swap file of Vim (no \"b0VIM\" header)");
    const auto pid = static_cast<uint32_t>(*Number(c.start, 24, 4, false));
    const std::string host = Field(c.start, 68, 40);
    const std::string edited = LastComponent(Field(c.start, 108, 900));
    const std::string lead = c.kind.reason + " of Vim for " + (edited.empty() ? std::string("a new file") : edited);
    const std::string here = c.host;
    // The field holds at most 39 bytes of a longer name.
    const bool sameHost = !host.empty() && (EqualsNoCase(host, here) ||
                                            (host.size() >= 39 && EqualsNoCase(host, here.substr(0, host.size()))));
    if (!sameHost)
        return Refuse(lead + "; that Vim ran on " + (host.empty() ? std::string("an unnamed host") : host) +
                      ", where it cannot be told whether it still runs");
    bool running = true;
    if (!c.probe(pid, running))
        return {Verdict::Unreadable, lead + "; whether that Vim (pid " + std::to_string(pid) + ") runs cannot be told"};
    if (running)
        return Refuse(lead + "; that Vim (pid " + std::to_string(pid) + ") is still running");
    return Offer(lead + "; that Vim (pid " + std::to_string(pid) + ") is no longer running");
}

// ---- copies beside their originals --------------------------------------

CheckVerdict OriginalBeside(Context& c, const std::string& original) {
    if (original.empty())
        return Refuse("its name names no original");
    std::string why;
    if (!c.FileBeside(original, why))
        return Refuse(why);
    return Offer(c.kind.reason + ": " + original + " is beside it");
}

// NAME~, and the numbered NAME.~3~.
CheckVerdict BackupBeside(Context& c) {
    const std::string& name = c.file.name;
    if (name.size() < 2 || name.back() != '~')
        return Refuse("its name is no backup's");
    const std::size_t mark = name.rfind(".~", name.size() - 2);
    if (mark != std::string::npos && mark > 0 && mark + 3 < name.size() &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark) + 2, name.end() - 1,
                    [](char ch) { return ch >= '0' && ch <= '9'; }))
        return OriginalBeside(c, name.substr(0, mark));
    return OriginalBeside(c, name.substr(0, name.size() - 1));
}

// #NAME#
CheckVerdict AutosaveBeside(Context& c) {
    const std::string& name = c.file.name;
    if (name.size() < 3 || name.front() != '#' || name.back() != '#')
        return Refuse("its name is no auto-save's");
    return OriginalBeside(c, name.substr(1, name.size() - 2));
}

// NAME.orig
CheckVerdict OrigBeside(Context& c) {
    const std::string& name = c.file.name;
    if (name.size() <= 5 || !EqualsNoCase(std::string_view(name).substr(name.size() - 5), ".orig"))
        return Refuse("its name is no original's");
    return OriginalBeside(c, name.substr(0, name.size() - 5));
}

// What patch could not apply: the hunks of a unified or context diff, after
// the lines that name the files.
CheckVerdict PatchReject(Context& c) {
    std::string_view text = c.start;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("--- ") || line.starts_with("+++ ") || line.starts_with("diff ") ||
            line.starts_with("Index: ") || (line.starts_with("*** ") && !line.starts_with("*** 0")))
            continue;
        const bool unified = line.starts_with("@@ -") && line.size() > 4 && line[4] >= '0' && line[4] <= '9';
        const bool context = line.starts_with("***************");
        if (!unified && !context)
            break;
        const std::string& name = c.file.name;
        return Offer(c.kind.reason + " for " + name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
    }
    return Refuse("it holds no hunk of a patch");
}

// ---- Windows formats ----------------------------------------------------

// ~$NAME: Word, Excel and PowerPoint write the name of who opened the
// document into a short file whose name is the document's with its first two
// characters (of a short name: none) replaced by "~$". The record: the
// length of the user's name in one byte, the name in the ANSI code page, then
// the same in UTF-16.
CheckVerdict OfficeOwner(Context& c) {
    const std::string& name = c.file.name;
    const std::string rest = name.size() > 2 ? name.substr(2) : std::string();
    const auto length = c.start.empty() ? 0 : static_cast<unsigned char>(c.start[0]);
    if (rest.empty() || c.start.size() < 2 || c.start.size() > 512 || length == 0 || length > 53 ||
        c.start.size() < 1u + length || std::any_of(c.start.begin() + 1, c.start.begin() + 1 + length, [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20;
        }))
        return Refuse("it is no owner file of Office (no short owner record)");
    const std::string owner = c.start.substr(1, length);
    std::vector<std::string> names;
    int error = 0;
    if (!c.reader.NamesBeside(c.file.root, c.file.folder, 1 << 16, names, error))
        return {Verdict::Unreadable, "its folder cannot be listed: " + SystemErrorText(error)};
    for (const auto& other : names) {
        const bool replaced = other.size() == rest.size() + 2 && other.ends_with(rest) && !other.starts_with("~$");
        if (!replaced && other != rest)
            continue;
        std::string why;
        if (c.FileBeside(other, why))
            return Offer(c.kind.reason + " of " + other + " (opened by " + owner + "): the document is beside it");
    }
    return Refuse("the document it stands for is not beside it");
}

bool IsOleCompound(const std::string& start) { return StartsWith(start, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"); }

CheckVerdict OfficeDocument(Context& c) {
    if (!IsOleCompound(c.start) && !StartsWith(c.start, "PK\x03\x04"))
        return Refuse("it is no copy of an Office document (neither a compound file nor a zip)");
    return Offer(c.kind.reason);
}

CheckVerdict OleCompound(Context& c) {
    if (!IsOleCompound(c.start))
        return Refuse("it is no thumbnail cache (no compound file signature)");
    return Offer(c.kind.reason);
}

CheckVerdict DsStore(Context& c) {
    if (!StartsWith(c.start, std::string_view("\0\0\0\x01"
                                              "Bud1",
                                              8)))
        return Refuse("it is no folder settings file of macOS (no \"Bud1\" signature)");
    return Offer(c.kind.reason);
}

// A browser names the file it downloads after the finished one, with its own
// ending: "setup.exe.crdownload", "report.pdf.part"; Chrome also
// "Unconfirmed 123456.crdownload". Data files of other programs that end so
// ("sparse-0x2000.part") name no finished file.
CheckVerdict PartialDownload(Context& c) {
    const std::string& name = c.file.name;
    const std::size_t dot = name.rfind('.');
    const std::string finished = dot == std::string::npos ? std::string() : name.substr(0, dot);
    const std::size_t inner = finished.rfind('.');
    const bool named = inner != std::string::npos && inner > 0 && inner + 1 < finished.size();
    const bool unconfirmed =
        finished.starts_with("Unconfirmed ") && finished.size() > 12 &&
        std::all_of(finished.begin() + 12, finished.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!named && !unconfirmed)
        return Refuse("its name names no downloaded file");
    return Offer(c.kind.reason + " of " + finished);
}

// .~lock.NAME#: one line of comma-separated fields (who, on which host,
// since when) beside the document NAME.
CheckVerdict LockBeside(Context& c) {
    const std::string& name = c.file.name;
    constexpr std::string_view prefix = ".~lock.";
    if (name.size() <= prefix.size() + 1 || !name.starts_with(prefix) || name.back() != '#')
        return Refuse("its name is no lock file's");
    const std::string line = c.start.substr(0, c.start.find('\n'));
    if (std::count(line.begin(), line.end(), ',') < 4)
        return Refuse("it is no lock file of LibreOffice (no line of its fields)");
    const std::string document = name.substr(prefix.size(), name.size() - prefix.size() - 1);
    std::string why;
    if (!c.FileBeside(document, why))
        return Refuse(why);
    return Offer(c.kind.reason + " for " + document + ", which is beside it");
}

// A disk check's fragments hold anything; the one other program that names
// its files so, NSS, writes signature files that begin with its magic.
CheckVerdict ChkdskFragment(Context& c) {
    if (StartsWith(c.start, "\xf1\xc5"))
        return Refuse("it is a signature file of NSS, no disk-check fragment");
    return Offer(c.kind.reason);
}

CheckVerdict WinHelpIndex(Context& c) {
    if (!StartsWith(c.start, std::string_view("\x3f\x5f\x03\x00", 4)))
        return Refuse("it is no index of Windows Help (no help file signature)");
    return Offer(c.kind.reason);
}

// Prefetch files: "SCCA" after the version; compressed ones begin with "MAM".
CheckVerdict Prefetch(Context& c) {
    if (!StartsWith(c.start, "SCCA", 4) && !StartsWith(c.start, "MAM"))
        return Refuse("it is no prefetch file (no prefetch signature)");
    return Offer(c.kind.reason);
}

struct CheckEntry {
    std::string_view name;
    bool readsContents;
    CheckVerdict (*check)(Context&);
};

constexpr std::array kChecks = {
    CheckEntry{"elf-core", true, ElfCore},
    CheckEntry{"vim-swap", true, VimSwap},
    CheckEntry{"backup-beside", false, BackupBeside},
    CheckEntry{"autosave-beside", false, AutosaveBeside},
    CheckEntry{"orig-beside", false, OrigBeside},
    CheckEntry{"patch-reject", true, PatchReject},
    CheckEntry{"minidump", true, Minidump},
    CheckEntry{"memory-dump", true, MemoryDump},
    CheckEntry{"office-owner", true, OfficeOwner},
    CheckEntry{"office-document", true, OfficeDocument},
    CheckEntry{"ole-compound", true, OleCompound},
    CheckEntry{"ds-store", true, DsStore},
    CheckEntry{"partial-download", false, PartialDownload},
    CheckEntry{"lock-beside", true, LockBeside},
    CheckEntry{"chkdsk-fragment", true, ChkdskFragment},
    CheckEntry{"winhelp-index", true, WinHelpIndex},
    CheckEntry{"prefetch", true, Prefetch},
};

const CheckEntry* FindCheck(std::string_view name) {
    const auto it = std::find_if(kChecks.begin(), kChecks.end(), [&](const auto& e) { return e.name == name; });
    return it == kChecks.end() ? nullptr : &*it;
}

std::string Days(int64_t days) { return days == 1 ? "1 day" : std::to_string(days) + " days"; }

} // namespace

std::vector<std::string_view> LeftoverCheckNames() {
    std::vector<std::string_view> names;
    for (const auto& e : kChecks)
        names.push_back(e.name);
    return names;
}

bool IsLeftoverCheck(std::string_view name) { return FindCheck(name) != nullptr; }

cLeftoverChecker::cLeftoverChecker() = default;

CheckVerdict cLeftoverChecker::Check(const LeftoverKind& kind, const FoundLeftover& file) {
    const CheckEntry* entry = kind.check.empty() ? nullptr : FindCheck(kind.check);
    if (!kind.check.empty() && !entry)
        return Refuse("its kind names the check \"" + kind.check + "\", which this program does not have");
    const int64_t now =
        now_ != 0
            ? now_
            : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // The age is that of the file as the scan found it: the read below
    // answers only for that file.
    const std::optional<TimeStamp>& written = file.identity.written;
    if (kind.minimumAgeDays > 0 && (!written || !written->valid))
        return {Verdict::Unreadable, "its last write is not known"};
    const int64_t age = written && written->valid ? now - written->seconds : 0;
    if (age < int64_t{kind.minimumAgeDays} * 86400)
        return {Verdict::TooRecent, "it was written less than " + Days(kind.minimumAgeDays) + " ago"};

    // Every check opens the file, even one that needs none of its contents:
    // what is offered is the regular file the scan found, and readable.
    // This computer's name is asked once a checker, not once a file.
    if (host_.empty())
        host_ = platform::HostName();
    const std::string& host = host_;
    const std::function<bool(uint32_t, bool&)> system = [](uint32_t pid, bool& running) {
        const platform::ProcessState state = platform::ProcessStateOf(pid);
        running = state == platform::ProcessState::Running;
        return state != platform::ProcessState::Unknown;
    };
    Context c{kind, file, reader_, host, probe_ ? probe_ : system, {}, {}};
    const ReadOutcome read = reader_.ReadStart(file.root, file.folder, file.name, file.identity,
                                               entry && entry->readsContents ? kMostBytes : 0, c.start);
    if (read.result != ReadResult::Read)
        return {Verdict::Unreadable, "it cannot be read: " + Describe(read)};
    CheckVerdict verdict = entry ? entry->check(c) : Offer(kind.reason);
    if (verdict.verdict == Verdict::Offered && age >= 86400)
        verdict.reason += ", " + Days(age / 86400) + " old";
    return verdict;
}

} // namespace fernwick

#include "RemovalJournal.h"

#include "Paths.h"
#include "SystemError.h"
#include "Platform.h"
#include "PlatformRemoval.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

namespace fernwick {

namespace {

// A field of the journal: percent-encoded, so that it holds no tab and no line
// break whatever its bytes, and empty stays empty.
void AddField(std::string& line, std::string_view bytes) {
    if (!line.empty())
        line += '\t';
    line += PercentEncodePath(bytes);
}

void AddNumber(std::string& line, int64_t value) {
    if (!line.empty())
        line += '\t';
    line += std::to_string(value);
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The earlier version's header, whose lines are bare entries of 14 fields.
constexpr std::string_view kEarlierHeader = "fernwick removal journal 1";
constexpr std::string_view kJournalHeader = "fernwick removal journal 2";
constexpr std::string_view kJournalSuffix = ".journal";
// The fields of an entry: the earlier version's 14, and the folder's identity.
constexpr std::size_t kEarlierFields = 14;
constexpr std::size_t kEntryFields = 15;

// A folder's identity as DEVICE.INODE, and .SECONDS.NANOSECONDS of its birth
// where it is known; empty when not known.
std::string IdentityField(const FolderIdentity& id) {
    if (!id.known)
        return {};
    std::string text = std::to_string(id.device) + '.' + std::to_string(id.inode);
    if (id.birth.valid)
        text += '.' + std::to_string(id.birth.seconds) + '.' + std::to_string(id.birth.nanoseconds);
    return text;
}

bool ParseIdentity(std::string_view text, FolderIdentity& id) {
    if (text.empty())
        return true;
    std::vector<std::string_view> parts;
    for (std::size_t dot; (dot = text.find('.')) != std::string_view::npos; text.remove_prefix(dot + 1))
        parts.push_back(text.substr(0, dot));
    parts.push_back(text);
    FolderIdentity read{0, 0, true};
    if ((parts.size() != 2 && parts.size() != 4) || !ParseNumber(parts[0], read.device) ||
        !ParseNumber(parts[1], read.inode))
        return false;
    if (parts.size() == 4) {
        if (!ParseNumber(parts[2], read.birth.seconds) || !ParseNumber(parts[3], read.birth.nanoseconds))
            return false;
        read.birth.valid = true;
    }
    id = read;
    return true;
}

std::string EntryLine(const JournalEntry& e) {
    std::string line = "E";
    AddField(line, e.root);
    AddField(line, e.folder);
    AddField(line, e.name);
    AddNumber(line, static_cast<int64_t>(e.identity.device));
    AddNumber(line, static_cast<int64_t>(e.identity.inode));
    AddNumber(line, e.identity.attributes);
    AddNumber(line, e.identity.birth.valid ? 1 : 0);
    AddNumber(line, e.identity.birth.seconds);
    AddNumber(line, e.identity.birth.nanoseconds);
    AddNumber(line, e.size);
    AddField(line, e.place.base);
    AddField(line, e.place.within);
    AddField(line, e.place.name);
    line += '\t' + IdentityField(e.rootIdentity);
    line += '\t' + IdentityField(e.folderIdentity);
    line += '\n';
    return line;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    return fields;
}

// The fields of an entry, without its tag: 14 of the earlier version, or 15.
bool ParseEntry(const std::vector<std::string_view>& fields, std::size_t first, JournalEntry& e) {
    const std::size_t count = fields.size() - first;
    if (count != kEarlierFields && count != kEntryFields)
        return false;
    const auto f = [&](std::size_t i) { return fields[first + i]; };
    uint64_t device = 0, inode = 0;
    int birthValid = 0;
    if (!ParseIdentity(f(13), e.rootIdentity) || (count == kEntryFields && !ParseIdentity(f(14), e.folderIdentity)))
        return false;
    if (!(PercentDecodePath(f(0), e.root) && PercentDecodePath(f(1), e.folder) && PercentDecodePath(f(2), e.name) &&
          ParseNumber(f(3), device) && ParseNumber(f(4), inode) && ParseNumber(f(5), e.identity.attributes) &&
          ParseNumber(f(6), birthValid) && ParseNumber(f(7), e.identity.birth.seconds) &&
          ParseNumber(f(8), e.identity.birth.nanoseconds) && ParseNumber(f(9), e.size) &&
          PercentDecodePath(f(10), e.place.base) && PercentDecodePath(f(11), e.place.within) &&
          PercentDecodePath(f(12), e.place.name) && !e.name.empty()))
        return false;
    e.identity.device = device;
    e.identity.inode = inode;
    e.identity.birth.valid = birthValid == 1;
    return true;
}

// One record of a journal, taken apart.
struct Record {
    enum class Kind : uint8_t { Entry, Placed, Settled, Through } kind = Kind::Entry;
    std::size_t number = 0; // Placed, Settled
    JournalEntry entry;     // Entry; the place of Placed
};

// `line` as a record of a journal whose header was `earlier`'s or this
// version's; false for a line that is none.
bool ParseRecord(std::string_view line, bool earlier, Record& r) {
    const auto fields = Fields(line);
    if (earlier && fields.size() == kEarlierFields) {
        r = Record{};
        return ParseEntry(fields, 0, r.entry) && !r.entry.place.Empty();
    }
    const std::string_view tag = fields[0];
    if (tag == "E") {
        r = Record{};
        return ParseEntry(fields, 1, r.entry);
    }
    if (tag == "P" && fields.size() == 5) {
        r.kind = Record::Kind::Placed;
        return ParseNumber(fields[1], r.number) && PercentDecodePath(fields[2], r.entry.place.base) &&
               PercentDecodePath(fields[3], r.entry.place.within) && PercentDecodePath(fields[4], r.entry.place.name) &&
               !r.entry.place.Empty();
    }
    if (tag == "S" && fields.size() == 2) {
        r.kind = Record::Kind::Settled;
        return ParseNumber(fields[1], r.number);
    }
    if (tag == "U" && fields.size() == 1) {
        r.kind = Record::Kind::Through;
        return true;
    }
    return false;
}

// Reads a journal's lines between two offsets, a megabyte at a time.
class LineReader {
public:
    LineReader(platform::LockedFile& file, int64_t from, int64_t to) : file_(file), at_(from), to_(to) {}
    // The next line without its ending, and where it starts; false at the
    // end or on an error (Error()). A last line without an ending is given
    // with `complete` false.
    bool Next(std::string_view& line, int64_t& start, bool& complete) {
        while (true) {
            const auto end = std::find(buffer_.begin() + static_cast<std::ptrdiff_t>(used_), buffer_.end(), '\n');
            if (end != buffer_.end()) {
                const std::size_t length = static_cast<std::size_t>(end - buffer_.begin()) - used_;
                line = std::string_view(buffer_.data() + used_, length);
                start = bufferAt_ + static_cast<int64_t>(used_);
                used_ += length + 1;
                complete = true;
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                return true;
            }
            if (!Fill()) {
                if (error_ || used_ == buffer_.size())
                    return false;
                line = std::string_view(buffer_.data() + used_, buffer_.size() - used_);
                start = bufferAt_ + static_cast<int64_t>(used_);
                used_ = buffer_.size();
                complete = false;
                return true;
            }
        }
    }
    int Error() const { return error_; }

private:
    bool Fill() {
        if (at_ >= to_)
            return false;
        buffer_.erase(0, used_);
        bufferAt_ += static_cast<int64_t>(used_);
        used_ = 0;
        if (buffer_.empty())
            bufferAt_ = at_;
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(kChunk, to_ - at_));
        const std::size_t had = buffer_.size();
        buffer_.resize(had + want);
        std::size_t got = 0;
        error_ = file_.ReadAt(at_, buffer_.data() + had, want, got);
        buffer_.resize(had + got);
        at_ += static_cast<int64_t>(got);
        if (error_ == 0 && got == 0)
            at_ = to_; // shorter than it was: read as far as it goes
        return error_ == 0 && got > 0;
    }

    static constexpr int64_t kChunk = 1 << 20;
    platform::LockedFile& file_;
    int64_t at_, to_;
    int64_t bufferAt_ = 0;
    std::string buffer_;
    std::size_t used_ = 0;
    int error_ = 0;
};

// Whether `path` names the same folder whatever the current folder is. An
// empty root is the root of the file system. On Windows a path that starts
// with a drive ("C:x" included) is left as it is.
bool IsAbsolute(std::string_view path) { return path.empty() || paths::IsAbsolute(path); }

// `path` below the folder `here`.
std::string Below(const std::string& here, std::string_view path) { return paths::Join(here, path); }

// Letters drawn at random, for a journal's name.
std::string RandomLetters() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string letters;
    for (int i = 0; i < 10; ++i)
        letters += kLetters[device() % (sizeof kLetters - 1)];
    return letters;
}

// The time now in UTC as YYYYMMDDTHHMMSS.NNNNNNNNN: names made from it sort
// by age.
std::string TimeName() {
    using namespace std::chrono;
    const auto now = time_point_cast<nanoseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<nanoseconds> time{now - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d.%09lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
    return text;
}

// The earlier version's journal, moved into the folder, sorts before every
// journal of this one.
constexpr std::string_view kEarlierName = "00000000T000000.000000000-earlier-";

// The journals of `folder`, newest first.
std::vector<std::string> JournalNames(const std::string& folder, std::error_code& ec) {
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(paths::FilesystemPath(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > kJournalSuffix.size() && name.ends_with(kJournalSuffix) && name.front() != '.')
            names.push_back(name);
    }
    if (ec == std::errc::no_such_file_or_directory)
        ec.clear();
    std::sort(names.rbegin(), names.rend());
    return names;
}

} // namespace

std::string UserDataFolder() {
    std::string home = platform::UserDataHome();
    if (home.empty())
        return home;
    return paths::Join(home, "fernwick");
}

cRemovalJournal::cRemovalJournal(std::string folder) : folder_(std::move(folder)) {}

cRemovalJournal::~cRemovalJournal() { Finish(); }

std::string cRemovalJournal::DefaultFolder() {
    const std::string folder = UserDataFolder();
    if (folder.empty())
        return folder;
    return paths::Join(folder, "journals");
}

std::string cRemovalJournal::EarlierJournal(const std::string& folder) {
    if (folder.empty())
        return folder;
    return paths::Join(std::string(paths::Parent(folder)), "last-removal.journal");
}

bool cRemovalJournal::Begin() {
    Finish();
    currentFolder_.clear();
    entries_ = settled_ = 0;
    failed_ = true;
    if (folder_.empty()) {
        problem_ = "there is no per-user data folder for it";
        return false;
    }
    auto file = std::make_unique<platform::LockedFile>();
    int error = platform::kFileExistsError;
    // The name is new by its time and its letters; a clash costs another try.
    for (int i = 0; i < 16 && error == platform::kFileExistsError; ++i) {
        path_ = paths::Join(folder_, TimeName() + '-' + RandomLetters() + std::string(kJournalSuffix));
        error = file->Create(path_);
    }
    if (error == 0)
        error = file->Append(std::string(kJournalHeader) + '\n');
    if (error != 0) {
        problem_ = SystemErrorText(error);
        if (file->IsOpen())
            file->Remove();
        path_.clear(); // the folder tells where
        return false;
    }
    file_ = std::move(file);
    failed_ = false;
    return true;
}

bool cRemovalJournal::Add(const JournalEntry& entry, std::size_t& number) {
    if (failed_ || !file_)
        return false;
    std::string line;
    if (IsAbsolute(entry.root)) {
        line = EntryLine(entry);
    } else {
        // A relative root names a folder only from the current folder of the
        // removal; an undo runs from anywhere, and would put the file back in
        // another folder of the same name. It is kept as it was reached.
        if (currentFolder_.empty())
            currentFolder_ = platform::CurrentDirectory();
        const std::string& here = currentFolder_;
        if (here.empty()) {
            problem_ = "the current folder, which the scan's root is relative to, cannot be told";
            failed_ = true;
            return false;
        }
        JournalEntry anchored = entry;
        anchored.root = Below(here, entry.root);
        anchored.folder = entry.folder.compare(0, entry.root.size(), entry.root) == 0
                              ? anchored.root + entry.folder.substr(entry.root.size())
                              : Below(here, entry.folder);
        line = EntryLine(anchored);
    }
    if (const int error = file_->Append(line)) {
        problem_ = SystemErrorText(error);
        failed_ = true;
        return false;
    }
    number = entries_++;
    return true;
}

bool cRemovalJournal::Placed(std::size_t number, const TrashPlace& place) {
    if (failed_ || !file_)
        return false;
    std::string line = "P";
    AddNumber(line, static_cast<int64_t>(number));
    AddField(line, place.base);
    AddField(line, place.within);
    AddField(line, place.name);
    line += '\n';
    if (const int error = file_->Append(line)) {
        problem_ = SystemErrorText(error);
        failed_ = true;
        return false;
    }
    return true;
}

bool cRemovalJournal::Settled(std::size_t number) {
    if (failed_ || !file_)
        return false;
    if (const int error = file_->Append("S\t" + std::to_string(number) + '\n')) {
        problem_ = SystemErrorText(error);
        failed_ = true;
        return false;
    }
    ++settled_;
    return true;
}

bool cRemovalJournal::Finish() {
    if (!file_)
        return !failed_;
    // A journal that names no file in the Trash is of no use to an undo.
    if (!failed_ && settled_ == entries_)
        file_->Remove();
    file_.reset();
    return !failed_;
}

bool cRemovalJournal::AnyHoldsFiles(const std::string& folder) {
    if (folder.empty())
        return false;
    std::error_code ec;
    const auto earlier = std::filesystem::file_size(paths::FilesystemPath(EarlierJournal(folder)), ec);
    if (!ec && earlier > kEarlierHeader.size() + 2)
        return true;
    for (const std::string& name : JournalNames(folder, ec)) {
        const auto size = std::filesystem::file_size(paths::FilesystemPath(paths::Join(folder, name)), ec);
        if (!ec && size > kJournalHeader.size() + 2)
            return true;
    }
    return false;
}

// What the first reading of a journal learned.
struct cUndoJournal::Scan {
    std::vector<bool> settled;
    std::size_t unsettled = 0;
    bool through = false;
    int64_t begin = 0, end = 0;

    // One record read: an entry, an entry settled, the mark of an undo that
    // went through the journal.
    void Count(const Record& r) {
        switch (r.kind) {
        case Record::Kind::Entry:
            settled.push_back(false);
            ++unsettled;
            break;
        case Record::Kind::Settled:
            if (r.number < settled.size() && !settled[r.number]) {
                settled[r.number] = true;
                --unsettled;
            }
            break;
        case Record::Kind::Through: through = true; break;
        case Record::Kind::Placed: break;
        }
    }
};

cUndoJournal::cUndoJournal(std::string folder) : folder_(std::move(folder)) {}

cUndoJournal::~cUndoJournal() { Finish(false); }

bool cUndoJournal::ScanJournal(platform::LockedFile& file, Scan& scan) {
    const int64_t size = file.Size();
    if (size < 0) {
        problem_ = "its size cannot be told";
        return false;
    }
    LineReader lines(file, 0, size);
    std::string_view line;
    int64_t start = 0;
    bool complete = true;
    if (!lines.Next(line, start, complete)) {
        if (lines.Error()) {
            problem_ = SystemErrorText(lines.Error());
            return false;
        }
        // Empty: made, and ended before its header was written.
        scan = Scan{};
        return true;
    }
    const bool earlier = line == kEarlierHeader;
    if (!complete || (!earlier && line != kJournalHeader)) {
        problem_ = "it is not a journal of this program";
        return false;
    }
    scan.begin = start + static_cast<int64_t>(line.size()) + 1;
    scan.end = scan.begin;
    std::size_t number = 1;
    Record r;
    while (lines.Next(line, start, complete)) {
        ++number;
        // A line cut short by an ending while it was written is the last
        // one: what came before it is sound, and it named no file that went.
        if (!complete)
            break;
        scan.end = start + static_cast<int64_t>(line.size()) + 1;
        if (line.empty() || line == "\r")
            continue;
        if (!ParseRecord(line, earlier, r)) {
            problem_ = "line " + std::to_string(number) + " cannot be read";
            return false;
        }
        scan.Count(r);
    }
    if (lines.Error()) {
        problem_ = SystemErrorText(lines.Error());
        return false;
    }
    // What a later append would join to the line cut short goes.
    if (scan.end < size)
        file.Truncate(scan.end);
    return true;
}

bool cUndoJournal::Take() {
    Finish(false);
    problem_.clear();
    path_.clear();
    if (folder_.empty()) {
        problem_ = "the system names no data folder for the user";
        return false;
    }
    if (!AdoptEarlierJournal())
        return false;
    std::error_code ec;
    const std::vector<std::string> names = JournalNames(folder_, ec);
    if (ec) {
        problem_ = ec.message();
        path_ = folder_;
        return false;
    }
    std::unique_ptr<platform::LockedFile> chosen;
    Scan chosenScan;
    if (!ChooseJournal(names, chosen, chosenScan))
        return false;
    if (!chosen)
        return true;
    file_ = std::move(chosen);
    path_ = file_->Path();
    settled_ = std::move(chosenScan.settled);
    unsettled_ = chosenScan.unsettled;
    begin_ = chosenScan.begin;
    end_ = chosenScan.end;
    failed_ = false;
    return true;
}

// The earlier version's journal joins the others as the oldest: renamed to a
// name of theirs while it has entries to undo, removed once it has none.
bool cUndoJournal::AdoptEarlierJournal() {
    const std::string earlier = cRemovalJournal::EarlierJournal(folder_);
    platform::LockedFile file;
    int error = 0;
    const auto opened = file.Open(earlier, error);
    if (opened == platform::LockedFile::Opened::Failed) {
        problem_ = SystemErrorText(error);
        path_ = earlier;
        return false;
    }
    if (opened != platform::LockedFile::Opened::Done)
        return true;
    Scan scan;
    if (!ScanJournal(file, scan)) {
        path_ = earlier;
        return false;
    }
    if (scan.unsettled == 0) {
        file.Remove();
    } else if (const int moved = file.Rename(
                   paths::Join(folder_, std::string(kEarlierName) + RandomLetters() + std::string(kJournalSuffix)))) {
        problem_ = SystemErrorText(moved);
        path_ = earlier;
        return false;
    }
    return true;
}

// The journal an undo takes, of `names` (newest first): the newest that no
// undo has gone through, else the newest that one has; none when no journal
// has entries to undo. Journals with none are removed on the way.
bool cUndoJournal::ChooseJournal(const std::vector<std::string>& names, std::unique_ptr<platform::LockedFile>& chosen,
                                 Scan& chosenScan) {
    for (const std::string& name : names) {
        auto file = std::make_unique<platform::LockedFile>();
        const std::string path = paths::Join(folder_, name);
        int error = 0;
        const auto opened = file->Open(path, error);
        if (opened == platform::LockedFile::Opened::Busy || opened == platform::LockedFile::Opened::Missing)
            continue; // a removal or an undo runs with it, or one just removed it
        if (opened == platform::LockedFile::Opened::Failed) {
            problem_ = SystemErrorText(error);
            path_ = path;
            return false;
        }
        Scan scan;
        if (!ScanJournal(*file, scan)) {
            path_ = path;
            return false;
        }
        if (scan.unsettled == 0) {
            file->Remove();
            continue;
        }
        if (scan.through) {
            // Gone through by an undo before, and what it left waits: a
            // journal no undo has seen yet goes first.
            if (!chosen) {
                chosen = std::move(file);
                chosenScan = std::move(scan);
            }
            continue;
        }
        chosen = std::move(file);
        chosenScan = std::move(scan);
        return true;
    }
    return true;
}

bool cUndoJournal::ForEach(const std::function<bool(std::size_t number, const JournalEntry& entry)>& each) {
    if (!file_)
        return true;
    LineReader lines(*file_, begin_, end_);
    std::string_view line;
    int64_t start = 0;
    bool complete = true;
    std::size_t number = 0;
    // An entry whose place was learned after it moved waits for the record
    // of that place, which comes next.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t waiting = kNone;
    JournalEntry waitingEntry;
    Record r;
    const auto hand = [&](std::size_t n, const JournalEntry& entry) { return settled_[n] || each(n, entry); };
    while (lines.Next(line, start, complete)) {
        if (!complete || line.empty())
            continue;
        // The earlier version's entries are bare: 14 fields and no tag.
        if (!ParseRecord(line, Fields(line).size() == kEarlierFields, r))
            continue; // read once already by Take
        if (r.kind == Record::Kind::Placed && waiting != kNone && r.number == waiting) {
            waitingEntry.place = r.entry.place;
            const std::size_t n = waiting;
            waiting = kNone;
            if (!hand(n, waitingEntry))
                return true;
            continue;
        }
        if (waiting != kNone) {
            const std::size_t n = waiting;
            waiting = kNone;
            if (!hand(n, waitingEntry))
                return true;
        }
        if (r.kind != Record::Kind::Entry)
            continue;
        const std::size_t n = number++;
        if (n >= settled_.size())
            break; // appended after Take: not of this undo
        if (r.entry.place.Empty()) {
            waiting = n;
            waitingEntry = std::move(r.entry);
            continue;
        }
        if (!hand(n, r.entry))
            return true;
    }
    if (waiting != kNone && !hand(waiting, waitingEntry))
        return true;
    if (lines.Error()) {
        problem_ = SystemErrorText(lines.Error());
        return false;
    }
    return true;
}

bool cUndoJournal::Settle(std::size_t number) {
    if (!file_ || number >= settled_.size() || settled_[number])
        return !failed_;
    settled_[number] = true;
    --unsettled_;
    pending_ += "S\t" + std::to_string(number) + '\n';
    return pending_.size() < 64 * 1024 || Flush();
}

bool cUndoJournal::Flush() {
    if (pending_.empty() || !file_)
        return !failed_;
    if (const int error = file_->Append(pending_)) {
        problem_ = SystemErrorText(error);
        failed_ = true;
    }
    pending_.clear();
    return !failed_;
}

bool cUndoJournal::Finish(bool through) {
    if (!file_)
        return !failed_;
    bool written = Flush();
    if (written && unsettled_ == 0) {
        if (const int error = file_->Remove()) {
            problem_ = SystemErrorText(error);
            written = false;
        }
    } else if (written && through) {
        if (const int error = file_->Append("U\n")) {
            problem_ = SystemErrorText(error);
            written = false;
        }
    }
    file_.reset();
    settled_.clear();
    unsettled_ = 0;
    failed_ = false;
    return written;
}

} // namespace fernwick

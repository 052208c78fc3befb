#include "RemovalJournal.h"

#include "Paths.h"
#include "SystemError.h"
#include "platform/Platform.h"
#include "platform/Removal.h"

#include <charconv>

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

constexpr std::string_view kJournalHeader = "fernwick removal journal 1";
// The fields of a line, in this order.
constexpr std::size_t kJournalFields = 14;

std::string EntryLine(const JournalEntry& e) {
    std::string line;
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
    // The root's folder as DEVICE.INODE: a field that an earlier version
    // left empty and never read, so journals stay readable both ways.
    if (e.rootIdentity.known)
        line += '\t' + std::to_string(e.rootIdentity.device) + '.' + std::to_string(e.rootIdentity.inode);
    else
        line += '\t';
    return line;
}

bool ParseEntry(std::string_view line, JournalEntry& e) {
    std::vector<std::string_view> fields;
    while (true) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    if (fields.size() != kJournalFields)
        return false;
    uint64_t device = 0, inode = 0;
    int birthValid = 0;
    if (!fields[13].empty()) {
        const auto dot = fields[13].find('.');
        uint64_t rootDevice = 0, rootInode = 0;
        if (dot == std::string_view::npos || !ParseNumber(fields[13].substr(0, dot), rootDevice) ||
            !ParseNumber(fields[13].substr(dot + 1), rootInode))
            return false;
        e.rootIdentity = FolderIdentity{rootDevice, rootInode, true};
    }
    return PercentDecodePath(fields[0], e.root) && PercentDecodePath(fields[1], e.folder) &&
           PercentDecodePath(fields[2], e.name) && ParseNumber(fields[3], device) && ParseNumber(fields[4], inode) &&
           ParseNumber(fields[5], e.identity.attributes) && ParseNumber(fields[6], birthValid) &&
           ParseNumber(fields[7], e.identity.birth.seconds) && ParseNumber(fields[8], e.identity.birth.nanoseconds) &&
           ParseNumber(fields[9], e.size) && PercentDecodePath(fields[10], e.place.base) &&
           PercentDecodePath(fields[11], e.place.within) && PercentDecodePath(fields[12], e.place.name) &&
           !e.name.empty() && !e.place.name.empty() &&
           ((e.identity.device = device), (e.identity.inode = inode), (e.identity.birth.valid = birthValid == 1), true);
}

// Whether `path` names the same folder whatever the current folder is. An
// empty root is the root of the file system. On Windows a path that starts
// with a drive ("C:x" included) is left as it is.
bool IsAbsolute(std::string_view path) { return path.empty() || paths::IsAbsolute(path); }

// `path` below the folder `here`.
std::string Below(const std::string& here, std::string_view path) { return paths::Join(here, path); }

// Pending lines are handed to the system when this much has gathered.
constexpr std::size_t kJournalBatch = 64 * 1024;

} // namespace

std::string UserDataFolder() {
    std::string home = platform::UserDataHome();
    if (home.empty())
        return home;
    return paths::Join(home, "fernwick");
}

cRemovalJournal::cRemovalJournal(std::string path) : path_(std::move(path)) {}

cRemovalJournal::~cRemovalJournal() { Finish(); }

std::string cRemovalJournal::DefaultPath() {
    const std::string folder = UserDataFolder();
    if (folder.empty())
        return folder;
    return paths::Join(folder, "last-removal.journal");
}

bool cRemovalJournal::Begin() {
    pending_.clear();
    currentFolder_.clear();
    failed_ = false;
    log_.Close();
    if (path_.empty()) {
        problem_ = "there is no per-user data folder for it";
        failed_ = true;
        return false;
    }
    if (const int error = platform::ReplaceWholeFile(path_, std::string(kJournalHeader) + '\n')) {
        problem_ = SystemErrorText(error);
        failed_ = true;
        return false;
    }
    if (!log_.Open(path_)) {
        problem_ = log_.ErrorText();
        failed_ = true;
        return false;
    }
    return true;
}

bool cRemovalJournal::Add(const JournalEntry& entry) {
    if (failed_)
        return false;
    if (IsAbsolute(entry.root)) {
        pending_ += EntryLine(entry);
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
        pending_ += EntryLine(anchored);
    }
    pending_ += '\n';
    return pending_.size() < kJournalBatch || Flush();
}

bool cRemovalJournal::Flush() {
    if (pending_.empty())
        return !failed_;
    // AppendLine adds the line ending of its own.
    pending_.pop_back();
    const bool written = log_.IsOpen() && log_.AppendLine(pending_);
    pending_.clear();
    if (!written) {
        problem_ = log_.IsOpen() ? log_.ErrorText() : "the journal is not open";
        failed_ = true;
    }
    return written;
}

bool cRemovalJournal::Finish() {
    const bool written = Flush();
    log_.Close();
    return written && !failed_;
}

bool cRemovalJournal::Load(std::vector<JournalEntry>& entries) {
    entries.clear();
    std::string contents;
    if (const int error = platform::ReadWholeFile(path_, contents)) {
        if (error == platform::kMissingFileError)
            return true;
        problem_ = SystemErrorText(error);
        return false;
    }
    std::string_view rest = contents;
    bool first = true;
    std::size_t number = 0;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            first = false;
            if (line != kJournalHeader) {
                problem_ = "it is not a journal of this program";
                return false;
            }
            continue;
        }
        if (line.empty())
            continue;
        JournalEntry entry;
        // A line cut short by a crash while it was written is the last one:
        // what came before it is sound.
        if (!ParseEntry(line, entry)) {
            if (rest.empty())
                break;
            problem_ = "line " + std::to_string(number) + " cannot be read";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool cRemovalJournal::HasEntries() {
    std::string contents;
    if (platform::ReadWholeFile(path_, contents) != 0)
        return false;
    std::string_view rest = contents;
    if (!rest.starts_with(kJournalHeader))
        return false;
    rest.remove_prefix(kJournalHeader.size());
    return rest.find_first_not_of("\r\n") != std::string_view::npos;
}

bool cRemovalJournal::Replace(const std::vector<JournalEntry>& entries) {
    std::string contents(kJournalHeader);
    contents += '\n';
    for (const auto& entry : entries) {
        contents += EntryLine(entry);
        contents += '\n';
    }
    if (const int error = platform::ReplaceWholeFile(path_, contents)) {
        problem_ = SystemErrorText(error);
        return false;
    }
    return true;
}

} // namespace fernwick

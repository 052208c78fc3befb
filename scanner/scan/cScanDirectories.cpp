/*
 * Holds the scanner's settings and run state in one ScanState and runs a scan from it.
 * BeginScanning zeroes the counters, settles the roots (drives, a special folder or the start
 * path) and hands those that exist to ScanRoot, which builds a Walk over the same state. The
 * getters read that state too, so a listener can ask about the current entry during an event.
 * Pausing, resuming and cancelling just set flags there, and the scanning and paused flags decide
 * whether BeginScanning starts a scan, resumes one or returns at once.
 */
#include "cScanDirectories.h"

#include "AutomationDate.h"
#include "ScanState.h"
#include "Walk.h"

#include <algorithm>

namespace fernwick {
namespace {

// Puts a string back as it was when the scope ends, however it ends.
class Restore {
public:
    // Copies the text instead of moving it out, so the target keeps its value until the scope
    // writes a new one.
    explicit Restore(std::string& target) : target_(target), saved_(target) {}
    ~Restore() { target_ = std::move(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    std::string& target_;
    std::string saved_;
};

} // namespace

std::string SpecialFolderPath(int32_t code) { return platform::SpecialFolderPath(code); }

cScanDirectories::cScanDirectories() : s_(std::make_unique<ScanState>()) {
    // Taken once, at construction: a later change of the process's current directory does not move
    // the default start path.
    s_->startPath = platform::CurrentDirectory();
}

cScanDirectories::~cScanDirectories() {
    if (s_->scanning || s_->paused)
        CancelScanning();
}

void cScanDirectories::SetListener(cScanDirectoriesEvents* listener) { s_->listener = listener; }
void cScanDirectories::SetFoundFileListener(cFoundFileEvents* listener) { s_->foundListener = listener; }
void cScanDirectories::SetMessagePump(cMessagePump* pump) { s_->pump = pump; }

int32_t cScanDirectories::Attributes() const { return s_->attributes; }
void cScanDirectories::SetAttributes(int32_t value) { s_->attributes = value; }
bool cScanDirectories::CustomScan() const { return s_->customScan; }
void cScanDirectories::SetCustomScan(bool value) { s_->customScan = value; }
int32_t cScanDirectories::CustomScanPath() const { return s_->customScanPath; }
void cScanDirectories::SetCustomScanPath(int32_t value) { s_->customScanPath = value; }
bool cScanDirectories::ErrorOnFail() const { return s_->errorOnFail; }
void cScanDirectories::SetErrorOnFail(bool value) { s_->errorOnFail = value; }
int16_t cScanDirectories::ScanDeep() const { return s_->scanDeep; }
void cScanDirectories::SetScanDeep(int16_t value) {
    // What a root walked before reached depends on the depth: another depth
    // makes every root a walk of its own again, so that nothing goes unlisted.
    if (value != s_->scanDeep)
        s_->walkedRoots.clear();
    s_->scanDeep = value;
}
bool cScanDirectories::ScanDrives() const { return s_->scanDrives; }
const std::string& cScanDirectories::DriveLetters() const { return s_->driveLetters; }
int32_t cScanDirectories::ScanDriveType() const { return s_->scanDriveType; }
void cScanDirectories::SetScanDriveType(int32_t value) { s_->scanDriveType = value; }
const std::string& cScanDirectories::StartPath() const { return s_->startPath; }
void cScanDirectories::SetStartPath(std::string value) { s_->startPath = std::move(value); }
bool cScanDirectories::SubDirectories() const { return s_->subDirectories; }
void cScanDirectories::SetSubDirectories(bool value) {
    // As with the depth, this setting decides how far a walked root reached, so a change forgets
    // those roots; writing the same value keeps them.
    if (value != s_->subDirectories)
        s_->walkedRoots.clear();
    s_->subDirectories = value;
}

bool cScanDirectories::SkipWalkedRoots() const { return s_->skipWalkedRoots; }
void cScanDirectories::SetSkipWalkedRoots(bool value) {
    s_->skipWalkedRoots = value;
    // Unconditional, unlike in the depth setter: writing true again is how a caller starts afresh
    // with no roots remembered.
    s_->walkedRoots.clear();
}

const std::vector<std::string>& cScanDirectories::ExcludedFolders() const { return s_->excludedFolders; }

const ManagedTrees& cScanDirectories::ManagedTreesLeftOut() const { return s_->managedTrees; }

void cScanDirectories::SetManagedTreesLeftOut(ManagedTrees trees) { s_->managedTrees = std::move(trees); }

void cScanDirectories::SetExcludedFolders(std::vector<std::string> folders) {
    s_->excludedFolders = std::move(folders);
}

const ProtectedPlaces& cScanDirectories::ProtectedPlacesList() const { return s_->protectedPlaces; }

void cScanDirectories::SetProtectedPlaces(ProtectedPlaces places) { s_->protectedPlaces = std::move(places); }

int32_t cScanDirectories::KeepRecentDays() const { return s_->keepRecentDays; }

void cScanDirectories::SetKeepRecentDays(int32_t days) { s_->keepRecentDays = days < 0 ? 0 : days; }
std::string cScanDirectories::Filter() const { return s_->patterns.Text(); }
int32_t cScanDirectories::Threads() const { return s_->threads; }
// Out-of-range values are pulled in, not refused: 40 becomes 16, and -3 becomes 0, which leaves
// the number to the scanner.
void cScanDirectories::SetThreads(int32_t value) { s_->threads = std::clamp<int32_t>(value, 0, kMaxThreads); }
bool cScanDirectories::EventsLeaveFilesAlone() const { return s_->eventsLeaveFilesAlone; }
void cScanDirectories::SetEventsLeaveFilesAlone(bool value) { s_->eventsLeaveFilesAlone = value; }
bool cScanDirectories::Background() const { return s_->background; }
void cScanDirectories::SetBackground(bool value) { s_->background = value; }
int64_t cScanDirectories::FoldersReadAhead() const { return s_->foldersReadAhead; }
int64_t cScanDirectories::FoldersTakenOver() const { return s_->foldersTakenOver; }
int32_t cScanDirectories::DefaultThreads(const std::string& root) {
    // The lower bound is 1 here, not 0, because 0 as a setting means "pick a number" and this is
    // the number picked.
    return std::clamp<int32_t>(platform::DefaultThreads(root), 1, kMaxThreads);
}

void cScanDirectories::SetFilter(const std::string& value) {
    // Plain patterns have no kinds, so everything tied to them goes too; otherwise the current
    // kind and reason of an earlier scan would still be readable beside the new patterns.
    s_->kinds.reset();
    s_->kindTallies.clear();
    s_->currentKind = nullptr;
    s_->currentReason.clear();
    s_->patterns.Set(value);
}

void cScanDirectories::SetLeftoverKinds(std::vector<LeftoverKind> kinds) {
    if (kinds.empty()) {
        // Keeps the pattern text and drops the checks. Filter() returns a copy, so the list is not
        // replaced from its own storage.
        SetFilter(Filter());
        return;
    }
    auto patterns = std::make_shared<const cKindPatterns>(kinds);
    s_->patterns.Set(patterns->Filter());
    // One zeroed tally for each kind, in the same order, so that an index into the kinds is also
    // an index into the tallies.
    s_->kindTallies.assign(patterns->Kinds().size(), KindTally{});
    // Moved last, because the lines above still read the patterns through this pointer.
    s_->kinds = std::move(patterns);
}

const std::vector<LeftoverKind>& cScanDirectories::LeftoverKinds() const {
    // The getter returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<LeftoverKind> none;
    return s_->kinds ? s_->kinds->Kinds() : none;
}

const std::vector<KindTally>& cScanDirectories::KindTallies() const { return s_->kindTallies; }

int64_t cScanDirectories::LookAlikes() const {
    int64_t all = 0;
    for (const auto& tally : s_->kindTallies)
        all += tally.LookAlikes();
    return all;
}

const LeftoverKind* cScanDirectories::CurrentFileKind() const { return s_->currentKind; }

const std::string& cScanDirectories::CurrentFileReason() const { return s_->currentReason; }
const PatternList& cScanDirectories::Patterns() const { return s_->patterns; }

bool cScanDirectories::Scanning() const { return s_->scanning; }
bool cScanDirectories::Paused() const { return s_->paused; }
int32_t cScanDirectories::TotalFiles() const { return s_->totalFiles; }
int32_t cScanDirectories::TotalFolders() const { return s_->totalFolders; }
const std::string& cScanDirectories::CurrentFolderScanned() const { return s_->currentFolderScanned; }
bool cScanDirectories::FileDeleted() const { return s_->fileDeleted; }
bool cScanDirectories::FolderDeleted() const { return s_->folderDeleted; }
const std::string& cScanDirectories::CurrentRoot() const { return s_->currentRoot; }

void cScanDirectories::SetScanDrives(bool value, std::string DriveLetters) {
    s_->scanDrives = value;
    s_->driveLetters = std::move(DriveLetters);
}

void cScanDirectories::SetDriveTable(std::string mountTable, std::string deviceRoot) {
    s_->mountTable = std::move(mountTable);
    s_->deviceRoot = std::move(deviceRoot);
}

void cScanDirectories::PauseScanning() {
    // A pause without a scan is dropped: the flag would otherwise make the next BeginScanning
    // clear it and return without walking anything.
    if (s_->scanning)
        s_->paused = true;
}

void cScanDirectories::ResumeScanning() { s_->paused = false; }

void cScanDirectories::CancelScanning() {
    s_->cancelRequested = true;
    // A paused walk stays in its wait, so the pause is lifted for it to come round to the request.
    // The request itself is cleared by BeginScanning before it walks, so one made between scans
    // does not stop the next.
    ResumeScanning();
}

void cScanDirectories::BeginScanning(std::optional<std::string> StartPath, std::optional<std::string> Filter) {
    ScanState& s = *s_;
    // Tested before scanning, since a paused scan has both flags set and would otherwise be turned
    // away instead of resumed. Both arguments are ignored in either case.
    if (s.paused) {
        ResumeScanning();
        return;
    }
    if (s.scanning)
        return;
    s.totalFiles = 0;
    s.totalFolders = 0;
    s.foldersReadAhead = 0;
    s.foldersTakenOver = 0;
    // Zeroes the counts but keeps their number, so the tallies still line up with the kinds.
    s.kindTallies.assign(s.kindTallies.size(), KindTally{});
    // Who the protected folders are now: a stat of each, once for the scan.
    s.protectedIdentities = PlaceIdentities(s.protectedPlaces);

    // Drive mode returns before the StartPath and Filter arguments are looked at, so they have no
    // effect here.
    if (s.scanDrives) {
        std::vector<platform::Drive> drives;
        // Drives named by the caller are taken as given; the type mask applies just to the listed
        // ones. With a mask of 6, a drive whose kindBit is 2 or 4 stays and one with 1 is left
        // out.
        if (!s.driveLetters.empty()) {
            drives = platform::DrivesFromLetters(s.driveLetters);
        } else {
            auto all = platform::ListDrives(s.mountTable, s.deviceRoot);
            if (!all)
                throw cScanError(cScanError::kNoDriveList, s.mountTable);
            for (auto& d : *all)
                if (d.kindBit & s.scanDriveType)
                    drives.push_back(std::move(d));
        }
        // Cleared once, not for each drive, so that a cancel during one drive still stands when
        // the loop comes to the later ones.
        s.cancelRequested = false;
        for (const auto& d : drives) {
            if (d.name.empty())
                continue;
            if (platform::FolderExists(d.root))
                ScanRoot(d.root);
            else if (s.errorOnFail)
                throw cScanError(cScanError::kPathNotFound, d.name);
        }
        RaiseDoneScanning();
        return;
    }

    // Both arguments outlast the scan as settings. A filter given here also ends a scan by
    // leftover kinds, because SetFilter drops them.
    if (Filter)
        SetFilter(*Filter);
    if (StartPath)
        s.startPath = *StartPath;
    // A special folder stands in for StartPath during its scan only, also when
    // the scan ends in an error.
    std::optional<Restore> restore;
    if (s.customScan) {
        // Must come before the assignment, as the value to put back is copied here. A start path
        // that a listener sets during this scan is overwritten by it.
        restore.emplace(s.startPath);
        s.startPath = platform::SpecialFolderPath(s.customScanPath);
    }
    // A copy, because the path is passed on by reference and a listener may call SetStartPath
    // while the walk runs.
    const std::string root = s.startPath;
    // With ErrorOnFail off, a missing root ends the call quietly, without DoneScanning.
    if (platform::FolderExists(root)) {
        s.cancelRequested = false;
        ScanRoot(root);
    } else if (s.errorOnFail) {
        throw cScanError(cScanError::kPathNotFound, root);
    }
}

void cScanDirectories::ScanRoot(const std::string& path) {
    // Clears this one bit in the setting itself, so Attributes() reads without it afterwards.
    s_->attributes &= ~static_cast<int32_t>(kDirectory);
    s_->currentRoot = path;
    s_->scanning = true;
    try {
        // The walk lives inside the try block, so its destructor has run before scanning goes
        // false, on a normal end and on an exception alike.
        Walk walk(*s_);
        walk.Run(path);
    } catch (...) {
        // Left set, this flag would make every later BeginScanning return without a scan.
        s_->scanning = false;
        throw;
    }
    s_->scanning = false;
    // In drive mode BeginScanning raises the event itself, once, with the totals of all drives.
    if (!s_->scanDrives)
        RaiseDoneScanning();
}

void cScanDirectories::RaiseDoneScanning() {
    if (!s_->listener)
        return;
    // The counters themselves go out by reference: a handler that writes to them changes what
    // TotalFolders and TotalFiles return afterwards.
    s_->listener->DoneScanning(s_->totalFolders, s_->totalFiles);
}

std::string cScanDirectories::CurrentFileScanned() const {
    std::string field(s_->current.Name());
    // Leaves room for at least one NUL: a name of 5 bytes gives 260 characters, one of 300 bytes
    // gives 301.
    field.resize(std::max<std::size_t>(260, field.size() + 1), '\0');
    return field;
}

int32_t cScanDirectories::CurrentFileAttribute() const { return static_cast<int32_t>(s_->current.Attributes()); }

int64_t cScanDirectories::CurrentFileSize() const { return s_->current.Any() ? s_->current.Details().size : 0; }

uint64_t cScanDirectories::CurrentFileDevice() const { return s_->current.Any() ? s_->current.Details().device : 0; }

uint64_t cScanDirectories::CurrentFileInode() const { return s_->current.Any() ? s_->current.Details().inode : 0; }

FoundIdentity cScanDirectories::CurrentFileIdentity() const { return s_->current.Identity(); }

TimeStamp cScanDirectories::CurrentFileWritten() const {
    return s_->current.Any() ? s_->current.Details().lastWrite : TimeStamp{};
}

uint16_t cScanDirectories::CurrentPatternIndex() const { return s_->currentPattern; }

bool cScanDirectories::CurrentFileInProtectedPlace() const { return s_->currentProtected; }

FoundFileRecord cScanDirectories::CurrentFoundFile(std::string_view File, std::string_view Path) const {
    // The order turns round here, folder first and then name. Both are string views, so the
    // compiler would not notice a swap.
    return FoundRecordOf(*s_, Path, File);
}

FoundFileRecord FoundRecordOf(const ScanState& s, std::string_view folder, std::string_view name) {
    FoundFileRecord file;
    file.root = s.currentRoot;
    file.folder = folder;
    file.name = name;
    file.identity = s.current.Identity();
    // Without a current entry the size and times keep the record's own defaults.
    if (s.current.Any()) {
        const platform::EntryStat& d = s.current.Details();
        file.size = d.size;
        file.written = d.lastWrite;
        file.created = d.creation;
        file.accessed = d.lastAccess;
    }
    file.pattern = s.currentPattern;
    file.inProtectedPlace = s.currentProtected;
    file.kind = s.currentKind;
    file.reason = s.currentReason;
    return file;
}

namespace {

// Points into the details passed in, so the result is valid no longer than they are; null stands
// for a mode without a time.
const TimeStamp* Chosen(const platform::EntryStat& d, int32_t mode) {
    switch (mode) {
    case 0: return &d.lastWrite;
    case 1: return &d.creation;
    case 2: return &d.lastAccess;
    default: return nullptr;
    }
}

platform::LocalTime Local(const CurrentEntry& entry, int32_t mode) {
    platform::LocalTime t; // 1 January 1601, 0:00:00: the zero file time
    if (!entry.Any())
        return t;
    if (const auto* stamp = Chosen(entry.Details(), mode); stamp && !platform::ToLocalTime(*stamp, t))
        t = platform::LocalTime();
    return t;
}

} // namespace

double cScanDirectories::CurrentFileDate(int32_t Mode) const {
    const auto t = Local(s_->current, Mode);
    // The date part alone, as whole days: 1 January 1900 gives 2, and the zero file time gives
    // -109205.
    return AutomationDate(t.year, t.month, t.day);
}

double cScanDirectories::CurrentFileTime(int32_t Mode) const {
    const auto t = Local(s_->current, Mode);
    // The time part alone, as a fraction of a day: noon gives 0.5, and the zero file time gives 0.
    return AutomationTime(t.hour, t.minute, t.second);
}

} // namespace fernwick

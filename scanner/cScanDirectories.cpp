/*
 * Picks the roots of a scan, either a set of drives or one start path, and runs a new Walk over
 * each existing one. The Walk gets this object itself, so the settings, the totals and current_
 * are shared state, and the CurrentFile functions answer from current_. Pausing and cancelling
 * only set flags here. The listener hears of the end once per scan, not once per drive.
 */
#include "cScanDirectories.h"

#include "AutomationDate.h"
#include "Walk.h"

#include <algorithm>

namespace fernwick {

cScanDirectories::cScanDirectories() : startPath_(platform::CurrentDirectory()) {}

cScanDirectories::~cScanDirectories() {
    if (scanning_ || paused_)
        CancelScanning();
}

void cScanDirectories::SetScanDrives(bool value, std::string DriveLetters) {
    scanDrives_ = value;
    driveLetters_ = std::move(DriveLetters);
}

void cScanDirectories::SetDriveTable(std::string mountTable, std::string deviceRoot) {
    mountTable_ = std::move(mountTable);
    deviceRoot_ = std::move(deviceRoot);
}

// Ignored while idle: a paused_ left set would make the next BeginScanning resume instead of
// starting a scan.
void cScanDirectories::PauseScanning() {
    if (scanning_)
        paused_ = true;
}

void cScanDirectories::ResumeScanning() { paused_ = false; }

void cScanDirectories::CancelScanning() {
    // Set before the pause is lifted, so that the request already stands when paused_ drops.
    cancelRequested_ = true;
    ResumeScanning();
}

void cScanDirectories::BeginScanning(std::optional<std::string> StartPath, std::optional<std::string> Filter) {
    // Tested before scanning_, since a paused scan still counts as scanning and would otherwise
    // never be resumed here. Both arguments are ignored then.
    if (paused_) {
        ResumeScanning();
        return;
    }
    if (scanning_)
        return;
    totalFiles_ = 0;
    totalFolders_ = 0;

    if (scanDrives_) {
        std::vector<platform::Drive> drives;
        if (!driveLetters_.empty()) {
            drives = platform::DrivesFromLetters(driveLetters_);
        } else {
            auto all = platform::ListDrives(mountTable_, deviceRoot_);
            if (!all)
                throw cScanError(cScanError::kNoDriveList, mountTable_);
            // Keeps a drive whose kind shares a bit with the mask: a mask of 6 takes kinds 2 and 4
            // and drops 8.
            for (auto& d : *all)
                if (d.kindBit & scanDriveType_)
                    drives.push_back(std::move(d));
        }
        // Cleared once, not per drive, so a cancel during one drive still stands when the next
        // one's walk starts.
        cancelRequested_ = false;
        for (const auto& d : drives) {
            if (d.name.empty())
                continue;
            if (platform::FolderExists(d.root))
                ScanRoot(d.root);
            else if (errorOnFail_)
                throw cScanError(cScanError::kPathNotFound, d.name);
        }
        RaiseDoneScanning();
        return;
    }

    if (Filter)
        SetFilter(*Filter);
    if (StartPath)
        startPath_ = *StartPath;
    const bool custom = customScan_;
    std::string remembered;
    // The special folder wins over a StartPath given in the same call, which is stored first and
    // then kept in `remembered`.
    if (custom) {
        remembered = startPath_;
        startPath_ = platform::SpecialFolderPath(customScanPath_);
    }
    const std::string root = startPath_;
    if (platform::FolderExists(root)) {
        cancelRequested_ = false;
        ScanRoot(root);
    } else if (errorOnFail_) {
        throw cScanError(cScanError::kPathNotFound, root);
    }
    if (custom)
        startPath_ = std::move(remembered);
}

void cScanDirectories::ScanRoot(const std::string& path) {
    attributes_ &= ~static_cast<int32_t>(platform::kDirectory);
    currentRoot_ = path;
    scanning_ = true;
    try {
        Walk walk(*this);
        walk.Run(path);
    } catch (...) {
        // Left set, it would make every later BeginScanning return at once.
        scanning_ = false;
        throw;
    }
    scanning_ = false;
    if (!scanDrives_)
        RaiseDoneScanning();
}

void cScanDirectories::RaiseDoneScanning() {
    if (!listener_)
        return;
    // The scan is over by now, so an exception from the listener is dropped rather than reported
    // as a failed scan.
    try {
        listener_->DoneScanning(totalFolders_, totalFiles_);
    } catch (...) {
    }
}

// The name padded with NULs to at least 260 bytes, with one NUL at the least: "a.txt" gives 260, a
// name of 300 bytes gives 301. The name ends at the first NUL, not at size().
std::string cScanDirectories::CurrentFileScanned() const {
    std::string field = current_.Name();
    field.resize(std::max<std::size_t>(260, field.size() + 1), '\0');
    return field;
}

int32_t cScanDirectories::CurrentFileAttribute() const { return static_cast<int32_t>(current_.Attributes()); }

int64_t cScanDirectories::CurrentFileSize() const { return current_.Any() ? current_.Details().size : 0; }

uint64_t cScanDirectories::CurrentFileDevice() const { return current_.Any() ? current_.Details().device : 0; }

uint64_t cScanDirectories::CurrentFileInode() const { return current_.Any() ? current_.Details().inode : 0; }

platform::FoundIdentity cScanDirectories::CurrentFileIdentity() const {
    if (!current_.Any())
        return {};
    const auto& d = current_.Details();
    return {d.device, d.inode, current_.Attributes(), d.birth};
}

namespace {

// Points into `d`, so it lives no longer than that; null for an unknown mode, which Local turns
// into the 1601 default.
const platform::TimeStamp* Chosen(const platform::EntryStat& d, int32_t mode) {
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
    // Whatever a failed conversion left in `t` is replaced by the default.
    if (const auto* stamp = Chosen(entry.Details(), mode); stamp && !platform::ToLocalTime(*stamp, t))
        t = platform::LocalTime();
    return t;
}

} // namespace

double cScanDirectories::CurrentFileDate(int32_t Mode) const {
    const auto t = Local(current_, Mode);
    return AutomationDate(t.year, t.month, t.day);
}

double cScanDirectories::CurrentFileTime(int32_t Mode) const {
    const auto t = Local(current_, Mode);
    return AutomationTime(t.hour, t.minute, t.second);
}

} // namespace fernwick

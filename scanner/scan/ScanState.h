// What cScanDirectories and its walk share: the configuration the walk reads,
// the run state both change, the record of the entry read last, and the owner's
// listener and pump. The scanner owns it and hands it to each walk.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "ScanState.h is private to the scanner library; include cScanDirectories.h instead"
#endif

#include "CurrentEntry.h"
#include "Drives.h"
#include "FoundFileRecord.h"
#include "LeftoverKinds.h"
#include "ManagedTrees.h"
#include "Pattern.h"
#include "ProtectedPlaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fernwick {

class cScanDirectoriesEvents;
class cFoundFileEvents;
class cMessagePump;

struct ScanState {
    // Configuration.
    int32_t attributes = kReadOnly | kHidden | kSystem | kArchive;
    bool customScan = false;
    int32_t customScanPath = 0;
    bool errorOnFail = false;
    int16_t scanDeep = 0;
    bool scanDrives = false;
    std::string driveLetters;
    int32_t scanDriveType = kDefaultDriveKinds;
    std::string startPath;
    bool subDirectories = true;
    PatternList patterns;
    // The leftover kinds checked, whose patterns `patterns` holds; null for
    // plain patterns.
    std::shared_ptr<const cKindPatterns> kinds;
    // Folders not entered, each with everything below it, as given.
    std::vector<std::string> excludedFolders;
    // Trees that a tool manages, left out as excluded folders are.
    ManagedTrees managedTrees;
    // The places whose files are marked protected by the identity of their
    // folders, and those folders as read when the scan began.
    ProtectedPlaces protectedPlaces;
    PlaceIdentities protectedIdentities;
    // Files changed in the last this many days are not reported (0: all are).
    int32_t keepRecentDays = 0;
    // Threads per walk, the walking one included; 0 picks by cores and device.
    int32_t threads = 0;
    // The listeners change no file or folder in their events (what they ask
    // to remove through Delete, the walk removes).
    bool eventsLeaveFilesAlone = false;
    // A scan nobody waits for (a scheduled one): fewer threads.
    bool background = false;
    // SkipWalkedRoots, and the identities (device, inode) of the roots walked
    // since it was last set.
    bool skipWalkedRoots = false;
    std::vector<std::pair<uint64_t, uint64_t>> walkedRoots;
    std::string mountTable = kDefaultMountTable;
    std::string deviceRoot = kDefaultDeviceRoot;

    // Not owned; either may be null.
    cScanDirectoriesEvents* listener = nullptr;
    cFoundFileEvents* foundListener = nullptr;
    cMessagePump* pump = nullptr;

    // Run state.
    bool scanning = false;
    bool paused = false;
    bool cancelRequested = false;
    int32_t totalFiles = 0;
    int32_t totalFolders = 0;
    std::string currentFolderScanned;
    std::string currentRoot;
    bool fileDeleted = false;
    bool folderDeleted = false;
    // The pattern of the list that the file reported now matched.
    uint16_t currentPattern = 0;
    // The folder of the file reported now is a protected place, or lies below
    // one, by identity.
    bool currentProtected = false;
    // The kind of the file reported now, and why it is one (kinds only).
    const LeftoverKind* currentKind = nullptr;
    std::string currentReason;
    // Per kind, in the order of kinds->Kinds().
    std::vector<KindTally> kindTallies;
    // Folders read ahead of the walk, and those of them it took over.
    int64_t foldersReadAhead = 0;
    int64_t foldersTakenOver = 0;

    CurrentEntry current;
};

// The record of the file reported now, `name` in `folder`, as the found-file
// stream hands it over: read from `current` and the run state above, the
// same the scanner's properties of the current file answer from, so that the
// two cannot differ. The record's views are into `folder`, `name` and `s`.
FoundFileRecord FoundRecordOf(const ScanState& s, std::string_view folder, std::string_view name);

} // namespace fernwick

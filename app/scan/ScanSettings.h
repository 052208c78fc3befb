// The settings of one scan: read from the Settings page once, when "Scan" is
// pressed, and handed to the scanner in one go. Nothing else reads the page's
// controls for a scan.
#pragma once

#include "LeftoverKinds.h"
#include "ManagedTrees.h"
#include "ProtectedPlaces.h"
#include "Services.h"
#include "cScanDirectories.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fernwick {

struct ScanSettings {
    // Named as the scanner's properties they set (cScanDirectories.h).
    bool scanDrives = false;
    // The kinds of drive ticked, one bit each; handed on only with scanDrives,
    // so that otherwise the scanner keeps the mask of an earlier scan.
    int32_t scanDriveType = 0;
    std::string startPath; // the Search Path as bytes, the way the scanner takes paths
    std::string filter;    // empty when no entry of the list is selected
    // The entry of leftover kinds is selected: the scan checks `kinds` (from
    // the catalogues, LeftoverKinds.h) in place of matching `filter`.
    bool leftoverKinds = false;
    std::vector<LeftoverKind> kinds;
    bool subDirectories = true;
    int16_t scanDeep = 0;
    bool customScan = false;
    int32_t customScanPath = 0;
    // Folders never entered, as bytes; files written within this many days are
    // kept back (0: none).
    std::vector<std::string> excludedFolders;
    // The trees that a tool manages, left out as excluded folders are.
    ManagedTrees managedTrees;
    int32_t keepRecentDays = 0;
    // The threads a walk uses, read-ahead threads included; 0: the scanner
    // picks by the cores and the kind of disk.
    int32_t threads = 0;

    // What the window does with the files found, not handed to the scanner:
    // rows are listed only with both the history and the files on ("Show History
    // in Listview", "Show Files in Listview"); else a scan only counts.
    bool listHistory = true;
    bool listFiles = true;
    bool ListsRows() const { return listHistory && listFiles; }

    // Sets the scanner's properties from these settings, in a fixed order: drive
    // mode, drive kinds, search path, patterns, sub-folders, depth, special
    // folder and its code, excluded folders, managed trees, recent days,
    // threads.
    void ApplyTo(cScanDirectories& scanner) const;
};

// The search path as typed, as the scanner takes it: "~" and "~/..." stand for
// `home`, anything else is taken as it is (with the system's separators: on
// Windows a "/" is a "\\"). Empty when the text is empty or
// blanks only, which names no folder: handed on, it would make the scanner walk
// from the root of the file system.
std::string SearchPathFromText(const QString& text, const QString& home);

// True when a pattern list holds no pattern at all (empty, or bars only): the
// scanner would take it for every file.
bool PatternListIsEmpty(const std::string& patterns);

// The folders a scan never enters, kept per user in the settings store, one a
// line; none until the user has stored some.
std::vector<std::string> LoadExcludedFolders(cSettingsStore& store);
QString ExcludedFoldersText(const std::vector<std::string>& folders);
std::vector<std::string> ExcludedFoldersFromText(const QString& text);
bool SaveExcludedFolders(cSettingsStore& store, const std::vector<std::string>& folders, QString& problem);

// The trees that a tool manages (ManagedTrees.h), kept per user in the
// settings store, one a line; ManagedTrees::Defaults() until the user has
// stored a list of their own (an empty list is stored as a line break, and
// stays empty).
ManagedTrees LoadManagedTrees(cSettingsStore& store);
QString ManagedTreesText(const ManagedTrees& trees);
ManagedTrees ManagedTreesFromText(const QString& text);
bool SaveManagedTrees(cSettingsStore& store, const ManagedTrees& trees, QString& problem);

// The Settings page's choices as remembered from the last run: each is empty
// (or unset) when never stored, and then the page keeps its own default.
struct RememberedChoices {
    QString searchPath;
    QString patternEntry; // the text of the pattern list's selected entry
    QString driveKinds;   // "1" or "0" for each drive kind box, in page order
    QString subfolders;   // "1" or "0"
    QString depth;
    QString keepRecentDays;
    QString threads; // "0" for Automatic
};
RememberedChoices LoadRememberedChoices(cSettingsStore& store);
bool SaveRememberedChoices(cSettingsStore& store, const RememberedChoices& choices, QString& problem);

// The protected places, kept per user in the settings store (one folder a line,
// "!" before a folder taken out); the system's own folders until the user has
// stored a list of their own. A list the user emptied is stored as one empty
// line, so that it is not taken for one never stored.
ProtectedPlaces LoadProtectedPlaces(cSettingsStore& store);
bool SaveProtectedPlaces(cSettingsStore& store, const ProtectedPlaces& places, QString& problem);

// "Move removed files to the Trash": ticked until the user has unticked it.
bool LoadMoveToTrash(cSettingsStore& store);
bool SaveMoveToTrash(cSettingsStore& store, bool moveToTrash, QString& problem);

} // namespace fernwick

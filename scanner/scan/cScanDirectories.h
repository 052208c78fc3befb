// cScanDirectories: walks folder trees and reports what it meets to one listener.
//
// The owner sets the configuration through properties, calls BeginScanning and
// receives CurrentFolder for every folder walked, CurrentFile for every file whose
// name matches the pattern list (once per matching pattern) and DoneScanning at
// the end. Everything runs on the caller's thread: BeginScanning returns when the
// walk is over. Between directory entries the scanner runs the owner's message
// pump, so the owner's Pause, Resume and Stop buttons can reach PauseScanning,
// ResumeScanning and CancelScanning while BeginScanning is still on the stack.
//
// Names and paths are bytes (std::string), handed on exactly as the file system
// gives them; on POSIX they need not be valid UTF-8.
#pragma once

#include "Drives.h"
#include "FoundFileRecord.h"
#include "LeftoverKinds.h"
#include "ManagedTrees.h"
#include "Pattern.h"
#include "ProtectedPlaces.h"
#include "FoundIdentity.h"
#include "ScanError.h"
#include "SpecialFolder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick {

struct ScanState;

// The scanner's listener. Every argument is passed by reference so that the
// listener can answer: Delete asks for the reported file or folder to be removed
// after the event, Cancel (bound to the scanner's cancel request) stops the walk.
// A file is removed as any found file is (cSafeRemover, with the protected
// places of SetProtectedPlaces): only when it is still the entry that was
// listed, as it was then, and not in a protected place; a folder only when it
// is empty, still the folder the walk opened, and neither a protected place
// nor in one. FileDeleted and FolderDeleted tell whether it went.
// An exception thrown by a handler ends the walk: BeginScanning lets it through
// to its caller, without DoneScanning, and the scanner is ready for another scan.
class cScanDirectoriesEvents {
public:
    virtual ~cScanDirectoriesEvents() = default;
    virtual void CurrentFile(std::string& File, std::string& Path, bool& Delete) = 0;
    virtual void CurrentFolder(std::string& Path, bool& Cancel, bool& Delete) = 0;
    virtual void DoneScanning(int32_t& TotalFolders, int32_t& TotalFiles) = 0;
    // A folder that was reported (its CurrentFolder came first) and could not
    // be opened, or whose listing broke off before its end: what lies below it
    // was not scanned. `Error` is the system's error number (SystemError.h).
    virtual void FolderUnreadable(const std::string& Path, int Error) {
        (void)Path;
        (void)Error;
    }
};

// The found-file stream, for an owner that wants each found file once rather
// than once per matching pattern. Found comes for every file that passes the
// attribute rule, the pattern list and the age filter, just before the first of
// its CurrentFile events, with what the walk read of the file (FoundFileRecord.h);
// during it the current item describes the file as the record does, and
// CurrentPatternIndex is the first pattern of the list the name matched.
// Delete, arriving false, asks for the file to be removed after its events, as
// CurrentFile's Delete does; it leaves CurrentFile's own Delete alone. An
// exception ends the walk as above.
//
// Found passes the file on to FoundFile, with its name as `File` and its folder
// as `Path` (as in CurrentFile), unless a listener takes it itself: a listener
// that overrides Found needs nothing from the scanner for the file, one that
// overrides FoundFile alone hears every file as before and asks the current
// item what it wants to know (CurrentFoundFile gives it the record).
class cFoundFileEvents {
public:
    virtual ~cFoundFileEvents() = default;
    virtual void Found(const FoundFileRecord& file, bool& Delete) {
        FoundFile(std::string(file.name), std::string(file.folder), Delete);
    }
    virtual void FoundFile(const std::string& File, const std::string& Path, bool& Delete) = 0;
};

// The owner's message pump. RunPending is called before every directory entry and
// decides itself whether it is time to dispatch (it must be cheap when nothing
// waits); WaitForMore blocks until the next message has arrived and run, and is
// called over and over while the scan is paused.
class cMessagePump {
public:
    virtual ~cMessagePump() = default;
    virtual void RunPending() = 0;
    virtual void WaitForMore() = 0;
};

class cScanDirectories {
public:
    cScanDirectories();
    ~cScanDirectories();
    cScanDirectories(const cScanDirectories&) = delete;
    cScanDirectories& operator=(const cScanDirectories&) = delete;

    // The listeners and the pump are not owned; any may be null.
    void SetListener(cScanDirectoriesEvents* listener);
    void SetFoundFileListener(cFoundFileEvents* listener);
    void SetMessagePump(cMessagePump* pump);

    // Configuration.
    int32_t Attributes() const;
    void SetAttributes(int32_t value);
    bool CustomScan() const;
    void SetCustomScan(bool value);
    // A SpecialFolder code.
    int32_t CustomScanPath() const;
    void SetCustomScanPath(int32_t value);
    bool ErrorOnFail() const;
    void SetErrorOnFail(bool value);
    int16_t ScanDeep() const;
    void SetScanDeep(int16_t value);
    bool ScanDrives() const;
    // Writing replaces DriveLetters with the argument, or with empty text when it
    // is left out. On POSIX the "letters" are mount points separated by "|".
    void SetScanDrives(bool value, std::string DriveLetters = {});
    const std::string& DriveLetters() const;
    // A mask of DriveKind values.
    int32_t ScanDriveType() const;
    void SetScanDriveType(int32_t value);
    const std::string& StartPath() const;
    void SetStartPath(std::string value);
    bool SubDirectories() const;
    void SetSubDirectories(bool value);
    // The pattern list: patterns separated by "|", stored in upper case; an empty
    // value is taken as "*". Reading gives the stored, upper-cased form.
    std::string Filter() const;
    void SetFilter(const std::string& value);
    const PatternList& Patterns() const;
    // Leftover kinds (LeftoverKinds.h) instead of plain patterns: the pattern
    // list becomes the kinds' patterns (cKindPatterns::Filter), and a file
    // whose name matches one is checked as the first kind it matches
    // (LeftoverChecks.h) once it has passed the attribute rule and the age
    // filter. Only a file that is that kind of leftover is reported (its
    // events, TotalFiles); the others are counted in KindTallies. SetFilter,
    // or kinds set empty, goes back to plain patterns.
    void SetLeftoverKinds(std::vector<LeftoverKind> kinds);
    // The kinds checked; empty while plain patterns are.
    const std::vector<LeftoverKind>& LeftoverKinds() const;
    // Of the scan under way or the last one, for each of LeftoverKinds() in
    // its order: what the checks made of the files named like it.
    const std::vector<KindTally>& KindTallies() const;
    // The files of the scan left out by a check (KindTally::LookAlikes), of
    // every kind.
    int64_t LookAlikes() const;
    // Folders that are never entered, each with everything below it: absolute,
    // or relative to the current folder; a link is taken as the folder it leads
    // to. One that does not exist is passed over.
    const std::vector<std::string>& ExcludedFolders() const;
    void SetExcludedFolders(std::vector<std::string> folders);
    // Folders whose contents belong to a tool (ManagedTrees.h), left out as
    // excluded folders are: neither entered nor reported. The roots
    // themselves are walked whatever the list says. Empty by default (the
    // front ends give ManagedTrees::Defaults()).
    const ManagedTrees& ManagedTreesLeftOut() const;
    void SetManagedTreesLeftOut(ManagedTrees trees);
    // Files whose last write lies within this many days before the scan are
    // kept out of the reports, as are files whose age cannot be read; 0
    // reports files of every age.
    int32_t KeepRecentDays() const;
    void SetKeepRecentDays(int32_t days);
    // Whether a tree is walked once, however many roots lead into it: a root
    // that is a folder walked as a root before (by identity, so another
    // spelling or a link to it) is skipped, as is one below such a root that
    // its walk reached, and a walk does not enter a folder that was a root
    // before. For roots that overlap ("a" and "a/sub"), which the scanner's
    // own drive list and a caller's list of roots may have. Off by default;
    // setting it forgets the roots walked so far, which are remembered across
    // BeginScanning calls until then.
    bool SkipWalkedRoots() const;
    void SetSkipWalkedRoots(bool value);
    // Places whose files the caller means to list but never remove. The walk
    // knows their folders by identity (read as each scan begins) and tells of
    // a file whether its folder is one of them or lies below one, whatever
    // path reached it: a bind mount, a link given as the root. Empty, the
    // default: nothing is marked.
    const ProtectedPlaces& ProtectedPlacesList() const;
    void SetProtectedPlaces(ProtectedPlaces places);

    // How many threads a walk uses: the walking thread and threads that read
    // folders ahead of it. 1 walks on the caller's thread alone; 0, the
    // default, picks a number for the cores the process may use and the
    // device of each root. Threads that read whole folders for listeners that
    // leave the files alone (SetEventsLeaveFilesAlone) run from the start;
    // otherwise, and on one core, with 0 they read ahead only while folders
    // are slow to open or read (where they come from memory, one thread walks
    // faster). Events, order and counts are the same for every number.
    int32_t Threads() const;
    void SetThreads(int32_t value);
    // Whether the listeners leave every file and folder as it is in their
    // events, apart from what they ask the walk to remove through Delete
    // (false by default). When they do, the threads do the whole work of each
    // folder (list it, match the names, read the details, check the leftover
    // kinds) and the walk raises the events from what they read, in the same
    // order, without opening the folder itself. When they may change the
    // tree, the walk opens every folder itself and reads again one that
    // changed since its thread read it.
    bool EventsLeaveFilesAlone() const;
    void SetEventsLeaveFilesAlone(bool value);
    // A scan that runs while nobody waits for it (a scheduled one): with the
    // threads left to the scanner it uses two at most, leaving the other
    // cores to whoever works at the computer. False by default.
    bool Background() const;
    void SetBackground(bool value);
    // The number that 0 stands for when walking `root`.
    static int32_t DefaultThreads(const std::string& root);
    static constexpr int32_t kMaxThreads = 16;
    // Of the scan under way or the last one: folders read ahead, and those of
    // them the walk took over (the others it read again itself).
    int64_t FoldersReadAhead() const;
    int64_t FoldersTakenOver() const;

    // Where drive mode reads its list of drives (POSIX: the mount table and the
    // sysfs tree used to tell removable devices). Tests feed their own.
    void SetDriveTable(std::string mountTable, std::string deviceRoot = kDefaultDeviceRoot);

    // Run state.
    bool Scanning() const;
    bool Paused() const;
    int32_t TotalFiles() const;
    int32_t TotalFolders() const;
    const std::string& CurrentFolderScanned() const;
    bool FileDeleted() const;
    bool FolderDeleted() const;

    // The entry read last (the file being reported during CurrentFile, the folder
    // during CurrentFolder; for a root, the root folder itself).
    // CurrentFileScanned is the whole name field: the name, a NUL and padding, at
    // least 260 characters; a reader takes the characters before the first NUL.
    std::string CurrentFileScanned() const;
    int32_t CurrentFileAttribute() const;
    int64_t CurrentFileSize() const;
    // Automation dates (days since 30 December 1899, time of day as fraction),
    // local time. Mode 0 last write, 1 creation, 2 last access, anything else the
    // zero file time (1 January 1601, 0:00:00).
    double CurrentFileDate(int32_t Mode = 0) const;
    double CurrentFileTime(int32_t Mode = 0) const;
    // Identity of the entry read last, for checking later that a file is still the
    // one that was found. 0 when unknown.
    uint64_t CurrentFileDevice() const;
    uint64_t CurrentFileInode() const;
    // All of the above that tells the entry apart from one that may later stand
    // under its name, with its size and last write: what RemoveFoundFile checks.
    FoundIdentity CurrentFileIdentity() const;
    // The last write of the entry read last, as it was read (UTC).
    TimeStamp CurrentFileWritten() const;
    // During CurrentFile: which pattern of the list the name matched, as an
    // index into Patterns(). A name that several patterns match is reported
    // once for each, in list order.
    uint16_t CurrentPatternIndex() const;
    // During CurrentFile: whether the file's folder, or a folder above it, is
    // one of the protected places by its identity (the device and inode read
    // as the walk entered it). Paths are the caller's to compare: a folder
    // reached by a protected place's own path is not marked by its path here.
    bool CurrentFileInProtectedPlace() const;
    // During the events of a file that a scan of leftover kinds reports: the
    // kind it was checked as, and why it is one, in a line ("backup copy:
    // notes.txt is beside it"). Null and empty in a scan of plain patterns.
    const LeftoverKind* CurrentFileKind() const;
    const std::string& CurrentFileReason() const;
    // The root folder (or drive) being walked, as the walk started from it.
    const std::string& CurrentRoot() const;
    // During the found-file stream's event: the record Found hands over, with
    // `File` and `Path` (FoundFile's) as its name and folder; its views are
    // into those two and into the scanner, valid while the event runs.
    FoundFileRecord CurrentFoundFile(std::string_view File, std::string_view Path) const;

    // Starts a scan (or resumes a paused one). Throws cScanError with number 17
    // when the list of drives cannot be had, 76 when a root folder does not exist
    // and ErrorOnFail is set.
    void BeginScanning(std::optional<std::string> StartPath = std::nullopt,
                       std::optional<std::string> Filter = std::nullopt);
    void CancelScanning();
    void PauseScanning();
    void ResumeScanning();

private:
    void ScanRoot(const std::string& path);
    void RaiseDoneScanning();

    // Shared with each walk; on the heap so that this header needs none of the
    // scanner's own.
    std::unique_ptr<ScanState> s_;
};

} // namespace fernwick

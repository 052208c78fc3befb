// Where the walk gets the listings of the folders it enters. The walk opens
// every folder itself and lists it entry by entry; the source decides whether
// a listing read ahead on another thread (ReadAhead.h) stands in for the one
// the folder would give now, checks it, counts it and times the walk's opens
// to tell whether reading ahead pays. With one thread, or where read-ahead
// cannot work, every call passes straight through to the folder.
//
// The contract, which keeps the walk's events and their order those of a walk
// on its own:
// - The calls follow the walk: Start for the root, then for each subfolder it
//   goes into Open, then Enter, in the order it enters them; Leave when it is
//   done with the folder entered last, or does not enter it after all. Every
//   Enter has its Leave; Next, Pause, Resume and WalkHolds come in between.
// - Enter comes for exactly the subfolders the walk goes into: within the
//   depth, not excluded and not a tree that a tool manages (as `Settings`
//   tells them), whether they open or not. The source hands the folders
//   listed after them to the threads in the same order, and matches what was
//   read ahead to the walk by that order.
// - A listing read ahead is taken over at Enter, but the walk reads it only
//   with its first Next, which comes after the folder's own event: only then
//   is the folder checked for changes made since it was read (by the walk's
//   own listeners too), and read again if it changed. With a managed tree
//   known by a file in it ("*/pyvenv.cfg"), HoldsManagedFile comes between
//   Enter and the event and reads the first part of a folder's own listing
//   then (a listing read ahead is only looked at).
// - Between Pause and Resume nothing is read ahead; Stop ends the threads
//   before it returns.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "ListingSource.h is private to the scanner library"
#endif

#include "CurrentEntry.h"
#include "ManagedCheck.h"
#include "ReadAhead.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

class ListingSource {
public:
    struct Settings {
        // The walking thread and those that read ahead; 1 or less for none.
        int threads = 1;
        // Read ahead only while the walk's own opens are slow: the walk starts
        // alone, and the threads end while folders come from memory, where
        // one thread is faster.
        bool adaptive = false;
        std::size_t handleBudget = 128;
        int64_t maxLevel = 0;
        const PatternList* patterns = nullptr;
        std::function<bool(const std::string& path)> excluded;
        std::function<bool(std::string_view name, const std::string& path)> managed;
        std::function<bool(const platform::Folder& folder)> holdsManagedFile;
    };

    ListingSource() = default;
    ~ListingSource() { Stop(); }
    ListingSource(const ListingSource&) = delete;
    ListingSource& operator=(const ListingSource&) = delete;

    // Reads ahead below the walk's root `root`, open, whose path is `rootPath`.
    void Start(const platform::Folder& root, const std::string& rootPath, Settings settings);
    // The read-ahead's settings that these stand for; the functions move.
    static ReadAhead::Settings AheadSettings(Settings& settings);

    // Opens the subfolder `name` of `parent` for the walk, as Folder::OpenChild
    // does; handles waiting ahead are given back first when the process is
    // out of them.
    platform::Folder::Open Open(platform::Folder& child, const platform::Folder& parent, std::string_view name,
                                platform::EntryStat& self) {
        if (!ahead_)
            return child.OpenChild(parent, name, self);
        return OpenTimed(child, parent, name, self);
    }
    // The walk enters `child`, the subfolder `name` of the folder whose path
    // is `parentPath`, just opened (`opened`: successfully): the listing read
    // ahead of it, if any, stands in for its own.
    void Enter(platform::Folder& child, bool opened, const std::string& parentPath, std::string_view name) {
        if (ahead_)
            EnterAhead(child, opened, parentPath, name);
    }
    // The next entry of `folder`, the folder entered last, into `current`,
    // with its details when they were read ahead. False at the end.
    bool Next(platform::Folder& folder, CurrentEntry& current, std::string_view& name, Kind& kind) {
        if (ahead_ && levels_.back().check)
            CheckTakenOver(folder);
        if (!(timing_ ? NextTimed(folder, name, kind) : folder.Next(name, kind)))
            return false;
        ++entries_;
        current.Set(name, kind, &folder);
        // Resting, the source has nothing to do for a folder taken over
        // without details, or not taken over: the common case, once per entry.
        if (ahead_ && (nodesKept_ || !levels_.back().details.empty()))
            Follow(folder, current);
        return true;
    }
    // Whether `child`, the folder entered last (the subfolder `name` of
    // `parent`), holds a file that makes it a tree that a tool manages
    // (ManagedCheck::HoldsAFile): its listing's first part is read now, and
    // timed as its first entry would be.
    bool HoldsManagedFile(const ManagedCheck& check, const platform::Folder& parent, std::string_view name,
                          platform::Folder& child);
    // The walk is done with the folder entered last.
    void Leave() {
        if (ahead_)
            LeaveAhead();
    }

    void Pause() {
        if (ahead_)
            ahead_->Pause();
    }
    void Resume() {
        if (ahead_)
            ahead_->Resume();
    }
    // The walk holds this many handles now.
    void WalkHolds(std::size_t handles) {
        if (ahead_)
            ahead_->SetWalkHandles(handles);
    }
    // The walk's listeners read the details of the files reported: read them
    // ahead too.
    void WantDetails() {
        ++detailsAsked_;
        if (ahead_ && !detailsWanted_) {
            detailsWanted_ = true;
            ahead_->WantDetails();
        }
    }
    // Ends the reading ahead; the walk reads the rest alone.
    void Stop();

    // Folders read ahead, and those of them that stood in for their own
    // listing to the end.
    int64_t FoldersReadAhead() const { return foldersRead_; }
    int64_t FoldersTakenOver() const { return takenOver_; }

private:
    // What the source keeps of each folder the walk is in: its place among
    // those read ahead, the parts of its listing whose subfolders were handed
    // on, and the details read ahead of the files in its first part, by their
    // place in it.
    struct Level {
        ReadAhead::NodePtr node;
        uint32_t partsSeen = 0;
        bool check = false; // taken over: to be checked before its first entry
        uint32_t entry = 0;
        std::size_t nextDetails = 0;
        std::vector<AheadDetails> details;
    };

    platform::Folder::Open OpenTimed(platform::Folder& child, const platform::Folder& parent, std::string_view name,
                                     platform::EntryStat& self);
    void EnterAhead(platform::Folder& child, bool opened, const std::string& parentPath, std::string_view name);
    void CheckTakenOver(platform::Folder& folder);
    void Follow(const platform::Folder& folder, CurrentEntry& current);
    bool NextTimed(platform::Folder& folder, std::string_view& name, Kind& kind);
    void LeaveAhead();
    void StartDetails();
    // One more folder, whose open and first part of its listing (`partBytes`
    // long, 0 for none) took `nanos`.
    void Adapt(int64_t nanos, std::size_t partBytes = 0);

    std::unique_ptr<ReadAhead> ahead_;
    std::vector<Level> levels_; // one for each folder the walk is in, the root first
    std::string rootPath_;
    bool detailsWanted_ = false;
    // Entries listed and files whose details the walk's listeners read, since
    // the last look.
    uint64_t entries_ = 0;
    uint64_t detailsAsked_ = 0;
    bool adaptive_ = false;
    bool aheadOn_ = false;    // the threads read ahead
    bool forDetails_ = false; // a few threads read ahead for the files' details, whatever the speed
    bool nodesKept_ = false;  // the walk's place among the folders known ahead is kept
    // Resting, the walk times the open of each folder and the first part of
    // its listing, which is what waits for the disk.
    bool timing_ = false; // the folder opened last is timed, its first entry to come
    int64_t timedNanos_ = 0;
    uint32_t sinceLook_ = 0; // folders since the walk last looked at them
    uint32_t slowOpens_ = 0; // and how many of them were slow
    uint32_t lookAt_ = 0;    // how many it looks at next
    int64_t foldersRead_ = 0;
    int64_t takenOver_ = 0;
};

} // namespace fernwick

// The walk of one root folder: depth first, in the order the file system lists
// entries, with the events, checkpoints and deletions of a recursive walk, but
// kept on the heap so that a tree deeper than any stack is walked all the same.
// It gets the listings from a ListingSource, which may have read them ahead;
// the walk calls it in the order its header sets out: Open and Enter for each
// subfolder it goes into, in walk order and before the folder's event; Next
// for each entry, the first after the folder's event; Leave when it is done
// with a folder.
//
// When the listeners leave the files alone, threads do the whole work of each
// folder instead (FolderWork.h, ReadAhead.h with a worker), and the walk plays
// each folder back from what its thread read, in the walk's own order, with
// the same events; it opens a folder only to remove from it, taken again below
// the root and checked by identity, or to read one that no thread could.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "Walk.h is private to the scanner library; include cScanDirectories.h instead"
#endif

#include "FolderWork.h"
#include "LeftoverChecks.h"
#include "ListingSource.h"
#include "ManagedCheck.h"
#include "ProtectedPlaces.h"
#include "Platform.h"
#include "SafeRemove.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace fernwick {

struct ScanState;

class Walk {
public:
    explicit Walk(ScanState& state) : s_(state) {}
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    void Run(const std::string& root);

    // At most this many levels keep their listing open; deeper trees read the
    // listing of the level that falls out of this window into memory.
    static constexpr std::size_t kOpenLevels = 128;
    // What whole folders read by threads may wait for the walk, at most.
    static constexpr std::size_t kReadyFolders = 4096;
    static constexpr std::size_t kReadyBytes = 4 << 20;
    // Threads a walk in the background uses at most, when left to the scanner.
    static constexpr int kBackgroundThreads = 2;

private:
    struct Frame {
        platform::Folder folder;
        std::size_t pathLength = 0; // this folder's path is path_[0, pathLength)
        std::size_t nameAt = 0;     // and its name path_[nameAt, pathLength)
        int64_t level = 0;          // 0 for the root
        bool deleteRequest = false;
        // A protected place by identity, or below one.
        bool protectedPlace = false;
        // With whole folders handed on (StartWorkers): what a thread made of
        // this folder, played back item by item; its folder is opened only
        // when the walk needs the handle (EnsureOpen). Null for a folder the
        // walk reads itself.
        std::unique_ptr<FolderWork> work;
        std::size_t item = 0;
        // Its place among the folders known to the threads.
        ReadAhead::NodePtr node;
        uint32_t partsSeen = 0;
    };

    // Run's steps: the places left out found, the root entered, the frames walked.
    bool FindPlacesLeftOut(const std::string& root);
    bool EnterRoot(const std::string& root);
    void WalkFrames();
    bool Report(Frame& frame, const Frame* parent, std::string_view name);
    // Removes the folder `frame` that was just reported (`name` in `parent`,
    // the root without one), when it is empty, still the folder the walk
    // opened, and neither a protected place nor in one.
    bool RemoveReported(Frame& frame, const Frame* parent, std::string_view name);
    // Removes the file `name` of `frame` that was just listed, through the
    // checks of a safe removal: true only when that very file went.
    bool RemoveListed(Frame& frame, std::string_view name);
    void Descend(Frame& parent, std::string_view name);
    // Descend's checks of a folder before and after it is opened.
    bool LeftOut(std::string_view name);
    bool NotEntered(const Frame& parent, std::string_view name, platform::Folder::Open opened, platform::Folder& child,
                    const platform::EntryStat& self);
    void HandleFile(Frame& frame, std::string_view name);
    // CurrentFile for each pattern that `name` matches, and the found-file
    // stream's event for the first; true when the stream asked for the file to go.
    bool RaiseMatches(Frame& frame, std::string_view name);
    void RaiseFile(Frame& frame, std::string_view name);
    // Reads the details of the entry listed now in `frame`, if not read yet.
    void SettleListed(const Frame& frame);
    // The found-file stream's event; true when its listener asked for the file to go.
    bool RaiseFound(const Frame& frame, std::string_view name);
    // Tells the listener that the folder whose path is path_[0, length) could
    // not be read, when its folder says so.
    void RaiseUnreadable(const platform::Folder& folder, std::size_t length);
    // Before every entry: the pump, and a pause (inline in the walk's loop,
    // unlike the wait).
    void Checkpoint();
    void WaitWhilePaused();
    void Pop();
    platform::Folder::Open OpenChild(platform::Folder& child, const Frame& parent, std::string_view name,
                                     platform::EntryStat& self);
    void KeepHandlesBounded();
    // Reads ahead below the root, when more than one thread is wanted.
    void StartReadAhead(const platform::Folder& root);
    // With listeners that leave the files alone: threads do the whole work of
    // each folder, and the walk plays it back in its order.
    bool StartWorkers(const platform::Folder& root, ListingSource::Settings& settings);
    void StopWorkers();
    // The next item of the folder played back on top.
    void PlayNext(Frame& top);
    // Enters the subfolder `name` of `parent`, at `level`, from the work a
    // thread made of it.
    void EnterPlayed(Frame& parent, std::string_view name, int64_t level, ReadAhead::Taken taken);
    // Descend's part with whole folders: the subfolder `name` of `parent`
    // entered from the work a thread made of it, or `child` (its level set)
    // made ready to be opened by the walk. False when nothing is left to do.
    bool TakeFromWorkers(Frame& parent, std::string_view name, Frame& child);
    // A handle on the folder of frames_[index], taken again below the root
    // when it has none; false when it is no longer the folder the walk listed.
    bool EnsureOpen(std::size_t index);
    // EnsureOpen's way name by name, each level checked by its identity.
    bool ReachDown(std::size_t index);
    // Tells the listing source that the walk does not enter the folder it
    // entered last after all.
    void LeaveUnentered();
    // Tells the listing source how many handles the walk holds.
    void CountHandles();
    // Appends `name` to path_ as a folder below it, with one separator between.
    void AppendToPath(std::string_view name);
    // Whether the folder whose path path_ holds now is one not to enter.
    bool Excluded() const;
    // Whether the subfolder `name` is a tree that a tool manages by its name or
    // its path.
    bool Managed(std::string_view name);
    // With SkipWalkedRoots: whether the folder `self` was walked as a root
    // before; and whether the root `root`, which is `self`, is one or lies
    // below one whose walk reached it.
    bool WalkedRoot(const platform::EntryStat& self) const;
    // The same for the subfolder `name` of `parent`, just opened as `child`;
    // its identity is read only where another root walked lies on its device.
    bool WalkedAsRoot(const Frame& parent, std::string_view name, const platform::Folder& child,
                      const platform::EntryStat& self) const;
    // With a depth, a root below one walked before is walked all the same
    // (the walk above stopped at its depth), and `listedAbove_` is set to
    // the levels of this root that the walk above listed.
    bool RootWalkedBefore(const std::string& root, const platform::EntryStat& self);
    // Whether the folder `frame` was listed by the walk of a root above, its
    // folder event, files and errors with it.
    bool ListedAbove(const Frame& frame) const { return frame.level <= listedAbove_; }
    // Whether the file read now changed too recently to be reported (or its
    // age cannot be read).
    bool TooRecent() const;
    // With leftover kinds: whether the file `name` of `frame`, whose name
    // matched the pattern at `pattern` first, is the leftover of its kind;
    // sets the current kind and reason, and counts the verdict.
    bool IsLeftover(const Frame& frame, std::string_view name, std::size_t pattern);

    ScanState& s_;
    // The folders not to enter, made absolute, and the root as resolved
    // (only while either list has a folder to look for).
    ProtectedPlaces excluded_;
    std::string root_, resolvedRoot_;
    // The trees that a tool manages, as this walk looks for them; shared
    // with read-ahead's threads, which make the same decisions.
    std::shared_ptr<const ManagedCheck> managed_;
    // The identity of this walk's root, with SkipWalkedRoots.
    std::pair<uint64_t, uint64_t> ownRoot_{};
    // The levels of this root (0 its own folder) listed already by the walk
    // of a root above it that reached them within its depth; -1 for none.
    int64_t listedAbove_ = -1;
    // Files written after this second (UTC) are not reported, when keeping.
    int64_t keepAfter_ = 0;
    std::deque<Frame> frames_; // a deque: references to frames stay valid as it grows
    std::string path_;
    platform::Folder lastClosed_;  // the folder of the entry read last, kept until the next entry
    bool keepsLastClosed_ = false; // lastClosed_ holds a folder
    std::string fileArg_, pathArg_, folderArg_, reportArg_;
    // Removes what a listener asks to; made at the first such request.
    std::unique_ptr<cSafeRemover> remover_;
    ListingSource listings_;
    // The threads that read whole folders, and what the walk plays back:
    // the item played now, folders played, frames holding a handle.
    std::unique_ptr<ReadAhead> workers_;
    const FolderWork::Item* playedItem_ = nullptr;
    int64_t played_ = 0;
    // Threads not started yet: they start once folders are slow to read,
    // as the walk looks every so many folders played back.
    int sleepingReaders_ = 0;
    static constexpr int64_t kLookEvery = 256;
    static constexpr int64_t kSlowReadNanoseconds = 200'000;
    std::size_t liveFrames_ = 0, openPlayed_ = 0;
    // Reads what the checks of leftover kinds need; made at the first check.
    std::unique_ptr<cLeftoverChecker> checker_;
};

} // namespace fernwick

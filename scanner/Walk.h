// The walk of one root folder: depth first, in the order the file system lists
// entries, with the events, checkpoints and deletions of a recursive walk, but
// kept on the heap so that a tree deeper than any stack is walked all the same.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "Walk.h is private to the scanner library; include cScanDirectories.h instead"
#endif

#include "ProtectedPlaces.h"
#include "ReadAhead.h"
#include "platform/Platform.h"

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

private:
    struct Frame {
        platform::Folder folder;
        std::size_t pathLength = 0; // this folder's path is path_[0, pathLength)
        int64_t level = 0;          // 0 for the root
        bool deleteRequest = false;
        // A protected place by identity, or below one.
        bool protectedPlace = false;
        // Read-ahead: the folder's place among those read ahead, the parts of
        // its listing whose subfolders were handed on, and the details read
        // ahead of the files in its first part, by their place in it.
        ReadAhead::NodePtr node;
        uint32_t partsSeen = 0;
        bool readAhead = false; // to be checked for changes before its first entry
        uint32_t entry = 0;
        std::size_t nextDetails = 0;
        std::vector<AheadDetails> details;
    };

    bool Report(Frame& frame, const Frame* parent, std::string_view name);
    void Descend(Frame& parent, std::string_view name);
    void HandleFile(Frame& frame, std::string_view name);
    void RaiseFile(Frame& frame, std::string_view name);
    // The found-file stream's event; true when its listener asked for the file to go.
    bool RaiseFound(const Frame& frame, std::string_view name);
    // Tells the listener that the folder whose path is path_[0, length) could
    // not be read, when its folder says so.
    void RaiseUnreadable(const platform::Folder& folder, std::size_t length);
    void Checkpoint();
    void Pop();
    platform::Folder::Open OpenChild(platform::Folder& child, const Frame& parent, std::string_view name,
                                     platform::EntryStat& self);
    void KeepHandlesBounded();
    // Starts the read-ahead below the root, when more than one thread is wanted.
    void StartReadAhead(Frame& root);
    // The node of a folder entered without one, for what lies below it.
    ReadAhead::NodePtr DetachedNode(std::string_view name, int64_t level) const;
    // Lets go of what was read ahead below a folder that is not entered.
    void LeaveUnentered(Frame& child);
    // Hands the subfolders in a part of the top folder's listing read just now
    // to the read-ahead, and gives the entry read now the details read ahead.
    void FollowReadAhead(Frame& top);
    // Tells the read-ahead how many handles the walk holds.
    void CountHandles();
    // Stops the read-ahead and keeps its count.
    void EndReadAhead();
    // Appends `name` to path_ as a folder below it, with one separator between.
    void AppendToPath(std::string_view name);
    // Whether the folder whose path path_ holds now is one not to enter.
    bool Excluded() const;
    // With SkipWalkedRoots: whether the folder `self` was walked as a root
    // before; and whether the root `root`, which is `self`, is one or lies
    // below one whose walk reached it.
    bool WalkedRoot(const platform::EntryStat& self) const;
    // The same for the subfolder `name` of `parent`, just opened as `child`;
    // its identity is read only where another root walked lies on its device.
    bool WalkedAsRoot(const Frame& parent, std::string_view name, const platform::Folder& child,
                      const platform::EntryStat& self) const;
    bool RootWalkedBefore(const std::string& root, const platform::EntryStat& self) const;
    // Whether the file read now changed too recently to be reported (or its
    // age cannot be read).
    bool TooRecent() const;

    ScanState& s_;
    // The folders not to enter, made absolute, and the root as resolved.
    ProtectedPlaces excluded_;
    std::string root_, resolvedRoot_;
    // The identity of this walk's root, with SkipWalkedRoots.
    std::pair<uint64_t, uint64_t> ownRoot_{};
    // Files written after this second (UTC) are not reported, when keeping.
    int64_t keepAfter_ = 0;
    std::deque<Frame> frames_; // a deque: references to frames stay valid as it grows
    std::string path_;
    platform::Folder lastClosed_; // the folder of the entry read last, kept until the next entry
    std::string fileArg_, pathArg_;
    std::unique_ptr<ReadAhead> readAhead_;
    bool detailsWanted_ = false;
    // With the number of threads left to the scanner, read-ahead runs only
    // while folders take long to open or read: the first scan of a disk. A
    // walk of folders in memory is faster on one thread.
    bool adaptive_ = false;
    bool aheadOn_ = false;
    int64_t openNanos_ = 0; // how long the walk's own opens took of late
    uint32_t sinceLook_ = 0;
    void Adapt(int64_t openNanos);
};

} // namespace fernwick

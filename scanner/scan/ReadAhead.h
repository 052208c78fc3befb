// Folders read ahead of the walk. A few threads open the folders the walk will
// enter next, in the order it will enter them, read the first part of each
// listing and the details of the files in it that the walk will report. The
// walk sees none of this: it gets its listings from a ListingSource
// (ListingSource.h), which takes each folder over when the walk gets there,
// after checking that the name still leads to it; whatever it cannot take,
// the walk reads itself as before. So the events, their order and the counts
// are those of a walk on its own.
//
// Bounds, kept in one ReadAheadBudget: at most `readyFolders` listings wait
// for the walk, taking at most `readyBytes` together (give or take one listing
// of at most platform::Folder::kAheadBytes for each thread); read-ahead and
// walk together hold at most `handleBudget` handles (a listing waiting for the
// walk holds none); at most `knownFolders` folders are known ahead. A pause
// stops every thread before its next read; the destructor ends them.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "ReadAhead.h is private to the scanner library"
#endif

#include "FolderWork.h"
#include "Pattern.h"
#include "Platform.h"

#include <atomic>
#include <chrono>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fernwick {

// What read-ahead holds and may hold. Changed under the read-ahead's lock
// only; every change is checked against Holds() in debug builds.
struct ReadAheadBudget {
    // Whole folders a thread takes at once, at most.
    static constexpr std::size_t kBatch = 8;
    // The limits.
    std::size_t readers = 0;          // threads that read ahead
    std::size_t readyLimit = 256;     // listings waiting for the walk
    std::size_t bytesLimit = 8 << 20; // and the memory they take
    std::size_t knownLimit = 16384;   // folders known ahead, read or not
    std::size_t handleLimit = 128;    // handles of read-ahead and walk together
    // The counts, of folders known ahead by their state.
    std::size_t queued = 0;  // waiting for a thread
    std::size_t running = 0; // being read, each with a handle (a dropped one until its read ends)
    std::size_t ready = 0;   // read, waiting for the walk without a handle
    std::size_t failed = 0;  // could not be read ahead, left to the walk
    std::size_t bytes = 0;   // the memory the ready listings take
    std::size_t walkHandles = 0;
    std::size_t held = 0; // kept by threads for subfolders to be opened through (as last looked at)
    // The walk reads a folder itself now and then, as one more reader (whole
    // folders handed on: it takes the next one that no thread has started).
    bool walkReads = false;

    std::size_t Known() const { return queued + running + ready + failed; }
    // The anchor's handle, and one for each folder being read; a thread that
    // took several whole folders at once reads one at a time.
    std::size_t Handles() const { return 1 + held + (walkReads ? std::min(running, readers + 1) : running); }
    // Whether a thread may start reading the next folder (besides pause and rest).
    bool MayStart() const {
        return queued > 0 && ready + running < readyLimit && bytes < bytesLimit &&
               Handles() + walkHandles < handleLimit;
    }
    // The invariant. A read starts only while the bytes are under their limit,
    // and adds at most one listing: the reads under way can take them over it
    // by one listing each.
    bool Holds() const {
        const std::size_t walk = walkReads ? 1 : 0;
        return running <= (readers + walk) * (walkReads ? kBatch : 1) && ready + running <= readyLimit + walk &&
               Known() <= knownLimit && (ready > 0 || bytes == 0) &&
               bytes < bytesLimit + readers * platform::Folder::kAheadBytes;
    }
    void Check() const { assert(Holds()); }
};

// The details read ahead of one entry: its place among the entries of the
// first part of its folder's listing ("." and ".." counted), and what Stat
// gave.
struct AheadDetails {
    uint32_t entry = 0;
    platform::EntryStat stat;
};

class ReadAhead {
public:
    struct Settings {
        int threads = 1;
        std::size_t handleBudget = 128;
        std::size_t readyFolders = 256;
        std::size_t readyBytes = 8 << 20;
        std::size_t knownFolders = 16384;
        // Folders deeper than this (the root is level 0) are not entered; 0 for
        // no limit.
        int64_t maxLevel = 0;
        // The names whose details are worth reading; null for every file.
        const PatternList* patterns = nullptr;
        // Folders the walk does not enter, by the path it would show; may be
        // empty.
        std::function<bool(const std::string& path)> excluded;
        // Trees that a tool manages, which the walk does not enter either: the
        // subfolder `name` at `path` as the walk would show it, by its name or
        // path; and a folder whose listing holds the file that marks one (the
        // walk opens it, reads that, and leaves it). Called on the threads;
        // either may be empty.
        std::function<bool(std::string_view name, const std::string& path)> managed;
        std::function<bool(const platform::Folder& folder)> holdsManagedFile;
        // Starts resting (SetIdle(true)): no thread runs before SetIdle(false).
        bool startIdle = false;
        // Whole folders: each folder read is made into a FolderWork by this
        // worker, and its handle and listing go; the walk plays it back
        // without opening it. Null: the first part of the listing and the
        // details of its files wait for the walk, which opens the folder and
        // checks it before it takes them.
        std::shared_ptr<const FolderWorker> worker;
    };

    struct Node;
    using NodePtr = std::shared_ptr<Node>;

    // `root` is the walk's root folder, open, and `rootPath` its path as the
    // walk shows it. Started() is false when read-ahead cannot work here.
    ReadAhead(const platform::Folder& root, const std::string& rootPath, Settings settings);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool Started() const { return usable_; }
    // Folders deeper than this are not known ahead: the walk reads them alone.
    static constexpr int64_t kDeepestKnown = 256;
    const NodePtr& Root() const { return root_; }
    // The threads' own handle on the root, and the path of a node's folder
    // below it ("." for the root): what the walk reaches a folder again by.
    const platform::Folder& Anchor() const { return anchor_; }
    static std::string Relative(const NodePtr& node);

    // What the walk gets for a subfolder it is about to enter: the node to
    // pass on for the folder's own subfolders, and, when `ready`, the folder's
    // listing (for Folder::TakeListing) and the details of the files in it.
    struct Taken {
        NodePtr node;
        bool ready = false;
        platform::Folder folder;
        std::vector<AheadDetails> details;
        // With a worker: the folder made into work, when it could be read
        // so; null when the walk is to read it itself.
        std::unique_ptr<FolderWork> work;
    };
    // The walk enters the subfolder `name` of the folder of `parent` (whose
    // node it got from Take, or Root). Waits while that folder is being read.
    Taken Take(const NodePtr& parent, std::string_view name);
    // The walk read a part of the listing of `node`'s folder itself (Parts()
    // grew): the subfolders in it are read ahead.
    void Discover(const NodePtr& node, const platform::Folder& folder);
    // The walk is done with `node`'s folder, or does not enter it after all:
    // what was read below it goes.
    void Drop(const NodePtr& node);
    // The walk is done with the work it played back and the node of its
    // folder: the threads fill the work again (kept up to a bound) and let
    // the node go, from the heaps they were made on; both are handed over
    // with the counts.
    void GiveBack(std::unique_ptr<FolderWork> work, NodePtr node);

    // No read starts between Pause and Resume; Pause returns when none is
    // under way.
    void Pause();
    void Resume();
    // The walk holds this many handles now.
    void SetWalkHandles(std::size_t count);
    // The process ran out of handles: no read starts while the walk holds as
    // many as now, and those under way have ended when this returns.
    void GiveBackHandles();
    // The walk reads the details of the files it reports: read them ahead.
    void WantDetails() { wantDetails_.store(true, std::memory_order_relaxed); }
    // A node for a folder the walk enters below one it read without read-ahead:
    // `relative` is its path below the root.
    NodePtr Detached(const std::string& path, const std::string& relative, int64_t level);
    // While idle no read starts and the threads end: the kernel serves a
    // process of one thread faster (it takes no reference on a file that no
    // other thread could close meanwhile). Going idle returns when they have
    // ended, after the reads under way; what was read stays until taken or
    // dropped. Leaving idle starts them again.
    void SetIdle(bool idle);
    // Leaves idle with at most `threads` threads (the first ones); SetIdle(false)
    // starts them all.
    void Wake(std::size_t threads);
    // How long reading a folder ahead took of late, in nanoseconds (a moving
    // average); 0 before the first.
    int64_t ReadNanoseconds() const { return readNanos_.load(std::memory_order_relaxed); }
    // Folders read ahead so far.
    int64_t FoldersRead() const { return foldersRead_.load(std::memory_order_relaxed); }
    // The counts as they stand now.
    ReadAheadBudget Budget();

private:
    struct ByPlace {
        bool operator()(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) const;
    };

    // A thread's loop: the next node taken under the lock, its folder read
    // without it, and the reading settled under it again.
    void Work();
    struct ReadFolder {
        platform::Folder folder;
        std::vector<NodePtr> subfolders;
        std::vector<AheadDetails> found;
        std::unique_ptr<FolderWork> work;
        bool ok = false;
    };
    // The node to read next, or null when the thread is to end; the lock is held.
    NodePtr NextNode(std::unique_lock<std::mutex>& lock);
    // Keeps the handle of the folder just read for its subfolders to be
    // opened through, while the handles allow.
    void KeepForSubfolders(ReadFolder& read);
    // Take's steps: the next subfolder of `parent`, read and waiting, taken
    // without the lock; the lock held, waiting for the folder `child` being
    // read (or reading it, or others, meanwhile); a folder not known ahead
    // read by the walk.
    void TakeReady(Node& parent, Taken& taken);
    void WaitForRead(const NodePtr& child, std::unique_lock<std::mutex>& lock);
    void ReadUnknown(Taken& taken, std::unique_lock<std::mutex>& lock);
    // Adds the time since `started` to the moving average of reads.
    void NoteReadTime(std::chrono::steady_clock::time_point started);
    // The first queued node, now being read; the lock is held.
    NodePtr Claim();
    static constexpr std::size_t kBatch = ReadAheadBudget::kBatch;
    // Opens and lists the node's folder, with the details of its wanted files
    // with `details`; no lock needed.
    bool Read(const Node& node, bool details, ReadFolder& read, FolderWorker::Scratch& scratch);
    // With a worker: the whole folder made into work.
    bool ReadWhole(const Node& node, ReadFolder& read, FolderWorker::Scratch& scratch);
    // With a worker, the walk reads the folder of `node` itself, queued or
    // not known yet, as a thread would; the lock is held, and released
    // while it reads.
    void ReadForWalk(const NodePtr& node, std::unique_lock<std::mutex>& lock);
    // The node ready with its reading, or failed; the lock is held.
    void Settle(Node& node, ReadFolder& read);
    // Starts a thread in every empty slot of the first `count`; the lock is held.
    void StartThreads(std::size_t count);
    // Stops every thread and waits for each to end; the lock is not held.
    void StopThreads();
    // Whether a thread may start reading the next folder; the lock is held.
    bool MayStart();
    // Wakes up to `count` sleeping threads; the lock is held.
    void WakeThreads(std::size_t count);
    // The nodes of the subfolders `names` of `parent`, its children from the
    // `first`th on, made without the lock by the one thread that adds to them
    // (the thread reading the folder, or the walk listing it itself).
    static std::vector<NodePtr> NewChildren(const Node& parent, std::size_t first,
                                            const std::vector<std::string>& names);
    // Adds the nodes `made` by NewChildren (with `first`) to `parent`, as many
    // as may be known; the lock is held.
    void AddChildren(Node& parent, std::size_t first, std::vector<NodePtr>& made);
    // Every node is made here: the folder `name` at `path` as the walk shows
    // it, `relative` below the root, at `place` in the walk's order. Its
    // serial, which orders nodes of one place, is given under the lock (or
    // while no thread runs yet) by MakeNode and AddChildren.
    static NodePtr NewNode(std::string name, std::string path, std::string relative, std::string place, int64_t level);
    NodePtr MakeNode(std::string name, std::string path, std::string relative, std::string place, int64_t level);
    // The node of the subfolder `name` of `parent`, the `index`th of its
    // subfolders.
    static NodePtr NewChild(const Node& parent, std::string_view name, std::size_t index);
    NodePtr MakeChild(const Node& parent, std::string_view name, std::size_t index);
    // The subfolders in the part of `folder`'s listing read last that the walk
    // will enter; no lock needed.
    std::vector<std::string> SubfoldersToEnter(const Node& node, const platform::Folder& folder,
                                               bool checkManaged = true) const;
    void DropBelow(Node& node, std::vector<platform::Folder>& closing);
    bool Wanted(std::string_view name) const;

    Settings settings_;
    platform::Folder anchor_; // a handle of the root's own for the threads
    NodePtr root_;

    std::mutex mutex_;
    std::condition_variable work_; // for the threads: something to read, or the end
    std::condition_variable done_; // for the walk: a read ended
    bool walkWaits_ = false;
    // Waiting to be read: a heap, the first in the walk's order on top. A node
    // taken or dropped while queued stays in it, no longer Queued, until it
    // comes to the top or the heap is rebuilt (Unqueue).
    std::vector<NodePtr> queue_;
    void Enqueue(NodePtr node);
    NodePtr PopQueued();
    void Unqueue();
    // With a worker, the folders the walk took without the lock, whose counts
    // it gives back under the lock now and then (FlushTaken).
    std::size_t takenReady_ = 0, takenBytes_ = 0;
    static constexpr std::size_t kTakenBetweenCounts = 32;
    // Work given back: the walk's, then under the lock the threads'.
    std::vector<std::unique_ptr<FolderWork>> given_, spare_;
    std::vector<NodePtr> givenNodes_, spentNodes_;
    static constexpr std::size_t kSpare = 256, kSpareBytes = 16 << 10;
    void FlushTaken();
    ReadAheadBudget budget_;
    std::size_t sleeping_ = 0; // threads waiting for something to read
    uint64_t serial_ = 0;
    bool paused_ = false;
    // With a worker: as many folders wait for the walk as may, and no thread
    // starts another before it has taken half of them (NoteTaken).
    bool full_ = false;
    void NoteTaken();
    bool stopping_ = false;
    std::atomic<bool> pauseAsked_{false};
    std::atomic<bool> wantDetails_{false};
    std::atomic<int64_t> foldersRead_{0};
    std::atomic<int64_t> readNanos_{0};
    bool idle_ = false;
    bool usable_ = false;
    bool spin_ = true; // the walk waits for a folder being read awake, for a while
    // Handles kept for subfolders, and how many may be.
    std::shared_ptr<std::atomic<int>> held_ = std::make_shared<std::atomic<int>>(0);
    int heldLimit_ = 0;
    // What the walk keeps for the folders it reads itself.
    FolderWorker::Scratch walkScratch_;

    // One slot for each thread that reads ahead, empty while idle; only the
    // walk's thread starts and ends them.
    std::vector<std::thread> threads_;
};

} // namespace fernwick

#include "ReadAhead.h"

#include "Paths.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <system_error>

namespace fernwick {

struct ReadAhead::Node {
    enum class State {
        Queued,  // waiting for a thread
        Running, // being read
        Ready,   // read, waiting for the walk
        Failed,  // could not be read ahead: the walk opens it itself
        Taken,   // the walk's
        Dropped, // not needed after all
    };

    std::string name;
    std::string path;     // as the walk shows it
    std::string relative; // below the root
    // Its place in the walk's order: a four-byte index per level, so that the
    // byte order of places is the order in which the walk enters folders.
    std::string place;
    uint64_t serial = 0;
    int64_t level = 0;
    // Changed under the lock only; read without it while the walk waits.
    std::atomic<State> state{State::Taken};
    // Whole folders: whoever reads it first, of the thread that took it with
    // others and the walk that needs it now.
    std::atomic<bool> started{false};
    // Whole folders: the handle of the folder it is listed in, kept by the
    // thread that read that folder, to open it through by its name alone;
    // null: it is opened below the root by its path.
    mutable std::shared_ptr<const platform::Folder> parentHandle;

    // Subfolders in listing order; a slot is emptied when the walk takes it.
    std::vector<NodePtr> children;
    std::size_t nextChild = 0;

    // What was read, while Ready.
    platform::Folder folder;
    platform::EntryStat self;
    std::vector<AheadDetails> details;
    std::unique_ptr<FolderWork> work;
};

namespace {

// An index in as few bytes as keep the order of places: the first byte tells
// the length (below 0x80 one byte, then two, three, five), and a longer code
// starts above every shorter one, so that places compare byte by byte as
// their indices do. Most places fit in a string's own room.
void AppendIndex(std::string& place, std::size_t index) {
    const auto i = static_cast<uint32_t>(std::min<std::size_t>(index, UINT32_MAX));
    if (i < 0x80) {
        place.push_back(static_cast<char>(i));
    } else if (i < 0x4000) {
        const char bytes[2] = {static_cast<char>(0x80 | (i >> 8)), static_cast<char>(i)};
        place.append(bytes, 2);
    } else if (i < 0x200000) {
        const char bytes[3] = {static_cast<char>(0xC0 | (i >> 16)), static_cast<char>(i >> 8), static_cast<char>(i)};
        place.append(bytes, 3);
    } else {
        const char bytes[5] = {static_cast<char>(0xE0), static_cast<char>(i >> 24), static_cast<char>(i >> 16),
                               static_cast<char>(i >> 8), static_cast<char>(i)};
        place.append(bytes, 5);
    }
}

} // namespace

bool ReadAhead::ByPlace::operator()(const NodePtr& a, const NodePtr& b) const {
    if (const int c = a->place.compare(b->place); c != 0)
        return c < 0;
    return a->serial < b->serial;
}

void ReadAhead::Enqueue(NodePtr node) {
    queue_.push_back(std::move(node));
    std::push_heap(queue_.begin(), queue_.end(), [](const NodePtr& a, const NodePtr& b) { return ByPlace()(b, a); });
}

ReadAhead::NodePtr ReadAhead::PopQueued() {
    // MayStart saw one queued: it is in the heap, below what left the queue.
    for (;;) {
        std::pop_heap(queue_.begin(), queue_.end(), [](const NodePtr& a, const NodePtr& b) { return ByPlace()(b, a); });
        NodePtr node = std::move(queue_.back());
        queue_.pop_back();
        if (node->state == Node::State::Queued)
            return node;
    }
}

void ReadAhead::Unqueue() {
    // The node left the queue by its state; the heap drops such nodes as they
    // come up, and all at once when they outnumber those still queued.
    if (queue_.size() < 2 * budget_.queued + 256)
        return;
    std::erase_if(queue_, [](const NodePtr& n) { return n->state != Node::State::Queued; });
    std::make_heap(queue_.begin(), queue_.end(), [](const NodePtr& a, const NodePtr& b) { return ByPlace()(b, a); });
}

ReadAhead::ReadAhead(const platform::Folder& root, const std::string& rootPath, Settings settings)
    : settings_(std::move(settings)) {
    // Whole folders need the paths of their nodes only for the folders left
    // out by their paths and for the checks of leftover kinds.
    const bool paths = !settings_.worker || settings_.excluded || settings_.managed || settings_.worker->NeedsPaths();
    root_ = MakeNode({}, paths ? rootPath : std::string(), {}, {}, 0);
    if (settings_.threads <= 1 || !root.Duplicate(anchor_))
        return;
    budget_.readyLimit = settings_.readyFolders;
    budget_.bytesLimit = settings_.readyBytes;
    budget_.knownLimit = settings_.knownFolders;
    budget_.handleLimit = settings_.handleBudget;
    // Nothing is queued before the walk hands on the root's subfolders: no
    // thread reads the budget before that.
    budget_.readers = static_cast<std::size_t>(settings_.threads - 1);
    budget_.walkReads = settings_.worker != nullptr;
    // Handles kept for subfolders to be opened through: a share of the budget,
    // and of what the process may hold.
    heldLimit_ = std::min<int>(static_cast<int>(settings_.handleBudget / 2), platform::HandleLimit() / 4 - 4);
    // On one core the thread reading what the walk waits for runs only once
    // the walk sleeps.
    spin_ = platform::UsableCores() > 1;
    threads_.resize(budget_.readers);
    idle_ = settings_.startIdle;
    if (idle_) {
        usable_ = true;
        return;
    }
    try {
        std::lock_guard lock(mutex_);
        StartThreads(threads_.size());
    } catch (...) {
        // A thread left running as the members go would end the process:
        // those started stop before the exception goes on.
        StopThreads();
        throw;
    }
    // Fewer threads than asked for still read ahead; none is a walk on its own.
    usable_ = std::any_of(threads_.begin(), threads_.end(), [](const std::thread& t) { return t.joinable(); });
}

void ReadAhead::StartThreads(std::size_t count) {
    for (std::size_t i = 0; i < std::min(count, threads_.size()); ++i) {
        std::thread& t = threads_[i];
        if (t.joinable())
            continue;
        // The system may refuse a thread (too many for the user or the
        // process, no memory for its stack): it is left to the next start,
        // and those that run read ahead meanwhile. Short of memory for the
        // thread's own record (std::bad_alloc) the process is, not the
        // system's threads: that ends the scan, as it does anywhere else in
        // the walk. The function run copies only `this` and cannot throw.
        try {
            t = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }
}

ReadAhead::~ReadAhead() { StopThreads(); }

std::string ReadAhead::Relative(const NodePtr& node) {
    if (!node)
        return {};
    return node->relative.empty() ? std::string(".") : node->relative;
}

void ReadAhead::StopThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pauseAsked_.store(true, std::memory_order_relaxed);
    }
    work_.notify_all();
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
}

bool ReadAhead::Wanted(std::string_view name) const {
    const PatternList* patterns = settings_.patterns;
    if (!patterns || !patterns->UseFilter())
        return true;
    return patterns->FirstMatch(name) < patterns->Size();
}

std::vector<std::string> ReadAhead::SubfoldersToEnter(const Node& node, const platform::Folder& folder,
                                                      bool checkManaged) const {
    std::vector<std::string> names;
    if (settings_.maxLevel != 0 && node.level + 1 > settings_.maxLevel)
        return names;
    // The root is walked whatever it holds.
    if (checkManaged && node.level > 0 && settings_.holdsManagedFile && settings_.holdsManagedFile(folder))
        return names;
    std::size_t cursor = 0;
    std::string_view name;
    Kind kind;
    while (folder.Peek(cursor, name, kind)) {
        if (kind != Kind::Folder || name == "." || name == ".." || IsStagingFolderName(name))
            continue;
        if (!settings_.excluded && !settings_.managed) {
            names.emplace_back(name);
            continue;
        }
        const std::string path = paths::Join(node.path, name);
        if (settings_.excluded && settings_.excluded(path))
            continue;
        if (settings_.managed && settings_.managed(name, path))
            continue;
        names.emplace_back(name);
    }
    return names;
}

ReadAhead::NodePtr ReadAhead::NewNode(std::string name, std::string path, std::string relative, std::string place,
                                      int64_t level) {
    auto node = std::make_shared<Node>();
    node->name = std::move(name);
    node->path = std::move(path);
    node->relative = std::move(relative);
    node->place = std::move(place);
    node->level = level;
    return node;
}

ReadAhead::NodePtr ReadAhead::MakeNode(std::string name, std::string path, std::string relative, std::string place,
                                       int64_t level) {
    NodePtr node = NewNode(std::move(name), std::move(path), std::move(relative), std::move(place), level);
    node->serial = ++serial_;
    return node;
}

ReadAhead::NodePtr ReadAhead::NewChild(const Node& parent, std::string_view name, std::size_t index) {
    std::string place = parent.place;
    AppendIndex(place, index);
    std::string relative =
        parent.relative.empty() ? std::string(name) : parent.relative + kSeparator + std::string(name);
    // A node without a path (whole folders that need none) has children
    // without one.
    std::string path = parent.path.empty() ? std::string() : paths::Join(parent.path, name);
    return NewNode(std::string(name), std::move(path), std::move(relative), std::move(place), parent.level + 1);
}

ReadAhead::NodePtr ReadAhead::MakeChild(const Node& parent, std::string_view name, std::size_t index) {
    NodePtr node = NewChild(parent, name, index);
    node->serial = ++serial_;
    return node;
}

std::vector<ReadAhead::NodePtr> ReadAhead::NewChildren(const Node& parent, std::size_t first,
                                                       const std::vector<std::string>& names) {
    std::vector<NodePtr> made;
    made.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        made.push_back(NewChild(parent, names[i], first + i));
    return made;
}

void ReadAhead::AddChildren(Node& parent, std::size_t first, std::vector<NodePtr>& made) {
    assert(parent.children.size() == first);
    (void)first;
    std::size_t added = 0;
    for (auto& child : made) {
        if (budget_.Known() >= budget_.knownLimit)
            break; // the walk reads the rest itself
        child->serial = ++serial_;
        child->state = Node::State::Queued;
        ++budget_.queued;
        Enqueue(child);
        parent.children.push_back(std::move(child));
        ++added;
    }
    budget_.Check();
    WakeThreads(added);
}

void ReadAhead::WakeThreads(std::size_t count) {
    if (settings_.worker && (sleeping_ == 0 || !MayStart()))
        return; // a wake costs the waker a system call: only when one can start
    // Only sleeping threads need waking; one that works comes back for more.
    for (std::size_t i = 0; i < std::min(count, sleeping_); ++i)
        work_.notify_one();
}

bool ReadAhead::MayStart() {
    budget_.held = static_cast<std::size_t>(held_->load(std::memory_order_relaxed));
    return !paused_ && !idle_ && !full_ && budget_.MayStart();
}

void ReadAhead::NoteTaken() {
    // Whole folders come in bursts: the threads stop when as many wait as
    // may, and start again, all of them, once the walk has taken half, not
    // for each folder it takes (a wake costs a system call on either side).
    if (full_ && budget_.ready + budget_.running <= budget_.readyLimit / 2) {
        full_ = false;
        if (sleeping_ > 0 && MayStart())
            work_.notify_all();
    }
}

ReadAheadBudget ReadAhead::Budget() {
    std::lock_guard lock(mutex_);
    FlushTaken();
    return budget_;
}

void ReadAhead::Work() {
    FolderWorker::Scratch scratch;
    std::vector<NodePtr> batch, spent;
    std::vector<ReadFolder> reads;
    std::unique_lock lock(mutex_);
    for (;;) {
        const NodePtr node = NextNode(lock);
        if (!node)
            return;
        const bool details = wantDetails_.load(std::memory_order_relaxed);
        if (!settings_.worker) {
            lock.unlock();
            ReadFolder read;
            read.ok = Read(*node, details, read, scratch);
            lock.lock();
            Settle(*node, read);
            continue;
        }
        // Whole folders in memory take a few microseconds each: a thread
        // takes the next few at once, while there are more than enough for
        // every thread, so that the threads meet at the lock less often.
        batch.assign(1, node);
        while (batch.size() < kBatch && budget_.queued > budget_.readers && MayStart())
            batch.push_back(Claim());
        while (scratch.spare.size() < batch.size() && !spare_.empty()) {
            scratch.spare.push_back(std::move(spare_.back()));
            spare_.pop_back();
        }
        spent.swap(spentNodes_);
        lock.unlock();
        spent.clear(); // the nodes the walk is done with go, off its thread
        reads.resize(batch.size());
        std::array<bool, kBatch> mine{};
        for (std::size_t i = 0; i < batch.size(); ++i) {
            reads[i] = ReadFolder();
            // The walk may have come for it meanwhile, and read it itself.
            if (batch[i]->started.exchange(true, std::memory_order_acq_rel))
                continue;
            mine[i] = true;
            // A pause or the end leaves the rest to the walk.
            reads[i].ok = !pauseAsked_.load(std::memory_order_relaxed) && Read(*batch[i], false, reads[i], scratch);
        }
        lock.lock();
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (mine[i])
                Settle(*batch[i], reads[i]);
        batch.clear();
        reads.clear();
    }
}

ReadAhead::NodePtr ReadAhead::Claim() {
    NodePtr node = PopQueued();
    node->state = Node::State::Running;
    --budget_.queued;
    ++budget_.running;
    budget_.Check();
    if (settings_.worker && budget_.ready + budget_.running >= budget_.readyLimit)
        full_ = true;
    return node;
}

ReadAhead::NodePtr ReadAhead::NextNode(std::unique_lock<std::mutex>& lock) {
    while (!stopping_ && !MayStart()) {
        if (idle_)
            return nullptr;
        ++sleeping_;
        work_.wait(lock);
        --sleeping_;
    }
    if (stopping_)
        return nullptr;
    return Claim();
}

bool ReadAhead::ReadWhole(const Node& node, ReadFolder& read, FolderWorker::Scratch& scratch) {
    // Work the walk gave back, filled again: no memory to allocate, and none
    // that the walk's thread frees from this thread's heap.
    std::unique_ptr<FolderWork> work;
    if (!scratch.spare.empty()) {
        work = std::move(scratch.spare.back());
        scratch.spare.pop_back();
        work->Clear();
    } else {
        work = std::make_unique<FolderWork>();
    }
    const auto started = std::chrono::steady_clock::now();
    // Through the handle its parent's thread kept, by its name, as the walk
    // alone opens a folder; else below the root by its path.
    const std::shared_ptr<const platform::Folder> parent = std::move(node.parentHandle);
    const bool opened = parent ? read.folder.ReadBelow(*parent, node.name, node.name, work->self)
                               : read.folder.ReadBelow(anchor_, node.relative, node.name, work->self);
    if (!opened)
        return false;
    NoteReadTime(started);
    if (node.level > 0 && settings_.holdsManagedFile && settings_.holdsManagedFile(read.folder)) {
        // A tree a tool manages, known by a file in it: neither entered nor reported.
        work->entered = false;
    } else {
        const std::vector<std::string> names = SubfoldersToEnter(node, read.folder, false);
        if (!settings_.worker->Process(node.path, read.folder, names, *work, scratch))
            return false;
        // A node holds the path and place of its folder, and the walk holds
        // those of every folder above it: deeper than this the walk reads
        // alone, so that a chain of folders costs no more than its levels.
        if (node.level < kDeepestKnown)
            read.subfolders = NewChildren(node, 0, names);
        if (!read.subfolders.empty())
            KeepForSubfolders(read);
    }
    read.folder = platform::Folder(); // handle and listing go: the work holds what the walk needs
    read.work = std::move(work);
    return true;
}

bool ReadAhead::Read(const Node& node, bool details, ReadFolder& read, FolderWorker::Scratch& scratch) {
    if (settings_.worker)
        return ReadWhole(node, read, scratch);
    const auto started = std::chrono::steady_clock::now();
    if (!read.folder.OpenAhead(anchor_, node.relative))
        return false;
    NoteReadTime(started);
    // A folder being read has no children yet: they come from this read.
    if (node.level < kDeepestKnown)
        read.subfolders = NewChildren(node, 0, SubfoldersToEnter(node, read.folder));
    std::size_t cursor = 0;
    std::string_view name;
    Kind kind;
    for (uint32_t entry = 0; details && read.folder.Peek(cursor, name, kind); ++entry) {
        if (kind == Kind::Folder || !Wanted(name))
            continue;
        // A pause or the end stops the reading here; the walk reads the
        // rest itself.
        if (pauseAsked_.load(std::memory_order_relaxed))
            break;
        AheadDetails d;
        d.entry = entry;
        if (read.folder.Stat(name, d.stat))
            read.found.push_back(std::move(d));
    }
    read.folder.Drain(); // the handle goes back; the listing stays
    return true;
}

void ReadAhead::Settle(Node& node, ReadFolder& read) {
    --budget_.running;
    if (read.ok && node.state == Node::State::Running && !stopping_) {
        budget_.bytes += read.work ? read.work->Bytes() : read.folder.ListingBytes();
        node.folder = std::move(read.folder);
        node.details = std::move(read.found);
        node.work = std::move(read.work);
        ++budget_.ready;
        foldersRead_.fetch_add(1, std::memory_order_relaxed);
        AddChildren(node, 0, read.subfolders);
        // Last: the walk may take a folder it sees ready without the lock.
        node.state.store(Node::State::Ready, std::memory_order_release);
    } else if (node.state != Node::State::Dropped) {
        node.state = Node::State::Failed;
        ++budget_.failed;
    }
    budget_.Check();
    if (walkWaits_)
        done_.notify_one();
    if (MayStart())
        WakeThreads(1);
}

void ReadAhead::GiveBack(std::unique_ptr<FolderWork> work, NodePtr node) {
    // The work of a large folder goes: what waits to be filled again is kept
    // at the size of most folders.
    if (work && given_.size() < kSpare && work->Bytes() <= kSpareBytes)
        given_.push_back(std::move(work));
    // Only with threads to take them; otherwise the walk lets it go here.
    if (node && !threads_.empty())
        givenNodes_.push_back(std::move(node));
}

void ReadAhead::FlushTaken() {
    budget_.ready -= takenReady_;
    budget_.bytes -= takenBytes_;
    takenReady_ = takenBytes_ = 0;
    for (auto& work : given_)
        if (spare_.size() < kSpare)
            spare_.push_back(std::move(work));
    given_.clear();
    spentNodes_.insert(spentNodes_.end(), std::make_move_iterator(givenNodes_.begin()),
                       std::make_move_iterator(givenNodes_.end()));
    givenNodes_.clear();
    budget_.Check();
    NoteTaken();
}

ReadAhead::Taken ReadAhead::Take(const NodePtr& parent, std::string_view name) {
    Taken taken;
    Node& p = *parent;
    if (p.level >= kDeepestKnown)
        return taken; // no node: the walk reads it and what lies below it alone
    if (settings_.worker && p.nextChild < p.children.size() && p.children[p.nextChild] &&
        p.children[p.nextChild]->state.load(std::memory_order_acquire) == Node::State::Ready &&
        p.children[p.nextChild]->name == name) {
        TakeReady(p, taken);
        return taken;
    }
    std::unique_lock lock(mutex_);
    if (settings_.worker)
        FlushTaken();
    if (p.nextChild < p.children.size() && p.children[p.nextChild] && p.children[p.nextChild]->name == name) {
        NodePtr child = std::move(p.children[p.nextChild]);
        ++p.nextChild;
        if (child->state == Node::State::Queued) {
            Unqueue();
            --budget_.queued;
            // No thread has started it: the walk reads it now, as one would.
            if (settings_.worker && !stopping_)
                ReadForWalk(child, lock);
        }
        if (child->state == Node::State::Running)
            WaitForRead(child, lock);
        if (child->state == Node::State::Ready) {
            taken.ready = true;
            budget_.bytes -= child->work ? child->work->Bytes() : child->folder.ListingBytes();
            taken.folder = std::move(child->folder);
            taken.details = std::move(child->details);
            taken.work = std::move(child->work);
            --budget_.ready;
            if (settings_.worker)
                NoteTaken();
            else if (MayStart())
                WakeThreads(1);
        } else if (child->state == Node::State::Failed) {
            --budget_.failed;
        }
        budget_.Check();
        child->state = Node::State::Taken;
        child->parentHandle.reset();
        taken.node = std::move(child);
        return taken;
    }
    // Not known ahead (its kind came only with a look of its own, or there was
    // no room): a node of its own, so that what lies below it is read ahead.
    taken.node = MakeChild(p, name, p.nextChild);
    if (settings_.worker && usable_ && !stopping_)
        ReadUnknown(taken, lock);
    return taken;
}

void ReadAhead::TakeReady(Node& parent, Taken& taken) {
    // Read and waiting: no thread touches it again, and only this one changes
    // the children of a folder it took (Settle published them with the
    // state). The counts follow under the lock, every so often.
    NodePtr child = std::move(parent.children[parent.nextChild]);
    ++parent.nextChild;
    taken.ready = true;
    taken.work = std::move(child->work);
    takenBytes_ += taken.work->Bytes();
    child->state.store(Node::State::Taken, std::memory_order_relaxed);
    taken.node = std::move(child);
    if (++takenReady_ >= kTakenBetweenCounts) {
        std::lock_guard lock(mutex_);
        FlushTaken();
    }
}

void ReadAhead::WaitForRead(const NodePtr& child, std::unique_lock<std::mutex>& lock) {
    // Taken by a thread with others and not started yet: the walk reads it now.
    if (settings_.worker && !child->started.exchange(true, std::memory_order_acq_rel)) {
        lock.unlock();
        ReadFolder read;
        read.ok = ReadWhole(*child, read, walkScratch_);
        lock.lock();
        Settle(*child, read);
    }
    // With a worker, the walk reads the folders queued next while the one it
    // needs is being read, as one more thread would.
    budget_.held = static_cast<std::size_t>(held_->load(std::memory_order_relaxed));
    while (settings_.worker && child->state == Node::State::Running && budget_.queued > 0 && !paused_ && !stopping_ &&
           budget_.Handles() + budget_.walkHandles < budget_.handleLimit) {
        const NodePtr next = PopQueued();
        --budget_.queued;
        ReadForWalk(next, lock);
    }
    if (spin_ && child->state == Node::State::Running) {
        // A folder in the cache takes some microseconds to read: wait for it
        // awake rather than go to sleep and be woken.
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        for (int spin = 0; child->state.load(std::memory_order_acquire) == Node::State::Running; ++spin) {
            if ((spin & 1023) == 1023 && std::chrono::steady_clock::now() > until)
                break;
            // Mostly a look at the state alone: a yield is a system call, and
            // the thread reading it runs on another core.
            if ((spin & 4095) == 4095)
                std::this_thread::yield();
        }
        lock.lock();
    }
    if (child->state == Node::State::Running) {
        walkWaits_ = true;
        done_.wait(lock, [&] { return child->state != Node::State::Running; });
        walkWaits_ = false;
    }
}

void ReadAhead::ReadUnknown(Taken& taken, std::unique_lock<std::mutex>& lock) {
    Node& child = *taken.node;
    ReadForWalk(taken.node, lock);
    if (child.state == Node::State::Ready) {
        taken.ready = true;
        budget_.bytes -= child.work->Bytes();
        taken.work = std::move(child.work);
        --budget_.ready;
    } else if (child.state == Node::State::Failed) {
        --budget_.failed;
    }
    budget_.Check();
    child.state = Node::State::Taken;
}

void ReadAhead::KeepForSubfolders(ReadFolder& read) {
    // The handle counts among those being read until this read is settled,
    // and among those kept after: holding it adds none.
    if (held_->fetch_add(1, std::memory_order_relaxed) >= heldLimit_) {
        held_->fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    read.folder.ForgetListing();
    auto counter = held_;
    std::shared_ptr<const platform::Folder> handle(new platform::Folder(std::move(read.folder)),
                                                   [counter](const platform::Folder* folder) {
                                                       delete folder;
                                                       counter->fetch_sub(1, std::memory_order_relaxed);
                                                   });
    for (auto& child : read.subfolders)
        child->parentHandle = handle;
}

void ReadAhead::NoteReadTime(std::chrono::steady_clock::time_point started) {
    const int64_t took =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
    // Races between threads only blur the average.
    const int64_t was = readNanos_.load(std::memory_order_relaxed);
    readNanos_.store(was == 0 ? took : was + (took - was) / 16, std::memory_order_relaxed);
}

void ReadAhead::ReadForWalk(const NodePtr& node, std::unique_lock<std::mutex>& lock) {
    node->started.store(true, std::memory_order_relaxed);
    node->state = Node::State::Running;
    ++budget_.running;
    budget_.Check();
    lock.unlock();
    ReadFolder read;
    read.ok = ReadWhole(*node, read, walkScratch_);
    lock.lock();
    Settle(*node, read);
}

void ReadAhead::Wake(std::size_t threads) {
    if (!usable_)
        return;
    std::lock_guard lock(mutex_);
    idle_ = false;
    StartThreads(threads);
    work_.notify_all();
}

ReadAhead::NodePtr ReadAhead::Detached(const std::string& path, const std::string& relative, int64_t level) {
    std::lock_guard lock(mutex_);
    // No place: before everything known so far, as the walk is below it now.
    return MakeNode({}, path, relative, {}, level);
}

void ReadAhead::SetIdle(bool idle) {
    if (!idle) {
        Wake(threads_.size());
        return;
    }
    if (!usable_)
        return;
    {
        std::lock_guard lock(mutex_);
        idle_ = true;
    }
    // The sleeping threads wake to end; those reading end after their read.
    work_.notify_all();
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
}

void ReadAhead::Discover(const NodePtr& node, const platform::Folder& folder) {
    if (!usable_ || node->level >= kDeepestKnown)
        return;
    const auto names = SubfoldersToEnter(*node, folder);
    if (names.empty())
        return;
    // Only the walk's thread adds to the children of a folder it lists itself.
    const std::size_t first = node->children.size();
    std::vector<NodePtr> made = NewChildren(*node, first, names);
    std::lock_guard lock(mutex_);
    AddChildren(*node, first, made);
}

void ReadAhead::DropBelow(Node& node, std::vector<platform::Folder>& closing) {
    for (auto& child : node.children) {
        if (!child)
            continue;
        switch (child->state.load()) {
        case Node::State::Queued: --budget_.queued; break;
        case Node::State::Running: break; // its thread finds it dropped
        case Node::State::Ready:
            budget_.bytes -= child->work ? child->work->Bytes() : child->folder.ListingBytes();
            closing.push_back(std::move(child->folder));
            child->work.reset();
            --budget_.ready;
            break;
        case Node::State::Failed: --budget_.failed; break;
        case Node::State::Taken:
        case Node::State::Dropped: break;
        }
        // A node being read keeps the handle it opens through: its thread
        // lets it go.
        if (child->state != Node::State::Running)
            child->parentHandle.reset();
        if (child->state != Node::State::Taken)
            child->state = Node::State::Dropped;
        DropBelow(*child, closing);
    }
    node.children.clear();
    node.nextChild = 0;
}

void ReadAhead::Drop(const NodePtr& node) {
    if (!node || node->children.empty())
        return;
    // Every subfolder taken, as the walk takes those of a folder it played
    // back: nothing below it is left to drop. Only the walk's thread changes
    // the children of a folder once it took it.
    if (settings_.worker && node->nextChild == node->children.size() &&
        std::all_of(node->children.begin(), node->children.end(), [](const NodePtr& c) { return !c; }))
        return;
    std::vector<platform::Folder> closing;
    std::lock_guard lock(mutex_);
    FlushTaken();
    DropBelow(*node, closing);
    budget_.Check();
    if (MayStart())
        work_.notify_all();
}

void ReadAhead::Pause() {
    std::unique_lock lock(mutex_);
    FlushTaken();
    paused_ = true;
    pauseAsked_.store(true, std::memory_order_relaxed);
    walkWaits_ = true;
    done_.wait(lock, [this] { return budget_.running == 0; });
    walkWaits_ = false;
}

void ReadAhead::Resume() {
    std::lock_guard lock(mutex_);
    paused_ = false;
    pauseAsked_.store(stopping_, std::memory_order_relaxed);
    work_.notify_all();
}

void ReadAhead::SetWalkHandles(std::size_t count) {
    if (!usable_)
        return;
    if (idle_) {
        // No thread runs while idle (only this thread starts them, under the
        // lock): nothing to wake. The walk tells its handles at every folder,
        // so this saves it a lock each time.
        budget_.walkHandles = count;
        return;
    }
    // The count changes seldom while folders are played back, and is told at
    // every folder.
    if (settings_.worker && count == budget_.walkHandles)
        return;
    std::lock_guard lock(mutex_);
    const bool fewer = count < budget_.walkHandles;
    budget_.walkHandles = count;
    if (fewer && MayStart())
        WakeThreads(1);
}

void ReadAhead::GiveBackHandles() {
    if (!usable_)
        return;
    std::unique_lock lock(mutex_);
    // Only the anchor's handle stays beside the walk's.
    budget_.handleLimit = std::min(budget_.handleLimit, budget_.walkHandles + 1);
    walkWaits_ = true;
    done_.wait(lock, [this] { return budget_.running == 0; });
    walkWaits_ = false;
}

} // namespace fernwick

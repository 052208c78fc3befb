#include "ReadAhead.h"

#include "Paths.h"

#include <algorithm>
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

    // Subfolders in listing order; a slot is emptied when the walk takes it.
    std::vector<NodePtr> children;
    std::size_t nextChild = 0;

    // What was read, while Ready.
    platform::Folder folder;
    platform::EntryStat self;
    std::vector<AheadDetails> details;
};

namespace {

void AppendIndex(std::string& place, std::size_t index) {
    const auto i = static_cast<uint32_t>(std::min<std::size_t>(index, UINT32_MAX));
    const char bytes[4] = {static_cast<char>(i >> 24), static_cast<char>(i >> 16), static_cast<char>(i >> 8),
                           static_cast<char>(i)};
    place.append(bytes, 4);
}

} // namespace

bool ReadAhead::ByPlace::operator()(const NodePtr& a, const NodePtr& b) const {
    if (const int c = a->place.compare(b->place); c != 0)
        return c < 0;
    return a->serial < b->serial;
}

ReadAhead::ReadAhead(const platform::Folder& root, const std::string& rootPath, Settings settings)
    : settings_(std::move(settings)) {
    root_ = MakeNode({}, rootPath, {}, {}, 0);
    if (settings_.threads <= 1 || !root.Duplicate(anchor_))
        return;
    budget_.readyLimit = settings_.readyFolders;
    budget_.bytesLimit = settings_.readyBytes;
    budget_.knownLimit = settings_.knownFolders;
    budget_.handleLimit = settings_.handleBudget;
    // Nothing is queued before the walk hands on the root's subfolders: no
    // thread reads the budget before that.
    budget_.readers = static_cast<std::size_t>(settings_.threads - 1);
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

std::vector<std::string> ReadAhead::SubfoldersToEnter(const Node& node, const platform::Folder& folder) const {
    std::vector<std::string> names;
    if (settings_.maxLevel != 0 && node.level + 1 > settings_.maxLevel)
        return names;
    // The root is walked whatever it holds.
    if (node.level > 0 && settings_.holdsManagedFile && settings_.holdsManagedFile(folder))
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
    return NewNode(std::string(name), paths::Join(parent.path, name), std::move(relative), std::move(place),
                   parent.level + 1);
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
        queue_.insert(child);
        parent.children.push_back(std::move(child));
        ++added;
    }
    budget_.Check();
    WakeThreads(added);
}

void ReadAhead::WakeThreads(std::size_t count) {
    // Only sleeping threads need waking; one that works comes back for more.
    for (std::size_t i = 0; i < std::min(count, sleeping_); ++i)
        work_.notify_one();
}

bool ReadAhead::MayStart() const { return !paused_ && !idle_ && budget_.MayStart(); }

ReadAheadBudget ReadAhead::Budget() {
    std::lock_guard lock(mutex_);
    return budget_;
}

void ReadAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const NodePtr node = NextNode(lock);
        if (!node)
            return;
        const bool details = wantDetails_.load(std::memory_order_relaxed);
        lock.unlock();
        ReadFolder read;
        read.ok = Read(*node, details, read);
        lock.lock();
        Settle(*node, read);
    }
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
    NodePtr node = *queue_.begin();
    queue_.erase(queue_.begin());
    node->state = Node::State::Running;
    --budget_.queued;
    ++budget_.running;
    budget_.Check();
    return node;
}

bool ReadAhead::Read(const Node& node, bool details, ReadFolder& read) {
    const auto started = std::chrono::steady_clock::now();
    if (!read.folder.OpenAhead(anchor_, node.relative))
        return false;
    const int64_t took =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
    // Races between threads only blur the average.
    const int64_t was = readNanos_.load(std::memory_order_relaxed);
    readNanos_.store(was == 0 ? took : was + (took - was) / 16, std::memory_order_relaxed);
    // A folder being read has no children yet: they come from this read.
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
        node.state = Node::State::Ready;
        budget_.bytes += read.folder.ListingBytes();
        node.folder = std::move(read.folder);
        node.details = std::move(read.found);
        ++budget_.ready;
        foldersRead_.fetch_add(1, std::memory_order_relaxed);
        AddChildren(node, 0, read.subfolders);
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

ReadAhead::Taken ReadAhead::Take(const NodePtr& parent, std::string_view name) {
    Taken taken;
    std::unique_lock lock(mutex_);
    Node& p = *parent;
    if (p.nextChild < p.children.size() && p.children[p.nextChild] && p.children[p.nextChild]->name == name) {
        NodePtr child = std::move(p.children[p.nextChild]);
        ++p.nextChild;
        if (child->state == Node::State::Queued) {
            queue_.erase(child);
            --budget_.queued;
        }
        if (child->state == Node::State::Running) {
            // A folder in the cache takes some microseconds to read: wait for
            // it awake rather than go to sleep and be woken.
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            for (int spin = 0; child->state.load(std::memory_order_acquire) == Node::State::Running; ++spin) {
                if ((spin & 1023) == 1023 && std::chrono::steady_clock::now() > until)
                    break;
                // Mostly a look at the state alone: a yield is a system call,
                // and the thread reading it runs on another core.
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
        if (child->state == Node::State::Ready) {
            taken.ready = true;
            budget_.bytes -= child->folder.ListingBytes();
            taken.folder = std::move(child->folder);
            taken.details = std::move(child->details);
            --budget_.ready;
            if (MayStart())
                WakeThreads(1);
        } else if (child->state == Node::State::Failed) {
            --budget_.failed;
        }
        budget_.Check();
        child->state = Node::State::Taken;
        taken.node = std::move(child);
        return taken;
    }
    // Not known ahead (its kind came only with a look of its own, or there was
    // no room): a node of its own, so that what lies below it is read ahead.
    taken.node = MakeChild(p, name, p.nextChild);
    return taken;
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
    if (!usable_)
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
        case Node::State::Queued:
            queue_.erase(child);
            --budget_.queued;
            break;
        case Node::State::Running: break; // its thread finds it dropped
        case Node::State::Ready:
            budget_.bytes -= child->folder.ListingBytes();
            closing.push_back(std::move(child->folder));
            --budget_.ready;
            break;
        case Node::State::Failed: --budget_.failed; break;
        case Node::State::Taken:
        case Node::State::Dropped: break;
        }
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
    std::vector<platform::Folder> closing;
    std::lock_guard lock(mutex_);
    DropBelow(*node, closing);
    budget_.Check();
    if (MayStart())
        work_.notify_all();
}

void ReadAhead::Pause() {
    std::unique_lock lock(mutex_);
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

#include "ReadAhead.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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

bool IsSeparator(char c) { return c == kSeparator || (kSeparator == '\\' && c == '/'); }

// A subfolder's path the way the walk writes it: one separator between, none
// added after a root that ends in one.
std::string Join(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || !IsSeparator(path.back()))
        path += kSeparator;
    path += name;
    return path;
}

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
    root_ = std::make_shared<Node>();
    root_->path = rootPath;
    if (settings_.threads <= 1 || !root.Duplicate(anchor_))
        return;
    heldHandles_ = 1;
    handleBudget_ = settings_.handleBudget;
    try {
        for (int i = 1; i < settings_.threads; ++i)
            threads_.emplace_back([this] { Work(); });
    } catch (...) {
        // Fewer threads than asked for still read ahead; none is a walk on its own.
    }
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pauseAsked_.store(true, std::memory_order_relaxed);
    }
    work_.notify_all();
    for (auto& t : threads_)
        t.join();
}

bool ReadAhead::Wanted(std::string_view name) const {
    const PatternList* patterns = settings_.patterns;
    if (!patterns || !patterns->UseFilter())
        return true;
    for (std::size_t i = patterns->NextCandidate(name, 0); i < patterns->Size();
         i = patterns->NextCandidate(name, i + 1))
        if ((*patterns)[i].Matches(name))
            return true;
    return false;
}

std::vector<std::string> ReadAhead::SubfoldersToEnter(const Node& node, const platform::Folder& folder) const {
    std::vector<std::string> names;
    if (settings_.maxLevel != 0 && node.level + 1 > settings_.maxLevel)
        return names;
    std::size_t cursor = 0;
    std::string_view name;
    Kind kind;
    while (folder.Peek(cursor, name, kind)) {
        if (kind != Kind::Folder || name == "." || name == "..")
            continue;
        if (settings_.excluded && settings_.excluded(Join(node.path, name)))
            continue;
        names.emplace_back(name);
    }
    return names;
}

void ReadAhead::AddChildren(Node& parent, std::vector<std::string>& names) {
    std::size_t added = 0;
    for (auto& name : names) {
        if (known_.load(std::memory_order_relaxed) >= settings_.knownFolders)
            break; // the walk reads the rest itself
        auto child = std::make_shared<Node>();
        child->path = Join(parent.path, name);
        child->relative = parent.relative.empty() ? name : parent.relative + kSeparator + name;
        child->name = std::move(name);
        child->place = parent.place;
        AppendIndex(child->place, parent.children.size());
        child->serial = ++serial_;
        child->level = parent.level + 1;
        child->state = Node::State::Queued;
        known_.fetch_add(1, std::memory_order_relaxed);
        queue_.insert(child);
        parent.children.push_back(std::move(child));
        ++added;
    }
    WakeThreads(added);
}

void ReadAhead::WakeThreads(std::size_t count) {
    // Only sleeping threads need waking; one that works comes back for more.
    for (std::size_t i = 0; i < std::min(count, sleeping_); ++i)
        work_.notify_one();
}

bool ReadAhead::MayStart() const {
    return !paused_ && !idle_ && !queue_.empty() && readyCount_ + running_ < settings_.readyFolders &&
           readyBytes_ < settings_.readyBytes && heldHandles_ + walkHandles_ < handleBudget_;
}

void ReadAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!stopping_ && !MayStart()) {
            ++sleeping_;
            work_.wait(lock);
            --sleeping_;
        }
        if (stopping_)
            return;
        NodePtr node = *queue_.begin();
        queue_.erase(queue_.begin());
        node->state = Node::State::Running;
        ++running_;
        ++heldHandles_;
        const bool details = wantDetails_.load(std::memory_order_relaxed);
        lock.unlock();

        platform::Folder folder;
        std::vector<std::string> subfolders;
        std::vector<AheadDetails> found;
        const auto started = std::chrono::steady_clock::now();
        const bool ok = folder.OpenAhead(anchor_, node->relative);
        if (ok) {
            const int64_t took =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                    .count();
            // Races between threads only blur the average.
            const int64_t was = readNanos_.load(std::memory_order_relaxed);
            readNanos_.store(was == 0 ? took : was + (took - was) / 16, std::memory_order_relaxed);
        }
        if (ok) {
            subfolders = SubfoldersToEnter(*node, folder);
            std::size_t cursor = 0;
            std::string_view name;
            Kind kind;
            for (uint32_t entry = 0; details && folder.Peek(cursor, name, kind); ++entry) {
                if (kind == Kind::Folder || !Wanted(name))
                    continue;
                // A pause or the end stops the reading here; the walk reads the
                // rest itself.
                if (pauseAsked_.load(std::memory_order_relaxed))
                    break;
                AheadDetails d;
                d.entry = entry;
                if (folder.Stat(name, d.stat))
                    found.push_back(std::move(d));
            }
            folder.Drain(); // the handle goes back; the listing stays
        }

        lock.lock();
        --running_;
        --heldHandles_;
        if (ok && node->state == Node::State::Running && !stopping_) {
            node->state = Node::State::Ready;
            readyBytes_ += folder.ListingBytes();
            node->folder = std::move(folder);
            node->details = std::move(found);
            ++readyCount_;
            foldersRead_.fetch_add(1, std::memory_order_relaxed);
            AddChildren(*node, subfolders);
        } else if (node->state == Node::State::Dropped) {
            known_.fetch_sub(1, std::memory_order_relaxed);
        } else {
            node->state = Node::State::Failed;
        }
        if (walkWaits_)
            done_.notify_one();
        if (MayStart())
            WakeThreads(1);
    }
}

ReadAhead::Taken ReadAhead::Take(const NodePtr& parent, std::string_view name) {
    Taken taken;
    std::unique_lock lock(mutex_);
    Node& p = *parent;
    if (p.nextChild < p.children.size() && p.children[p.nextChild] && p.children[p.nextChild]->name == name) {
        NodePtr child = std::move(p.children[p.nextChild]);
        ++p.nextChild;
        if (child->state == Node::State::Queued)
            queue_.erase(child);
        if (child->state == Node::State::Running) {
            // A folder in the cache takes some microseconds to read: wait for
            // it awake rather than go to sleep and be woken.
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            for (int spin = 0; child->state.load(std::memory_order_acquire) == Node::State::Running; ++spin) {
                if ((spin & 63) == 63 && std::chrono::steady_clock::now() > until)
                    break;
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
            readyBytes_ -= child->folder.ListingBytes();
            taken.folder = std::move(child->folder);
            taken.details = std::move(child->details);
            --readyCount_;
            if (MayStart())
                WakeThreads(1);
        }
        known_.fetch_sub(1, std::memory_order_relaxed);
        child->state = Node::State::Taken;
        taken.node = std::move(child);
        return taken;
    }
    // Not known ahead (its kind came only with a look of its own, or there was
    // no room): a node of its own, so that what lies below it is read ahead.
    auto node = std::make_shared<Node>();
    node->path = Join(p.path, name);
    node->relative = p.relative.empty() ? std::string(name) : p.relative + kSeparator + std::string(name);
    node->name.assign(name);
    node->place = p.place;
    AppendIndex(node->place, p.nextChild);
    node->serial = ++serial_;
    node->level = p.level + 1;
    taken.node = std::move(node);
    return taken;
}

ReadAhead::NodePtr ReadAhead::Detached(const std::string& path, const std::string& relative, int64_t level) {
    auto node = std::make_shared<Node>();
    node->path = path;
    node->relative = relative;
    node->level = level;
    std::lock_guard lock(mutex_);
    node->serial = ++serial_;
    // Before everything known so far: the walk is below it now.
    return node;
}

void ReadAhead::SetIdle(bool idle) {
    std::lock_guard lock(mutex_);
    idle_ = idle;
    if (!idle && MayStart())
        work_.notify_all();
}

void ReadAhead::Discover(const NodePtr& node, const platform::Folder& folder) {
    if (threads_.empty())
        return;
    auto names = SubfoldersToEnter(*node, folder);
    if (names.empty())
        return;
    std::lock_guard lock(mutex_);
    AddChildren(*node, names);
}

void ReadAhead::DropBelow(Node& node, std::vector<platform::Folder>& closing) {
    for (auto& child : node.children) {
        if (!child)
            continue;
        switch (child->state.load()) {
        case Node::State::Queued:
            queue_.erase(child);
            known_.fetch_sub(1, std::memory_order_relaxed);
            break;
        case Node::State::Running: break; // its thread finds it dropped
        case Node::State::Ready:
            readyBytes_ -= child->folder.ListingBytes();
            closing.push_back(std::move(child->folder));
            --readyCount_;
            known_.fetch_sub(1, std::memory_order_relaxed);
            break;
        case Node::State::Failed: known_.fetch_sub(1, std::memory_order_relaxed); break;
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
    if (MayStart())
        work_.notify_all();
}

void ReadAhead::Pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    pauseAsked_.store(true, std::memory_order_relaxed);
    walkWaits_ = true;
    done_.wait(lock, [this] { return running_ == 0; });
    walkWaits_ = false;
}

void ReadAhead::Resume() {
    std::lock_guard lock(mutex_);
    paused_ = false;
    pauseAsked_.store(stopping_, std::memory_order_relaxed);
    work_.notify_all();
}

void ReadAhead::SetWalkHandles(std::size_t count) {
    if (threads_.empty())
        return;
    std::lock_guard lock(mutex_);
    const bool fewer = count < walkHandles_;
    walkHandles_ = count;
    if (fewer && MayStart())
        WakeThreads(1);
}

void ReadAhead::GiveBackHandles() {
    if (threads_.empty())
        return;
    std::unique_lock lock(mutex_);
    handleBudget_ = std::min(handleBudget_, walkHandles_ + heldHandles_ - running_);
    walkWaits_ = true;
    done_.wait(lock, [this] { return running_ == 0; });
    walkWaits_ = false;
}

} // namespace fernwick

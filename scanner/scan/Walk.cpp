#include "Walk.h"

#include "Paths.h"

#include "SafeRemove.h"
#include "ScanState.h"
#include "cScanDirectories.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace fernwick {
namespace {

void Increment(int32_t& counter) {
    if (counter < INT32_MAX)
        ++counter;
}

} // namespace

Walk::~Walk() {
    // The record of the entry read last outlives the walk; read its details while
    // its folder is still open.
    s_.current.Settle();
}

inline void Walk::Checkpoint() {
    if (s_.pump)
        s_.pump->RunPending();
    if (s_.paused)
        WaitWhilePaused();
}

void Walk::Run(const std::string& root) {
    if (s_.cancelRequested)
        return;
    if (s_.scanDeep < 0)
        return; // a negative depth stops even the root
    root_ = root;
    if (!FindPlacesLeftOut(root))
        return;
    if (!EnterRoot(root))
        return;
    WalkFrames();
}

// The excluded folders and the managed trees, resolved for this root; false
// when the root itself is excluded.
bool Walk::FindPlacesLeftOut(const std::string& root) {
    std::vector<std::string> excluded;
    for (const auto& folder : s_.excludedFolders)
        if (std::string absolute = ProtectedPlaces::ResolvedRoot(folder); !absolute.empty())
            excluded.push_back(std::move(absolute));
    excluded_ = ProtectedPlaces(std::move(excluded));
    managed_.reset();
    if (!s_.managedTrees.Empty())
        if (auto check = std::make_shared<const ManagedCheck>(s_.managedTrees); !check->Empty())
            managed_ = std::move(check);
    const bool placesToFind = !excluded_.Entries().empty() || (managed_ && managed_->HasPaths());
    resolvedRoot_ = placesToFind ? ProtectedPlaces::ResolvedRoot(root) : std::string();
    // The root itself may be one not to enter.
    return resolvedRoot_.empty() || !excluded_.Covers(resolvedRoot_);
}

// The root opened, reported and made the first frame; false when it is not
// walked: walked before as a root, refused by its event, or unreadable.
bool Walk::EnterRoot(const std::string& root) {
    keepAfter_ = static_cast<int64_t>(std::time(nullptr)) - int64_t{s_.keepRecentDays} * 86400;
    path_ = root;
    Frame frame;
    frame.pathLength = path_.size();
    platform::EntryStat self;
    const auto opened = frame.folder.OpenRoot(root, self);
    if (opened == platform::Folder::Open::Ok && s_.skipWalkedRoots && self.valid) {
        if (RootWalkedBefore(root, self))
            return false; // every file below it was listed already
        ownRoot_ = {self.device, self.inode};
        s_.walkedRoots.push_back(ownRoot_);
    }
    if (opened == platform::Folder::Open::Ok) {
        // While the root is reported, the record describes the root folder itself.
        s_.current.Set(".", Kind::Folder, nullptr);
        s_.current.SetDetails(self);
    }
    if (const PlaceIdentities& places = s_.protectedIdentities; !places.Empty()) {
        // The root by its own identity and by those of the folders above it:
        // a root inside a bind mount of "/" lies below /etc's folder there.
        const std::string resolved = resolvedRoot_.empty() ? ProtectedPlaces::ResolvedRoot(root) : resolvedRoot_;
        frame.protectedPlace = places.Covers(resolved) ||
                               (opened == platform::Folder::Open::Ok && places.Below(false, self.device, self.inode));
    }
    if (!Report(frame, nullptr, {}))
        return false;
    if (!frame.folder.IsOpen()) {
        if (!ListedAbove(frame))
            RaiseUnreadable(frame.folder, path_.size());
        return false; // reported and counted, but nothing in it can be read
    }
    frames_.push_back(std::move(frame));
    ++liveFrames_;
    StartReadAhead(frames_.back().folder);
    return true;
}

// The walk proper: an entry at a time from the folder on top, until every
// frame is popped.
void Walk::WalkFrames() {
    while (!frames_.empty()) {
        Frame& top = frames_.back();
        if (top.work) {
            PlayNext(top);
            continue;
        }
        std::string_view name;
        Kind kind;
        // The entry read now replaces the record.
        if (!listings_.Next(top.folder, s_.current, name, kind)) {
            Pop();
            continue;
        }
        // The subfolders in each part of a listing the walk reads itself go
        // to the threads.
        if (top.node && top.folder.Parts() != top.partsSeen) {
            top.partsSeen = top.folder.Parts();
            workers_->Discover(top.node, top.folder);
        }
        // The folder kept for the previous entry can go (a flag of the walk's
        // own, as this runs for every entry of the walk).
        if (keepsLastClosed_) {
            keepsLastClosed_ = false;
            lastClosed_ = platform::Folder();
        }

        Checkpoint();
        if (s_.cancelRequested) {
            listings_.Stop(); // nothing more is read ahead of a walk that ends
            StopWorkers();
            Pop();
            continue;
        }
        if (name == "." || name == "..")
            continue;
        if (kind == Kind::Folder) {
            if (s_.subDirectories)
                Descend(top, name);
            continue;
        }
        HandleFile(top, name);
    }
    listings_.Stop();
    StopWorkers();
    // What the remover made or holds in the folder it removed from last goes
    // with the root's walk.
    remover_.reset();
    s_.foldersReadAhead += listings_.FoldersReadAhead();
    s_.foldersTakenOver += listings_.FoldersTakenOver() + played_;
}

void Walk::PlayNext(Frame& top) {
    if (top.item >= top.work->items.size()) {
        Pop();
        return;
    }
    const FolderWork::Item& item = top.work->items[top.item++];
    const std::string_view name = top.work->Name(item);
    s_.current.Set(name, item.kind, nullptr);
    if (item.kind != Kind::Folder)
        s_.current.SetDetails(top.work->Stat(item));
    if (keepsLastClosed_) {
        keepsLastClosed_ = false;
        lastClosed_ = platform::Folder();
        CountHandles();
    }
    Checkpoint();
    if (s_.cancelRequested) {
        StopWorkers();
        Pop();
        return;
    }
    if (item.kind == Kind::Folder) {
        if (s_.subDirectories)
            Descend(top, name);
        return;
    }
    playedItem_ = &item;
    HandleFile(top, name);
    playedItem_ = nullptr;
}

bool Walk::StartWorkers(const platform::Folder& root, ListingSource::Settings& settings) {
    if (!s_.eventsLeaveFilesAlone || !platform::Folder::ReadsBelow())
        return false;
    ReadAhead::Settings ahead = ListingSource::AheadSettings(settings);
    FolderWorker::Settings work;
    work.patterns = &s_.patterns;
    work.kinds = s_.kinds;
    work.attributes = s_.attributes;
    work.keepRecentDays = s_.keepRecentDays;
    work.keepAfter = keepAfter_;
    work.root = root_;
    ahead.worker = std::make_shared<const FolderWorker>(std::move(work));
    // Whole folders take little memory beyond their subfolders' names and the
    // files the walk reports, and the threads read the folders the walk needs
    // next only while there is room: room for thousands, within the bytes.
    ahead.readyFolders = kReadyFolders;
    ahead.readyBytes = kReadyBytes;
    // Left to the scanner, threads beyond the cores start only once folders
    // are found slow to read: in memory they would only share the cores.
    const int readers = settings.threads - 1;
    const int firstReaders = s_.threads == 0 ? std::min(readers, std::max(1, platform::UsableCores() - 1)) : readers;
    ahead.startIdle = firstReaders < readers;
    auto workers = std::make_unique<ReadAhead>(root, path_, std::move(ahead));
    if (!workers->Started())
        return true; // the walk reads every folder itself
    workers_ = std::move(workers);
    if (firstReaders < readers)
        workers_->Wake(static_cast<std::size_t>(firstReaders));
    sleepingReaders_ = readers - firstReaders;
    frames_.back().node = workers_->Root();
    return true;
}

void Walk::StopWorkers() {
    if (!workers_)
        return;
    s_.foldersReadAhead += workers_->FoldersRead();
    workers_.reset();
    for (auto& frame : frames_)
        frame.node.reset();
}

bool Walk::EnsureOpen(std::size_t index) {
    Frame& frame = frames_[index];
    if (frame.folder.IsOpen())
        return true;
    if (!workers_ || !frame.node)
        return false;
    uint64_t device = frame.folder.Device(), inode = frame.folder.Inode();
    if (frame.work) {
        device = frame.work->self.device;
        inode = frame.work->self.inode;
    }
    // Below the root by its path; else (a path too long for the system) name
    // by name from the nearest folder above with a handle.
    if (!frame.folder.ReopenBelow(workers_->Anchor(), ReadAhead::Relative(frame.node), device, inode) &&
        !ReachDown(index))
        return false;
    if (frame.work)
        ++openPlayed_;
    CountHandles();
    return true;
}

bool Walk::ReachDown(std::size_t index) {
    if (index == 0)
        return false; // the root's own handle went: nothing above to reach it from
    std::size_t from = index;
    while (from > 1 && !frames_[from - 1].folder.IsOpen())
        --from;
    // The threads' handle on the root stands in for the root's own.
    const platform::Folder* at = frames_[from - 1].folder.IsOpen() ? &frames_[from - 1].folder : &workers_->Anchor();
    platform::Folder step;
    for (std::size_t k = from; k <= index; ++k) {
        Frame& level = frames_[k];
        const std::string name(path_, level.nameAt, level.pathLength - level.nameAt);
        const uint64_t device = level.work ? level.work->self.device : level.folder.Device();
        const uint64_t inode = level.work ? level.work->self.inode : level.folder.Inode();
        // Each level the very folder the walk listed, or the way ends.
        if (k == index)
            return level.folder.ReopenBelow(*at, name, device, inode);
        platform::Folder next;
        if (!next.ReopenBelow(*at, name, device, inode))
            return false;
        step = std::move(next);
        at = &step;
    }
    return false;
}

void Walk::StartReadAhead(const platform::Folder& root) {
    ListingSource::Settings settings;
    settings.threads = s_.threads > 0 ? s_.threads : cScanDirectories::DefaultThreads(root_);
    // A walk in the background leaves the other cores to the user: one
    // thread reads beside the walking one.
    if (s_.threads == 0 && s_.background)
        settings.threads = std::min(settings.threads, kBackgroundThreads);
    if (settings.threads <= 1 || !s_.subDirectories)
        return;
    // With the number of threads left to the scanner, read-ahead runs only
    // while folders take long to open or read: the first scan of a disk. A
    // walk of folders in memory is faster on one thread. On one core that
    // holds for any number of threads: they only wait for the disk there.
    const bool oneCore = platform::UsableCores() < 2;
    settings.adaptive = s_.threads == 0 || oneCore;
    settings.handleBudget = kOpenLevels;
    settings.maxLevel = s_.scanDeep;
    settings.patterns = &s_.patterns;
    if (!resolvedRoot_.empty() && !excluded_.Entries().empty()) {
        settings.excluded = [this](const std::string& path) {
            const std::string absolute = ProtectedPlaces::AbsoluteFolder(root_, resolvedRoot_, path);
            return !absolute.empty() && excluded_.Covers(absolute);
        };
    }
    if (managed_) {
        // The threads decide as the walk does, with the same check.
        settings.managed = [check = managed_, root = root_, resolved = resolvedRoot_](std::string_view name,
                                                                                      const std::string& path) {
            return check->LeavesOut(name, [&] { return ProtectedPlaces::AbsoluteFolder(root, resolved, path); });
        };
        // A folder whose listing read ahead holds the file is one the walk
        // leaves out once it opens it: nothing below it is read ahead.
        if (!managed_->Files().empty())
            settings.holdsManagedFile = [check = managed_](const platform::Folder& folder) {
                return check->ListingHoldsAFile(folder);
            };
    }
    if (!oneCore && StartWorkers(root, settings)) {
        CountHandles();
        return;
    }
    listings_.Start(root, path_, std::move(settings));
    CountHandles();
}

void Walk::CountHandles() {
    const std::size_t last = lastClosed_.IsOpen() ? 1 : 0;
    if (workers_) {
        workers_->SetWalkHandles(std::min(liveFrames_, kOpenLevels) + openPlayed_ + last);
        return;
    }
    listings_.WalkHolds(std::min(frames_.size(), kOpenLevels) + last);
}

void Walk::WaitWhilePaused() {
    // Without a pump nothing could ever lift the pause, so there is nothing to
    // wait for.
    if (!s_.pump)
        return;
    s_.scanning = false;
    // Nothing is read while paused, ahead of the walk or by it.
    listings_.Pause();
    if (workers_)
        workers_->Pause();
    while (s_.paused)
        s_.pump->WaitForMore();
    if (workers_)
        workers_->Resume();
    listings_.Resume();
    s_.scanning = true;
}

// Reports a folder and carries out a removal asked for in its event. False when
// the folder is gone (removed) and must not be read.
bool Walk::Report(Frame& frame, const Frame* parent, std::string_view name) {
    if (ListedAbove(frame))
        return true; // reported by the walk of the root above
    s_.currentFolderScanned.assign(path_);
    Increment(s_.totalFolders);
    if (s_.listener) {
        // The listener gets a copy: a change it makes to the path is undone
        // anyway. One buffer for every folder, which only grows.
        reportArg_.assign(path_);
        s_.listener->CurrentFolder(reportArg_, s_.cancelRequested, frame.deleteRequest);
    }
    if (!frame.deleteRequest)
        return true;
    frame.deleteRequest = false;
    const bool removed = RemoveReported(frame, parent, name);
    s_.folderDeleted = removed;
    return !removed;
}

bool Walk::RemoveReported(Frame& frame, const Frame* parent, std::string_view name) {
    // Only the folder the walk opened and reported, known by its identity: one
    // it could not open, or one whose identity it cannot read, stays. A
    // folder played back is the one its thread read.
    if (!frame.work && !frame.folder.IsOpen())
        return false;
    const uint64_t device = frame.work ? frame.work->self.device : frame.folder.Device();
    const uint64_t inode = frame.work ? frame.work->self.inode : frame.folder.Identify();
    if (inode == 0)
        return false;
    if (!parent)
        return !frame.protectedPlace && platform::RemoveFolderPath(path_, device, inode);
    // The parent is on top of the frames while its subfolder is reported.
    if (parent->work && !EnsureOpen(frames_.size() - 1))
        return false;
    // Neither a protected folder itself nor one in a protected place.
    if (parent->protectedPlace)
        return false;
    if (const PlaceIdentities& places = s_.protectedIdentities;
        places.OnDevice(device) && places.Below(false, device, inode))
        return false;
    return parent->folder.RemoveFolder(name, device, inode);
}

platform::Folder::Open Walk::OpenChild(platform::Folder& child, const Frame& parent, std::string_view name,
                                       platform::EntryStat& self) {
    auto result = listings_.Open(child, parent.folder, name, self);
    // Out of handles: let the shallowest level that still holds one read the rest
    // of its listing into memory and give its handle back, then try again.
    for (std::size_t i = 0; result == platform::Folder::Open::NoHandles && i + 1 < frames_.size(); ++i) {
        if (!frames_[i].folder.IsOpen())
            continue;
        frames_[i].folder.Drain();
        result = child.OpenChild(parent.folder, name, self);
    }
    return result == platform::Folder::Open::NoHandles ? platform::Folder::Open::Failed : result;
}

void Walk::Descend(Frame& parent, std::string_view name) {
    const int64_t level = parent.level + 1;
    if (s_.cancelRequested)
        return;
    if (s_.scanDeep != 0 && level > s_.scanDeep)
        return;
    // A thread played back decided this already, as the walk would.
    if (!parent.work && LeftOut(name))
        return; // neither entered nor reported
    Frame child;
    child.level = level;
    if (workers_ && parent.node && !TakeFromWorkers(parent, name, child))
        return;
    // A folder not entered after all: what the threads read below it goes.
    auto leave = [&] {
        if (workers_ && child.node)
            workers_->Drop(child.node);
        LeaveUnentered();
    };
    platform::EntryStat self;
    const auto opened = OpenChild(child.folder, parent, name, self);
    listings_.Enter(child.folder, opened == platform::Folder::Open::Ok, path_, name);
    if (NotEntered(parent, name, opened, child.folder, self)) {
        leave();
        return;
    }
    if (self.valid)
        s_.current.SetDetails(self);

    const std::size_t parentLength = path_.size();
    AppendToPath(name);
    child.pathLength = path_.size();
    child.nameAt = child.pathLength - name.size();
    if (!Report(child, &parent, name)) {
        path_.resize(parentLength);
        leave();
        return;
    }
    if (!child.folder.IsOpen()) {
        if (!ListedAbove(child))
            RaiseUnreadable(child.folder, path_.size());
        path_.resize(parentLength);
        leave();
        return;
    }
    child.protectedPlace = parent.protectedPlace;
    // Only a folder on the device of a protected one can be one: elsewhere
    // (or with no places) the walk asks the system nothing more. The walk
    // never leaves the root's device, so the answer is the same for every
    // folder of a root, and the inode is read (POSIX: one fstat of the open
    // folder) only where it can matter.
    if (const PlaceIdentities& places = s_.protectedIdentities; places.OnDevice(child.folder.Device()))
        child.protectedPlace = places.Below(parent.protectedPlace, child.folder.Device(), child.folder.Identify());
    frames_.push_back(std::move(child));
    ++liveFrames_;
    KeepHandlesBounded();
    CountHandles();
}

bool Walk::TakeFromWorkers(Frame& parent, std::string_view name, Frame& child) {
    ReadAhead::Taken taken = workers_->Take(parent.node, name);
    if (taken.work) {
        EnterPlayed(parent, name, child.level, std::move(taken));
        return false;
    }
    // Left to the walk (a long listing, a mount point, a folder it could not
    // read): opened through its parent, the usual way.
    child.node = std::move(taken.node);
    if (!parent.work)
        return true;
    if (!EnsureOpen(frames_.size() - 1)) {
        workers_->Drop(child.node);
        return false; // the folder played back is gone from its place
    }
    s_.current.Set(name, Kind::Folder, &parent.folder);
    return true;
}

void Walk::EnterPlayed(Frame& parent, std::string_view name, int64_t level, ReadAhead::Taken taken) {
    const platform::EntryStat& self = taken.work->self;
    // A tree a tool manages, known by a file in it; a folder walked as a
    // root of its own before.
    // Its identity was read with it: no look needed to tell.
    if (!taken.work->entered || (s_.walkedRoots.size() > 1 && WalkedRoot(self))) {
        workers_->Drop(taken.node);
        return;
    }
    s_.current.SetDetails(self);
    const std::size_t parentLength = path_.size();
    AppendToPath(name);
    Frame child;
    child.level = level;
    child.pathLength = path_.size();
    child.nameAt = child.pathLength - name.size();
    child.work = std::move(taken.work);
    child.node = std::move(taken.node);
    if (!Report(child, &parent, name)) {
        path_.resize(parentLength);
        if (workers_)
            workers_->Drop(child.node);
        return;
    }
    child.protectedPlace = parent.protectedPlace;
    if (const PlaceIdentities& places = s_.protectedIdentities; places.OnDevice(child.work->self.device))
        child.protectedPlace = places.Below(parent.protectedPlace, child.work->self.device, child.work->self.inode);
    frames_.push_back(std::move(child));
    ++played_;
    KeepHandlesBounded();
    if (sleepingReaders_ > 0 && played_ % kLookEvery == 0 && workers_ &&
        workers_->ReadNanoseconds() > kSlowReadNanoseconds) {
        workers_->SetIdle(false); // the disk, not the cores, holds the walk back: every thread
        sleepingReaders_ = 0;
    }
}

// A folder that the walk neither enters nor reports, by its name or its path:
// a removal's staging folder, an excluded folder, a tool's own.
bool Walk::LeftOut(std::string_view name) {
    if (IsStagingFolderName(name))
        return true; // a removal's own
    if (!resolvedRoot_.empty() && !excluded_.Entries().empty()) {
        const std::size_t parentLength = path_.size();
        AppendToPath(name);
        const bool excluded = Excluded();
        path_.resize(parentLength);
        if (excluded)
            return true;
    }
    return managed_ && Managed(name); // a tool's own, as an excluded folder
}

// A folder opened (or not) that the walk does not enter after all; the
// listing source still counts it as entered, until LeaveUnentered.
bool Walk::NotEntered(const Frame& parent, std::string_view name, platform::Folder::Open opened,
                      platform::Folder& child, const platform::EntryStat& self) {
    if (opened == platform::Folder::Open::NotEntered)
        return true; // a link or another file system: never entered
    if (opened == platform::Folder::Open::Ok && s_.walkedRoots.size() > 1 && WalkedAsRoot(parent, name, child, self))
        return true; // walked as a root of its own before, each file listed there
    // A folder known by a file in it: its own listing tells, read now, before
    // its event, which the folder left out must not have.
    return opened == platform::Folder::Open::Ok && managed_ && !managed_->Files().empty() &&
           listings_.HoldsManagedFile(*managed_, parent.folder, name, child); // a tool's own
}

void Walk::LeaveUnentered() {
    listings_.Leave();
    CountHandles();
}

void Walk::AppendToPath(std::string_view name) {
    // A root given with a separator at its end ("Downloads/", "/") already
    // ends in one.
    paths::Append(path_, name);
}

bool Walk::WalkedRoot(const platform::EntryStat& self) const {
    if (!self.valid || (self.device == 0 && self.inode == 0))
        return false; // an identity unknown matches none
    return std::find(s_.walkedRoots.begin(), s_.walkedRoots.end(), std::make_pair(self.device, self.inode)) !=
           s_.walkedRoots.end();
}

bool Walk::WalkedAsRoot(const Frame& parent, std::string_view name, const platform::Folder& child,
                        const platform::EntryStat& self) const {
    // Most folders share no device with another root: no identity to read.
    const uint64_t device = child.Device();
    if (std::none_of(s_.walkedRoots.begin(), s_.walkedRoots.end(),
                     [&](const auto& root) { return root.first == device && root != ownRoot_; }))
        return false;
    if (self.valid)
        return WalkedRoot(self);
    // Opened the quick way, without its details.
    platform::EntryStat stat;
    return parent.folder.Stat(name, stat) && WalkedRoot(stat);
}

bool Walk::RootWalkedBefore(const std::string& root, const platform::EntryStat& self) {
    if (WalkedRoot(self))
        return true;
    // The walk of a root above reached this one only if it went down into
    // folders and did not leave its file system; below an excluded folder the
    // root is not walked at all. A folder on the way that cannot be opened
    // ends the search: walking again lists twice, skipping could list nothing.
    if (s_.walkedRoots.empty() || !s_.subDirectories)
        return false;
    // Each folder above the root, up to the top of its file system ("/", "C:\\"),
    // the nearest first: its walk reached deepest below this root.
    int64_t distance = 0;
    for (std::string folder(paths::Parent(platform::ResolvedPath(root))); !folder.empty();
         folder = std::string(paths::Parent(folder))) {
        // A root further above than the depth never reached this one.
        if (s_.scanDeep != 0 && ++distance > s_.scanDeep)
            return false;
        platform::Folder above;
        platform::EntryStat stat;
        if (above.OpenRoot(folder, stat) != platform::Folder::Open::Ok || !stat.valid || stat.device != self.device)
            return false;
        if (!WalkedRoot(stat))
            continue;
        // Without a depth it listed every file below; with one, the levels
        // of this root down to its depth, the rest being this walk's to list.
        if (s_.scanDeep == 0)
            return true;
        listedAbove_ = s_.scanDeep - distance;
        return false;
    }
    return false;
}

bool Walk::Excluded() const {
    // A folder whose place cannot be told is entered: the list names places.
    const std::string absolute = ProtectedPlaces::AbsoluteFolder(root_, resolvedRoot_, path_);
    return !absolute.empty() && excluded_.Covers(absolute);
}

bool Walk::Managed(std::string_view name) {
    return managed_->LeavesOut(name, [&] {
        const std::size_t parentLength = path_.size();
        AppendToPath(name);
        std::string absolute = ProtectedPlaces::AbsoluteFolder(root_, resolvedRoot_, path_);
        path_.resize(parentLength);
        return absolute;
    });
}

bool Walk::TooRecent() const {
    if (s_.keepRecentDays <= 0)
        return false;
    const auto& details = s_.current.Details();
    return !details.valid || !details.lastWrite.valid || details.lastWrite.seconds > keepAfter_;
}

void Walk::KeepHandlesBounded() {
    if (frames_.size() <= kOpenLevels)
        return;
    Frame& out = frames_[frames_.size() - 1 - kOpenLevels];
    if (s_.current.Folder() == &out.folder)
        s_.current.Settle();
    if (out.work) {
        // Played back: the handle alone goes, taken again if needed.
        if (out.folder.IsOpen()) {
            out.folder = platform::Folder();
            --openPlayed_;
        }
        return;
    }
    if (workers_)
        out.folder.Identify(); // known by it when its handle is taken again below the root
    out.folder.Drain();
}

void Walk::HandleFile(Frame& frame, std::string_view name) {
    if (ListedAbove(frame))
        return;
    const auto& patterns = s_.patterns;
    // Every file passes with a non-zero mask; with a zero mask only a file whose
    // attribute word is zero fails.
    if (s_.attributes == 0 && s_.current.Attributes() == 0)
        return;
    // The stream's own request: CurrentFile's Delete arrives as the earlier
    // CurrentFile events of the file left it, whatever the stream asked.
    bool foundDelete = false;
    if (!patterns.UseFilter()) {
        s_.currentPattern = 0;
        if (!TooRecent() && (!s_.kinds || IsLeftover(frame, name, 0))) {
            foundDelete = RaiseFound(frame, name);
            RaiseFile(frame, name);
        }
    } else if (patterns.FirstMatch(name) < patterns.Size()) {
        // Most names match nothing: only those that match one are asked
        // again for all, in the function that raises their events.
        foundDelete = RaiseMatches(frame, name);
    }
    if (s_.current.Folder() == nullptr)
        listings_.WantDetails(); // someone read this file's details: read those of the next ones ahead
    if (!frame.deleteRequest && !foundDelete)
        return;
    frame.deleteRequest = false;
    if (s_.current.Folder() == &frame.folder)
        s_.current.Settle();
    s_.fileDeleted = RemoveListed(frame, name);
}

bool Walk::RemoveListed(Frame& frame, std::string_view name) {
    // The walk knows a protected place by identity; the remover asks again, by
    // path and by the identity of each folder on its way.
    if (frame.protectedPlace)
        return false;
    // The entry as it was listed, whatever the listener did since: another
    // file under its name, or this one changed, stays.
    const FoundIdentity identity = s_.current.Identity();
    // A file played back goes from the very folder its thread listed it in.
    if (frame.work && !EnsureOpen(frames_.size() - 1))
        return false;
    if (!remover_)
        remover_ = std::make_unique<cSafeRemover>(s_.protectedPlaces, Disposal::Delete);
    folderArg_.assign(path_, 0, frame.pathLength);
    frame.folder.Identify(); // the remover works in this very folder, known by it
    return remover_->RemoveIn(frame.folder, root_, folderArg_, name, identity).result == RemoveResult::Removed;
}

bool Walk::RaiseMatches(Frame& frame, std::string_view name) {
    // Every matching pattern in list order. The age is read once, for a name
    // that matched.
    bool matched = false, foundDelete = false;
    s_.patterns.ForEachMatch(name, [&](std::size_t i) {
        s_.currentPattern = static_cast<uint16_t>(std::min<std::size_t>(i, UINT16_MAX));
        if (!matched) {
            matched = true;
            if (TooRecent() || (s_.kinds && !IsLeftover(frame, name, i)))
                return false;
            // The stream hears of the file once, with its first pattern.
            foundDelete = RaiseFound(frame, name);
        }
        RaiseFile(frame, name);
        return true;
    });
    return foundDelete;
}

bool Walk::IsLeftover(const Frame& frame, std::string_view name, std::size_t pattern) {
    const std::size_t index = s_.kinds->KindIndexOfPattern(pattern);
    const LeftoverKind& kind = s_.kinds->Kinds()[index];
    CheckVerdict verdict;
    if (playedItem_ && playedItem_->checked) {
        // Checked by the thread that listed it, through that folder's handle.
        verdict.verdict = playedItem_->verdict;
        if (verdict.verdict == Verdict::Offered)
            verdict.reason = frame.work->reasons[playedItem_->reason];
    } else {
        if (frame.work && !EnsureOpen(frames_.size() - 1))
            return false;
        if (!checker_)
            checker_ = std::make_unique<cLeftoverChecker>();
        if (s_.current.Folder() != nullptr)
            s_.current.Settle(); // the check opens the file: its details as the walk listed it first
        FoundLeftover file{root_, std::string(path_, 0, frame.pathLength), std::string(name), s_.current.Identity()};
        // The folder the walk listed the file in, not whatever its path leads to now.
        checker_->SetFolder(file.root, file.folder, frame.folder);
        verdict = checker_->Check(kind, file);
    }
    KindTally& tally = s_.kindTallies[index];
    switch (verdict.verdict) {
    case Verdict::Offered:
        ++tally.offered;
        tally.offeredBytes += s_.current.Details().size;
        s_.currentKind = &kind;
        s_.currentReason = std::move(verdict.reason);
        return true;
    case Verdict::NotLeftover: ++tally.notLeftover; break;
    case Verdict::TooRecent: ++tally.tooRecent; break;
    case Verdict::Unreadable: ++tally.unreadable; break;
    }
    return false;
}

void Walk::SettleListed(const Frame& frame) {
    // The entry as the walk listed it, read before the listener hears of it:
    // a deletion it asks for removes that entry or nothing, whatever it does
    // to the folder in the event.
    if (s_.current.Folder() == &frame.folder)
        s_.current.Settle();
}

void Walk::RaiseFile(Frame& frame, std::string_view name) {
    Increment(s_.totalFiles);
    if (!s_.listener)
        return;
    SettleListed(frame);
    s_.currentProtected = frame.protectedPlace;
    // Copies: the deletion that follows acts on the entry that was listed, not on
    // whatever the listener leaves in its arguments.
    fileArg_.assign(name);
    pathArg_.assign(path_, 0, frame.pathLength);
    s_.listener->CurrentFile(fileArg_, pathArg_, frame.deleteRequest);
}

bool Walk::RaiseFound(const Frame& frame, std::string_view name) {
    if (!s_.foundListener)
        return false;
    SettleListed(frame);
    s_.currentProtected = frame.protectedPlace;
    fileArg_.assign(name);
    pathArg_.assign(path_, 0, frame.pathLength);
    bool remove = false;
    s_.foundListener->Found(FoundRecordOf(s_, pathArg_, fileArg_), remove);
    return remove;
}

void Walk::RaiseUnreadable(const platform::Folder& folder, std::size_t length) {
    if (folder.Error() == 0 || !s_.listener)
        return;
    const std::string path(path_, 0, length);
    s_.listener->FolderUnreadable(path, folder.Error());
}

void Walk::Pop() {
    Frame& top = frames_.back();
    if (!s_.cancelRequested && !ListedAbove(top) && !top.work)
        RaiseUnreadable(top.folder, top.pathLength);
    if (frames_.size() > 1) {
        Frame& parent = frames_[frames_.size() - 2];
        // A level whose handle was given back takes it again through the
        // child, or below the root; one played back needs none.
        if (!parent.work && !parent.folder.IsOpen() && !parent.folder.Reopen(top.folder) &&
            !EnsureOpen(frames_.size() - 2)) {
            // It moved: its listing ends here, as after a read error.
            parent.folder = platform::Folder();
        }
    }
    if (top.work) {
        if (top.folder.IsOpen())
            --openPlayed_;
    } else {
        --liveFrames_;
    }
    if (workers_ && top.node) {
        workers_->Drop(top.node);
        // Made on a thread of its own, it goes there too.
        workers_->GiveBack(std::move(top.work), std::move(top.node));
    }
    if (s_.current.Folder() == &top.folder) {
        lastClosed_ = std::move(top.folder);
        keepsLastClosed_ = true;
        s_.current.Rebind(&lastClosed_);
    }
    listings_.Leave();
    frames_.pop_back();
    if (!frames_.empty())
        path_.resize(frames_.back().pathLength);
    CountHandles();
}

} // namespace fernwick

#include "ListingSource.h"

#include "Paths.h"

#include <chrono>

namespace fernwick {
namespace {

// An open and the first part of a listing that wait for the disk take a
// hundred microseconds and more; in memory, an open takes one or two, and a
// part of a few names some more. A long part takes longer in memory too (ext4
// sorts a large folder's names by their hash as it first lists it): on the
// walk's benchmark tree a 32 KiB part took 280 µs at the median and 470 at
// most in memory, and 450 µs at least and 870 at the median from the disk.
// So a part is slow beyond 80 µs and 10 ns a byte of it. A read ahead of a
// folder in memory takes some tens of microseconds, most of it listing.
constexpr int64_t kSlowOpenNanoseconds = 80'000;
constexpr int64_t kSlowNanosecondsPerByte = 10;
constexpr int64_t kQuickReadNanoseconds = 60'000;
// The walk looks at its opens after the first few folders, then every so
// many. Read-ahead starts when a quarter of them were slow: on a disk that
// seeks or a cold cache most are, while in memory only the odd open that the
// scheduler interrupted (another process ran) is, and one such open would
// lift an average over the mark.
constexpr uint32_t kFirstLook = 16;
// Reading the files' details (a statx each) pays on other cores even for
// folders in memory, with a few threads: 4 took 0.45 of the time of one on a
// 15-core machine, 6 and more longer than one (they queue for the walk's
// folders and for each other).
constexpr std::size_t kDetailThreads = 4;
constexpr uint32_t kLookEvery = 64;

} // namespace

ReadAhead::Settings ListingSource::AheadSettings(Settings& settings) {
    ReadAhead::Settings ahead;
    ahead.threads = settings.threads;
    ahead.handleBudget = settings.handleBudget;
    ahead.maxLevel = settings.maxLevel;
    ahead.patterns = settings.patterns;
    ahead.excluded = std::move(settings.excluded);
    ahead.managed = std::move(settings.managed);
    ahead.holdsManagedFile = std::move(settings.holdsManagedFile);
    return ahead;
}

void ListingSource::Start(const platform::Folder& root, const std::string& rootPath, Settings settings) {
    if (settings.threads <= 1)
        return;
    ReadAhead::Settings ahead = AheadSettings(settings);
    // Left to the scanner, the walk starts alone, and the threads only when
    // its opens are slow: on folders in memory their mere start makes the
    // walk slower than one thread.
    ahead.startIdle = settings.adaptive;
    ahead_ = std::make_unique<ReadAhead>(root, rootPath, std::move(ahead));
    if (!ahead_->Started()) {
        ahead_.reset();
        return;
    }
    rootPath_ = rootPath;
    levels_.emplace_back().node = ahead_->Root();
    adaptive_ = settings.adaptive;
    aheadOn_ = !adaptive_;
    // Until the first look the walk keeps its place among the folders known
    // ahead, so that a tree found slow is read ahead from the root on, every
    // level of it.
    nodesKept_ = true;
    lookAt_ = kFirstLook;
}

void ListingSource::Stop() {
    if (!ahead_)
        return;
    foldersRead_ = ahead_->FoldersRead();
    ahead_.reset();
    levels_.clear();
}

platform::Folder::Open ListingSource::OpenTimed(platform::Folder& child, const platform::Folder& parent,
                                                std::string_view name, platform::EntryStat& self) {
    const bool timed = adaptive_ && !aheadOn_;
    const auto started = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    auto result = child.OpenChild(parent, name, self);
    if (result == platform::Folder::Open::NoHandles) {
        // What waits ahead gives its handles back first.
        ahead_->GiveBackHandles();
        result = child.OpenChild(parent, name, self);
    }
    if (!timed) {
        Adapt(0);
        return result;
    }
    timedNanos_ =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
    // The first part of its listing comes with its first entry, if the walk
    // enters it; otherwise the open alone counts, as it leaves.
    timing_ = true;
    return result;
}

bool ListingSource::NextTimed(platform::Folder& folder, std::string_view& name, Kind& kind) {
    timing_ = false;
    const auto started = std::chrono::steady_clock::now();
    const bool more = folder.Next(name, kind);
    const int64_t nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
    Adapt(timedNanos_ + nanos, folder.PartBytes());
    return more;
}

void ListingSource::Adapt(int64_t nanos, std::size_t partBytes) {
    if (!adaptive_)
        return;
    if (!aheadOn_) {
        slowOpens_ += nanos > kSlowOpenNanoseconds + kSlowNanosecondsPerByte * static_cast<int64_t>(partBytes) ? 1 : 0;
        if (++sinceLook_ < lookAt_)
            return;
        const bool slow = slowOpens_ * 4 >= sinceLook_;
        // Details read for half the entries or more: sizes for a listing of
        // every file, not those of the odd junk file.
        if (!forDetails_ && detailsAsked_ * 2 >= entries_ && detailsAsked_ > 0)
            StartDetails();
        entries_ = detailsAsked_ = 0;
        sinceLook_ = slowOpens_ = 0;
        lookAt_ = kLookEvery;
        nodesKept_ = slow || forDetails_;
        if (slow) {
            aheadOn_ = true;
            ahead_->SetIdle(false);
        }
        return;
    }
    // Reading details pays with the folders in memory too.
    if (forDetails_ || ++sinceLook_ < 256)
        return;
    sinceLook_ = 0;
    const int64_t read = ahead_->ReadNanoseconds();
    if (read != 0 && read < kQuickReadNanoseconds) {
        aheadOn_ = nodesKept_ = false;
        ahead_->SetIdle(true);
    }
}

void ListingSource::EnterAhead(platform::Folder& child, bool opened, const std::string& parentPath,
                               std::string_view name) {
    const ReadAhead::NodePtr parent = levels_.back().node;
    Level level;
    // Deep below the root the walk reads alone: a node holds its folder's
    // path and place, and the walk holds those of every folder above it.
    if (static_cast<int64_t>(levels_.size()) > ReadAhead::kDeepestKnown) {
        levels_.push_back(std::move(level));
        return;
    }
    if (nodesKept_ && !parent) {
        // Entered below a folder read while the threads rested: a node of its
        // own, for what lies below it.
        const std::string path = paths::Join(parentPath, name);
        std::size_t skip = rootPath_.size();
        if (skip < path.size() && (rootPath_.empty() || !paths::IsSeparator(rootPath_.back())))
            ++skip;
        level.node = ahead_->Detached(path, path.substr(skip), static_cast<int64_t>(levels_.size()));
    } else if (nodesKept_) {
        // The folder is opened as always; its listing read ahead stands in for
        // its own, to be checked before its first entry.
        auto taken = ahead_->Take(parent, name);
        level.node = std::move(taken.node);
        if (opened && taken.ready) {
            child.TakeListing(taken.folder);
            level.partsSeen = child.Parts();
            level.details = std::move(taken.details);
            level.check = true;
            ++takenOver_;
        }
    }
    levels_.push_back(std::move(level));
}

void ListingSource::CheckTakenOver(platform::Folder& folder) {
    Level& level = levels_.back();
    level.check = false;
    if (!folder.ReadAgainIfChanged())
        return;
    --takenOver_;
    ahead_->Drop(level.node);
    std::vector<AheadDetails>().swap(level.details);
    level.partsSeen = folder.Parts();
}

void ListingSource::Follow(const platform::Folder& folder, CurrentEntry& current) {
    Level& level = levels_.back();
    if (level.node && nodesKept_ && folder.Parts() != level.partsSeen) {
        level.partsSeen = folder.Parts();
        ahead_->Discover(level.node, folder);
    }
    const uint32_t entry = level.entry++;
    auto& details = level.details;
    if (level.nextDetails >= details.size())
        return;
    while (level.nextDetails < details.size() && details[level.nextDetails].entry < entry)
        ++level.nextDetails;
    if (level.nextDetails < details.size() && details[level.nextDetails].entry == entry)
        current.SetDetails(details[level.nextDetails++].stat);
    if (level.nextDetails >= details.size())
        std::vector<AheadDetails>().swap(details);
}

bool ListingSource::HoldsManagedFile(const ManagedCheck& check, const platform::Folder& parent, std::string_view name,
                                     platform::Folder& child) {
    if (!timing_)
        return check.HoldsAFile(parent, name, child);
    // The first part of the listing, read now, counts with the open as the
    // first entry would have.
    const auto started = std::chrono::steady_clock::now();
    const bool holds = check.HoldsAFile(parent, name, child);
    timedNanos_ +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
    return holds;
}

void ListingSource::StartDetails() {
    // The opens are still timed: slow ones bring every thread in.
    forDetails_ = true;
    ahead_->Wake(kDetailThreads - 1);
}

void ListingSource::LeaveAhead() {
    if (timing_) {
        timing_ = false;
        Adapt(timedNanos_);
    }
    ahead_->Drop(levels_.back().node);
    levels_.pop_back();
}

} // namespace fernwick

#include "SafeRemove.h"

#include "Paths.h"
#include "FoundWay.h"
#include "SystemError.h"
#include "Platform.h"
#include "PlatformRemoval.h"

#include <optional>
#include <vector>

namespace fernwick {

namespace {

using platform::Step;

RemoveOutcome Outcome(RemoveResult r, int error = 0) { return RemoveOutcome{r, error}; }

// What a step that did not get done means for the removal. A failure on the
// way to the entry leaves it unreachable; a refusal of the entry itself is the
// system refusing the deletion.
RemoveOutcome FromStep(const Step& step) {
    switch (step.result) {
    case Step::Result::Done: break;
    case Step::Result::Missing: return Outcome(RemoveResult::Gone, step.error);
    case Step::Result::NotPlain: return Outcome(RemoveResult::Unreachable);
    case Step::Result::Unreachable: return Outcome(RemoveResult::Unreachable, step.error);
    case Step::Result::Refused:
    case Step::Result::Taken: return Outcome(RemoveResult::Failed, step.error);
    case Step::Result::NoTrash: {
        RemoveOutcome outcome = Outcome(RemoveResult::NoTrash, step.error);
        outcome.detail = step.what ? step.what : "it cannot be used";
        if (!step.where.empty())
            outcome.detail += ": " + step.where;
        return outcome;
    }
    }
    return Outcome(RemoveResult::Failed, step.error);
}

// What an entry is, for the reason it stays.
const char* KindPhrase(Kind kind) {
    switch (kind) {
    case Kind::File: return "a file";
    case Kind::Folder: return "a folder";
    case Kind::Link: return "a link";
    case Kind::Other: return "a device, a fifo or a socket";
    case Kind::Unknown: break;
    }
    return "an entry of another kind";
}

// Why the entry as it is now may not be deleted as the file that was found, or
// nothing when it may.
std::optional<RemoveOutcome> Refusal(const platform::EntryFacts& now, const FoundIdentity& identity) {
    if (!IsFoundEntry(identity, now.device, now.inode, now.birth))
        return Outcome(RemoveResult::Replaced);
    if (now.kind != platform::KindOfFound(identity.attributes) || now.kind == Kind::Folder) {
        RemoveOutcome outcome = Outcome(RemoveResult::KindChanged);
        outcome.detail = KindPhrase(now.kind);
        return outcome;
    }
    if ((identity.size && now.size != *identity.size) ||
        (identity.written && (!now.lastWrite.valid || !SameStamp(now.lastWrite, *identity.written))))
        return Outcome(RemoveResult::Changed);
    if (now.readOnly)
        return Outcome(RemoveResult::ReadOnly);
    return std::nullopt;
}

// "NAME (restored)", "NAME (restored 2)", ...: a free place beside the name for
// an entry that cannot go back under it. A name too long for the system is cut
// short in front of the suffix.
std::string RestoredName(std::string_view name, int n) {
    const std::string suffix = n == 1 ? " (restored)" : " (restored " + std::to_string(n) + ")";
    std::string_view kept = name;
    while (!kept.empty() && !platform::IsEntryName(std::string(kept) + suffix))
        kept.remove_suffix(1);
    return std::string(kept) + suffix;
}

// How many names beside its own an entry may try before it is left where it
// was set aside.
constexpr int kRestoredNames = 100;

// Returns an entry that was set aside to its folder: under its name when that
// is free, else under the first free name beside it. `outcome` says why it
// stays, and learns where it went when that is not its name.
RemoveOutcome PutBack(platform::RemovalSite& site, std::string_view name, RemoveOutcome outcome) {
    Step put = site.PutBack(name);
    for (int n = 1; put.result == Step::Result::Taken && n <= kRestoredNames; ++n) {
        const std::string beside = RestoredName(name, n);
        put = site.PutBack(beside);
        if (put.result == Step::Result::Done)
            outcome.movedTo = beside;
    }
    if (put.result != Step::Result::Done) {
        outcome.trashed = site.Trashed();
        if (outcome.trashed.Empty())
            outcome.movedTo = site.Place();
    }
    return outcome;
}

std::string Reason(const RemoveOutcome& outcome) {
    switch (outcome.result) {
    case RemoveResult::Removed: return "removed";
    case RemoveResult::Gone: return "the file is gone";
    case RemoveResult::Replaced: return "another file stands under this name now";
    case RemoveResult::KindChanged:
        return "the entry is not of the kind that was found: it is " +
               (outcome.detail.empty() ? std::string("an entry of another kind") : outcome.detail) + " now";
    case RemoveResult::ReadOnly: return "the file is read-only";
    case RemoveResult::Unreachable:
        return outcome.error ? "its folder cannot be reached: " + SystemErrorText(outcome.error)
                             : std::string("its folder cannot be reached without following a link");
    case RemoveResult::Failed: return "the system refused: " + SystemErrorText(outcome.error);
    case RemoveResult::Protected: return "protected place";
    case RemoveResult::Changed: return "the file has changed since it was listed (its size or last write)";
    case RemoveResult::NoTrash: {
        std::string text = WithTrashName("its Trash cannot be used: ") + outcome.detail;
        if (outcome.error)
            text += " (" + SystemErrorText(outcome.error) + ")";
        return text;
    }
    }
    return "not removed";
}

} // namespace

cSafeRemover::cSafeRemover(ProtectedPlaces places, Disposal disposal)
    : site_(new platform::RemovalSite), places_(std::move(places)), identities_(places_), disposal_(disposal) {}

std::string cSafeRemover::AbsolutePath(const std::string& root, const std::string& folder, std::string_view name) {
    if (absoluteRoot_ != root || resolvedRoot_.empty()) {
        absoluteRoot_ = root;
        resolvedRoot_ = ProtectedPlaces::ResolvedRoot(root);
        absoluteFolderOf_.clear();
        absoluteFolder_.clear();
    }
    if (resolvedRoot_.empty())
        return {};
    if (absoluteFolderOf_ != folder || absoluteFolder_.empty()) {
        absoluteFolderOf_ = folder;
        absoluteFolder_ = ProtectedPlaces::AbsoluteFolder(root, resolvedRoot_, folder);
    }
    if (absoluteFolder_.empty())
        return {};
    return paths::Join(absoluteFolder_, name);
}

bool cSafeRemover::ByIdentity(const std::string& root) {
    if (identities_.Empty())
        return false;
    if (!rootKnown_ || root != identifiedRoot_) {
        // Whatever name the root was given, the folders above the one it leads to.
        const std::string resolved = ProtectedPlaces::ResolvedRoot(root);
        rootProtected_ = resolved.empty() || identities_.Covers(resolved);
        rootKnown_ = true;
        identifiedRoot_ = root;
    }
    bool covered = rootProtected_;
    for (const FolderIdentity& folder : way_)
        covered = identities_.Below(covered, folder.device, folder.inode);
    return covered;
}

bool cSafeRemover::InProtectedPlace(const std::string& root, const std::string& folder) {
    if (places_.Entries().empty())
        return false;
    if (!placeKnown_ || root != placeRoot_ || folder != placeFolder_) {
        const std::string absolute = ProtectedPlaces::AbsoluteFolder(root, folder);
        // A folder whose place cannot be told could be anywhere: left alone.
        placeProtected_ = absolute.empty() || places_.Covers(absolute) || ByIdentity(root);
        placeKnown_ = true;
        placeRoot_ = root;
        placeFolder_ = folder;
    }
    return placeProtected_;
}

cSafeRemover::~cSafeRemover() = default;

RemoveOutcome cSafeRemover::Remove(const std::string& root, const std::string& folder, std::string_view name,
                                   const FoundIdentity& identity) {
    if (!IsListedName(name))
        return Outcome(RemoveResult::Unreachable);
    if (auto refused = Reach(root, folder))
        return *refused;
    // Asked once the way is known to lead below the root, and before the entry
    // is touched.
    if (InProtectedPlace(root, folder))
        return Outcome(RemoveResult::Protected);
    return RemoveReached(root, folder, name, identity);
}

RemoveOutcome cSafeRemover::RemoveIn(const platform::Folder& open, const std::string& root, const std::string& folder,
                                     std::string_view name, const FoundIdentity& identity) {
    if (!IsListedName(name))
        return Outcome(RemoveResult::Unreachable);
    // The Trash's journal names the folders of the way, which only reaching
    // the folder reads.
    if (disposal_ != Disposal::Delete || open.Inode() == 0)
        return Remove(root, folder, name, identity);
    if (!lent_ || open.Device() != lentDevice_ || open.Inode() != lentInode_ || root != root_ || folder != folder_) {
        lent_ = false;
        platform::ReadFolder lent;
        if (!open.LendTo(lent) || !site_->HoldLent(lent))
            return Remove(root, folder, name, identity);
        reached_ = false; // the site holds no way reached from the root now
        lent_ = true;
        lentDevice_ = open.Device();
        lentInode_ = open.Inode();
        root_ = root;
        folder_ = folder;
        // By its path here; by identity the walk that holds it knows.
        lentProtected_ = false;
        if (!places_.Entries().empty()) {
            const std::string absolute = ProtectedPlaces::AbsoluteFolder(root, folder);
            lentProtected_ = absolute.empty() || places_.Covers(absolute);
        }
    }
    if (lentProtected_)
        return Outcome(RemoveResult::Protected);
    return RemoveReached(root, folder, name, identity);
}

RemoveOutcome cSafeRemover::RemoveReached(const std::string& root, const std::string& folder, std::string_view name,
                                          const FoundIdentity& identity) {
    if (const Step opened = site_->Open(name); opened.result != Step::Result::Done)
        return FromStep(opened);
    // Checked before it is moved, so that an entry that is plainly not the file
    // found, or is read-only, is not touched at all ...
    if (auto refusal = Refusal(site_->Facts(), identity))
        return *refusal;
    if (auto refused = SetAside(root, folder, name))
        return *refused;
    // ... and again where it was set aside, since another entry may have taken
    // the name in between.
    if (auto refusal = Refusal(site_->Facts(), identity))
        return PutBack(*site_, name, *refusal);
    return Dispose(name);
}

std::optional<RemoveOutcome> cSafeRemover::Reach(const std::string& root, const std::string& folder) {
    if (reached_ && root == root_ && folder == folder_)
        return std::nullopt;
    std::vector<std::string> components;
    if (!ComponentsBelow(root, folder, components))
        return Outcome(RemoveResult::Unreachable);
    reached_ = false;
    lent_ = false;
    // Asked anew for a way reached anew: a mount may have come over it.
    placeKnown_ = false;
    // The folders are identified on the way, each by the handle the way
    // goes on from: the folder reached is the one checked.
    if (const Step reached = site_->ReachFolder(root, components, identities_.Empty() ? nullptr : &way_);
        reached.result != Step::Result::Done)
        return FromStep(reached);
    reached_ = true;
    root_ = root;
    folder_ = folder;
    return std::nullopt;
}

std::optional<RemoveOutcome> cSafeRemover::SetAside(const std::string& root, const std::string& folder,
                                                    std::string_view name) {
    if (disposal_ != Disposal::Trash) {
        if (const Step aside = site_->SetAside(); aside.result != Step::Result::Done)
            return FromStep(aside);
        return std::nullopt;
    }
    // The info file names the file by its absolute path: a file whose
    // place cannot be told stays where it is.
    const std::string path = AbsolutePath(root, folder, name);
    if (path.empty())
        return Outcome(RemoveResult::Unreachable);
    platform::RemovalSite::BeforeTrash ahead;
    if (beforeTrash_)
        ahead = [this](const TrashPlace& place) { return beforeTrash_(place, site_->Root(), site_->Reached()); };
    if (const Step aside = site_->SetAsideInTrash(path, ahead); aside.result != Step::Result::Done)
        return site_->InStaging() ? PutBack(*site_, name, FromStep(aside)) : FromStep(aside);
    return std::nullopt;
}

RemoveOutcome cSafeRemover::Dispose(std::string_view name) {
    // What goes is what was checked where it was set aside: its size is the
    // space recovered.
    const int64_t size = site_->Facts().size;
    if (disposal_ == Disposal::Trash) {
        RemoveOutcome trashed = Outcome(RemoveResult::Removed);
        trashed.trashed = site_->Trashed();
        trashed.root = site_->Root();
        trashed.size = size;
        trashed.folder = site_->Reached();
        return trashed;
    }
    if (const Step deleted = site_->Delete(); deleted.result != Step::Result::Done)
        return PutBack(*site_, name, FromStep(deleted));
    RemoveOutcome removed = Outcome(RemoveResult::Removed);
    removed.size = size;
    return removed;
}

RemoveOutcome RemoveFoundFile(const std::string& root, const std::string& folder, std::string_view name,
                              const FoundIdentity& identity) {
    return cSafeRemover().Remove(root, folder, name, identity);
}

std::string Describe(const RemoveOutcome& outcome) {
    if (outcome.result != RemoveResult::Removed && !outcome.trashed.Empty())
        return Reason(outcome) + WithTrashName("; it stays in the Trash as \"") + outcome.trashed.name + "\"";
    if (outcome.movedTo.empty())
        return Reason(outcome);
    return Reason(outcome) + "; it now stands in its folder as \"" + outcome.movedTo + "\"";
}

} // namespace fernwick

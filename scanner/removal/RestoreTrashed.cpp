#include "RestoreTrashed.h"

#include "RemovalValues.h"

#include "Paths.h"
#include "ProtectedPlaces.h"
#include "FoundWay.h"
#include "SafeRemove.h"
#include "SystemError.h"
#include "PlatformRemoval.h"

namespace fernwick {

using platform::Step;

namespace {

// Whether the very file of `entry` stands at its place in the folder reached.
bool AtItsPlace(platform::RemovalSite& site, const JournalEntry& entry) {
    if (site.Open(entry.name).result != Step::Result::Done)
        return false;
    const platform::EntryFacts& now = site.Facts();
    return IsFoundEntry(entry.identity, now.device, now.inode, now.birth) &&
           now.kind == platform::KindOfFound(entry.identity.attributes);
}

} // namespace

RestoreOutcome RestoreTrashed(const JournalEntry& entry) {
    platform::RemovalSite site;
    std::vector<std::string> components;
    if (!IsListedName(entry.name) || !ComponentsBelow(entry.root, entry.folder, components))
        return RestoreOutcome{RestoreResult::Unreachable};
    if (const Step reached = site.ReachFolder(entry.root, components); reached.result != Step::Result::Done) {
        // No folder is made anew: the file waits in the Trash until its folder
        // is back.
        if (reached.result == Step::Result::Missing)
            return RestoreOutcome{RestoreResult::FolderGone, reached.error};
        return RestoreOutcome{RestoreResult::Unreachable, reached.error};
    }
    // A root given as a link is followed only to the folder it led to at the
    // removal: pointed elsewhere since, it would put the file into another
    // folder. And the folder reached must be the one the file left, not one
    // made anew under its name (by someone else, in a folder others may
    // write). A journal that kept no identity has nothing to compare.
    if ((entry.rootIdentity.known && !(site.Root() == entry.rootIdentity)) ||
        (entry.folderIdentity.known && !(site.Reached() == entry.folderIdentity)))
        return RestoreOutcome{RestoreResult::FolderChanged};
    // A removal that ended after the move and before it learned the place
    // left the entry without one: the file is looked for where it can be.
    TrashPlace place = entry.place;
    if (place.Empty()) {
        if (AtItsPlace(site, entry))
            return RestoreOutcome{RestoreResult::AlreadyBack};
        if (!site.FindTrashed(entry.name, entry.identity.device, entry.identity.inode, place))
            return RestoreOutcome{RestoreResult::PlaceUnknown};
    }
    if (const Step opened = site.OpenTrashed(place); opened.result != Step::Result::Done) {
        if (opened.result != Step::Result::Missing)
            return RestoreOutcome{RestoreResult::Unreachable, opened.error};
        // Its journal was written before it moved: a removal that ended in
        // between left the file where it was, and its info file reserved.
        if (AtItsPlace(site, entry)) {
            const std::string folder = ProtectedPlaces::AbsoluteFolder(entry.root, entry.folder);
            if (!folder.empty())
                site.ForgetTrashed(paths::Join(folder, entry.name));
            return RestoreOutcome{RestoreResult::AlreadyBack};
        }
        return RestoreOutcome{RestoreResult::NotInTrash, opened.error};
    }
    // Whatever stands there now must be the very file that was moved there.
    const platform::EntryFacts& now = site.Facts();
    const FoundIdentity& was = entry.identity;
    if (!IsFoundEntry(was, now.device, now.inode, now.birth) || now.kind != platform::KindOfFound(was.attributes))
        return AtItsPlace(site, entry) ? RestoreOutcome{RestoreResult::AlreadyBack}
                                       : RestoreOutcome{RestoreResult::NotInTrash};
    const Step put = site.PutBack(entry.name);
    switch (put.result) {
    case Step::Result::Done: return RestoreOutcome{RestoreResult::Restored};
    case Step::Result::Taken: return RestoreOutcome{RestoreResult::PlaceTaken, put.error};
    case Step::Result::Missing: return RestoreOutcome{RestoreResult::NotInTrash, put.error};
    default: return RestoreOutcome{RestoreResult::Failed, put.error};
    }
}

namespace {

// Each text in the words of a freedesktop.org desktop; Describe says the
// system's own word for the Trash.
std::string DescribeInTrashWords(const RestoreOutcome& outcome) {
    switch (outcome.result) {
    case RestoreResult::Restored: return "restored";
    case RestoreResult::NotInTrash: return "it is no longer in the Trash as it was moved there";
    case RestoreResult::PlaceTaken: return "another file stands at its place now; it stays in the Trash";
    case RestoreResult::FolderGone: return "its folder is gone; it stays in the Trash";
    case RestoreResult::FolderChanged:
        return "its folder is no longer the one it was removed from; it stays in the Trash";
    case RestoreResult::Unreachable:
        return outcome.error ? "its folder or the Trash cannot be reached: " + SystemErrorText(outcome.error)
                             : std::string("its folder or the Trash cannot be reached without following a link");
    case RestoreResult::Failed: return "the system refused: " + SystemErrorText(outcome.error);
    case RestoreResult::AlreadyBack: return "it stands at its place already";
    case RestoreResult::PlaceUnknown:
        return "the removal ended before it learned where in the Trash the file went, and it is not found there; it "
               "can be restored from the Trash";
    }
    return "not restored";
}

} // namespace

std::string Describe(const RestoreOutcome& outcome) { return WithTrashName(DescribeInTrashWords(outcome)); }

} // namespace fernwick

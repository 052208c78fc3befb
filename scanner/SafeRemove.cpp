#include "SafeRemove.h"

#include "SystemError.h"
#include "platform/Removal.h"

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
    case Step::Result::Refused: return Outcome(RemoveResult::Failed, step.error);
    }
    return Outcome(RemoveResult::Failed, step.error);
}

// A name from a listing is one entry: no separator, no way up or sideways.
bool IsListedName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (platform::IsSeparator(c))
            return false;
    return platform::IsEntryName(name);
}

// The folders of `folder` below `root`; false when it is not below it, or
// when a component would lead anywhere but down.
bool ComponentsBelow(const std::string& root, const std::string& folder, std::vector<std::string>& out) {
    if (folder.compare(0, root.size(), root) != 0)
        return false;
    std::string_view rest = std::string_view(folder).substr(root.size());
    if (!rest.empty() && !root.empty() && !platform::IsSeparator(root.back()) && !platform::IsSeparator(rest.front()))
        return false; // a sibling of the root, not a folder below it
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !platform::IsSeparator(rest[end]))
            ++end;
        const std::string_view component = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
        if (component.empty())
            continue;
        if (component == "." || component == "..")
            return false;
        out.emplace_back(component);
    }
    return true;
}

bool SameStamp(const TimeStamp& a, const TimeStamp& b) {
    return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

} // namespace

RemoveOutcome RemoveFoundFile(const std::string& root, const std::string& folder, std::string_view name,
                              const FoundIdentity& identity) {
    std::vector<std::string> components;
    if (!IsListedName(name) || !ComponentsBelow(root, folder, components))
        return Outcome(RemoveResult::Unreachable);

    platform::PinnedEntry entry;
    if (const Step reached = entry.ReachFolder(root, components); reached.result != Step::Result::Done)
        return FromStep(reached);
    if (const Step opened = entry.Open(name); opened.result != Step::Result::Done)
        return FromStep(opened);

    const platform::EntryFacts& now = entry.Facts();
    if (now.device != identity.device || now.inode != identity.inode)
        return Outcome(RemoveResult::Replaced);
    // An inode number (or a file index) can come back at once for a new file;
    // its birth time then tells, where both sides know it.
    if (identity.birth.valid && now.birth.valid && !SameStamp(now.birth, identity.birth))
        return Outcome(RemoveResult::Replaced);
    if (now.kind != platform::KindOfFound(identity.attributes) || now.kind == Kind::Folder)
        return Outcome(RemoveResult::KindChanged);
    if (now.readOnly)
        return Outcome(RemoveResult::ReadOnly);
    if (const Step deleted = entry.Delete(); deleted.result != Step::Result::Done)
        return FromStep(deleted);
    return Outcome(RemoveResult::Removed);
}

std::string Describe(const RemoveOutcome& outcome) {
    switch (outcome.result) {
    case RemoveResult::Removed: return "removed";
    case RemoveResult::Gone: return "the file is gone";
    case RemoveResult::Replaced: return "another file stands under this name now";
    case RemoveResult::KindChanged: return "the entry is no longer the file that was found (now a link or a folder)";
    case RemoveResult::ReadOnly: return "the file is read-only";
    case RemoveResult::Unreachable:
        return outcome.error ? "its folder cannot be reached: " + SystemErrorText(outcome.error)
                             : std::string("its folder cannot be reached without following a link");
    case RemoveResult::Failed: return "the system refused: " + SystemErrorText(outcome.error);
    }
    return "not removed";
}

} // namespace fernwick

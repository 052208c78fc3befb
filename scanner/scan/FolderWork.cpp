/*
 * Turns one folder's listing into a flat record in a single pass. Names lie end to end in one
 * string, while details and reasons sit in vectors that an item points into by index, so growing
 * those arrays breaks no item. Process only appends, so it needs a work that is empty, fresh or
 * after Clear. With leftover kinds set, each file's item and details are stored first, and Check
 * then writes its verdict into the same item.
 */
#include "FolderWork.h"

#include "CurrentEntry.h"

#include <algorithm>

namespace fernwick {

// Capacities are counted, not sizes: a work emptied by Clear still holds that room.
std::size_t FolderWork::Bytes() const {
    std::size_t bytes = sizeof(FolderWork) + names.capacity() + items.capacity() * sizeof(Item) +
                        stats.capacity() * sizeof(platform::EntryStat);
    for (const auto& reason : reasons)
        bytes += sizeof(std::string) + reason.capacity();
    return bytes;
}

void FolderWork::Clear() {
    self = {};
    entered = true;
    names.clear();
    items.clear();
    stats.clear();
    reasons.clear();
}

bool FolderWorker::Process(const std::string& path, platform::Folder& folder,
                           const std::vector<std::string>& subfolders, FolderWork& out, Scratch& scratch) const {
    const PatternList* patterns = s_.patterns;
    const bool everyFile = !patterns || !patterns->UseFilter();
    // Room for the subfolders and a few files at once: most folders need no more.
    out.items.reserve(subfolders.size() + 4);
    out.names.reserve(16 * (subfolders.size() + 4));
    // Both lists are walked in step. With a, b, c listed and subfolders {a, c}, a matches and
    // moves nextSubfolder on, b differs from c and is dropped, then c matches. A subfolder out of
    // listing order would hold up those after it.
    std::size_t cursor = 0, nextSubfolder = 0;
    std::string_view name;
    Kind kind;
    while (folder.Peek(cursor, name, kind)) {
        // Items appended before this entry stay in `out`, so after a false answer it holds only
        // part of the folder.
        if (kind == Kind::Unknown)
            return false; // the walk finds out what it is, entry by entry
        if (name == "." || name == "..")
            continue;
        if (kind == Kind::Folder) {
            // SubfoldersToEnter went through the same listing in the same order.
            if (nextSubfolder < subfolders.size() && subfolders[nextSubfolder] == name) {
                ++nextSubfolder;
                FolderWork::Item& item = out.items.emplace_back();
                // Taken before the append: after "abc", the name "de" gets nameAt 3 and nameLength
                // 2.
                item.nameAt = static_cast<uint32_t>(out.names.size());
                item.nameLength = static_cast<uint32_t>(name.size());
                item.kind = kind;
                out.names.append(name);
            }
            continue;
        }
        std::size_t pattern = 0;
        if (!everyFile) {
            pattern = patterns->FirstMatch(name);
            if (pattern >= patterns->Size())
                continue;
        }
        FolderWork::Item& item = out.items.emplace_back();
        item.nameAt = static_cast<uint32_t>(out.names.size());
        item.nameLength = static_cast<uint32_t>(name.size());
        item.kind = kind;
        item.pattern = static_cast<uint16_t>(std::min<std::size_t>(pattern, UINT16_MAX));
        out.names.append(name);
        item.stat = static_cast<uint32_t>(out.stats.size());
        platform::EntryStat& stat = out.stats.emplace_back();
        if (!folder.Stat(name, stat))
            stat = {};
        // The references to the item and its details stay valid, because Check appends to
        // out.reasons only.
        if (s_.kinds)
            Check(path, folder, name, item, stat, out, scratch);
    }
    return true;
}

void FolderWorker::Check(const std::string& path, platform::Folder& folder, std::string_view name,
                         FolderWork::Item& item, const platform::EntryStat& stat, FolderWork& out,
                         Scratch& scratch) const {
    // Where the walk would ask: past the attribute rule and both ages.
    const uint32_t attributes = stat.valid ? stat.attributes : platform::AttributesFromKind(name, item.kind);
    if (s_.attributes == 0 && attributes == 0)
        return;
    if (TooRecent(s_.keepRecentDays, s_.keepAfter, stat))
        return;
    const LeftoverKind& kind = s_.kinds->Kinds()[s_.kinds->KindIndexOfPattern(item.pattern)];
    if (!scratch.checker)
        scratch.checker = std::make_unique<cLeftoverChecker>();
    // Set without a folder clears the details, so SetDetails has to follow it; Identity then
    // answers from `stat` without asking the system again.
    CurrentEntry entry;
    entry.Set(name, item.kind, nullptr);
    entry.SetDetails(stat);
    FoundLeftover file{s_.root, path, std::string(name), entry.Identity()};
    // The folder this thread listed the file in, not whatever its path leads to now.
    scratch.checker->SetFolder(file.root, file.folder, folder);
    CheckVerdict verdict = scratch.checker->Check(kind, file);
    item.checked = true;
    item.verdict = verdict.verdict;
    // Index 0 is also a real reason, so only the verdict tells whether item.reason means anything.
    if (verdict.verdict == Verdict::Offered) {
        item.reason = static_cast<uint32_t>(out.reasons.size());
        out.reasons.push_back(std::move(verdict.reason));
    }
}

} // namespace fernwick

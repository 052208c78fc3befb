/*
 * Stores scan results as fixed-size rows plus shared side tables, and rebuilds the full values on
 * demand. Append splits a file into its folder, name, packed times and the facts it shares with
 * others; the readers join these again from the row's indexes. A value that does not fit its
 * packed field leaves a mark there, and the whole value goes to spills_ under the row number. Rows
 * are only added at the end, in order, and the name addresses, tick words and reason table all
 * depend on that.
 */
#include "FoundFiles.h"

#include "FileFacts.h"
#include "FileNames.h"
#include "Paths.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace fernwick {

namespace {

// The marks a packed time holds in place of a time: none (an invalid stamp,
// all zero), and one kept whole in the row's spill.
constexpr uint64_t kNoTime = uint64_t{1} << 63;
constexpr uint64_t kSpilledTime = kNoTime + 1;
// Also the limit of the facts table: real indexes end at 65,534, so this value can't be mistaken
// for one.
constexpr uint16_t kSpilledFacts = 0xFFFF;
constexpr int64_t kBillion = 1000000000;

} // namespace

// An invalid stamp that still carries numbers is spilled, because unpacking kNoTime gives back all
// zeros and would lose them.
uint64_t FoundFiles::PackTime(const TimeStamp& t) {
    if (!t.valid)
        return t.seconds == 0 && t.nanoseconds == 0 ? kNoTime : kSpilledTime;
    // Nanoseconds since 1970 in 64 bits reach from 1677 to 2262; the marks
    // take the lowest two values.
    constexpr int64_t kLowest = (INT64_MIN + 2) / kBillion + 1, kHighest = INT64_MAX / kBillion - 1;
    // The bounds stop a whole second short of the 64-bit limits, so the multiplication and
    // addition below can neither overflow nor land on a mark.
    if (t.nanoseconds < 0 || t.nanoseconds >= kBillion || t.seconds < kLowest || t.seconds > kHighest)
        return kSpilledTime;
    return static_cast<uint64_t>(t.seconds * kBillion + t.nanoseconds);
}

// On false, t is untouched and the caller must take the time from the row's spill.
bool FoundFiles::UnpackTime(uint64_t packed, TimeStamp& t) {
    if (packed == kSpilledTime)
        return false;
    if (packed == kNoTime) {
        t = {};
        return true;
    }
    const int64_t n = static_cast<int64_t>(packed);
    int64_t seconds = n / kBillion, nanoseconds = n % kBillion;
    // Division rounds toward zero, so times before 1970 need a step back: -500,000,000 splits into
    // 0 seconds and -500,000,000 nanoseconds, and becomes -1 second and 500,000,000, as it was
    // appended.
    if (nanoseconds < 0) {
        nanoseconds += kBillion;
        --seconds;
    }
    t = {seconds, static_cast<int32_t>(nanoseconds), true};
    return true;
}

uint16_t FoundFiles::FactsIndex(const Facts& f) {
    // Nearly every file of a scan shares one device and one attribute word
    // with the file before it.
    if (!facts_.empty() && facts_.back() == f)
        return static_cast<uint16_t>(facts_.size() - 1);
    if (const auto it = factsIndex_.find(f); it != factsIndex_.end())
        return it->second;
    // Once the table is full, new combinations go to the spill, while those already in it are
    // still found by the lookups above.
    if (facts_.size() >= kSpilledFacts)
        return kSpilledFacts;
    facts_.push_back(f);
    factsIndex_.emplace(f, static_cast<uint16_t>(facts_.size() - 1));
    return static_cast<uint16_t>(facts_.size() - 1);
}

// Holds an entry for each row with a mark in a time or in its facts, since Append writes one in
// just those cases.
const FoundFiles::Spill& FoundFiles::SpillOf(std::size_t i) const { return spills_.at(i); }

// The order of steps matters: NewRow must come before StoreName, which counts name blocks from the
// newest chunk's first one. The row reference stays good throughout, as rows don't move.
void FoundFiles::Append(std::string_view root, std::string_view folder, std::string_view name, int64_t size,
                        const FoundIdentity& identity, uint16_t pattern, const TimeStamp& modified,
                        bool protectedFolder, const LeftoverKind* kind, std::string_view reason) {
    const std::size_t i = size_;
    const uint32_t folderIndex = FolderFor(root, folder, protectedFolder);
    Row& row = NewRow(i);
    row.folder = folderIndex;
    row.name = StoreName(name);
    // Going through unsigned keeps all 64 bits, negative sizes included. 5 GiB (5,368,709,120)
    // becomes 1,073,741,824 here and 1 in the facts' sizeHigh.
    row.sizeLow = static_cast<uint32_t>(static_cast<uint64_t>(size));
    row.inodeLow = static_cast<uint32_t>(identity.inode);
    const uint64_t birth = PackTime(identity.birth), written = PackTime(modified);
    row.birthLow = static_cast<uint32_t>(birth);
    row.birthHigh = static_cast<uint32_t>(birth >> 32);
    row.modifiedLow = static_cast<uint32_t>(written);
    row.modifiedHigh = static_cast<uint32_t>(written >> 32);
    const Facts facts{identity.device, identity.attributes, static_cast<uint32_t>(identity.inode >> 32),
                      static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32)};
    row.facts = FactsIndex(facts);
    row.pattern = pattern;
    // One value that does not fit is enough to spill all three, but the readers take from the
    // spill only those whose field holds a mark.
    if (birth == kSpilledTime || written == kSpilledTime || row.facts == kSpilledFacts)
        spills_[i] = {facts, identity.birth, modified};
    // The bound keeps kNoPattern and other unlisted indexes out of patternKinds_, which NoteKind
    // sizes by the pattern list.
    if (kind && pattern < patterns_.size())
        NoteKind(pattern, *kind);
    if (!reason.empty()) {
        // Rows come in rising order, so this list is sorted without further work, and
        // ReasonIndexOf can search it by halves.
        reasonRows_.push_back(static_cast<uint32_t>(i));
        reasonText_.append(reason);
        reasonEnds_.push_back(static_cast<uint32_t>(reasonText_.size()));
    }
    ++size_;
}

// Returns the last entry or adds one; older entries are not searched. A row the scan calls
// protected does not reuse an unprotected entry, because the flag belongs to the whole entry and
// would be lost.
uint32_t FoundFiles::FolderFor(std::string_view root, std::string_view folder, bool protectedFolder) {
    // Files arrive folder by folder, so the folder of the previous row is nearly
    // always the one wanted.
    if (!folders_.empty() && folders_.back().bytes == folder && roots_[folders_.back().root].bytes == root &&
        (!protectedFolder || folders_.back().protectedPlace))
        return static_cast<uint32_t>(folders_.size() - 1);
    if (roots_.empty() || roots_.back().bytes != root) {
        Root r{std::string(root), {}};
        // Resolving the root is needed only for the comparison with protected places, so it is
        // skipped when there are none.
        if (!places_.Entries().empty())
            r.resolved = ProtectedPlaces::ResolvedRoot(r.bytes);
        roots_.push_back(std::move(r));
    }
    const Root& r = roots_.back();
    // The display text is decoded here once per entry, and all rows of the folder share it.
    Folder f{std::string(folder), FileNameText(folder), static_cast<uint32_t>(roots_.size() - 1)};
    if (!places_.Entries().empty()) {
        const std::string absolute = ProtectedPlaces::AbsoluteFolder(r.bytes, r.resolved, folder);
        // A folder whose place cannot be told is treated as protected.
        f.protectedPlace = absolute.empty() || places_.Covers(absolute);
    }
    // Reached under another name (a bind mount, a link as the root), a
    // protected folder is known by the scan only.
    f.protectedPlace = f.protectedPlace || protectedFolder;
    folders_.push_back(std::move(f));
    return static_cast<uint32_t>(folders_.size() - 1);
}

// Expects i to be the next row number: a new chunk starts at every 1,024th row and a new word of
// ticks at every 64th, both unticked and empty.
FoundFiles::Row& FoundFiles::NewRow(std::size_t i) {
    if (i % kChunk == 0)
        // The chunk's names start in the block being filled.
        chunks_.push_back({std::make_unique<Row[]>(kChunk), nameBlocks_.empty() ? 0 : nameBlocks_.size() - 1});
    if (i % 64 == 0)
        checked_.push_back(0);
    return chunks_.back().rows[i % kChunk];
}

uint32_t FoundFiles::StoreName(std::string_view name) {
    // The name's length as a varint, then its bytes.
    unsigned char length[10];
    std::size_t lengthBytes = 0;
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 is stored as
    // 0xAC 0x02. An empty name still takes one zero byte.
    for (uint64_t n = name.size();; n >>= 7) {
        length[lengthBytes++] = static_cast<unsigned char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0));
        if (n < 0x80)
            break;
    }
    const std::size_t stored = lengthBytes + name.size();
    // A name is never split over two blocks, so NameBytes can return a plain view. After an
    // oversized name the used count exceeds kNameBlock, which makes the next name open a new
    // block.
    if (nameBlocks_.empty() || nameBlockUsed_ + stored > kNameBlock) {
        nameBlocks_.emplace_back(new char[std::max(kNameBlock, stored)]);
        nameBlockUsed_ = 0;
    }
    char* at = nameBlocks_.back().get() + nameBlockUsed_;
    std::copy(length, length + lengthBytes, at);
    std::copy(name.begin(), name.end(), at + lengthBytes);
    // Block 3 of the chunk at offset 5 gives 3 * 1,048,576 + 5 = 3,145,733. The offset is below
    // kNameBlock here, as at least one byte had to fit after it.
    const uint32_t start = static_cast<uint32_t>(
        (nameBlocks_.size() - 1 - chunks_.back().firstNameBlock) << kNameBlockBits | nameBlockUsed_);
    nameBlockUsed_ += stored;
    return start;
}

// patternKinds_ grows only on the first row with a kind. An id not among kinds_ leaves the pattern
// at kNoKind, so KindOf gives null for it.
void FoundFiles::NoteKind(uint16_t pattern, const LeftoverKind& kind) {
    // A pattern belongs to one kind: found by its id once per pattern.
    if (patternKinds_.size() < patterns_.size())
        patternKinds_.resize(patterns_.size(), kNoKind);
    if (patternKinds_[pattern] != kNoKind)
        return;
    for (std::size_t k = 0; k < kinds_.size() && k < kNoKind; ++k)
        if (kinds_[k].id == kind.id) {
            patternKinds_[pattern] = static_cast<uint16_t>(k);
            return;
        }
}

FoundIdentity FoundFiles::Identity(std::size_t i) const {
    const Row& r = RowAt(i);
    FoundIdentity id;
    const Facts& f = r.facts != kSpilledFacts ? facts_[r.facts] : SpillOf(i).facts;
    id.device = f.device;
    id.inode = uint64_t{f.inodeHigh} << 32 | r.inodeLow;
    id.attributes = f.attributes;
    if (!UnpackTime(uint64_t{r.birthHigh} << 32 | r.birthLow, id.birth))
        id.birth = SpillOf(i).birth;
    // What the scan saw of its contents, which a removal checks too.
    id.size = SizeOf(i);
    // An invalid last write is not copied, so id.written keeps its default.
    if (const TimeStamp written = Modified(i); written.valid)
        id.written = written;
    return id;
}

int64_t FoundFiles::SizeOf(std::size_t i) const {
    const Row& r = RowAt(i);
    const uint32_t high = r.facts != kSpilledFacts ? facts_[r.facts].sizeHigh : SpillOf(i).facts.sizeHigh;
    return static_cast<int64_t>(uint64_t{high} << 32 | r.sizeLow);
}

TimeStamp FoundFiles::Modified(std::size_t i) const {
    const Row& r = RowAt(i);
    TimeStamp t;
    if (!UnpackTime(uint64_t{r.modifiedHigh} << 32 | r.modifiedLow, t))
        t = SpillOf(i).modified;
    return t;
}

// Swapping with an empty vector frees the buffer, where clear() would keep its capacity. The
// protected places stay set, but patterns and kinds go, so these must be set again after this
// call.
void FoundFiles::Clear() {
    // Give the memory back: the last scan may have been a large one.
    size_ = 0;
    std::vector<Chunk>().swap(chunks_);
    std::vector<uint64_t>().swap(checked_);
    std::vector<std::unique_ptr<char[]>>().swap(nameBlocks_);
    nameBlockUsed_ = kNameBlock;
    std::vector<Facts>().swap(facts_);
    factsIndex_.clear();
    spills_.clear();
    std::vector<Folder>().swap(folders_);
    roots_.clear();
    patterns_.clear();
    kinds_.clear();
    patternKinds_.clear();
    std::vector<uint32_t>().swap(reasonRows_);
    std::vector<uint32_t>().swap(reasonEnds_);
    std::string().swap(reasonText_);
}

const LeftoverKind* FoundFiles::KindOf(std::size_t i) const {
    const uint16_t p = RowAt(i).pattern;
    // The size test also covers kNoPattern and scans without kinds, where patternKinds_ is empty.
    if (p >= patternKinds_.size() || patternKinds_[p] == kNoKind)
        return nullptr;
    return &kinds_[patternKinds_[p]];
}

std::size_t FoundFiles::ReasonIndexOf(std::size_t i) const {
    const auto it = std::lower_bound(reasonRows_.begin(), reasonRows_.end(), i);
    return it != reasonRows_.end() && *it == i ? static_cast<std::size_t>(it - reasonRows_.begin()) : kNoReason;
}

// A reason starts where the one before it ends: with ends 12 and 30, reason 1 is the 18 bytes from
// 12. The view points into reasonText_, which a later Append may reallocate.
std::string_view FoundFiles::ReasonAt(std::size_t k) const {
    const std::size_t start = k == 0 ? 0 : reasonEnds_[k - 1];
    return std::string_view(reasonText_).substr(start, reasonEnds_[k] - start);
}

std::string_view FoundFiles::ReasonBytes(std::size_t i) const {
    const std::size_t k = ReasonIndexOf(i);
    return k == kNoReason ? std::string_view() : ReasonAt(k);
}

const std::string& FoundFiles::PatternBytes(std::size_t i) const {
    // Static, so that the returned reference outlives the call.
    static const std::string none;
    const uint16_t p = RowAt(i).pattern;
    return p < patterns_.size() ? patterns_[p] : none;
}

std::string FoundFiles::PathBytes(std::size_t i) const {
    const std::string& folder = FolderBytes(i);
    const std::string_view name = NameBytes(i);
    return paths::Join(folder, name);
}

// Undoes StoreName: 3,145,733 gives block 3 after the chunk's first and offset 5, and the length
// bytes 0xAC 0x02 give 44 + 2 * 128 = 300. The view stays good while rows are added, because name
// blocks don't move, but not after Clear.
std::string_view FoundFiles::NameBytes(std::size_t i) const {
    const Row& r = RowAt(i);
    const std::size_t block = chunks_[i >> kChunkBits].firstNameBlock + (r.name >> kNameBlockBits);
    const auto* at = reinterpret_cast<const unsigned char*>(nameBlocks_[block].get() + (r.name & (kNameBlock - 1)));
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *at++;
        length |= static_cast<std::size_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            break;
    }
    return std::string_view(reinterpret_cast<const char*>(at), length);
}

QString FoundFiles::NameText(std::size_t i) const { return FileNameText(NameBytes(i)); }

} // namespace fernwick

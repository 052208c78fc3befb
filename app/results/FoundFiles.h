// The files a scan found, held once and compactly (FoundFilesModel.h shows
// them in the window's lists).
//
// A scan of a whole disk can find a million files. FoundFiles keeps each as one
// small row: the name as the original bytes (removal needs them exact), an index
// into a shared folder table (a folder's text is stored once, not once per row),
// the size, the last write, the identity the scanner recorded (device, inode,
// attribute word, birth), the pattern that matched (two bytes: an index into
// the scan's pattern list) and the tick (a bit). What most files share (the
// device, the attribute word, the upper halves of inode and size) lies in a
// small table that the row indexes. Every value comes back exactly as it was
// appended. Display texts are made only when a view asks for them.
//
// A scan of leftover kinds gives each file a reason ("backup copy: notes.txt
// is beside it") and a kind: the kind follows from the row's pattern (each
// pattern of such a scan belongs to one kind), and the reasons lie in a table
// of their own, beside the rows, that only rows with a reason take room in. A
// scan of plain patterns makes neither grow.
#pragma once

#include "FileFacts.h"
#include "FoundFileRecord.h"
#include "LeftoverKinds.h"
#include "ProtectedPlaces.h"
#include "SafeRemove.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fernwick {

class FoundFiles {
public:
    // A row's pattern when none is known (a file brought back by an undo).
    static constexpr uint16_t kNoPattern = 0xFFFF;

    // Files found from now on in these places are marked protected: listed,
    // but never offered for removal.
    void SetProtectedPlaces(ProtectedPlaces places) { places_ = std::move(places); }
    const ProtectedPlaces& Places() const { return places_; }

    // `root` is the scan root the file was found under.
    // `pattern` indexes the pattern list given to SetPatterns; `modified` is
    // the last write as the scanner read it; `protectedFolder`, that the scan
    // found the file's folder to be a protected place, or below one, by its
    // identity (the store compares the folder's path itself).
    void Append(std::string_view root, std::string_view folder, std::string_view name, int64_t size,
                const FoundIdentity& identity, uint16_t pattern = kNoPattern, const TimeStamp& modified = {},
                bool protectedFolder = false, const LeftoverKind* kind = nullptr, std::string_view reason = {});
    // A file as the scan's found-file stream hands it over.
    void Append(const FoundFileRecord& file) {
        Append(file.root, file.folder, file.name, file.size, file.identity, file.pattern, file.written,
               file.inProtectedPlace, file.kind, file.reason);
    }
    // Empties the store, pattern list included.
    void Clear();

    // The scan's pattern list, each pattern as the user wrote it: the scanner
    // matches regardless of case, and a row shows what the user typed.
    void SetPatterns(std::vector<std::string> patterns) { patterns_ = std::move(patterns); }
    std::size_t PatternCount() const { return patterns_.size(); }
    const std::string& PatternAt(std::size_t p) const { return patterns_[p]; }
    // The text of the row's pattern; empty when none is known.
    const std::string& PatternBytes(std::size_t i) const;

    // The leftover kinds the scan checked (none for plain patterns): a row
    // appended with one of them as its kind has it as KindOf, found again by
    // its id.
    void SetKinds(std::vector<LeftoverKind> kinds) { kinds_ = std::move(kinds); }
    const std::vector<LeftoverKind>& Kinds() const { return kinds_; }
    // The row's kind, or nullptr for a row of plain patterns.
    const LeftoverKind* KindOf(std::size_t i) const;
    // Why the row is a leftover, as UTF-8; empty when it has no reason.
    std::string_view ReasonBytes(std::size_t i) const;
    // The rows that have a reason, in the store's order, and the reason of
    // the k-th of them: a reason's place in that table, or kNoReason.
    static constexpr std::size_t kNoReason = SIZE_MAX;
    std::size_t ReasonIndexOf(std::size_t i) const;
    std::size_t ReasonCount() const { return reasonRows_.size(); }
    std::string_view ReasonAt(std::size_t k) const;

    std::size_t Size() const { return size_; }
    int64_t SizeOf(std::size_t i) const;
    uint16_t PatternOf(std::size_t i) const { return RowAt(i).pattern; }
    bool IsChecked(std::size_t i) const { return (checked_[i / 64] >> (i % 64) & 1) != 0; }
    void SetChecked(std::size_t i, bool ticked) {
        const uint64_t bit = uint64_t{1} << (i % 64);
        checked_[i / 64] = ticked ? checked_[i / 64] | bit : checked_[i / 64] & ~bit;
    }
    std::string_view NameBytes(std::size_t i) const;
    const std::string& FolderBytes(std::size_t i) const { return folders_[RowAt(i).folder].bytes; }
    const std::string& RootBytes(std::size_t i) const { return roots_[folders_[RowAt(i).folder].root].bytes; }
    QString NameText(std::size_t i) const;
    const QString& FolderText(std::size_t i) const { return folders_[RowAt(i).folder].text; }
    // The file lies in a protected place.
    bool IsProtected(std::size_t i) const { return folders_[RowAt(i).folder].protectedPlace; }
    // Exactly as appended: every field, whatever its value; with the size and
    // last write kept for the row, which a removal checks.
    FoundIdentity Identity(std::size_t i) const;
    TimeStamp Modified(std::size_t i) const;
    // Whether rows i and j lie in the same folder (the folder table holds a
    // folder once per run of rows found in it, so equal folders may differ in
    // their index).
    bool SameFolder(std::size_t i, std::size_t j) const {
        return RowAt(i).folder == RowAt(j).folder || FolderBytes(i) == FolderBytes(j);
    }
    // The folder table: its size, and the text and bytes of entry f.
    std::size_t FolderCount() const { return folders_.size(); }
    uint32_t FolderOf(std::size_t i) const { return RowAt(i).folder; }
    const QString& FolderTextAt(uint32_t f) const { return folders_[f].text; }
    // The path of row i as the scanner would write it: folder, separator, name.
    std::string PathBytes(std::size_t i) const;

    // What a row costs, beside its name's bytes (a varint of its length in
    // front of them) and a bit for its tick.
    static constexpr std::size_t kRowBytes = 36;

private:
    // A row holds what every file has in few bytes; a value that does not fit
    // its packed form (a time before 1678 or after 2262, facts past the
    // 65,535th) is kept whole in spills_, the field holding a mark that sends
    // the reader there. Four-byte words only, so that the row has no padding.
    struct Row {
        uint32_t sizeLow = 0;                       // the upper half in its facts
        uint32_t inodeLow = 0;                      // the upper half in its facts
        uint32_t birthLow = 0, birthHigh = 0;       // PackTime
        uint32_t modifiedLow = 0, modifiedHigh = 0; // PackTime
        uint32_t folder = 0;
        // The name's start: blocks from its chunk's first name block in the
        // upper 12 bits, the offset in that block in the lower 20.
        uint32_t name = 0;
        uint16_t facts = 0; // index into facts_
        uint16_t pattern = kNoPattern;
    };
    static_assert(sizeof(Row) == kRowBytes);
    // What the files of a scan nearly all share: the device, the attribute
    // word, and the upper halves of inode and size (zero below 4 GiB; on most
    // file systems one value or a few).
    struct Facts {
        uint64_t device = 0;
        uint32_t attributes = 0;
        uint32_t inodeHigh = 0;
        uint32_t sizeHigh = 0;
        bool operator==(const Facts&) const = default;
    };
    struct FactsHash {
        std::size_t operator()(const Facts& f) const {
            return std::hash<uint64_t>{}((f.device * 0x9E3779B97F4A7C15u ^ f.attributes) * 0x9E3779B97F4A7C15u ^
                                         (uint64_t{f.inodeHigh} << 32 | f.sizeHigh));
        }
    };
    // The whole of a row's values where its packed fields could not hold them.
    struct Spill {
        Facts facts;
        TimeStamp birth, modified;
    };

    // Rows and names live in blocks that never move: a store that doubled its
    // buffer would copy all of a million rows in one go, and the window would
    // stand still meanwhile. A chunk of rows starts its names' addresses at the
    // name block of its first row; a chunk's names span at most kChunk + 1
    // blocks (a name too long for a block gets one of its own), well inside
    // the row's 12 bits of block.
    static constexpr std::size_t kChunkBits = 10, kChunk = std::size_t{1} << kChunkBits;
    static constexpr std::size_t kNameBlockBits = 20, kNameBlock = std::size_t{1} << kNameBlockBits;
    struct Chunk {
        std::unique_ptr<Row[]> rows;
        std::size_t firstNameBlock = 0;
    };
    const Row& RowAt(std::size_t i) const { return chunks_[i >> kChunkBits].rows[i & (kChunk - 1)]; }
    const Spill& SpillOf(std::size_t i) const;
    // A time as one number of nanoseconds since 1970, or a mark.
    static uint64_t PackTime(const TimeStamp& t);
    static bool UnpackTime(uint64_t packed, TimeStamp& t); // false: spilled
    uint16_t FactsIndex(const Facts& f);
    // The steps of Append: the folder table's entry for the row (the last
    // one, or a new one), the row's place (with its chunk and its tick),
    // the name stored in the name blocks (its start, as Row::name holds it),
    // and the pattern's kind.
    uint32_t FolderFor(std::string_view root, std::string_view folder, bool protectedFolder);
    Row& NewRow(std::size_t i);
    uint32_t StoreName(std::string_view name);
    void NoteKind(uint16_t pattern, const LeftoverKind& kind);

    struct Folder {
        std::string bytes;
        QString text;
        uint32_t root = 0;
        bool protectedPlace = false;
    };
    struct Root {
        std::string bytes;
        std::string resolved; // the absolute path the scan took it for
    };

    std::size_t size_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<uint64_t> checked_; // a bit a row
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    std::size_t nameBlockUsed_ = kNameBlock;
    std::vector<Facts> facts_;
    std::unordered_map<Facts, uint16_t, FactsHash> factsIndex_;
    std::unordered_map<std::size_t, Spill> spills_;
    std::vector<Folder> folders_;
    std::vector<Root> roots_;
    std::vector<std::string> patterns_;
    ProtectedPlaces places_;
    // A scan of leftover kinds: its kinds, each pattern's kind (an index into
    // kinds_, kNoKind when not known), and the reasons of the rows that have
    // one: their rows in ascending order, and where each reason ends in
    // reasonText_.
    static constexpr uint16_t kNoKind = 0xFFFF;
    std::vector<LeftoverKind> kinds_;
    std::vector<uint16_t> patternKinds_;
    std::vector<uint32_t> reasonRows_;
    std::vector<uint32_t> reasonEnds_;
    std::string reasonText_;
};

} // namespace fernwick

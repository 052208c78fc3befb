// The files a scan found, held once and compactly, and the two list models that
// show them.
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
//
// Both lists look at the same rows. The Scan page's list shows every row found
// by the last scan; the Result page's list shows the rows still offered for
// removal (rows leave it when removed or when the results are finished), with a
// check box each. Rows reach the views in batches through Flush: one insertion
// per batch, so adding rows costs in proportion to the batch, not to the rows
// already shown.
#pragma once

#include "LeftoverKinds.h"
#include "ProtectedPlaces.h"
#include "SafeRemove.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileFacts.h"

class QCollator;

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

class FoundFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Results: size (with the check box), file name, folder, pattern, reason;
    // rows can leave, and a click on a column header sorts them.
    // ScanList: file name, size, folder; every row of the store.
    enum class Layout { Results, ScanList };
    enum Field { kSize, kName, kFolder, kPattern, kReason };
    // The Results column of each row's reason (a scan of leftover kinds).
    static constexpr int kReasonColumn = 4;

    FoundFilesModel(FoundFiles& store, Layout layout, QObject* parent = nullptr);

    // The locale the size texts are written in (grouped digits).
    void SetLocale(const QLocale& locale) { locale_ = locale; }

    // Shows the rows appended to the store since the last flush, in one
    // insertion, at the end. Returns how many it added.
    int Flush();
    // The same, but in a list that was sorted, each new row goes to its place
    // in that order (after the rows it ties with), as if the list had been
    // sorted with it. Rows already shown keep their order, unless rows came in
    // at the end since the sort: then the whole list is sorted again.
    int FlushInOrder();
    // ScanList: the rows appended to the store since the last flush never come
    // into this view, nor (since it shows the store's first rows) any after
    // them, until Restart. For rows that no scan found.
    void PassOver();
    // Drops every row from this view; the store keeps them, and rows appended to
    // it later still come in.
    void Clear();
    // The store was emptied: this view starts over with it. Call it right after
    // FoundFiles::Clear, before the event loop runs again.
    void Restart();

    // The store's row behind a row of this view.
    std::size_t StoreRow(int row) const;
    bool IsChecked(int row) const { return store_.IsChecked(StoreRow(row)); }

    // Ticks every row.
    void CheckAll();
    // Ticks (or unticks) every row whose store row `which` names; rows in
    // protected places keep their lack of a tick. Returns how many changed.
    std::size_t SetChecked(const std::function<bool(std::size_t storeRow)>& which, bool ticked);
    // The same for the rows of this view listed in `rows`.
    std::size_t SetCheckedRows(const std::vector<int>& rows, bool ticked);
    // How many rows are ticked, and their bytes.
    std::size_t CheckedCount(int64_t* bytes = nullptr) const;

    // Results: orders the rows by a column, sizes as numbers, texts in the
    // locale's collation ignoring case; rows the column holds equal keep their
    // order. Ticks and the selection stay with their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Takes out every row for which `remove` answers true, in runs of adjacent
    // rows; the rest keep their order.
    void RemoveRows(const std::function<bool(int row)>& remove);

    // The field shown in a column.
    Field FieldOf(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool Checkable(const QModelIndex& index) const;
    // Puts the rows in the order of `order` (old view positions), telling the
    // views and moving their persistent indexes along.
    void Reorder(std::vector<uint32_t> order);
    // The order of two store rows by the field of the last sort, in its
    // direction: negative when a comes first, 0 when they tie.
    int Compare(const QCollator& collator, std::size_t a, std::size_t b) const;

    FoundFiles& store_;
    Layout layout_;
    // ScanList: rows 0..shown_-1 of the store. Results: the store rows in view order.
    std::vector<uint32_t> rows_;
    std::size_t seen_ = 0; // store rows already handed to this view
    int shown_ = 0;
    QLocale locale_;
    // Results: the column and direction of the last sort (-1: none), and
    // whether the rows still stand in that order.
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool inOrder_ = true;
    // ScanList: rows were passed over; none comes in until Restart.
    bool passedOver_ = false;
};

} // namespace fernwick

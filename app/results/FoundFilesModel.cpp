#include "FoundFilesModel.h"

#include "Collation.h"
#include "FileNames.h"

#include <QCollator>
#include <QColor>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <unordered_map>

namespace fernwick {

namespace {

// A reason is UTF-8 text of the program's own making, around the names of
// files (which it holds as they are).
QString ReasonText(std::string_view reason) { return FileNameText(reason); }

} // namespace

FoundFilesModel::FoundFilesModel(FoundFiles& store, Layout layout, QObject* parent)
    : QAbstractTableModel(parent), store_(store), layout_(layout) {}

int FoundFilesModel::Flush() {
    const std::size_t total = store_.Size();
    if (total <= seen_)
        return 0;
    if (passedOver_) {
        seen_ = total;
        return 0;
    }
    // Rows put at the end of a sorted list break its order.
    if (sortColumn_ >= 0)
        inOrder_ = false;
    const int added = static_cast<int>(total - seen_);
    beginInsertRows({}, shown_, shown_ + added - 1);
    if (layout_ == Layout::Results)
        for (std::size_t i = seen_; i < total; ++i)
            rows_.push_back(static_cast<uint32_t>(i));
    seen_ = total;
    shown_ += added;
    endInsertRows();
    return added;
}

int FoundFilesModel::FlushInOrder() {
    const bool wasInOrder = inOrder_;
    const int old = shown_;
    const int added = Flush();
    if (added == 0 || sortColumn_ < 0 || layout_ != Layout::Results)
        return added;
    if (!wasInOrder) {
        sort(sortColumn_, sortOrder_);
        return added;
    }
    QCollator collator(locale_);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto before = [&](uint32_t a, uint32_t b) { return Compare(collator, rows_[a], rows_[b]) < 0; };
    // The new rows in order among themselves, then each after the last old row
    // that does not come after it: a search per new row, not a comparison per
    // old one, which keeps a few files brought back into a million rows cheap.
    std::vector<uint32_t> fresh(static_cast<std::size_t>(added));
    for (int k = 0; k < added; ++k)
        fresh[static_cast<std::size_t>(k)] = static_cast<uint32_t>(old + k);
    std::stable_sort(fresh.begin(), fresh.end(), before);
    std::vector<uint32_t> order;
    order.reserve(static_cast<std::size_t>(shown_));
    uint32_t next = 0; // the next old row to place
    for (const uint32_t row : fresh) {
        uint32_t low = next, high = static_cast<uint32_t>(old);
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (before(row, mid))
                high = mid;
            else
                low = mid + 1;
        }
        for (; next < low; ++next)
            order.push_back(next);
        order.push_back(row);
    }
    for (; next < static_cast<uint32_t>(old); ++next)
        order.push_back(next);
    Reorder(std::move(order));
    inOrder_ = true;
    return added;
}

int FoundFilesModel::Compare(const QCollator& collator, std::size_t a, std::size_t b) const {
    // As sort() orders: sizes as numbers, texts as the collation has them.
    int c = 0;
    switch (FieldOf(sortColumn_)) {
    case kSize: {
        const int64_t x = store_.SizeOf(a), y = store_.SizeOf(b);
        c = x < y ? -1 : (x > y ? 1 : 0);
        break;
    }
    case kName: {
        const std::string_view x = store_.NameBytes(a), y = store_.NameBytes(b);
        c = collator.compare(QString::fromUtf8(x.data(), static_cast<qsizetype>(x.size())),
                             QString::fromUtf8(y.data(), static_cast<qsizetype>(y.size())));
        break;
    }
    case kFolder: c = collator.compare(store_.FolderText(a), store_.FolderText(b)); break;
    case kPattern:
        // No pattern reads as an empty text, first.
        c = collator.compare(FileNameText(store_.PatternBytes(a)), FileNameText(store_.PatternBytes(b)));
        break;
    case kReason: c = collator.compare(ReasonText(store_.ReasonBytes(a)), ReasonText(store_.ReasonBytes(b))); break;
    }
    return sortOrder_ == Qt::DescendingOrder ? -c : c;
}

void FoundFilesModel::PassOver() {
    if (layout_ != Layout::ScanList)
        return;
    passedOver_ = true;
    seen_ = store_.Size();
}

void FoundFilesModel::Clear() {
    beginResetModel();
    std::vector<uint32_t>().swap(rows_);
    // Rows already in the store stay out of this view; later ones come in.
    seen_ = store_.Size();
    shown_ = 0;
    inOrder_ = true;
    endResetModel();
}

void FoundFilesModel::Restart() {
    beginResetModel();
    std::vector<uint32_t>().swap(rows_);
    seen_ = 0;
    shown_ = 0;
    // A new scan's rows come in the order they are found.
    sortColumn_ = -1;
    inOrder_ = true;
    passedOver_ = false;
    endResetModel();
}

std::size_t FoundFilesModel::StoreRow(int row) const {
    return layout_ == Layout::Results ? rows_[static_cast<std::size_t>(row)] : static_cast<std::size_t>(row);
}

void FoundFilesModel::CheckAll() {
    if (shown_ == 0)
        return;
    // Files in protected places have no tick to give.
    for (int i = 0; i < shown_; ++i)
        if (!store_.IsProtected(StoreRow(i)))
            store_.SetChecked(StoreRow(i), true);
    emit dataChanged(index(0, 0), index(shown_ - 1, 0), {Qt::CheckStateRole});
}

std::size_t FoundFilesModel::SetChecked(const std::function<bool(std::size_t storeRow)>& which, bool ticked) {
    std::size_t changed = 0;
    for (int i = 0; i < shown_; ++i) {
        const std::size_t row = StoreRow(i);
        if (store_.IsChecked(row) == ticked || store_.IsProtected(row) || !which(row))
            continue;
        store_.SetChecked(row, ticked);
        ++changed;
    }
    if (changed > 0)
        emit dataChanged(index(0, 0), index(shown_ - 1, 0), {Qt::CheckStateRole});
    return changed;
}

std::size_t FoundFilesModel::SetCheckedRows(const std::vector<int>& rows, bool ticked) {
    std::size_t changed = 0;
    int first = shown_, last = -1;
    for (const int i : rows) {
        if (i < 0 || i >= shown_)
            continue;
        const std::size_t row = StoreRow(i);
        if (store_.IsChecked(row) == ticked || store_.IsProtected(row))
            continue;
        store_.SetChecked(row, ticked);
        ++changed;
        first = std::min(first, i);
        last = std::max(last, i);
    }
    if (changed > 0)
        emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
    return changed;
}

std::size_t FoundFilesModel::CheckedCount(int64_t* bytes) const {
    std::size_t count = 0;
    int64_t total = 0;
    for (int i = 0; i < shown_; ++i) {
        const std::size_t row = StoreRow(i);
        if (store_.IsChecked(row)) {
            ++count;
            total += store_.SizeOf(row);
        }
    }
    if (bytes)
        *bytes = total;
    return count;
}

void FoundFilesModel::sort(int column, Qt::SortOrder order) {
    if (layout_ != Layout::Results)
        return;
    // Kept also for an empty list: rows that come in order later take it.
    const bool known = column >= 0 && column < columnCount();
    sortColumn_ = known ? column : -1;
    sortOrder_ = order;
    inOrder_ = true;
    if (!known || shown_ == 0)
        return;
    const bool descending = order == Qt::DescendingOrder;
    // Texts: a rank for each row, then a stable counting sort by rank.
    uint32_t ranks = 0;
    std::vector<uint32_t> rank;
    switch (FieldOf(column)) {
    case kSize: Reorder(SizeOrder(descending)); return;
    case kName: rank = NameRanks(ranks); break;
    case kFolder: rank = FolderRanks(ranks); break;
    case kPattern: rank = PatternRanks(ranks); break;
    case kReason: rank = ReasonRanks(ranks); break;
    }
    Reorder(OrderOfRanks(std::move(rank), ranks, descending));
}

std::vector<uint32_t> FoundFilesModel::SizeOrder(bool descending) const {
    // The sizes side by side, each with its position: a sort that reads
    // the rows themselves would wait on memory at every comparison. The
    // position breaks ties, so that equal sizes keep their order.
    // Twelve bytes an entry, the size in two halves: no padding.
    struct Keyed {
        uint32_t high, low, position;
        bool operator<(const Keyed& o) const {
            return high != o.high ? high < o.high : (low != o.low ? low < o.low : position < o.position);
        }
    };
    std::vector<Keyed> keyed(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int64_t size = store_.SizeOf(rows_[i]);
        // Offset by the sign bit, so that the halves compare as the signed sizes do.
        const uint64_t key = static_cast<uint64_t>(descending ? -size : size) ^ (uint64_t{1} << 63);
        keyed[i] = {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key), static_cast<uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> positions(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        positions[i] = keyed[i].position;
    return positions;
}

std::vector<uint32_t> FoundFilesModel::NameRanks(uint32_t& ranks) const {
    // The names are read in the store's order, where rows and names lie
    // one after the other in memory; read in the view's order, nearly every
    // row would be a trip to main memory.
    // Which store rows the view holds, a bit each, with the count of those
    // before each word: a row's place among them without a number a row.
    std::vector<uint64_t> shown((store_.Size() + 63) / 64, 0);
    for (const uint32_t r : rows_)
        shown[r / 64] |= uint64_t{1} << (r % 64);
    std::vector<uint32_t> before(shown.size(), 0);
    for (std::size_t w = 1; w < shown.size(); ++w)
        before[w] = before[w - 1] + static_cast<uint32_t>(std::popcount(shown[w - 1]));
    const auto placeOf = [&](uint32_t r) {
        return before[r / 64] + static_cast<uint32_t>(std::popcount(shown[r / 64] & ((uint64_t{1} << (r % 64)) - 1)));
    };
    // The store rows in the view, in the store's order; none needed when
    // the view holds them all, as it does until files are removed.
    const bool all = rows_.size() == store_.Size();
    std::vector<uint32_t> storeRows;
    if (!all) {
        storeRows.reserve(rows_.size());
        for (std::size_t w = 0; w < shown.size(); ++w)
            for (uint64_t bits = shown[w]; bits != 0; bits &= bits - 1)
                storeRows.push_back(static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
    const std::vector<uint32_t> byStore = CollationRanks(
        locale_, rows_.size(),
        [&](std::size_t k) {
            // Straight from the bytes, with no copy on the way: as UTF-8,
            // which is how the window shows names on a UTF-8 system.
            const std::string_view name = store_.NameBytes(all ? k : storeRows[k]);
            return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        },
        ranks);
    std::vector<uint32_t>().swap(storeRows);
    std::vector<uint32_t> rank(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rank[i] = byStore[placeOf(rows_[i])];
    return rank;
}

// Folders, patterns and reasons are ranked once each, not once per row.
std::vector<uint32_t> FoundFilesModel::FolderRanks(uint32_t& ranks) const {
    const std::vector<uint32_t> folderRank = CollationRanks(
        locale_, store_.FolderCount(), [&](std::size_t f) { return store_.FolderTextAt(static_cast<uint32_t>(f)); },
        ranks);
    std::vector<uint32_t> rank(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rank[i] = folderRank[store_.FolderOf(rows_[i])];
    return rank;
}

std::vector<uint32_t> FoundFilesModel::PatternRanks(uint32_t& ranks) const {
    // The pattern list, and after it "none" (as an empty text, first).
    const std::size_t patterns = store_.PatternCount();
    const std::vector<uint32_t> patternRank = CollationRanks(
        locale_, patterns + 1,
        [&](std::size_t p) { return p < patterns ? FileNameText(store_.PatternAt(p)) : QString(); }, ranks);
    std::vector<uint32_t> rank(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const uint16_t p = store_.PatternOf(rows_[i]);
        rank[i] = patternRank[p < patterns ? p : patterns];
    }
    return rank;
}

std::vector<uint32_t> FoundFilesModel::ReasonRanks(uint32_t& ranks) const {
    // The reasons of the rows that have one, and after them "none" (as
    // an empty text, first).
    const std::size_t reasons = store_.ReasonCount();
    const std::vector<uint32_t> reasonRank = CollationRanks(
        locale_, reasons + 1, [&](std::size_t k) { return k < reasons ? ReasonText(store_.ReasonAt(k)) : QString(); },
        ranks);
    std::vector<uint32_t> rank(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::size_t k = store_.ReasonIndexOf(rows_[i]);
        rank[i] = reasonRank[k == FoundFiles::kNoReason ? reasons : k];
    }
    return rank;
}

std::vector<uint32_t> FoundFilesModel::OrderOfRanks(std::vector<uint32_t> rank, uint32_t ranks, bool descending) {
    // A counting sort: stable, so that rows of one rank keep their order.
    std::vector<uint32_t> start(static_cast<std::size_t>(ranks) + 1, 0);
    for (const uint32_t r : rank)
        ++start[(descending ? ranks - 1 - r : r) + 1];
    for (std::size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    std::vector<uint32_t> positions(rank.size());
    for (std::size_t i = 0; i < rank.size(); ++i)
        positions[start[descending ? ranks - 1 - rank[i] : rank[i]]++] = static_cast<uint32_t>(i);
    return positions;
}

void FoundFilesModel::Reorder(std::vector<uint32_t> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where the views' persistent indexes (the selection, the current row)
    // went: found in one pass over the order, with no table of a number a row.
    const QModelIndexList before = persistentIndexList();
    std::unordered_map<uint32_t, uint32_t> moved;
    for (const QModelIndex& i : before)
        if (i.row() < static_cast<int>(order.size()))
            moved.emplace(static_cast<uint32_t>(i.row()), UINT32_MAX);
    for (std::size_t k = 0; k < order.size() && !moved.empty(); ++k)
        if (const auto it = moved.find(order[k]); it != moved.end())
            it->second = static_cast<uint32_t>(k);
    // The order becomes the rows in place: each entry is read once, before
    // it is overwritten.
    for (uint32_t& k : order)
        k = rows_[k];
    rows_.swap(order);
    std::vector<uint32_t>().swap(order);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        const auto it = moved.find(static_cast<uint32_t>(i.row()));
        after.push_back(i.row() < static_cast<int>(rows_.size()) && it != moved.end()
                            ? index(static_cast<int>(it->second), i.column())
                            : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FoundFilesModel::RemoveRows(const std::function<bool(int row)>& remove) {
    if (layout_ != Layout::Results)
        return;
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < shown_; ++i) {
        if (!remove(i))
            continue;
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    if (runs.empty())
        return;
    // A few runs: tell the views run by run, from the last, so that the earlier
    // rows keep their numbers. Many runs: one reset costs less than thousands of
    // removals that each move the rows behind them.
    constexpr std::size_t kRunsBeforeReset = 64;
    if (runs.size() <= kRunsBeforeReset) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows({}, it->first, it->second);
            rows_.erase(rows_.begin() + it->first, rows_.begin() + it->second + 1);
            shown_ -= it->second - it->first + 1;
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    std::vector<bool> drop(rows_.size(), false);
    for (const auto& [first, last] : runs)
        std::fill(drop.begin() + first, drop.begin() + last + 1, true);
    std::size_t out = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!drop[i])
            rows_[out++] = rows_[i];
    rows_.resize(out);
    shown_ = static_cast<int>(out);
    endResetModel();
}

FoundFilesModel::Field FoundFilesModel::FieldOf(int column) const {
    static constexpr Field kResults[] = {kSize, kName, kFolder, kPattern, kReason};
    static constexpr Field kScanList[] = {kName, kSize, kFolder};
    return (layout_ == Layout::Results ? kResults : kScanList)[column];
}

bool FoundFilesModel::Checkable(const QModelIndex& index) const {
    return layout_ == Layout::Results && index.column() == 0 && !store_.IsProtected(StoreRow(index.row()));
}

int FoundFilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int FoundFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (layout_ == Layout::Results ? 5 : 3);
}

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const std::size_t row = StoreRow(index.row());
    const Field field = FieldOf(index.column());
    if (role == Qt::CheckStateRole)
        return Checkable(index) ? QVariant(store_.IsChecked(row) ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == Qt::TextAlignmentRole && field == kSize && layout_ == Layout::ScanList)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (store_.IsProtected(row)) {
        // Shown as found, but plainly not on offer.
        if (role == Qt::ForegroundRole)
            return QColor(Qt::gray);
        if (role == Qt::ToolTipRole)
            return tr("In a protected place: never removed");
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (field) {
    case kSize: return locale_.toString(static_cast<qlonglong>(store_.SizeOf(row)));
    case kName: return store_.NameText(row);
    case kFolder: return store_.FolderText(row);
    case kPattern: return FileNameText(store_.PatternBytes(row));
    case kReason: return ReasonText(store_.ReasonBytes(row));
    }
    return {};
}

bool FoundFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= shown_ || role != Qt::CheckStateRole || !Checkable(index))
        return false;
    store_.SetChecked(StoreRow(index.row()), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags FoundFilesModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (Checkable(index))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant FoundFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            (FieldOf(section) == kSize && layout_ == Layout::ScanList ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (FieldOf(section)) {
    case kSize: return layout_ == Layout::Results ? tr("Size[b]") : tr("Size (b)");
    case kName: return tr("File Name");
    case kFolder: return tr("Path");
    case kPattern: return tr("Pattern");
    case kReason: return tr("Reason");
    }
    return {};
}

} // namespace fernwick

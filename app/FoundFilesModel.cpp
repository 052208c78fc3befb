#include "FoundFilesModel.h"

#include "Collation.h"
#include "FileFacts.h"
#include "FileNames.h"
#include "Paths.h"

#include <QCollator>
#include <QColor>

#include <algorithm>
#include <climits>

namespace fernwick {

void FoundFiles::Append(std::string_view root, std::string_view folder, std::string_view name, int64_t size,
                        const FoundIdentity& identity, uint16_t pattern, const TimeStamp& modified,
                        bool protectedFolder) {
    // Files arrive folder by folder, so the folder of the previous row is nearly
    // always the one wanted.
    if (folders_.empty() || folders_.back().bytes != folder || roots_[folders_.back().root].bytes != root ||
        (protectedFolder && !folders_.back().protectedPlace)) {
        if (roots_.empty() || roots_.back().bytes != root) {
            Root r{std::string(root), {}};
            if (!places_.Entries().empty())
                r.resolved = ProtectedPlaces::ResolvedRoot(r.bytes);
            roots_.push_back(std::move(r));
        }
        const Root& r = roots_.back();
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
    }
    Row row;
    row.folder = static_cast<uint32_t>(folders_.size() - 1);
    if (nameBlocks_.empty() || nameBlockUsed_ + name.size() > kNameBlock) {
        nameBlocks_.emplace_back(new char[std::max(kNameBlock, name.size())]);
        nameBlockUsed_ = 0;
    }
    std::copy(name.begin(), name.end(), nameBlocks_.back().get() + nameBlockUsed_);
    row.nameOffset = (static_cast<uint64_t>(nameBlocks_.size() - 1) << 32) | nameBlockUsed_;
    row.nameLength = static_cast<uint32_t>(name.size());
    nameBlockUsed_ += name.size();
    row.size = size;
    row.device = identity.device;
    row.inode = identity.inode;
    row.attributes = identity.attributes;
    row.birthSeconds = identity.birth.seconds;
    row.birthNanoseconds = identity.birth.nanoseconds;
    row.modifiedSeconds = modified.seconds;
    row.modifiedNanoseconds = modified.nanoseconds;
    row.valid = (identity.birth.valid ? kBirthValid : 0) | (modified.valid ? kModifiedValid : 0);
    row.pattern = pattern;
    rows_.push_back(row);
}

void FoundFiles::Clear() {
    // Give the memory back: the last scan may have been a large one.
    std::deque<Row>().swap(rows_);
    std::vector<std::unique_ptr<char[]>>().swap(nameBlocks_);
    nameBlockUsed_ = kNameBlock;
    std::vector<Folder>().swap(folders_);
    roots_.clear();
    patterns_.clear();
}

const std::string& FoundFiles::PatternBytes(std::size_t i) const {
    static const std::string none;
    const uint16_t p = rows_[i].pattern;
    return p < patterns_.size() ? patterns_[p] : none;
}

std::string FoundFiles::PathBytes(std::size_t i) const {
    const std::string& folder = FolderBytes(i);
    const std::string_view name = NameBytes(i);
    return paths::Join(folder, name);
}

std::string_view FoundFiles::NameBytes(std::size_t i) const {
    const Row& r = rows_[i];
    return std::string_view(nameBlocks_[r.nameOffset >> 32].get() + (r.nameOffset & 0xFFFFFFFFu), r.nameLength);
}

QString FoundFiles::NameText(std::size_t i) const { return FileNameText(NameBytes(i)); }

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
    Reorder(order);
    inOrder_ = true;
    return added;
}

int FoundFilesModel::Compare(const QCollator& collator, std::size_t a, std::size_t b) const {
    // As sort() orders: sizes as numbers, texts as the collation has them.
    int c = 0;
    switch (FieldOf(sortColumn_)) {
    case kSize: {
        const int64_t x = store_.At(a).size, y = store_.At(b).size;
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
            store_.At(StoreRow(i)).checked = true;
    emit dataChanged(index(0, 0), index(shown_ - 1, 0), {Qt::CheckStateRole});
}

std::size_t FoundFilesModel::SetChecked(const std::function<bool(std::size_t storeRow)>& which, bool ticked) {
    std::size_t changed = 0;
    for (int i = 0; i < shown_; ++i) {
        const std::size_t row = StoreRow(i);
        FoundFiles::Row& r = store_.At(row);
        if (r.checked == ticked || store_.IsProtected(row) || !which(row))
            continue;
        r.checked = ticked;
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
        FoundFiles::Row& r = store_.At(row);
        if (r.checked == ticked || store_.IsProtected(row))
            continue;
        r.checked = ticked;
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
        const FoundFiles::Row& r = store_.At(StoreRow(i));
        if (r.checked) {
            ++count;
            total += r.size;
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
    std::vector<uint32_t> positions(rows_.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<uint32_t>(i);
    const Field field = FieldOf(column);
    if (field == kSize) {
        // The sizes side by side, each with its position: a sort that reads
        // the rows themselves would wait on memory at every comparison. The
        // position breaks ties, so that equal sizes keep their order.
        std::vector<std::pair<int64_t, uint32_t>> keyed(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i)
            keyed[i] = {descending ? -store_.At(rows_[i]).size : store_.At(rows_[i]).size, static_cast<uint32_t>(i)};
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            positions[i] = keyed[i].second;
        Reorder(positions);
        return;
    }
    // Texts: a rank for each row, then a stable counting sort by rank. Folders
    // and patterns are ranked once each, not once per row.
    uint32_t ranks = 0;
    std::vector<uint32_t> rank;
    if (field == kName) {
        // The names are read in the store's order, where rows and names lie
        // one after the other in memory; read in the view's order, nearly every
        // row would be a trip to main memory.
        std::vector<uint32_t> inStore(store_.Size(), UINT32_MAX);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            inStore[rows_[i]] = static_cast<uint32_t>(i);
        std::vector<uint32_t> storeRows;
        storeRows.reserve(rows_.size());
        for (std::size_t r = 0; r < inStore.size(); ++r)
            if (inStore[r] != UINT32_MAX)
                storeRows.push_back(static_cast<uint32_t>(r));
        const std::vector<uint32_t> byStore = CollationRanks(
            locale_, storeRows.size(),
            [&](std::size_t k) {
                // Straight from the bytes, with no copy on the way: as UTF-8,
                // which is how the window shows names on a UTF-8 system.
                const std::string_view name = store_.NameBytes(storeRows[k]);
                return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
            },
            ranks);
        rank.resize(rows_.size());
        for (std::size_t k = 0; k < storeRows.size(); ++k)
            rank[inStore[storeRows[k]]] = byStore[k];
    } else if (field == kFolder) {
        const std::vector<uint32_t> folderRank = CollationRanks(
            locale_, store_.FolderCount(), [&](std::size_t f) { return store_.FolderTextAt(static_cast<uint32_t>(f)); },
            ranks);
        rank.resize(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i)
            rank[i] = folderRank[store_.FolderOf(rows_[i])];
    } else {
        // The pattern list, and after it "none" (as an empty text, first).
        const std::size_t patterns = store_.PatternCount();
        std::vector<uint32_t> patternRank = CollationRanks(
            locale_, patterns + 1,
            [&](std::size_t p) { return p < patterns ? FileNameText(store_.PatternAt(p)) : QString(); }, ranks);
        rank.resize(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const uint16_t p = store_.At(rows_[i]).pattern;
            rank[i] = patternRank[p < patterns ? p : patterns];
        }
    }
    std::vector<uint32_t> start(static_cast<std::size_t>(ranks) + 1, 0);
    for (const uint32_t r : rank)
        ++start[(descending ? ranks - 1 - r : r) + 1];
    for (std::size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    for (std::size_t i = 0; i < rank.size(); ++i)
        positions[start[descending ? ranks - 1 - rank[i] : rank[i]]++] = static_cast<uint32_t>(i);
    Reorder(positions);
}

void FoundFilesModel::Reorder(const std::vector<uint32_t>& order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where each old position went, for the views' persistent indexes (the
    // selection, the current row).
    std::vector<uint32_t> moved(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        moved[order[k]] = static_cast<uint32_t>(k);
    std::vector<uint32_t> rows(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        rows[k] = rows_[order[k]];
    rows_.swap(rows);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(i.row() < static_cast<int>(moved.size()) ? index(static_cast<int>(moved[i.row()]), i.column())
                                                                 : QModelIndex());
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
    static constexpr Field kResults[] = {kSize, kName, kFolder, kPattern};
    static constexpr Field kScanList[] = {kName, kSize, kFolder};
    return (layout_ == Layout::Results ? kResults : kScanList)[column];
}

bool FoundFilesModel::Checkable(const QModelIndex& index) const {
    return layout_ == Layout::Results && index.column() == 0 && !store_.IsProtected(StoreRow(index.row()));
}

int FoundFilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int FoundFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (layout_ == Layout::Results ? 4 : 3);
}

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const std::size_t row = StoreRow(index.row());
    const Field field = FieldOf(index.column());
    if (role == Qt::CheckStateRole)
        return Checkable(index) ? QVariant(store_.At(row).checked ? Qt::Checked : Qt::Unchecked) : QVariant();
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
    case kSize: return locale_.toString(static_cast<qlonglong>(store_.At(row).size));
    case kName: return store_.NameText(row);
    case kFolder: return store_.FolderText(row);
    case kPattern: return FileNameText(store_.PatternBytes(row));
    }
    return {};
}

bool FoundFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= shown_ || role != Qt::CheckStateRole || !Checkable(index))
        return false;
    store_.At(StoreRow(index.row())).checked = value.toInt() == Qt::Checked;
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
    }
    return {};
}

} // namespace fernwick

// The two list models that show the files a scan found (FoundFiles.h holds
// them).
//
// Both lists look at the same rows. The Scan page's list shows every row found
// by the last scan; the Result page's list shows the rows still offered for
// removal (rows leave it when removed or when the results are finished), with a
// check box each. Rows reach the views in batches through Flush: one insertion
// per batch, so adding rows costs in proportion to the batch, not to the rows
// already shown.
#pragma once

#include "FoundFiles.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <vector>

class QCollator;

namespace fernwick {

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
    // The orders of sort(): by size, the view's positions in their new order;
    // by a text, each row's rank in the collation of its column's texts (rows
    // that tie share a rank), with the number of ranks in `ranks`, which
    // OrderOfRanks turns into the positions in order.
    std::vector<uint32_t> SizeOrder(bool descending) const;
    std::vector<uint32_t> NameRanks(uint32_t& ranks) const;
    std::vector<uint32_t> FolderRanks(uint32_t& ranks) const;
    std::vector<uint32_t> PatternRanks(uint32_t& ranks) const;
    std::vector<uint32_t> ReasonRanks(uint32_t& ranks) const;
    static std::vector<uint32_t> OrderOfRanks(std::vector<uint32_t> rank, uint32_t ranks, bool descending);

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

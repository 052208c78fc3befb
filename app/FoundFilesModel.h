// The files a scan found, held once and compactly, and the two list models that
// show them.
//
// A scan of a whole disk can find a million files. FoundFiles keeps each as one
// small row: the name as the original bytes (removal needs them exact), an index
// into a shared folder table (a folder's text is stored once, not once per row),
// the size, the identity the scanner recorded (device, inode, attribute word)
// and the tick. Display texts are made only when a view asks for them.
//
// Both lists look at the same rows. The Scan page's list shows every row found
// by the last scan; the Result page's list shows the rows still offered for
// removal (rows leave it when removed or when the results are finished), with a
// check box each. Rows reach the views in batches through Flush: one insertion
// per batch, so adding rows costs in proportion to the batch, not to the rows
// already shown.
#pragma once

#include "ProtectedPlaces.h"
#include "SafeRemove.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <cstdint>
#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

class FoundFiles {
public:
    struct Row {
        uint32_t folder = 0;
        uint32_t nameLength = 0;
        uint64_t nameOffset = 0; // block index in the upper half, offset in the lower
        int64_t size = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        uint32_t attributes = 0;
        bool checked = false;
        TimeStamp birth;
    };

    // Files found from now on in these places are marked protected: listed,
    // but never offered for removal.
    void SetProtectedPlaces(ProtectedPlaces places) { places_ = std::move(places); }
    const ProtectedPlaces& Places() const { return places_; }

    // `root` is the scan root the file was found under.
    void Append(std::string_view root, std::string_view folder, std::string_view name, int64_t size,
                const FoundIdentity& identity);
    void Clear();

    std::size_t Size() const { return rows_.size(); }
    const Row& At(std::size_t i) const { return rows_[i]; }
    Row& At(std::size_t i) { return rows_[i]; }
    std::string_view NameBytes(std::size_t i) const;
    const std::string& FolderBytes(std::size_t i) const { return folders_[rows_[i].folder].bytes; }
    const std::string& RootBytes(std::size_t i) const { return roots_[folders_[rows_[i].folder].root].bytes; }
    QString NameText(std::size_t i) const;
    const QString& FolderText(std::size_t i) const { return folders_[rows_[i].folder].text; }
    // The file lies in a protected place.
    bool IsProtected(std::size_t i) const { return folders_[rows_[i].folder].protectedPlace; }
    FoundIdentity Identity(std::size_t i) const {
        return {rows_[i].device, rows_[i].inode, rows_[i].attributes, rows_[i].birth};
    }

private:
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

    // Rows and names live in blocks that never move: a store that doubled its
    // buffer would copy all of a million rows in one go, and the window would
    // stand still meanwhile.
    static constexpr std::size_t kNameBlock = std::size_t{1} << 20;
    std::deque<Row> rows_;
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    std::size_t nameBlockUsed_ = kNameBlock;
    std::vector<Folder> folders_;
    std::vector<Root> roots_;
    ProtectedPlaces places_;
};

class FoundFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Results: size (with the check box), file name, folder; rows can leave.
    // ScanList: file name, size, folder; every row of the store.
    enum class Layout { Results, ScanList };
    enum Field { kSize, kName, kFolder };

    FoundFilesModel(FoundFiles& store, Layout layout, QObject* parent = nullptr);

    // The locale the size texts are written in (grouped digits).
    void SetLocale(const QLocale& locale) { locale_ = locale; }

    // Shows the rows appended to the store since the last flush, in one
    // insertion. Returns how many it added.
    int Flush();
    // Drops every row from this view; the store keeps them, and rows appended to
    // it later still come in.
    void Clear();
    // The store was emptied: this view starts over with it. Call it right after
    // FoundFiles::Clear, before the event loop runs again.
    void Restart();

    // The store's row behind a row of this view.
    std::size_t StoreRow(int row) const;
    bool IsChecked(int row) const { return store_.At(StoreRow(row)).checked; }

    // Ticks every row.
    void CheckAll();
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

    FoundFiles& store_;
    Layout layout_;
    // ScanList: rows 0..shown_-1 of the store. Results: the store rows in view order.
    std::vector<uint32_t> rows_;
    std::size_t seen_ = 0; // store rows already handed to this view
    int shown_ = 0;
    QLocale locale_;
};

} // namespace fernwick

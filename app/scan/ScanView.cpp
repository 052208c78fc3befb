/*
 * Collects what a walk reports and writes it to the window in batches. AddFile and EnterFolder
 * only change members and mark them dirty; Flush later moves pending rows, counters and the folder
 * name to the controls. Begin must come before the first event of a scan, and a last Flush(true)
 * shows what the interval still holds back.
 */
#include "ScanView.h"

#include "FileNames.h"
#include "FoundFilesModel.h"

#include <QLabel>
#include <QTableView>

#include <climits>

namespace fernwick {
namespace {

// Needs at least one row, so Flush calls it only after rows were added.
void SelectNewest(QTableView* view, const FoundFilesModel* model) {
    const QModelIndex newest = model->index(model->rowCount() - 1, 0);
    view->setCurrentIndex(newest);
    view->scrollTo(newest);
}

} // namespace

cScanView::cScanView(const Controls& controls, Clock clock) : c_(controls), clock_(std::move(clock)) {}

void cScanView::Begin() {
    bytes_ = 0;
    files_ = 0;
    folders_ = 0;
    c_.files->setText(QStringLiteral("0"));
    c_.folders->setText(QStringLiteral("0"));
    // Also drops a folder name of the previous scan that was never shown.
    countersDirty_ = folderDirty_ = false;
    started_ = std::chrono::steady_clock::now();
}

void cScanView::AddFile(int64_t size) {
    bytes_ += static_cast<double>(size);
    // The count stops at INT32_MAX instead of overflowing; the byte total keeps growing.
    if (files_ < INT32_MAX)
        ++files_;
    countersDirty_ = true;
}

void cScanView::EnterFolder(const std::string& path, int32_t foldersSoFar) {
    // A later folder replaces one not yet shown, so only the newest reaches the label.
    folderShown_ = path;
    folders_ = foldersSoFar;
    folderDirty_ = true;
    countersDirty_ = true;
}

void cScanView::SayInFolderLine(const QString& text) {
    c_.folder->setText(text);
    folderDirty_ = false;
}

void cScanView::Flush(bool now) {
    // A pass of the pump every 15 ms keeps the window answering, but painting
    // thousands of new rows that often costs the scan more than it shows anyone.
    const auto clock = clock_();
    // A zero lastFlush_ means that nothing was flushed yet, so the first call goes through. After
    // a flush at 0 ms, one at 60 ms returns here and one at 100 ms runs.
    if (!now && lastFlush_ != std::chrono::steady_clock::time_point{} && clock - lastFlush_ < kInterval)
        return;
    lastFlush_ = clock;
    if (c_.scanRows->Flush() > 0)
        SelectNewest(c_.scanList, c_.scanRows);
    if (c_.resultRows->Flush() > 0)
        SelectNewest(c_.results, c_.resultRows);
    if (countersDirty_) {
        c_.files->setText(QString::number(files_));
        c_.folders->setText(QString::number(folders_));
        countersDirty_ = false;
    }
    if (folderDirty_) {
        c_.folder->setText(FileNameText(folderShown_));
        folderDirty_ = false;
    }
}

std::chrono::duration<float> cScanView::Elapsed() const { return std::chrono::steady_clock::now() - started_; }

} // namespace fernwick

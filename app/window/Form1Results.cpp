// The Result page: ticking rows, removing the ticked files with the removal log,
// finishing; and "Open List" on the Status page, which opens that log.
#include "Form1.h"

#include "FileNames.h"
#include "ListExport.h"
#include "RemovalLog.h"
#include "RemovalPresenter.h"
#include "ScanView.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>

namespace fernwick {

QString Form1::DefaultRemovalLogPath() {
    return RemovalLogPath(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

void Form1::Command11_Click() { result_.rows->CheckAll(); }

void Form1::Command12_Click() { removal_->RemoveTicked(); }

void Form1::UndoButton_Click() { removal_->UndoLastRemoval(); }

const QString& Form1::RemovalLogFile() const { return removal_->LogFile(); }

void Form1::SetRemovalLogFile(const QString& path) { removal_->SetLogFile(path); }

const std::string& Form1::JournalFile() const { return removal_->JournalFile(); }

void Form1::SetJournalFile(const std::string& path) { removal_->SetJournalFile(path); }

double Form1::BytesFound() const { return view_->Bytes(); }

void Form1::Command13_Click() { FinishReview(); }

void Form1::FinishReview() {
    result_.rows->Clear();
    ShowPage(kStatusPage);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == result_.ListView1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
            ToggleSelectedTicks();
            return true;
        }
        if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
            // Delete acts on the ticks alone: with none, a slip of the key asks
            // nothing and says why nothing happens.
            if (result_.rows->CheckedCount() == 0)
                StatusBar1->SetPanelText(2, tr("No file is ticked: nothing to remove."));
            else if (result_.Command12->isEnabled())
                result_.Command12->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ToggleSelectedTicks() {
    std::vector<int> rows;
    for (const QModelIndex& index : result_.ListView1->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty() && result_.ListView1->currentIndex().isValid())
        rows.push_back(result_.ListView1->currentIndex().row());
    bool allTicked = true;
    for (const int row : rows)
        if (!found_.IsProtected(result_.rows->StoreRow(row)) && !result_.rows->IsChecked(row))
            allTicked = false;
    result_.rows->SetCheckedRows(rows, !allTicked);
}

void Form1::ResultMenu(const QPoint& pos) {
    QModelIndex index = result_.ListView1->indexAt(pos);
    if (!index.isValid())
        index = result_.ListView1->currentIndex();
    if (!index.isValid())
        return;
    const std::size_t row = result_.rows->StoreRow(index.row());
    QMenu menu(result_.ListView1);
    menu.setObjectName(QStringLiteral("ResultMenu"));
    const auto add = [&](const char* name, const QString& caption, auto action) {
        QAction* a = menu.addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    add("TickFolderAction", tr("Tick Every File in This &Folder"),
        [this, row] { result_.rows->SetChecked([&](std::size_t r) { return found_.SameFolder(r, row); }, true); });
    const uint16_t pattern = found_.PatternOf(row);
    QAction* byPattern = add("TickPatternAction", tr("Tick Every File of This &Pattern"), [this, pattern] {
        result_.rows->SetChecked([&](std::size_t r) { return found_.PatternOf(r) == pattern; }, true);
    });
    byPattern->setEnabled(pattern != FoundFiles::kNoPattern);
    add("UntickAllAction", tr("&Untick All"),
        [this] { result_.rows->SetChecked([](std::size_t) { return true; }, false); });
    menu.addSeparator();
    add("OpenFolderAction", tr("&Open Containing Folder"), [this, row] {
        const QString folder =
            QDir::current().absoluteFilePath(QFile::decodeName(QByteArray::fromStdString(found_.FolderBytes(row))));
        if (!services_.documents.OpenFolder(folder))
            Inform(tr("No file manager could be started for:\n%1").arg(QDir::toNativeSeparators(folder)));
    });
    add("CopyPathAction", tr("&Copy Path"), [this, row] {
        QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(FileNameText(found_.PathBytes(row))));
    });
    // Opened from the keyboard, the menu stands by the current row.
    const QPoint at = result_.ListView1->indexAt(pos).isValid() ? pos : result_.ListView1->visualRect(index).center();
    menu.exec(result_.ListView1->viewport()->mapToGlobal(at));
}

void Form1::SaveResultList() {
    if (result_.rows->rowCount() == 0)
        return;
    const std::size_t ticked = result_.rows->CheckedCount();
    const auto choice = services_.saving.Choose(this, static_cast<std::size_t>(result_.rows->rowCount()), ticked);
    if (!choice)
        return;
    // In the order the list shows them.
    std::vector<std::size_t> rows;
    for (int row = 0; row < result_.rows->rowCount(); ++row)
        if (!choice->tickedOnly || result_.rows->IsChecked(row))
            rows.push_back(result_.rows->StoreRow(row));
    QString problem;
    if (!SaveList(found_, rows, choice->path, problem)) {
        Inform(tr("The list could not be saved as:\n%1\n%2").arg(QDir::toNativeSeparators(choice->path), problem));
        return;
    }
    StatusBar1->SetPanelText(2, tr("List saved : %n Files", nullptr, static_cast<int>(rows.size())));
}

void Form1::Label15_Click() { OpenRemovalLog(); }

void Form1::OpenRemovalLog() {
    // Before the first removal the log does not exist yet; the editor is asked to
    // open it all the same. Where no program opens a text file, the user is told
    // where the log is, so that it can be read some other way.
    if (!services_.documents.Open(removal_->LogFile()))
        Inform(tr("No program could be started to open the removal log:\n%1")
                   .arg(QDir::toNativeSeparators(removal_->LogFile())));
}

} // namespace fernwick

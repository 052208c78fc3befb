// The Result page: ticking rows, removing the ticked files with the removal log,
// finishing; and "Open List" on the Status page, which opens that log.
#include "Form1.h"

#include "FileNames.h"
#include "ListExport.h"
#include "NumberText.h"
#include "Removal.h"
#include "RemovalJournal.h"
#include "RemovalLog.h"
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
namespace {

// What the user is told of a removal log that cannot be written: where, and
// the system's reason.
QString LogUnwritable(const QString& path, const QString& why) {
    return QCoreApplication::translate("fernwick::Form1", "The removal log could not be written:\n%1\n%2")
        .arg(QDir::toNativeSeparators(path), why);
}

// The journal of the last removal could not be kept: the files are in the
// Trash all the same, where the file manager can restore them.
QString JournalUnwritable(const std::string& path, const std::string& why) {
    return QCoreApplication::translate(
               "fernwick::Form1",
               "The record of the last removal could not be kept:\n%1\n%2\n\nThe files are in the Trash, "
               "from where the file manager can restore them.")
        .arg(QDir::toNativeSeparators(FileNameText(path)), QString::fromStdString(why));
}

// The journal could not be emptied after a deletion: Undo may offer the files
// of the removal before, which are still in the Trash.
QString JournalNotEmptied(const std::string& path, const std::string& why) {
    return QCoreApplication::translate(
               "fernwick::Form1",
               "The record of the last removal could not be emptied:\n%1\n%2\n\n\"Undo Last Removal\" may bring "
               "back the files of an earlier removal.")
        .arg(QDir::toNativeSeparators(FileNameText(path)), QString::fromStdString(why));
}

// The first files of a list of those that stayed where they were, each with
// why, one a line: enough to act on, short enough for a box. The log has them all.
QString FilesWithReasons(const QLocale& locale, std::size_t count,
                         const std::function<std::pair<QString, std::string>(std::size_t)>& file) {
    constexpr std::size_t kNamed = 10;
    QStringList lines;
    for (std::size_t i = 0; i < count && i < kNamed; ++i) {
        const auto [path, why] = file(i);
        lines << QStringLiteral("%1: %2").arg(path, QString::fromStdString(why));
    }
    if (count > kNamed)
        lines << QCoreApplication::translate("fernwick::Form1", "... and %1 more")
                     .arg(locale.toString(static_cast<qulonglong>(count - kNamed)));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString Form1::DefaultRemovalLogPath() {
    return RemovalLogPath(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

void Form1::Command11_Click() { results_->CheckAll(); }

std::function<void(std::size_t, std::size_t)> Form1::ShowProgress() {
    // The status bar shows how far it has come at the pump's next pass.
    return [this](std::size_t done, std::size_t total) {
        removalDone_ = done;
        removalTotal_ = total;
        pump_.RunPending();
    };
}

void Form1::Command12_Click() {
    // The log is opened for every press, and stays open only while it runs.
    cRemoval::Hooks hooks;
    hooks.progress = ShowProgress();
    hooks.goOnWithoutRecord = [this](const QString& why) {
        const QString question = LogUnwritable(removalLogPath_, why) + tr("\n\nRemove the files without a record?");
        return services_.boxes.Show(this, question, QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::Question,
                                    cMessageBoxes::Buttons::YesNo) == cMessageBoxes::Answer::Yes;
    };
    const Disposal disposal = MoveToTrashCheck->isChecked() ? Disposal::Trash : Disposal::Delete;
    cRemoval removal(found_, removalLogPath_, locale(), hooks, disposal, journalPath_);

    RemovalTally tally;
    if (results_->rowCount() > 0 &&
        services_.boxes.Show(this, tr("Do you wan to delete all files?"), tr("Confirmation to delete"),
                             cMessageBoxes::Icon::Question, cMessageBoxes::Buttons::YesNo,
                             RemovalSummary()) == cMessageBoxes::Answer::Yes) {
        std::vector<std::size_t> ticked;
        for (int row = 0; row < results_->rowCount(); ++row)
            if (results_->IsChecked(row))
                ticked.push_back(results_->StoreRow(row));
        HoldControls(true);
        tally = removal.Run(ticked);
        HoldControls(false);
        std::vector<bool> leaving(found_.Size(), false);
        for (const std::size_t i : tally.leaving)
            leaving[i] = true;
        results_->RemoveRows([&](int row) { return leaving[results_->StoreRow(row)]; });
        bytesFound_ -= tally.leavingBytes;
        NUMBYTES->setText(PlainNumber(bytesFound_));
    }
    ShowRemovalTally(tally, removal);
    // A press that removed a file began the journal anew: it names the files
    // if they went to the Trash, none if they were deleted. Reading it back
    // would cost a pause after a large removal.
    if (tally.removed > 0 && tally.journalProblem.empty()) {
        undoOffered_ = disposal == Disposal::Trash;
        ShowUndo();
    } else if (tally.removed > 0) {
        UpdateUndo();
    }
}

QString Form1::RemovalSummary() const {
    int64_t bytes = 0;
    const std::size_t files = results_->CheckedCount(&bytes);
    const QString count =
        files == 1 ? tr("1 file") : tr("%1 files").arg(locale().toString(static_cast<qulonglong>(files)));
    const QString size = tr("%1 bytes (%2 MB)")
                             .arg(locale().toString(static_cast<qlonglong>(bytes)),
                                  locale().toString(static_cast<double>(bytes) / 1024 / 1024, 'f', 2));
    const QString fate = MoveToTrashCheck->isChecked() ? tr("They go to the Trash, from where they can be restored.")
                                                       : tr("They are deleted for good, not moved to the Trash.");
    return tr("%1 ticked, %2. %3").arg(count, size, fate);
}

void Form1::ShowRemovalTally(const RemovalTally& tally, const cRemoval& removal) {
    StatusBar1->SetPanelText(
        2, tr("Total Space Recovered : %1 Bytes [%2 MB] Found in%n Files", nullptr, static_cast<int>(tally.removed))
               .arg(PlainNumber(tally.bytes), locale().toString(tally.bytes / 1024 / 1024, 'f', 2)));
    const auto failures = tally.notRemoved.size();
    if (failures > 0) {
        // Below the count, which files and why: a count alone leaves the user
        // to search the log for them.
        const QString files = FilesWithReasons(locale(), failures, [&](std::size_t i) {
            const auto& n = tally.notRemoved[i];
            return std::pair(QDir::toNativeSeparators(FileNameText(found_.PathBytes(n.row))), n.reason);
        });
        services_.boxes.Show(this, tr("[ %1] Files not Removed...").arg(failures), QLatin1String(kMessageBoxTitle),
                             cMessageBoxes::Icon::None, cMessageBoxes::Buttons::Ok, files);
    }
    if (tally.unrecorded > 0)
        Inform(tr("%1 files have no record in the removal log:\n%2\n%3")
                   .arg(tally.unrecorded)
                   .arg(QDir::toNativeSeparators(removalLogPath_), removal.LogProblem()));
    else if (!removal.LogProblem().isEmpty() && !removal.Asked())
        Inform(LogUnwritable(removalLogPath_, removal.LogProblem()));
    if (!tally.journalProblem.empty())
        Inform(tally.journalStale ? JournalNotEmptied(journalPath_, tally.journalProblem)
                                  : JournalUnwritable(journalPath_, tally.journalProblem));
}

void Form1::SetJournalFile(const std::string& path) {
    journalPath_ = path;
    UpdateUndo();
}

void Form1::UpdateUndo() {
    cRemovalJournal journal(journalPath_);
    undoOffered_ = !journalPath_.empty() && journal.HasEntries();
    ShowUndo();
}

void Form1::ShowUndo() {
    // Files brought back while a scan walks their tree would be found by it
    // too, and listed twice; a removal or an undo in progress holds the window.
    const bool idle = control_ && control_->Current() == cScanControl::State::Idle;
    UndoButton->setEnabled(undoOffered_ && idle && !removing_);
}

void Form1::UndoButton_Click() {
    cRemoval::Hooks hooks;
    hooks.progress = ShowProgress();
    cRemoval removal(found_, removalLogPath_, locale(), hooks, Disposal::Trash, journalPath_);
    HoldControls(true);
    restoring_ = true;
    const RestoreTally tally = removal.Restore();
    restoring_ = false;
    HoldControls(false);

    // The files come back to the Result list, unticked, each at its place in
    // the list's order. The Scan page's list stays the last scan's: it may
    // already show a file brought back (found, then removed), and a file of
    // an earlier run is none of that scan's.
    double bytes = 0;
    scanList_->Flush();
    for (const JournalEntry& e : tally.restored) {
        found_.Append(e.root, e.folder, e.name, e.size, e.identity);
        bytes += static_cast<double>(e.size);
    }
    scanList_->PassOver();
    if (!tally.restored.empty()) {
        results_->FlushInOrder();
        bytesFound_ += bytes;
        NUMBYTES->setText(PlainNumber(bytesFound_));
    }
    StatusBar1->SetPanelText(
        2, tr("Restored from the Trash : %n Files", nullptr, static_cast<int>(tally.restored.size())));
    if (!tally.journalProblem.empty())
        Inform(JournalUnwritable(journalPath_, tally.journalProblem));
    if (!tally.notRestored.empty()) {
        Inform(tr("[ %1] Files not Restored...\n").arg(tally.notRestored.size()) + QLatin1Char('\n') +
               FilesWithReasons(locale(), tally.notRestored.size(), [&](std::size_t i) {
                   const auto& n = tally.notRestored[i];
                   return std::pair(QDir::toNativeSeparators(FileNameText(n.entry.folder) + QLatin1Char('/') +
                                                             FileNameText(n.entry.name)),
                                    n.reason);
               }));
    }
    if (removal.LogProblem().size() > 0)
        Inform(LogUnwritable(removalLogPath_, removal.LogProblem()));
    if (tally.journalProblem.empty()) {
        undoOffered_ = !tally.left.empty();
        ShowUndo();
    } else {
        UpdateUndo();
    }
}

void Form1::HoldControls(bool hold) {
    // The status bar shows the progress; everything else waits until the
    // removal is over. Disabled controls drop the clicks meant for them, so no
    // click is carried out late.
    removing_ = hold;
    removalDone_ = removalTotal_ = 0;
    if (hold) {
        held_.clear();
        const std::initializer_list<QWidget*> controls = {SSTab1,   Command1, Command2, Command3,
                                                          Command4, Command6, Command7};
        for (QWidget* control : controls) {
            held_.emplace_back(control, control->isEnabled());
            control->setEnabled(false);
        }
        // Not only through its page: Undo says for itself that it waits.
        ShowUndo();
        return;
    }
    for (const auto& [control, enabled] : held_)
        control->setEnabled(enabled);
    held_.clear();
    ShowUndo();
}

void Form1::Command13_Click() {
    results_->Clear();
    ShowPage(kStatusPage);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
            ToggleSelectedTicks();
            return true;
        }
        if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
            // Delete acts on the ticks alone: with none, a slip of the key asks
            // nothing and says why nothing happens.
            if (results_->CheckedCount() == 0)
                StatusBar1->SetPanelText(2, tr("No file is ticked: nothing to remove."));
            else if (Command12->isEnabled())
                Command12->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ToggleSelectedTicks() {
    std::vector<int> rows;
    for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty() && ListView1->currentIndex().isValid())
        rows.push_back(ListView1->currentIndex().row());
    bool allTicked = true;
    for (const int row : rows)
        if (!found_.IsProtected(results_->StoreRow(row)) && !results_->IsChecked(row))
            allTicked = false;
    results_->SetCheckedRows(rows, !allTicked);
}

void Form1::ResultMenu(const QPoint& pos) {
    QModelIndex index = ListView1->indexAt(pos);
    if (!index.isValid())
        index = ListView1->currentIndex();
    if (!index.isValid())
        return;
    const std::size_t row = results_->StoreRow(index.row());
    QMenu menu(ListView1);
    menu.setObjectName(QStringLiteral("ResultMenu"));
    const auto add = [&](const char* name, const QString& caption, auto action) {
        QAction* a = menu.addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    add("TickFolderAction", tr("Tick Every File in This &Folder"),
        [this, row] { results_->SetChecked([&](std::size_t r) { return found_.SameFolder(r, row); }, true); });
    const uint16_t pattern = found_.At(row).pattern;
    QAction* byPattern = add("TickPatternAction", tr("Tick Every File of This &Pattern"), [this, pattern] {
        results_->SetChecked([&](std::size_t r) { return found_.At(r).pattern == pattern; }, true);
    });
    byPattern->setEnabled(pattern != FoundFiles::kNoPattern);
    add("UntickAllAction", tr("&Untick All"),
        [this] { results_->SetChecked([](std::size_t) { return true; }, false); });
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
    const QPoint at = ListView1->indexAt(pos).isValid() ? pos : ListView1->visualRect(index).center();
    menu.exec(ListView1->viewport()->mapToGlobal(at));
}

void Form1::SaveResultList() {
    if (results_->rowCount() == 0)
        return;
    const std::size_t ticked = results_->CheckedCount();
    const auto choice = services_.saving.Choose(this, static_cast<std::size_t>(results_->rowCount()), ticked);
    if (!choice)
        return;
    // In the order the list shows them.
    std::vector<std::size_t> rows;
    for (int row = 0; row < results_->rowCount(); ++row)
        if (!choice->tickedOnly || results_->IsChecked(row))
            rows.push_back(results_->StoreRow(row));
    QString problem;
    if (!SaveList(found_, rows, choice->path, problem)) {
        Inform(tr("The list could not be saved as:\n%1\n%2").arg(QDir::toNativeSeparators(choice->path), problem));
        return;
    }
    StatusBar1->SetPanelText(2, tr("List saved : %n Files", nullptr, static_cast<int>(rows.size())));
}

void Form1::Label15_Click() {
    // Before the first removal the log does not exist yet; the editor is asked to
    // open it all the same. Where no program opens a text file, the user is told
    // where the log is, so that it can be read some other way.
    if (!services_.documents.Open(removalLogPath_))
        Inform(tr("No program could be started to open the removal log:\n%1")
                   .arg(QDir::toNativeSeparators(removalLogPath_)));
}

} // namespace fernwick

#include "RemovalPresenter.h"

#include "FileNames.h"
#include "FoundFilesModel.h"
#include "NumberText.h"
#include "Removal.h"
#include "RemovalJournal.h"
#include "RemovalLog.h"
#include "ScanView.h"
#include "Services.h"
#include "TrashWord.h"
#include "Widgets.h"
#include "WindowMessagePump.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QStringList>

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
    return InTrashWord(QCoreApplication::translate(
                           "fernwick::Form1",
                           "The record of the last removal could not be kept:\n%1\n%2\n\nThe files are in the Trash, "
                           "from where the file manager can restore them."),
                       QCoreApplication::translate(
                           "fernwick::Form1",
                           "The record of the last removal could not be kept:\n%1\n%2\n\nThe files are in the "
                           "Recycle Bin, from where Explorer can restore them."))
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

cRemovalPresenter::cRemovalPresenter(const Parts& parts, Controls controls) : p_(parts), c_(std::move(controls)) {}

QLocale cRemovalPresenter::Locale() const { return c_.window->locale(); }

void cRemovalPresenter::Inform(const QString& text) {
    p_.boxes.Show(c_.window, text, QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::Information,
                  cMessageBoxes::Buttons::Ok);
}

std::function<void(std::size_t, std::size_t)> cRemovalPresenter::ProgressHook() {
    // The status bar shows how far it has come at the pump's next pass.
    return [this](std::size_t done, std::size_t total) {
        done_ = done;
        total_ = total;
        p_.pump.RunPending();
    };
}

void cRemovalPresenter::ShowProgress() {
    const QLocale locale = Locale();
    c_.statusBar->SetPanelText(
        2, (restoring_ ? QCoreApplication::translate("fernwick::Form1", "Restoring files ... %1 of %2")
                       : QCoreApplication::translate("fernwick::Form1", "Removing files ... %1 of %2"))
               .arg(locale.toString(static_cast<qulonglong>(done_)), locale.toString(static_cast<qulonglong>(total_))));
}

void cRemovalPresenter::RemoveTicked() {
    // The log is opened for every press, and stays open only while it runs.
    cRemoval::Hooks hooks;
    hooks.progress = ProgressHook();
    hooks.goOnWithoutRecord = [this](const QString& why) {
        const QString question =
            LogUnwritable(logPath_, why) +
            QCoreApplication::translate("fernwick::Form1", "\n\nRemove the files without a record?");
        return p_.boxes.Show(c_.window, question, QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::Question,
                             cMessageBoxes::Buttons::YesNo) == cMessageBoxes::Answer::Yes;
    };
    const Disposal disposal = c_.moveToTrash->isChecked() ? Disposal::Trash : Disposal::Delete;
    cRemoval removal(p_.found, logPath_, Locale(), hooks, disposal, journalPath_);

    FoundFilesModel* results = c_.results;
    RemovalTally tally;
    if (results->rowCount() > 0 &&
        p_.boxes.Show(c_.window, QCoreApplication::translate("fernwick::Form1", "Do you wan to delete all files?"),
                      QCoreApplication::translate("fernwick::Form1", "Confirmation to delete"),
                      cMessageBoxes::Icon::Question, cMessageBoxes::Buttons::YesNo,
                      Summary()) == cMessageBoxes::Answer::Yes) {
        std::vector<std::size_t> ticked;
        for (int row = 0; row < results->rowCount(); ++row)
            if (results->IsChecked(row))
                ticked.push_back(results->StoreRow(row));
        Hold(true);
        tally = removal.Run(ticked);
        Hold(false);
        std::vector<bool> leaving(p_.found.Size(), false);
        for (const std::size_t i : tally.leaving)
            leaving[i] = true;
        results->RemoveRows([&](int row) { return leaving[results->StoreRow(row)]; });
        p_.view.AddBytes(-tally.leavingBytes);
    }
    ShowTally(tally, removal);
    // A press that sent files to the Trash kept a journal of its own, which
    // names them: reading it back would cost a pause after a large removal. A
    // deletion left the journals of earlier removals as they were.
    if (tally.removed > 0 && tally.journalProblem.empty() && disposal == Disposal::Trash) {
        undoOffered_ = true;
        ShowUndo();
    } else if (tally.removed > 0) {
        ReadJournal();
    }
}

QString cRemovalPresenter::Summary() const {
    const QLocale locale = Locale();
    int64_t bytes = 0;
    const std::size_t files = c_.results->CheckedCount(&bytes);
    const QString count = files == 1 ? QCoreApplication::translate("fernwick::Form1", "1 file")
                                     : QCoreApplication::translate("fernwick::Form1", "%1 files")
                                           .arg(locale.toString(static_cast<qulonglong>(files)));
    const QString size = QCoreApplication::translate("fernwick::Form1", "%1 bytes (%2 MB)")
                             .arg(locale.toString(static_cast<qlonglong>(bytes)),
                                  locale.toString(static_cast<double>(bytes) / 1024 / 1024, 'f', 2));
    const QString fate =
        c_.moveToTrash->isChecked()
            ? InTrashWord(QCoreApplication::translate("fernwick::Form1",
                                                      "They go to the Trash, from where they can be restored."),
                          QCoreApplication::translate("fernwick::Form1",
                                                      "They go to the Recycle Bin, from where they can be restored."))
            : InTrashWord(
                  QCoreApplication::translate("fernwick::Form1", "They are deleted for good, not moved to the Trash."),
                  QCoreApplication::translate("fernwick::Form1",
                                              "They are deleted for good, not moved to the Recycle Bin."));
    return QCoreApplication::translate("fernwick::Form1", "%1 ticked, %2. %3").arg(count, size, fate);
}

void cRemovalPresenter::ShowTally(const RemovalTally& tally, const cRemoval& removal) {
    const QLocale locale = Locale();
    // A plain int, not a cast in the call: lupdate reads the call as it is written.
    const int removed = static_cast<int>(tally.removed);
    c_.statusBar->SetPanelText(
        2, QCoreApplication::translate("fernwick::Form1", "Total Space Recovered : %1 Bytes [%2 MB] Found in%n Files",
                                       nullptr, removed)
               .arg(PlainNumber(tally.bytes), locale.toString(tally.bytes / 1024 / 1024, 'f', 2)));
    const auto failures = tally.notRemoved.size();
    if (failures > 0) {
        // Below the count, which files and why: a count alone leaves the user
        // to search the log for them.
        const QString files = FilesWithReasons(locale, failures, [&](std::size_t i) {
            const auto& n = tally.notRemoved[i];
            return std::pair(QDir::toNativeSeparators(FileNameText(p_.found.PathBytes(n.row))), n.reason);
        });
        p_.boxes.Show(c_.window,
                      QCoreApplication::translate("fernwick::Form1", "[ %1] Files not Removed...").arg(failures),
                      QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::None, cMessageBoxes::Buttons::Ok, files);
    }
    if (tally.unrecorded > 0)
        Inform(QCoreApplication::translate("fernwick::Form1", "%1 files have no record in the removal log:\n%2\n%3")
                   .arg(tally.unrecorded)
                   .arg(QDir::toNativeSeparators(logPath_), removal.LogProblem()));
    else if (!removal.LogProblem().isEmpty() && !removal.Asked())
        Inform(LogUnwritable(logPath_, removal.LogProblem()));
    if (!tally.journalProblem.empty())
        Inform(JournalUnwritable(tally.journalPath, tally.journalProblem));
}

void cRemovalPresenter::SetJournalFile(const std::string& path) {
    journalPath_ = path;
    ReadJournal();
}

void cRemovalPresenter::ReadJournal() {
    undoOffered_ = cRemovalJournal::AnyHoldsFiles(journalPath_);
    ShowUndo();
}

void cRemovalPresenter::ShowUndo() {
    // Files brought back while a scan walks their tree would be found by it
    // too, and listed twice; a removal or an undo in progress holds the window.
    c_.undo->setEnabled(undoOffered_ && p_.scanIdle() && !holding_);
}

void cRemovalPresenter::UndoLastRemoval() {
    cRemoval::Hooks hooks;
    hooks.progress = ProgressHook();
    cRemoval removal(p_.found, logPath_, Locale(), hooks, Disposal::Trash, journalPath_);
    Hold(true);
    restoring_ = true;
    const RestoreTally tally = removal.Restore();
    restoring_ = false;
    Hold(false);

    // The files come back to the Result list, unticked, each at its place in
    // the list's order. The Scan page's list stays the last scan's: it may
    // already show a file brought back (found, then removed), and a file of
    // an earlier run is none of that scan's.
    double bytes = 0;
    c_.scanList->Flush();
    for (const JournalEntry& e : tally.restored) {
        p_.found.Append(e.root, e.folder, e.name, e.size, e.identity);
        bytes += static_cast<double>(e.size);
    }
    c_.scanList->PassOver();
    if (!tally.restored.empty()) {
        c_.results->FlushInOrder();
        p_.view.AddBytes(bytes);
    }
    const int restored = static_cast<int>(tally.restored.size());
    c_.statusBar->SetPanelText(
        2, InTrashWord(
               QCoreApplication::translate("fernwick::Form1", "Restored from the Trash : %n Files", nullptr, restored),
               QCoreApplication::translate("fernwick::Form1", "Restored from the Recycle Bin : %n Files", nullptr,
                                           restored)));
    if (!tally.journalProblem.empty())
        Inform(JournalUnwritable(tally.journal, tally.journalProblem));
    if (!tally.notRestored.empty()) {
        Inform(QCoreApplication::translate("fernwick::Form1", "[ %1] Files not Restored...\n")
                   .arg(tally.notRestored.size()) +
               QLatin1Char('\n') + FilesWithReasons(Locale(), tally.notRestored.size(), [&](std::size_t i) {
                   const auto& n = tally.notRestored[i];
                   return std::pair(QDir::toNativeSeparators(FileNameText(n.entry.folder) + QLatin1Char('/') +
                                                             FileNameText(n.entry.name)),
                                    n.reason);
               }));
    }
    if (removal.LogProblem().size() > 0)
        Inform(LogUnwritable(logPath_, removal.LogProblem()));
    // What this undo left, and the removals before it, may be undone next.
    ReadJournal();
}

void cRemovalPresenter::Hold(bool hold) {
    // The status bar shows the progress; everything else waits until the
    // removal is over. Disabled controls drop the clicks meant for them, so no
    // click is carried out late.
    holding_ = hold;
    done_ = total_ = 0;
    if (hold) {
        held_.clear();
        for (QWidget* control : c_.held) {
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

} // namespace fernwick

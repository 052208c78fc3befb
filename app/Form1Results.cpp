// The Result page: ticking rows, removing the ticked files with the removal log,
// finishing; and "Open List" on the Status page, which opens that log.
#include "Form1.h"

#include "FileNames.h"
#include "NumberText.h"
#include "Removal.h"
#include "RemovalLog.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace fernwick {
namespace {

// What the user is told of a removal log that cannot be written: where, and
// the system's reason.
QString LogUnwritable(const QString& path, const QString& why) {
    return QStringLiteral("The removal log could not be written:\n%1\n%2").arg(QDir::toNativeSeparators(path), why);
}

// The journal of the last removal could not be kept: the files are in the
// Trash all the same, where the file manager can restore them.
QString JournalUnwritable(const std::string& path, const std::string& why) {
    return QStringLiteral("The record of the last removal could not be kept:\n%1\n%2\n\nThe files are in the Trash, "
                          "from where the file manager can restore them.")
        .arg(QDir::toNativeSeparators(FileNameText(path)), QString::fromStdString(why));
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
        const QString question =
            LogUnwritable(removalLogPath_, why) + QStringLiteral("\n\nRemove the files without a record?");
        return services_.boxes.Show(this, question, QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::Question,
                                    cMessageBoxes::Buttons::YesNo) == cMessageBoxes::Answer::Yes;
    };
    const Disposal disposal = MoveToTrashCheck->isChecked() ? Disposal::Trash : Disposal::Delete;
    cRemoval removal(found_, removalLogPath_, locale(), hooks, disposal, journalPath_);

    RemovalTally tally;
    if (results_->rowCount() > 0 &&
        services_.boxes.Show(this, QStringLiteral("Do you wan to delete all files?"),
                             QStringLiteral("Confirmation to delete"), cMessageBoxes::Icon::Question,
                             cMessageBoxes::Buttons::YesNo) == cMessageBoxes::Answer::Yes) {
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
    if (tally.removed > 0 && tally.journalProblem.empty())
        UndoButton->setEnabled(disposal == Disposal::Trash);
    else if (tally.removed > 0)
        UpdateUndo();
}

void Form1::ShowRemovalTally(const RemovalTally& tally, const cRemoval& removal) {
    StatusBar1->SetPanelText(2, QStringLiteral("Total Space Recovered : ") + PlainNumber(tally.bytes) +
                                    QStringLiteral(" Bytes [") + locale().toString(tally.bytes / 1024 / 1024, 'f', 2) +
                                    QStringLiteral(" MB] Found in") + QString::number(tally.removed) +
                                    QStringLiteral(" Files"));
    const auto failures = tally.notRemoved.size();
    if (failures > 0)
        services_.boxes.Show(this, QStringLiteral("[ %1] Files not Removed...").arg(failures),
                             QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::None, cMessageBoxes::Buttons::Ok);
    if (tally.unrecorded > 0)
        Inform(QStringLiteral("%1 files have no record in the removal log:\n%2\n%3")
                   .arg(tally.unrecorded)
                   .arg(QDir::toNativeSeparators(removalLogPath_), removal.LogProblem()));
    else if (!removal.LogProblem().isEmpty() && !removal.Asked())
        Inform(LogUnwritable(removalLogPath_, removal.LogProblem()));
    if (!tally.journalProblem.empty())
        Inform(JournalUnwritable(journalPath_, tally.journalProblem));
}

void Form1::SetJournalFile(const std::string& path) {
    journalPath_ = path;
    UpdateUndo();
}

void Form1::UpdateUndo() {
    cRemovalJournal journal(journalPath_);
    UndoButton->setEnabled(!journalPath_.empty() && journal.HasEntries());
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

    // The files come back to the list, unticked, as they were found.
    double bytes = 0;
    for (const JournalEntry& e : tally.restored) {
        found_.Append(e.root, e.folder, e.name, e.size, e.identity);
        bytes += static_cast<double>(e.size);
    }
    if (!tally.restored.empty()) {
        results_->Flush();
        scanList_->Flush();
        bytesFound_ += bytes;
        NUMBYTES->setText(PlainNumber(bytesFound_));
    }
    StatusBar1->SetPanelText(2, QStringLiteral("Restored from the Trash : %1 Files").arg(tally.restored.size()));
    if (!tally.journalProblem.empty())
        Inform(JournalUnwritable(journalPath_, tally.journalProblem));
    if (!tally.notRestored.empty()) {
        QString text = QStringLiteral("[ %1] Files not Restored...\n").arg(tally.notRestored.size());
        // The first few by name; the log has them all.
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < tally.notRestored.size() && i < kShown; ++i) {
            const auto& n = tally.notRestored[i];
            text += QStringLiteral("\n%1: %2")
                        .arg(QDir::toNativeSeparators(FileNameText(n.entry.folder) + QLatin1Char('/') +
                                                      FileNameText(n.entry.name)),
                             QString::fromStdString(n.reason));
        }
        if (tally.notRestored.size() > kShown)
            text += QStringLiteral("\n...");
        Inform(text);
    }
    if (removal.LogProblem().size() > 0)
        Inform(LogUnwritable(removalLogPath_, removal.LogProblem()));
    if (tally.journalProblem.empty())
        UndoButton->setEnabled(!tally.left.empty());
    else
        UpdateUndo();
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
        return;
    }
    for (const auto& [control, enabled] : held_)
        control->setEnabled(enabled);
    held_.clear();
}

void Form1::Command13_Click() {
    results_->Clear();
    ShowPage(kStatusPage);
}

void Form1::Label15_Click() {
    // Before the first removal the log does not exist yet; the editor is asked to
    // open it all the same, and whatever it answers is not looked at.
    services_.documents.Open(removalLogPath_);
}

} // namespace fernwick

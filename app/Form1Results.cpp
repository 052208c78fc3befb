// The Result page: ticking rows, removing the ticked files with the removal log,
// finishing; and "Open List" on the Status page, which opens that log.
#include "Form1.h"

#include "NumberText.h"
#include "RemovalLog.h"
#include "Widgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace fernwick {
namespace {

std::string Bytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

} // namespace

QString Form1::DefaultRemovalLogPath() {
    return RemovalLogPath(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

void Form1::Command11_Click() { results_->CheckAll(); }

void Form1::Command12_Click() {
    // The log is opened for every press, and stays open only while it runs.
    QDir().mkpath(QFileInfo(removalLogPath_).path());
    AppendLog log;
    bool logFailed = !log.Open(Bytes(removalLogPath_));

    double recovered = 0;
    int removed = 0;
    int failures = 0;
    if (results_->rowCount() > 0 &&
        services_.boxes.Show(this, QStringLiteral("Do you wan to delete all files?"),
                             QStringLiteral("Confirmation to delete"), cMessageBoxes::Icon::Question,
                             cMessageBoxes::Buttons::YesNo) == cMessageBoxes::Answer::Yes) {
        const std::string date = DateText(locale()).toStdString();
        const std::string time = TimeText(locale()).toStdString();
        std::vector<bool> gone(static_cast<std::size_t>(results_->rowCount()), false);
        for (int row = 0; row < results_->rowCount(); ++row) {
            if (!results_->IsChecked(row))
                continue;
            const std::size_t i = results_->StoreRow(row);
            const std::string name = LogText(found_.NameBytes(i));
            const std::string folder = LogText(found_.FolderBytes(i));
            // The record goes to the log before the deletion is tried: a crash in
            // between leaves a record too many, never one too few.
            if (!log.AppendLine(LogRecord({name, folder, date, time})))
                logFailed = true;
            const auto outcome =
                RemoveFoundFile(found_.RootBytes(i), found_.FolderBytes(i), found_.NameBytes(i),
                                          found_.Identity(i));
            if (outcome.result != RemoveResult::Removed) {
                // The file is still there: its row stays, ticked, and nothing is
                // counted as recovered.
                ++failures;
                if (!log.AppendLine(LogRecord({name, folder, date, time, "NOT REMOVED: " + Describe(outcome)})))
                    logFailed = true;
                continue;
            }
            gone[static_cast<std::size_t>(row)] = true;
            ++removed;
            const auto size = static_cast<double>(found_.At(i).size);
            recovered += size;
            bytesFound_ -= size;
        }
        results_->RemoveRows([&](int row) { return gone[static_cast<std::size_t>(row)]; });
        NUMBYTES->setText(PlainNumber(bytesFound_));
    }

    StatusBar1->SetPanelText(2, QStringLiteral("Total Space Recovered : ") + PlainNumber(recovered) +
                                    QStringLiteral(" Bytes [") + locale().toString(recovered / 1024 / 1024, 'f', 2) +
                                    QStringLiteral(" MB] Found in") + QString::number(removed) +
                                    QStringLiteral(" Files"));
    if (failures > 0)
        services_.boxes.Show(this, QStringLiteral("[ %1] Files not Removed...").arg(failures),
                             QStringLiteral("QUORVANE SOFTWARE"), cMessageBoxes::Icon::None,
                             cMessageBoxes::Buttons::Ok);
    log.Close();
    if (logFailed)
        services_.boxes.Show(this,
                             QStringLiteral("The removal log could not be written:\n%1")
                                 .arg(QDir::toNativeSeparators(removalLogPath_)),
                             QStringLiteral("QUORVANE SOFTWARE"), cMessageBoxes::Icon::Information,
                             cMessageBoxes::Buttons::Ok);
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

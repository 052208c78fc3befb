// Driving a scan from the window: "Scan" / "Pause" / "Resume" on Command8, "Stop"
// and "Next"; the scanner's events, which fill the found-file lists and the
// counters; and the end of a scan with the usage statistics.
#include "Form1.h"

#include "RunStep.h"
#include "LockableComboBox.h"
#include "NumberText.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace fernwick {
namespace {


bool Ticked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

void SelectNewest(QTableView* view, const FoundFilesModel* model) {
    const QModelIndex newest = model->index(model->rowCount() - 1, 0);
    view->setCurrentIndex(newest);
    view->scrollTo(newest);
}

} // namespace

void Form1::Command8_Click() {
    const QString caption = Command8->text();
    if (caption == QLatin1String("Scan")) {
        StartScan();
    } else if (caption == QLatin1String("Pause")) {
        Command8->setText(QStringLiteral("Resume"));
        SCANDIR->PauseScanning();
        FindPath->setText(QStringLiteral("Scan Paused ..."));
        folderDirty_ = false;
    } else {
        Command8->setText(QStringLiteral("Pause"));
        SCANDIR->ResumeScanning();
    }
}

void Form1::Command9_Click() {
    SCANDIR->CancelScanning();
    ShowIdle();
}

void Form1::Command10_Click() { ShowPage(kResultPage); }

void Form1::ShowIdle() {
    Command8->setText(QStringLiteral("Scan"));
    Command9->setEnabled(false);
    Command10->setEnabled(true);
}

void Form1::StartScan() {
    // A stopped walk may still be unwinding below this click: it ends at its next
    // entry, and a new scan cannot start before then.
    if (WalkOnStack())
        return;
    Command10->setEnabled(false);
    results_->SetLocale(locale());
    scanList_->SetLocale(locale());
    found_.Clear();
    results_->Restart();
    scanList_->Restart();
    bytesFound_ = 0;
    filesFound_ = 0;
    foldersFound_ = 0;
    NUMBYTES->setText(QStringLiteral("0"));
    // The previous scan's counts would otherwise stand until the first item of
    // this one, and a scan that finds nothing would count them again.
    NUMFILES->setText(QStringLiteral("0"));
    NUMFOLDERS->setText(QStringLiteral("0"));
    countersDirty_ = folderDirty_ = false;
    StatusBar1->SetPanelText(1, QStringLiteral("Searching...."));
    StatusBar1->SetPanelText(2, SizeSummary(0, 0));
    ScanStartTime = std::chrono::steady_clock::now();
    StatusBar1->SetPanelText(3, ElapsedText() + QStringLiteral(" Sec."));
    CopySettingsToScanner();
    Command8->setText(QStringLiteral("Pause"));
    Command9->setEnabled(true);

    doneRaised_ = false;
    QString failure;
    try {
        SCANDIR->BeginScanning();
    } catch (const cScanError& e) {
        failure = e.Number() == cScanError::kNoDriveList ? QStringLiteral("No Drive List") : QString();
    }
    FlushScanView();
    if (doneRaised_)
        return;
    // No walk happened (the search path does not exist, or the drives could not
    // be listed): nothing to wait for, so the window goes back to idle at once.
    ShowIdle();
    StatusBar1->SetPanelText(1, failure.isEmpty() ? QStringLiteral("Path not found") : failure);
}

void Form1::CopySettingsToScanner() {
    cScanDirectories& s = *SCANDIR;
    s.SetScanDrives(Ticked(Check3));
    if (Ticked(Check3)) {
        s.SetScanDriveType(0);
        const std::pair<QCheckBox*, int32_t> bits[] = {{Check4, 2}, {Check5, 4}, {Check6, 8}, {Check7, 32}, {Check8, 16}};
        for (const auto& [box, bit] : bits)
            if (Ticked(box))
                s.SetScanDriveType(s.ScanDriveType() | bit);
    }
    s.SetStartPath(QFile::encodeName(Combo1->currentText()).toStdString());
    const QListWidgetItem* pattern = List1->currentItem();
    s.SetFilter(pattern && pattern->isSelected() ? pattern->text().toStdString() : std::string());
    s.SetSubDirectories(Ticked(Check1));
    s.SetScanDeep(DepthFromText(Combo4->currentText(), locale()));
    s.SetCustomScan(Ticked(Check2));
    s.SetCustomScanPath(Combo5->currentData().toInt());
}

void Form1::CurrentFile(std::string& File, std::string& Path, bool&) { SCANDIR_CurrentFile(File, Path); }

void Form1::CurrentFolder(std::string& Path, bool&, bool&) { SCANDIR_CurrentFolder(Path); }

void Form1::DoneScanning(int32_t&, int32_t& TotalFiles) { SCANDIR_DoneScanning(TotalFiles); }

void Form1::SCANDIR_CurrentFile(const std::string& File, const std::string& Path) {
    const cScanDirectories& s = *SCANDIR;
    const int64_t size = s.CurrentFileSize();
    if (Ticked(Check10) && Check10->isEnabled())
        RunStep([&] {
            found_.Append(s.CurrentRoot(), Path, File, size, s.CurrentFileIdentity());
        });
    bytesFound_ += static_cast<double>(size);
    filesFound_ = s.TotalFiles();
    countersDirty_ = true;
}

void Form1::SCANDIR_CurrentFolder(const std::string& Path) {
    folderShown_ = Path;
    foldersFound_ = SCANDIR->TotalFolders();
    folderDirty_ = true;
    countersDirty_ = true;
}

void Form1::FlushScanView() {
    if (scanList_->Flush() > 0)
        SelectNewest(ListView2, scanList_);
    if (results_->Flush() > 0)
        SelectNewest(ListView1, results_);
    if (countersDirty_) {
        NUMBYTES->setText(PlainNumber(bytesFound_));
        NUMFILES->setText(QString::number(filesFound_));
        NUMFOLDERS->setText(QString::number(foldersFound_));
        countersDirty_ = false;
    }
    if (folderDirty_) {
        FindPath->setText(QFile::decodeName(QByteArray::fromStdString(folderShown_)));
        folderDirty_ = false;
    }
}

void Form1::SCANDIR_DoneScanning(int32_t TotalFiles) {
    doneRaised_ = true;
    FlushScanView();
    cSettingsStore& store = services_.settings;
    QString lastScan, objectsFound, totalScans;
    RunStep([&] {
        lastScan = store.Read(QStringLiteral("LastScan"), QStringLiteral("LS"));
        objectsFound = store.Read(QStringLiteral("ObjFound"), QStringLiteral("OF"));
        totalScans = store.Read(QStringLiteral("TotalScan"), QStringLiteral("TS"));
    });
    const double found = LeadingNumber(NUMFILES->text()) + LeadingNumber(objectsFound);
    // The scan count is a signed 16-bit number: past 32767 it starts again at 0.
    const double next = std::nearbyint(LeadingNumber(totalScans) + 1);
    const int scans = (next >= -32768 && next <= 32767) ? static_cast<int>(next) : 0;
    RunStep([&] { store.Write(QStringLiteral("TotalScan"), QStringLiteral("TS"), StoredNumber(scans)); });
    RunStep([&] { store.Write(QStringLiteral("ObjFound"), QStringLiteral("OF"), StoredNumber(found)); });
    RunStep([&] { store.Write(QStringLiteral("LastScan"), QStringLiteral("LS"), DateText(locale()) + QStringLiteral(" , ") + TimeText(locale())); });
    RunStep([&] {
        Label6_0->setText(store.Read(QStringLiteral("LastScan"), QStringLiteral("LS")));
        Label8->setText(store.Read(QStringLiteral("ObjFound"), QStringLiteral("OF")));
        Label10->setText(store.Read(QStringLiteral("TotalScan"), QStringLiteral("TS")));
    });
    ShowIdle();
    FindPath->setText(QStringLiteral("Scan Completed ..."));
    StatusBar1->SetPanelText(1, QStringLiteral("Total Found: ") + QString::number(TotalFiles));
    StatusBar1->SetPanelText(2, QStringLiteral("Scan Complete: ") + SizeSummary(bytesFound_, TotalFiles));
    StatusBar1->SetPanelText(3, QStringLiteral("Total Scan Time: ") + ElapsedText() + QStringLiteral(" Sec."));
}

QString Form1::SizeSummary(double bytes, int64_t files) const {
    return PlainNumber(bytes) + QStringLiteral(" Bytes [") + locale().toString(bytes / 1024 / 1024, 'f', 2) +
           QStringLiteral(" MB] Found in") + QString::number(files) + QStringLiteral(" Files");
}

QString Form1::ElapsedText() const {
    const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - ScanStartTime;
    return SecondsText(elapsed.count());
}

} // namespace fernwick

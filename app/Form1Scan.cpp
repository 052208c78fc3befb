// Driving a scan from the window: "Scan" / "Pause" / "Resume" on Command8, "Stop"
// and "Next"; the scanner's events, which fill the found-file lists and the
// counters; and the end of a scan with the usage statistics.
#include "Form1.h"

#include "FileNames.h"
#include "LockableComboBox.h"
#include "RunStep.h"
#include "NumberText.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableView>

#include <climits>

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
    switch (control_->Current()) {
    case cScanControl::State::Idle: StartScan(); return;
    case cScanControl::State::Scanning:
        Command8->setText(tr("Resu&me"));
        control_->Pause();
        FindPath->setText(tr("Scan Paused ..."));
        folderDirty_ = false;
        return;
    case cScanControl::State::Paused:
        Command8->setText(tr("&Pause"));
        control_->Resume();
        return;
    case cScanControl::State::Stopping:
        // A stopped walk is still unwinding below this click: it ends at its
        // next entry, and a new scan cannot start before then.
        return;
    }
}

void Form1::Command9_Click() {
    control_->Stop();
    ShowIdle();
}

void Form1::Command10_Click() { ShowPage(kResultPage); }

void Form1::ShowIdle() {
    Command8->setText(tr("Sca&n"));
    Command9->setEnabled(false);
    Command10->setEnabled(true);
}

void Form1::StartScan() {
    // A slip on the Settings page must never widen what a scan finds: refused
    // before anything of the last scan is cleared or counted.
    const ScanSettings settings = ReadScanSettings();
    if (const auto [problem, remedy] = ScanRefusal(settings); !problem.isEmpty()) {
        services_.boxes.Show(this, problem, QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::Warning,
                             cMessageBoxes::Buttons::Ok, remedy);
        return;
    }
    RememberChoices();
    Command10->setEnabled(false);
    results_->SetLocale(locale());
    scanList_->SetLocale(locale());
    found_.Clear();
    found_.SetProtectedPlaces(LoadProtectedPlaces(services_.settings));
    // The scan marks the files of protected folders it reaches under other names.
    SCANDIR->SetProtectedPlaces(found_.Places());
    results_->Restart();
    scanList_->Restart();
    // The new rows come in the order they are found.
    ListView1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    bytesFound_ = 0;
    filesFound_ = 0;
    foldersFound_ = 0;
    anyFile_ = false;
    NUMBYTES->setText(QStringLiteral("0"));
    // The previous scan's counts would otherwise stand until the first item of
    // this one, and a scan that finds nothing would count them again.
    NUMFILES->setText(QStringLiteral("0"));
    NUMFOLDERS->setText(QStringLiteral("0"));
    countersDirty_ = folderDirty_ = false;
    StatusBar1->SetPanelText(1, tr("Searching...."));
    StatusBar1->SetPanelText(2, SizeSummary(0, 0));
    ScanStartTime = std::chrono::steady_clock::now();
    // No time has passed yet; the panel shows the total when the scan ends.
    StatusBar1->SetPanelText(3, tr("%1 Sec.").arg(SecondsText(0, locale())));
    Command8->setText(tr("&Pause"));
    Command9->setEnabled(true);
    UndoButton->setEnabled(false);

    const auto outcome = control_->Run(settings);
    ShowUndo();
    FlushScanView(true);
    if (outcome == cScanControl::Outcome::Done)
        return;
    // No walk happened (the search path does not exist, or the drives could not
    // be listed): nothing to wait for, so the window goes back to idle at once,
    // and the Scan page says why in place of the last scan's end.
    ShowIdle();
    const bool noDrives = outcome == cScanControl::Outcome::NoDriveList;
    StatusBar1->SetPanelText(1, noDrives ? tr("No Drive List") : tr("Path not found"));
    FindPath->setText(noDrives
                          ? tr("The drives could not be listed.")
                          : tr("Path not found: %1").arg(QDir::toNativeSeparators(FileNameText(settings.searchPath))));
}

std::pair<QString, QString> Form1::ScanRefusal(const ScanSettings& s) const {
    if (!s.allDrives && !s.specialFolder && s.searchPath.empty())
        return {tr("The search path is empty: it names no folder."),
                tr("Type a folder into \"Search Path:\" on the Settings page or pick one with \"Browse ...\".")};
    const QString pickOne = tr("Select an entry of \"File Attributes:\" on the Settings page.");
    if (!PatternEntrySelected())
        return {tr("No pattern list is selected in \"File Attributes:\": the scan would match nothing."), pickOne};
    if (PatternListIsEmpty(s.patterns))
        return {tr("The selected pattern list is empty: it would match nothing."), pickOne};
    return {};
}

bool Form1::PatternEntrySelected() const {
    const QListWidgetItem* pattern = List1->currentItem();
    return pattern && pattern->isSelected();
}

ScanSettings Form1::ReadScanSettings() const {
    ScanSettings s;
    s.allDrives = Ticked(Check3);
    const std::pair<QCheckBox*, DriveKind> kinds[] = {{Check4, kHardDiskDrive},
                                                      {Check5, kRemovableDrive},
                                                      {Check6, kCdRomDrive},
                                                      {Check7, kNetworkDrive},
                                                      {Check8, kRamDiskDrive}};
    for (const auto& [box, bit] : kinds)
        if (Ticked(box))
            s.driveKinds |= bit;
    s.searchPath = SearchPathFromText(Combo1->currentText(), QDir::homePath());
    s.patterns = PatternEntrySelected() ? List1->currentItem()->text().toStdString() : std::string();
    s.subfolders = Ticked(Check1);
    s.depth = DepthFromText(Combo4->currentText(), locale());
    s.specialFolder = Ticked(Check2);
    s.specialFolderCode = Combo5->currentData().toInt();
    s.excludedFolders = LoadExcludedFolders(services_.settings);
    s.keepRecentDays = KeepDaysBox->value();
    s.threads = ThreadsBox->currentData().toInt();
    return s;
}

// The scanner's events reach the window here. Whatever a handler throws stops
// at this boundary, said on the warning output; the walk goes on.
void Form1::CurrentFile(std::string& File, std::string& Path, bool&) {
    RunStep([&] { SCANDIR_CurrentFile(File, Path); });
}

void Form1::CurrentFolder(std::string& Path, bool&, bool&) {
    RunStep([&] { SCANDIR_CurrentFolder(Path); });
}

void Form1::DoneScanning(int32_t&, int32_t&) {
    control_->NoteDone();
    RunStep([&] { SCANDIR_DoneScanning(filesFound_); });
}

void Form1::SCANDIR_CurrentFile(const std::string& File, const std::string& Path) {
    // A name that several patterns match is reported once per pattern, each
    // report right after the last: it is still one file.
    if (anyFile_ && File == lastFile_ && Path == lastPath_)
        return;
    anyFile_ = true;
    lastFile_ = File;
    lastPath_ = Path;
    const cScanDirectories& s = *SCANDIR;
    const int64_t size = s.CurrentFileSize();
    if (Ticked(Check10) && Check10->isEnabled()) {
        // The list the scan matches against, taken at its first file (the store
        // was emptied when the scan began): rows name their pattern by its place
        // in it. A file that several patterns match keeps the first.
        if (found_.PatternCount() == 0) {
            std::vector<std::string> patterns;
            for (std::size_t i = 0; i < s.Patterns().Size(); ++i)
                patterns.push_back(s.Patterns()[i].Written());
            found_.SetPatterns(std::move(patterns));
        }
        found_.Append(s.CurrentRoot(), Path, File, size, s.CurrentFileIdentity(), s.CurrentPatternIndex(),
                      s.CurrentFileWritten(), s.CurrentFileInProtectedPlace());
    }
    bytesFound_ += static_cast<double>(size);
    if (filesFound_ < INT32_MAX)
        ++filesFound_;
    countersDirty_ = true;
}

void Form1::SCANDIR_CurrentFolder(const std::string& Path) {
    folderShown_ = Path;
    foldersFound_ = SCANDIR->TotalFolders();
    folderDirty_ = true;
    countersDirty_ = true;
}

void Form1::FlushScanView(bool now) {
    if (removing_) {
        StatusBar1->SetPanelText(2,
                                 (restoring_ ? tr("Restoring files ... %1 of %2") : tr("Removing files ... %1 of %2"))
                                     .arg(locale().toString(static_cast<qulonglong>(removalDone_)),
                                          locale().toString(static_cast<qulonglong>(removalTotal_))));
        return;
    }
    // The lists and counters change at a pace a person can follow: a pass of
    // the pump every 15 ms keeps the window answering, but painting thousands
    // of new rows that often costs the scan more than it shows anyone. A
    // paused scan shows all it found at once.
    const auto clock = services_.clock();
    if (!now && !SCANDIR->Paused() && lastViewFlush_ != std::chrono::steady_clock::time_point{} &&
        clock - lastViewFlush_ < kViewInterval)
        return;
    lastViewFlush_ = clock;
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
        FindPath->setText(FileNameText(folderShown_));
        folderDirty_ = false;
    }
}

void Form1::SCANDIR_DoneScanning(int32_t TotalFiles) {
    FlushScanView(true);
    // "E&xit" ends the program with the scan: nothing of the end of a scan runs.
    if (exiting_)
        return;
    statistics_.CountScan(LeadingNumber(NUMFILES->text()),
                          DateText(locale()) + QStringLiteral(" , ") + TimeText(locale()));
    ShowStatistics();
    ShowIdle();
    FindPath->setText(tr("Scan Completed ..."));
    StatusBar1->SetPanelText(1, tr("Total Found: %1").arg(QString::number(TotalFiles)));
    StatusBar1->SetPanelText(2, tr("Scan Complete: %1").arg(SizeSummary(bytesFound_, TotalFiles)));
    StatusBar1->SetPanelText(3, tr("Total Scan Time: %1 Sec.").arg(ElapsedText()));
    const QString problem = statistics_.TakeProblem();
    if (!problem.isEmpty())
        Inform(problem);
}

void Form1::ShowStatistics() {
    RunStep([&] {
        Label6_0->setText(statistics_.Text(cUsageStatistics::kLastScan));
        Label8->setText(statistics_.Text(cUsageStatistics::kObjectsFound));
        Label10->setText(statistics_.Text(cUsageStatistics::kTotalScans));
    });
}

QString Form1::SizeSummary(double bytes, int64_t files) const {
    // %n, not %1: a language other than English says "1 file" in the singular.
    return tr("%1 Bytes [%2 MB] Found in%n Files", nullptr, static_cast<int>(files))
        .arg(PlainNumber(bytes), locale().toString(bytes / 1024 / 1024, 'f', 2));
}

QString Form1::ElapsedText() const {
    const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - ScanStartTime;
    return SecondsText(elapsed.count(), locale());
}

} // namespace fernwick

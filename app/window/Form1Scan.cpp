// Driving a scan from the window: "Scan" / "Pause" / "Resume" on Command8, "Stop"
// and "Next"; the scanner's events, which fill the found-file lists and the
// counters; and the end of a scan with the usage statistics.
#include "Form1.h"

#include "FileNames.h"
#include "LockableComboBox.h"
#include "NumberText.h"
#include "RemovalPresenter.h"
#include "ScanView.h"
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
#include <QStringList>
#include <QTableView>

#include <new>

namespace fernwick {
namespace {

bool Ticked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

} // namespace

void Form1::Command8_Click() {
    switch (control_->Current()) {
    case cScanControl::State::Idle: StartScan(); return;
    case cScanControl::State::Scanning: PauseScan(); return;
    case cScanControl::State::Paused: ResumeScan(); return;
    case cScanControl::State::Stopping:
        // A stopped walk is still unwinding below this click: it ends at its
        // next entry, and a new scan cannot start before then.
        return;
    }
}

void Form1::PauseScan() {
    scan_.Command8->setText(tr("Resu&me"));
    control_->Pause();
    view_->SayInFolderLine(tr("Scan Paused ..."));
}

void Form1::ResumeScan() {
    scan_.Command8->setText(tr("&Pause"));
    control_->Resume();
}

void Form1::Command9_Click() { StopScan(); }

void Form1::StopScan() {
    control_->Stop();
    ShowIdle();
}

void Form1::Command10_Click() { ShowPage(kResultPage); }

void Form1::ShowIdle() {
    scan_.Command8->setText(tr("Sca&n"));
    scan_.Command9->setEnabled(false);
    scan_.Command10->setEnabled(true);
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
    scan_.Command10->setEnabled(false);
    result_.rows->SetLocale(locale());
    scan_.rows->SetLocale(locale());
    found_.Clear();
    found_.SetProtectedPlaces(LoadProtectedPlaces(services_.settings));
    // The scan marks the files of protected folders it reaches under other names.
    SCANDIR->SetProtectedPlaces(found_.Places());
    result_.rows->Restart();
    scan_.rows->Restart();
    // The new rows come in the order they are found.
    result_.ListView1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Only a scan of leftover kinds gives its files a reason.
    lastScanOfKinds_ = settings.leftoverKinds;
    result_.ListView1->setColumnHidden(FoundFilesModel::kReasonColumn, !lastScanOfKinds_);
    view_->Begin();
    StatusBar1->SetPanelText(1, tr("Searching...."));
    StatusBar1->SetPanelText(2, SizeSummary(0, 0));
    StatusBar1->Panel(2)->setToolTip(QString());
    // No time has passed yet; the panel shows the total when the scan ends.
    StatusBar1->SetPanelText(3, tr("%1 Sec.").arg(SecondsText(0, locale())));
    scan_.Command8->setText(tr("&Pause"));
    scan_.Command9->setEnabled(true);
    result_.UndoButton->setEnabled(false);

    // Out of memory is the one failure of a handler that the window answers;
    // any other exception is a fault of the program and goes on to Qt.
    cScanControl::Outcome outcome{};
    try {
        outcome = control_->Run(settings);
    } catch (const std::bad_alloc&) {
        removal_->ShowUndo();
        EndScanOutOfMemory();
        return;
    }
    removal_->ShowUndo();
    view_->Flush(true);
    if (outcome == cScanControl::Outcome::Done)
        return;
    // No walk happened (the search path does not exist, or the drives could not
    // be listed): nothing to wait for, so the window goes back to idle at once,
    // and the Scan page says why in place of the last scan's end.
    ShowIdle();
    const bool noDrives = outcome == cScanControl::Outcome::NoDriveList;
    StatusBar1->SetPanelText(1, noDrives ? tr("No Drive List") : tr("Path not found"));
    view_->SayInFolderLine(
        noDrives ? tr("The drives could not be listed.")
                 : tr("Path not found: %1").arg(QDir::toNativeSeparators(FileNameText(settings.startPath))));
}

void Form1::EndScanOutOfMemory() {
    // The walk has unwound, and with it whatever it held; the rows found so far
    // are kept and shown, since they are all correct, only not all there are.
    // The scan counts in no statistics: it did not end.
    view_->Flush(true);
    ShowIdle();
    const QString text = tr("Out of memory: the scan was stopped.");
    StatusBar1->SetPanelText(1, tr("Out of memory"));
    StatusBar1->SetPanelText(2, SizeSummary(view_->Bytes(), view_->Files()));
    view_->SayInFolderLine(text);
    services_.boxes.Show(this, text, QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::Warning,
                         cMessageBoxes::Buttons::Ok, tr("The files found until then are listed."));
}

std::pair<QString, QString> Form1::ScanRefusal(const ScanSettings& s) const {
    if (!s.scanDrives && !s.customScan && s.startPath.empty())
        return {tr("The search path is empty: it names no folder."),
                tr("Type a folder into \"Search Path:\" on the Settings page or pick one with \"Browse ...\".")};
    const QString pickOne = tr("Select an entry of \"File Attributes:\" on the Settings page.");
    if (!PatternEntrySelected())
        return {tr("No pattern list is selected in \"File Attributes:\": the scan would match nothing."), pickOne};
    if (s.leftoverKinds && s.kinds.empty()) {
        QStringList problems;
        for (const CatalogueProblem& problem : catalogues_.Problems())
            problems << QString::fromStdString(Describe(problem));
        return {tr("No kind of leftover could be read from the catalogues: the scan would check nothing."),
                problems.isEmpty() ? pickOne : problems.join(QLatin1Char('\n')) + QLatin1Char('\n') + pickOne};
    }
    if (!s.leftoverKinds && PatternListIsEmpty(s.filter))
        return {tr("The selected pattern list is empty: it would match nothing."), pickOne};
    return {};
}

bool Form1::PatternEntrySelected() const {
    const QListWidgetItem* pattern = settings_.List1->currentItem();
    return pattern && pattern->isSelected();
}

ScanSettings Form1::ReadScanSettings() const {
    ScanSettings s = fixed_;
    s.scanDrives = Ticked(settings_.Check3);
    const std::pair<QCheckBox*, DriveKind> kinds[] = {{settings_.Check4, kHardDiskDrive},
                                                      {settings_.Check5, kRemovableDrive},
                                                      {settings_.Check6, kCdRomDrive},
                                                      {settings_.Check7, kNetworkDrive},
                                                      {settings_.Check8, kRamDiskDrive}};
    for (const auto& [box, bit] : kinds)
        if (Ticked(box))
            s.scanDriveType |= bit;
    s.startPath = SearchPathFromText(settings_.Combo1->currentText(), QDir::homePath());
    if (PatternEntrySelected()) {
        const QString entry = PatternEntryKey();
        s.leftoverKinds = entry == QLatin1String(kLeftoversEntry);
        if (s.leftoverKinds)
            s.kinds = catalogues_.Kinds();
        else
            s.filter = entry.toStdString();
    }
    s.subDirectories = Ticked(settings_.Check13);
    s.scanDeep = DepthFromText(settings_.Combo7->currentText(), locale());
    s.excludedFolders = LoadExcludedFolders(services_.settings);
    s.managedTrees = LoadManagedTrees(services_.settings);
    s.keepRecentDays = settings_.KeepDaysBox->value();
    s.threads = settings_.ThreadsBox->currentData().toInt();
    return s;
}

// The scanner's events reach the window here. An exception of a handler ends
// the walk and reaches StartScan through cScanControl::Run.
void Form1::CurrentFile(std::string&, std::string&, bool&) {}

void Form1::Found(const FoundFileRecord& file, bool&) { SCANDIR_CurrentFile(file); }

void Form1::FoundFile(const std::string& File, const std::string& Path, bool&) {
    SCANDIR_CurrentFile(SCANDIR->CurrentFoundFile(File, Path));
}

void Form1::CurrentFolder(std::string& Path, bool&, bool&) { SCANDIR_CurrentFolder(Path); }

void Form1::DoneScanning(int32_t&, int32_t&) {
    control_->NoteDone();
    SCANDIR_DoneScanning(view_->Files());
}

void Form1::SCANDIR_CurrentFile(const FoundFileRecord& file) {
    if (fixed_.ListsRows()) {
        // The list the scan matches against, taken at its first file (the store
        // was emptied when the scan began): rows name their pattern by its place
        // in it, the first one the file matched.
        if (found_.PatternCount() == 0) {
            const cScanDirectories& s = *SCANDIR;
            std::vector<std::string> patterns;
            for (std::size_t i = 0; i < s.Patterns().Size(); ++i)
                patterns.push_back(s.Patterns()[i].Written());
            found_.SetPatterns(std::move(patterns));
            found_.SetKinds(s.LeftoverKinds());
        }
        found_.Append(file);
    }
    view_->AddFile(file.size);
}

void Form1::SCANDIR_CurrentFolder(const std::string& Path) { view_->EnterFolder(Path, SCANDIR->TotalFolders()); }

void Form1::BeforePumpPass() {
    if (removal_->Holding()) {
        removal_->ShowProgress();
        return;
    }
    // A paused scan shows all it found at once.
    view_->Flush(SCANDIR->Paused());
}

void Form1::SCANDIR_DoneScanning(int32_t TotalFiles) {
    view_->Flush(true);
    // "E&xit" ends the program with the scan: nothing of the end of a scan runs.
    if (exiting_)
        return;
    statistics_.CountScan(view_->Files(), DateText(locale()) + QStringLiteral(" , ") + TimeText(locale()));
    ShowStatistics();
    ShowIdle();
    view_->SayInFolderLine(tr("Scan Completed ..."));
    StatusBar1->SetPanelText(1, tr("Total Found: %1").arg(QString::number(TotalFiles)));
    StatusBar1->SetPanelText(2, tr("Scan Complete: %1").arg(SizeSummary(view_->Bytes(), TotalFiles)));
    StatusBar1->SetPanelText(3, tr("Total Scan Time: %1 Sec.").arg(ElapsedText()));
    const QString problem = statistics_.TakeProblem();
    if (!problem.isEmpty())
        Inform(problem);
    if (lastScanOfKinds_)
        SayLeftoversOfScan(TotalFiles);
}

void Form1::SayLeftoversOfScan(int32_t totalFiles) {
    // The status bar's three panels are full at the end of a scan, and only
    // the widest holds this line: what it said of the scan moves to the line
    // under the Scan page's counters, whole, and stays the panel's tool tip.
    const int64_t lookAlikes = SCANDIR->LookAlikes();
    if (lookAlikes > 0) {
        const QString complete = StatusBar1->PanelText(2);
        view_->SayInFolderLine(tr("Scan Completed ...") + QLatin1Char(' ') + SizeSummary(view_->Bytes(), totalFiles));
        // The English of one in its own words: %n alone would say "1 files"
        // where no catalogue of English is installed.
        StatusBar1->SetPanelText(2, lookAlikes == 1 ? tr("1 file looks like junk by name but is not")
                                                    : tr("%n files look like junk by name but are not", nullptr,
                                                         static_cast<int>(lookAlikes)));
        StatusBar1->Panel(2)->setToolTip(complete);
    }
    if (catalogueProblemsShown_ || catalogues_.Problems().empty())
        return;
    catalogueProblemsShown_ = true;
    QStringList problems;
    for (const CatalogueProblem& p : catalogues_.Problems())
        problems << QString::fromStdString(Describe(p));
    Inform(tr("These catalogues of leftover kinds could not be read, and their kinds were not checked:\n%1")
               .arg(problems.join(QLatin1Char('\n'))));
}

void Form1::ShowStatistics() {
    // The values as loaded: the store was read, each value a step, by Load.
    status_.Label6_0->setText(statistics_.Text(cUsageStatistics::kLastScan));
    status_.Label8->setText(statistics_.Text(cUsageStatistics::kObjectsFound));
    status_.Label10->setText(statistics_.Text(cUsageStatistics::kTotalScans));
}

QString Form1::SizeSummary(double bytes, int64_t files) const {
    // %n, not %1: a language other than English says "1 file" in the singular.
    return tr("%1 Bytes [%2 MB] Found in%n Files", nullptr, static_cast<int>(files))
        .arg(PlainNumber(bytes), locale().toString(bytes / 1024 / 1024, 'f', 2));
}

QString Form1::ElapsedText() const { return SecondsText(view_->Elapsed().count(), locale()); }

} // namespace fernwick

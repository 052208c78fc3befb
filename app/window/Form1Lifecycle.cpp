// Form1's life: start-up fills the window before it is first shown; closing says
// goodbye once; "E&xit" ends the program without it; Esc cancels a scan and
// closes.
#include "Form1.h"

#include "ScanSettings.h"
#include "RemovalJournal.h"

#include "RemovalPresenter.h"
#include "RunStep.h"
#include "ScanView.h"
#include "About.h"
#include "DefaultPatterns.h"
#include "FileNames.h"
#include "LockableComboBox.h"
#include "SystemFacts.h"
#include "Widgets.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>
#include <QTableView>

namespace fernwick {

namespace {

// Where a search starts unless the user says otherwise: the system drive on
// Windows, the home folder elsewhere.
QString DefaultSearchPath() {
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        return QStringLiteral("C:");
    return QDir::toNativeSeparators(QDir::homePath());
}

} // namespace

Form1::Form1(const Form1Services& services, QWidget* parent)
    : QWidget(parent), services_(services), pump_(services.clock), statistics_(services.settings) {
    CreateControls();
    ConnectHandlers();
    Form_Load();
    if (const QScreen* screen = this->screen())
        CentreWindow(this, screen->availableGeometry());
}

Form1::~Form1() {
    closeWhenUnwound_.stop();
    delete about_.data();
}

void Form1::ConnectHandlers() {
    connect(nav_.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(nav_.Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(nav_.Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(nav_.Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(nav_.Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(nav_.Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(scan_.Command8, &QPushButton::clicked, this, &Form1::Command8_Click);
    connect(scan_.Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
    connect(scan_.Command10, &QPushButton::clicked, this, &Form1::Command10_Click);
    connect(result_.Command11, &QPushButton::clicked, this, &Form1::Command11_Click);
    connect(result_.Command12, &QPushButton::clicked, this, &Form1::Command12_Click);
    connect(result_.Command13, &QPushButton::clicked, this, &Form1::Command13_Click);
    connect(result_.UndoButton, &QPushButton::clicked, this, &Form1::UndoButton_Click);
    connect(status_.Label15, &cLinkLabel::clicked, this, &Form1::Label15_Click);

    connect(settings_.Check3, &QCheckBox::stateChanged, this, &Form1::Check3_Click);
    connect(settings_.Check13, &QCheckBox::stateChanged, this, &Form1::Check13_Click);
    connect(settings_.Command14, &QPushButton::clicked, this, &Form1::Command14_Click);
    connect(settings_.ProtectedPlacesButton, &QPushButton::clicked, this, &Form1::EditProtectedPlaces);
    connect(settings_.ExcludedFoldersButton, &QPushButton::clicked, this, &Form1::EditExcludedFolders);
    connect(settings_.ManagedTreesButton, &QPushButton::clicked, this, &Form1::EditManagedTrees);
    connect(settings_.KeepDaysBox, &QSpinBox::valueChanged, this, &Form1::UpdateFilterNotice);
    connect(result_.ListView1, &QTableView::customContextMenuRequested, this, &Form1::ResultMenu);
    result_.ListView1->installEventFilter(this);
    // Ctrl+S saves the Result list while the focus is on the Result page.
    auto* save = new QShortcut(QKeySequence::Save, SSTab1->widget(kResultPage));
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, &Form1::SaveResultList);
    // clicked, not stateChanged: only the user's own change is stored.
    connect(settings_.MoveToTrashCheck, &QCheckBox::clicked, this, &Form1::StoreMoveToTrash);

    // Esc belongs to the window whichever control has the focus; an open list or
    // dialog takes its own Esc first, since it holds the keyboard.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { Form_KeyPress(27); });

    closeWhenUnwound_.setInterval(10);
    connect(&closeWhenUnwound_, &QTimer::timeout, this, &Form1::CloseOnceScanUnwound);
}

void Form1::Form_Load() {
    CreateScanAndRemoval();

    for (int page = kScanPage; page < kPageCount; ++page)
        SSTab1->SetPageShown(page, false);

    // Usage statistics, shown exactly as stored; a value that is missing or
    // cannot be read blanks its label all the same.
    statistics_.Load();
    ShowStatistics();

    status_.Label24->setText(SystemFact(QStringLiteral("COMPUTERNAME")));
    status_.Label30->setText(SystemFact(QStringLiteral("PROCESSOR_ARCHITECTURE")));
    status_.Label31->setText(SystemFact(QStringLiteral("PROCESSOR_IDENTIFIER")));
    status_.Label14->setText(SystemFact(QStringLiteral("OS")));
    status_.Label12->setText(SystemFact(QStringLiteral("USERNAME")));

    FillSettingsPage();
    RestoreChoices();
}

// The scanner with this window as its listener and pump, its control and view,
// and the presenter of removals with its log and journal.
void Form1::CreateScanAndRemoval() {
    SCANDIR = std::make_unique<cScanDirectories>();
    SCANDIR->SetListener(this);
    SCANDIR->SetFoundFileListener(this);
    // The window's events only record what the walk found: the walk's
    // threads may do the whole work of each folder.
    SCANDIR->SetEventsLeaveFilesAlone(true);
    // Clicks, repaints and the close box get their turn between the walk's
    // entries; what the walk found meanwhile reaches the lists right before.
    SCANDIR->SetMessagePump(&pump_);
    pump_.SetBeforePass([this] { BeforePumpPass(); });
    control_ = std::make_unique<cScanControl>(*SCANDIR);
    view_ =
        std::make_unique<cScanView>(cScanView::Controls{scan_.ListView2, scan_.rows, result_.ListView1, result_.rows,
                                                        scan_.FindPath, scan_.NUMFOLDERS, scan_.NUMFILES},
                                    services_.clock);
    cRemovalPresenter::Controls held;
    held.window = this;
    held.statusBar = StatusBar1;
    held.undo = result_.UndoButton;
    held.moveToTrash = settings_.MoveToTrashCheck;
    held.results = result_.rows;
    held.scanList = scan_.rows;
    held.held = {SSTab1, nav_.Command1, nav_.Command2, nav_.Command3, nav_.Command4, nav_.Command6, nav_.Command7};
    removal_ = std::make_unique<cRemovalPresenter>(
        cRemovalPresenter::Parts{found_, *view_, services_.boxes, pump_,
                                 [this] { return control_->Current() == cScanControl::State::Idle; }},
        std::move(held));
    removal_->SetLogFile(DefaultRemovalLogPath());
    // Each read of the settings store is a step of its own (ScanSettings.cpp);
    // so is loading the catalogues of leftover kinds, whose folder may hold a
    // name the standard library cannot convert (std::filesystem::filesystem_error, on
    // Windows). The rest only sets up widgets.
    settings_.MoveToTrashCheck->setChecked(LoadMoveToTrash(services_.settings));
    // The journal outlives the run: an undo works after a restart.
    SetJournalFile(cRemovalJournal::DefaultFolder());
}

// The Settings page's defaults, before the choices of the last run are
// restored over them.
void Form1::FillSettingsPage() {
    settings_.Combo1->setEditText(DefaultSearchPath());
    // The single patterns, then the default list, which is selected.
    for (const char* pattern : kPatternListEntries) {
        auto* entry = new QListWidgetItem(QString::fromLatin1(pattern), settings_.List1);
        entry->setData(kPatternEntryRole, entry->text());
    }
    settings_.List1->setCurrentRow(settings_.List1->count() - 1);
    RunStep([&] { AddLeftoversEntry(); });
    settings_.Combo7->setEditText(QStringLiteral("0"));
    // A custom scan would walk the first of the special folders; nothing turns
    // it on. Found files are listed.
    fixed_.customScan = false;
    fixed_.customScanPath = kAllUsersDesktopFolder;
    fixed_.listHistory = fixed_.listFiles = true;
    LockSearchPath();
    // Its rule unlocks the depth.
    settings_.Check13->setCheckState(Qt::Checked);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placedWithFrame_ || event->spontaneous())
        return;
    placedWithFrame_ = true;
    FitToScreen();
    if (const QScreen* screen = this->screen())
        CentreWindow(this, screen->availableGeometry());
    FollowScreen();
}

void Form1::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        // A walk or a removal is on this thread's stack, below the handler that
        // brought this close. Tearing the window down now would pull the scanner
        // or the found files out from under it: stop the scan, let a removal
        // finish, and close once the stack has unwound.
        control_->Stop();
        closeWhenUnwound_.start();
        event->ignore();
        return;
    }
    RememberChoices();
    if (!exiting_ && !farewellShown_) {
        farewellShown_ = true;
        services_.boxes.Show(this, tr("Thank You for Using Marrowdale - Fernwick 2.0"), QLatin1String(kMessageBoxTitle),
                             cMessageBoxes::Icon::Information, cMessageBoxes::Buttons::Ok);
    }
    event->accept();
}

void Form1::Form_KeyPress(int KeyAscii) {
    if (KeyAscii != 27)
        return;
    control_->Stop();
    close();
}

void Form1::Command7_Click() { ExitNow(); }

void Form1::ExitNow() {
    // The program ends here: no farewell, and a running scan ends with it.
    exiting_ = true;
    control_->Stop();
    if (about_)
        about_->close();
    close();
    QCoreApplication::exit(0);
}

bool Form1::Busy() const {
    // During a walk or a removal, events reach the window only through its pump;
    // the scan's own state covers a handler that closes the window without one.
    if (pump_.Dispatching() || (removal_ && removal_->Holding()))
        return true;
    if (control_ && control_->Current() != cScanControl::State::Idle)
        return true;
    return SCANDIR && (SCANDIR->Scanning() || SCANDIR->Paused());
}

void Form1::CloseOnceScanUnwound() {
    // The timer fires inside the pump too; only once the walk or the removal has
    // returned is it safe to close.
    if (Busy())
        return;
    closeWhenUnwound_.stop();
    close();
}

void Form1::AddLeftoversEntry() {
    auto* entry = new QListWidgetItem(tr("Leftovers, checked"), settings_.List1);
    entry->setData(kPatternEntryRole, QLatin1String(kLeftoversEntry));
    SetKindCatalogues(LoadKindCatalogues(FileNameBytes(QCoreApplication::applicationDirPath())));
    // On Windows the default list stays the one selected at first; elsewhere
    // it finds nothing a user could remove, and names files that are no junk.
    if (ShippedKindsByDefault())
        settings_.List1->setCurrentItem(entry);
}

void Form1::SetKindCatalogues(cKindCatalogues catalogues) {
    catalogues_ = std::move(catalogues);
    catalogueProblemsShown_ = false;
    QListWidgetItem* entry = nullptr;
    for (int i = 0; i < settings_.List1->count() && !entry; ++i)
        if (settings_.List1->item(i)->data(kPatternEntryRole).toString() == QLatin1String(kLeftoversEntry))
            entry = settings_.List1->item(i);
    if (!entry)
        return;
    // The tool tip names the kinds checked, and what was left out of the
    // catalogues, so that it can be looked up before any scan.
    QStringList names;
    for (const LeftoverKind& kind : catalogues_.Kinds())
        names << QString::fromStdString(kind.name);
    QString tip =
        names.isEmpty()
            ? tr("No kind of leftover could be read from the catalogues.")
            : tr("Each file is checked to be the leftover its name says: %1.").arg(names.join(QStringLiteral(", ")));
    for (const CatalogueProblem& problem : catalogues_.Problems())
        tip += QLatin1Char('\n') + tr("Left out: %1").arg(QString::fromStdString(Describe(problem)));
    entry->setToolTip(tip);
}

void Form1::Inform(const QString& text) {
    services_.boxes.Show(this, text, QLatin1String(kMessageBoxTitle), cMessageBoxes::Icon::Information,
                         cMessageBoxes::Buttons::Ok);
}

} // namespace fernwick

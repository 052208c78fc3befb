// Form1's controls: where they are, what they say, and the state they start in.
// Places and sizes are written in twips, as the window was designed (15 twips to
// the pixel); where a caption would not fit in its designed box with Fernwick's
// fonts, the box is widened or moved and the comment says why.
#include "Form1.h"

#include "Artwork.h"
#include "LockableComboBox.h"
#include "TrashWord.h"
#include "Widgets.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QWindow>

#include <algorithm>

namespace fernwick {

namespace {

constexpr int Px(int twips) { return twips / Form1::kTwipsPerPixel; }

QRect Twips(int left, int top, int width, int height) { return QRect(Px(left), Px(top), Px(width), Px(height)); }

// The window's type: metric twins of the classic dialog font, at its size (8.25
// points is 11 pixels), so that every caption fits the box it was designed for.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// 20.25 points, bold, for the two lines of the banner.
QFont BannerFont(bool serif) {
    QFont font;
    if (serif)
        font.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman"),
                          QStringLiteral("Nimbus Roman"), QStringLiteral("Times")});
    else
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                          QStringLiteral("Helvetica")});
    font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    font.setPixelSize(27);
    font.setBold(true);
    return font;
}

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption, bool ticked) {
    auto* box = Named(new QCheckBox(caption, parent), name);
    box->setChecked(ticked);
    return box;
}

QLabel* Caption(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

// A tooltip, which assistive tools read as the control's description.
void Describe(QWidget* control, const QString& tip) {
    control->setToolTip(tip);
    control->setAccessibleDescription(tip);
}

// The line that says which remembered filters a scan applies: at the foot of a
// page's list, hidden (and the list whole) while none is in force.
QLabel* FilterNotice(QWidget* page, const char* name) {
    auto* notice = Named(new QLabel(page), name);
    notice->setWordWrap(false);
    notice->hide();
    return notice;
}

// A frame whose caption may be bold while its contents keep the window's type.
cFrame* Frame(QWidget* parent, const QString& caption, bool bold) {
    auto* frame = new cFrame(caption, parent);
    if (bold) {
        QFont font = frame->font();
        font.setBold(true);
        frame->setFont(font);
    }
    return frame;
}

void KeepPlainType(QGroupBox* frame) {
    QFont plain = frame->font();
    plain.setBold(false);
    for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(plain);
}

// A list in report view. A table view rather than a tree view: a tree view lays
// out every row again whenever rows are added, which a scan that finds a million
// files does thousands of times; a table view with rows of one fixed height
// only counts them.
QTableView* ListView(QWidget* parent, const char* name) {
    auto* view = Named(new QTableView(parent), name);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of walking the cells.
    view->setTabKeyNavigation(false);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return view;
}

// Column widths in twips; the headers come from the found-file model.
constexpr int kListView1Columns[] = {1500, 3000, 6000, 1500, 4500}; // Size[b], File Name, Path, Pattern, Reason
constexpr int kListView2Columns[] = {3000, 1500, 6000};             // File Name, Size (b), Path

template <std::size_t N>
void SizeColumns(QTableView* view, const int (&widths)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        view->horizontalHeader()->resizeSection(static_cast<int>(i), Px(widths[i]));
}

const char* const kHelpText = QT_TRANSLATE_NOOP(
    "fernwick::Form1",
    "Fernwick is free to use. It is given as it is, without any warranty: you use it at your own risk, "
    "and neither Quorvane Software nor Marrowdale answers for any loss of data or other harm that comes "
    "of using it. Look at what a scan found before you remove anything.\n\n"
    "Why junk files pile up\n"
    "Programs write temporary files while they work and are meant to delete them when they are done. "
    "A program that crashes, a computer that is switched off in the middle of a job, or a careless "
    "installer leaves them behind, and over months they fill the drives and slow every search. Clean "
    "your drives at least once every 30 days.\n\n"
    "Temporary files (*.tmp, *._mp, *.~*, ~*.*, *.*~, *.---)\n"
    "Working copies that programs make while they edit or install something. Once the program has "
    "closed they are of no use.\n\n"
    "Backup copies (*.bak, *.old)\n"
    "The previous version of a file, kept when it was replaced. Keep them only while you might want "
    "to go back.\n\n"
    "Disk-check fragments (*.chk)\n"
    "Pieces of lost files that a disk check saved. They can rarely be read and can go.\n\n"
    "Help-index files (*.gid)\n"
    "Indexes that the help system builds the first time a help file is opened; they are built again "
    "when needed.\n\n"
    "mscreate.dir\n"
    "Empty marker files that some installers leave in every folder they create.\n\n"
    "Newsgroup caches (0???????.nch)\n"
    "Messages that a newsreader kept from newsgroups. It fetches them again when you need them.\n\n"
    "Memory dumps (*.dmp)\n"
    "Images of a program's memory, written when it crashed. Only a developer hunting the crash needs "
    "them.\n\n"
    "Fernwick was first made by Marrowdale.");

} // namespace

void Form1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvane Software - Fernwick 2.0"));
    setWindowIcon(ArtworkIcon(QStringLiteral("fernwick")));
    // A fixed single border with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());

    // The scroller has no frame and takes no focus of its own: where the
    // window fits, it is not seen at all.
    scroller_ = Named(new QScrollArea(this), "Scroller");
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);
    canvas_ = Named(new cPicture(QStringLiteral("background")), "Canvas");
    canvas_->resize(Px(9750), Px(6045 - 255));
    scroller_->setWidget(canvas_);

    CreateBanner();
    CreateNavigation();
    CreatePages();
    CreateStatusBar();
    SetTabOrder();
    FitToScreen();
    // A control reached by the keyboard (Tab, an access key) is scrolled into
    // sight; Tab alone would do it, an access key would not.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && canvas_->isAncestorOf(now))
            scroller_->ensureWidgetVisible(now, 0, 0);
    });
}

void Form1::FitToScreen() {
    const QSize designed(Px(9750), Px(6045));
    QSize size = designed;
    fittedFrame_ = FrameMargins(this);
    if (const QScreen* screen = this->screen())
        size = SizeInside(designed, fittedFrame_, screen->availableGeometry(), designed / 3);
    setFixedSize(size);
    // Off, not as needed, where it fits: the bars would otherwise stand until
    // the scroller next looks at its size.
    const Qt::ScrollBarPolicy bars = size == designed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    scroller_->setHorizontalScrollBarPolicy(bars);
    scroller_->setVerticalScrollBarPolicy(bars);
    const int bar = Px(255);
    scroller_->setGeometry(0, 0, size.width(), size.height() - bar);
    StatusBar1->setGeometry(0, size.height() - bar, size.width(), bar);
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!placedWithFrame_ || FrameMargins(this) == fittedFrame_)
        return;
    FitToScreen();
    if (const QScreen* screen = this->screen())
        PlaceWindow(this, frameGeometry().topLeft(), screen->availableGeometry());
}

void Form1::FollowScreen() {
    QWindow* window = windowHandle();
    if (!window)
        return;
    const auto refit = [this] {
        FitToScreen();
        if (const QScreen* screen = this->screen())
            PlaceWindow(this, frameGeometry().topLeft(), screen->availableGeometry());
    };
    const auto watch = [this, refit](QScreen* screen) {
        disconnect(areaWatch_);
        if (screen)
            areaWatch_ = connect(screen, &QScreen::availableGeometryChanged, this, refit);
    };
    // A change of scale reaches a window as a change of its screen's logical
    // size, or as a move to a screen of another scale.
    connect(window, &QWindow::screenChanged, this, [refit, watch](QScreen* screen) {
        watch(screen);
        refit();
    });
    watch(window->screen());
}

void Form1::CreateBanner() {
    banner_.Picture2 = Named(new cPicture(QStringLiteral("banner"), canvas_), "Picture2");
    banner_.Picture2->setGeometry(Twips(-120, 0, 11175, 975));

    banner_.Label1 = Named(new QLabel(QStringLiteral("QUORVANE SOFTWARE"), banner_.Picture2), "Label1");
    banner_.Label1->setFont(BannerFont(true));
    QPalette black = banner_.Label1->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    banner_.Label1->setPalette(black);
    banner_.Label1->setGeometry(Twips(360, 0, 3735, 495));
    // The serif capitals are wider than the box drawn for them: the box grows to
    // the right, over the empty part of the banner.
    banner_.Label1->resize(std::max(banner_.Label1->width(), banner_.Label1->sizeHint().width()),
                           banner_.Label1->height());

    banner_.Label2_0 = Named(new QLabel(QStringLiteral("Fernwick 2.0"), banner_.Picture2), "Label2_0");
    banner_.Label2_0->setFont(BannerFont(false));
    QPalette green = banner_.Label2_0->palette();
    green.setColor(QPalette::WindowText, QColor(0x00, 0xff, 0x00));
    banner_.Label2_0->setPalette(green);
    banner_.Label2_0->setGeometry(Twips(720, 360, 3855, 495));
}

void Form1::CreateNavigation() {
    nav_.Picture1 = Named(new cPicture(QStringLiteral("panel"), canvas_), "Picture1");
    nav_.Picture1->setGeometry(Twips(120, 1080, 2595, 4575));

    struct Navigation {
        QPushButton*& button;
        const char* name;
        const char* caption;
        int top;
        const char* tip;
    };
    const Navigation buttons[] = {
        {nav_.Command1, "Command1", QT_TRANSLATE_NOOP("fernwick::Form1", "&Status"), 120,
         QT_TRANSLATE_NOOP("fernwick::Form1", "Show Status")},
        {nav_.Command2, "Command2", QT_TRANSLATE_NOOP("fernwick::Form1", "S&can"), 645,
         QT_TRANSLATE_NOOP("fernwick::Form1", "Start Scan Now")},
        {nav_.Command3, "Command3", QT_TRANSLATE_NOOP("fernwick::Form1", "&Results"), 1170,
         QT_TRANSLATE_NOOP("fernwick::Form1", "View Results")},
        {nav_.Command4, "Command4", QT_TRANSLATE_NOOP("fernwick::Form1", "Se&ttings"), 1695,
         QT_TRANSLATE_NOOP("fernwick::Form1", "Settings")},
        {nav_.Command6, "Command6", QT_TRANSLATE_NOOP("fernwick::Form1", "&About"), 2295,
         QT_TRANSLATE_NOOP("fernwick::Form1", "About Fernwick")},
        {nav_.Command7, "Command7", QT_TRANSLATE_NOOP("fernwick::Form1", "E&xit"), 2835,
         QT_TRANSLATE_NOOP("fernwick::Form1", "Exit to Windows")},
    };
    for (const auto& b : buttons) {
        b.button = Button(nav_.Picture1, b.name, tr(b.caption));
        b.button->setGeometry(Twips(75, b.top, 2415, 375));
        Describe(b.button, tr(b.tip));
    }
}

void Form1::CreatePages() {
    SSTab1 = Named(new cTabControl(canvas_), "SSTab1");
    // The designed height ends exactly where the pages' contents end; the pages'
    // own border needs a few pixels more.
    SSTab1->setGeometry(Twips(3000, 1200, 6645, 4455 + 60));
    SSTab1->setIconSize(QSize(16, 16));
    SSTab1->setAccessibleName(tr("Pages"));
    SSTab1->tabBar()->setUsesScrollButtons(false);
    SSTab1->tabBar()->setExpanding(false);

    struct PageDef {
        const char* heading;
        const char* picture;
    };
    const PageDef pages[kPageCount] = {
        {QT_TRANSLATE_NOOP("fernwick::Form1", "Status"), "page-status"},
        {QT_TRANSLATE_NOOP("fernwick::Form1", "Scan"), "page-scan"},
        {QT_TRANSLATE_NOOP("fernwick::Form1", "Result"), "page-result"},
        {QT_TRANSLATE_NOOP("fernwick::Form1", "Settings"), "page-settings"},
        {QT_TRANSLATE_NOOP("fernwick::Form1", "Help"), "page-help"},
        {QT_TRANSLATE_NOOP("fernwick::Form1", "About"), "page-about"},
    };
    QWidget* widgets[kPageCount] = {};
    for (int i = 0; i < kPageCount; ++i) {
        widgets[i] = new QWidget;
        // Filled, so that frame captions sit on the same colour as the page.
        widgets[i]->setAutoFillBackground(true);
        SSTab1->addTab(widgets[i], ArtworkIcon(QString::fromLatin1(pages[i].picture)), tr(pages[i].heading));
    }
    // The headings are in place, so the pages' client area is known.
    pageOrigin_ = SSTab1->PageArea().topLeft();
    CreateStatusPage(widgets[kStatusPage]);
    CreateScanPage(widgets[kScanPage]);
    CreateResultPage(widgets[kResultPage]);
    CreateSettingsPage(widgets[kSettingsPage]);
    CreateHelpPage(widgets[kHelpPage]);
    CreateAboutPage(widgets[kAboutPage]);
}

void Form1::PlaceOnPage(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(Twips(left, top, width, height).translated(-pageOrigin_));
}

void Form1::CreateStatusPage(QWidget* page) {
    auto* usage = Frame(page, tr("Usage Statistics"), true);
    PlaceOnPage(usage, 120, 480, 6375, 1815);
    const QString usageCaptions[] = {tr("Last System Scan"), tr("Objects Found Total"), tr("Total Fernwick Scans"),
                                     tr("Objects Removed List")};
    const int usageTops[] = {360, 720, 1080, 1440};
    for (int i = 0; i < 4; ++i)
        Caption(usage, usageCaptions[i], Twips(240, usageTops[i], 3000, 255));
    status_.Label6_0 = Named(new QLabel(QStringLiteral("13-11-2012  10:30 PM"), usage), "Label6_0");
    status_.Label8 = Named(new QLabel(QStringLiteral("0"), usage), "Label8");
    status_.Label10 = Named(new QLabel(QStringLiteral("0"), usage), "Label10");
    status_.Label15 = Named(new cLinkLabel(tr("Open List"), usage), "Label15");
    Describe(status_.Label15, tr("Open Objects Removed List"));
    QLabel* usageValues[] = {status_.Label6_0, status_.Label8, status_.Label10, status_.Label15};
    for (int i = 0; i < 4; ++i)
        usageValues[i]->setGeometry(Twips(3360, usageTops[i], 2895, 255));
    // The link is only as wide as its text, so that the hand pointer means it.
    status_.Label15->resize(status_.Label15->sizeHint().width(), status_.Label15->height());
    KeepPlainType(usage);
    usage->SetFilled(true);

    auto* system = Frame(page, tr("System Information"), true);
    PlaceOnPage(system, 120, 2400, 6375, 2055);
    const QString systemCaptions[] = {tr("Computer Name"), tr("Processor"), tr("Processor Name"),
                                      tr("Oporating System"), tr("User Name")};
    const int systemTops[] = {240, 600, 960, 1320, 1680};
    status_.Label24 = Named(new QLabel(system), "Label24");
    status_.Label30 = Named(new QLabel(system), "Label30");
    status_.Label31 = Named(new QLabel(system), "Label31");
    status_.Label14 = Named(new QLabel(system), "Label14");
    status_.Label12 = Named(new QLabel(system), "Label12");
    QLabel* systemValues[] = {status_.Label24, status_.Label30, status_.Label31, status_.Label14, status_.Label12};
    for (int i = 0; i < 5; ++i) {
        Caption(system, systemCaptions[i], Twips(240, systemTops[i], 2160, 255));
        // One line each; a longer value is cut off at the label's edge.
        systemValues[i]->setGeometry(Twips(2520, systemTops[i], 3615, 255));
    }
    KeepPlainType(system);
    system->SetFilled(true);
}

void Form1::CreateScanPage(QWidget* page) {
    scan_.ListView2 = ListView(page, "ListView2");
    scan_.rows = new FoundFilesModel(found_, FoundFilesModel::Layout::ScanList, scan_.ListView2);
    scan_.ListView2->setModel(scan_.rows);
    PlaceOnPage(scan_.ListView2, 120, 480, 6405, 2445);
    scan_.ListView2->setAccessibleName(tr("Files found so far"));
    scan_.ScanFilterNotice = FilterNotice(page, "ScanFilterNotice");
    scan_.ScanFilterNotice->setAccessibleName(tr("Filters in force"));
    PlaceOnPage(scan_.ScanFilterNotice, 120, 480 + 2445 - 255, 6405, 255);

    scan_.FindPath = Named(new QLabel(page), "FindPath");
    // One pixel shorter than designed, so that it ends where the counters' frame
    // begins instead of reaching into it.
    PlaceOnPage(scan_.FindPath, 120, 3000, 6375, 360);

    auto* counters = Frame(page, QString(), false);
    PlaceOnPage(counters, 120, 3360, 6375, 615);
    Caption(counters, tr("Scanned Folders"), Twips(120, 240, 1740, 255));
    Caption(counters, tr("Objects Found"), Twips(3960, 240, 1620, 255));
    scan_.NUMFOLDERS = Named(new QLabel(QStringLiteral("0"), counters), "NUMFOLDERS");
    scan_.NUMFILES = Named(new QLabel(QStringLiteral("0"), counters), "NUMFILES");
    QFont bold = scan_.NUMFOLDERS->font();
    bold.setBold(true);
    scan_.NUMFOLDERS->setFont(bold);
    scan_.NUMFILES->setFont(bold);
    // The counters grow with their text: each may use the room up to the next
    // caption or the frame's edge.
    scan_.NUMFOLDERS->setGeometry(Twips(1920, 240, 3960 - 1920 - 60, 255));
    scan_.NUMFILES->setGeometry(Twips(5640, 240, 6375 - 5640 - 60, 255));

    // Access keys: letters the navigation buttons (S, C, R, T, A, X) leave free.
    scan_.Command8 = Button(page, "Command8", tr("Sca&n"));
    PlaceOnPage(scan_.Command8, 120, 4080, 1815, 375);
    scan_.Command9 = Button(page, "Command9", tr("St&op"));
    PlaceOnPage(scan_.Command9, 2040, 4080, 1815, 375);
    scan_.Command10 = Button(page, "Command10", tr("N&ext"));
    PlaceOnPage(scan_.Command10, 4680, 4080, 1815, 375);
}

void Form1::CreateResultPage(QWidget* page) {
    result_.ListView1 = ListView(page, "ListView1");
    result_.rows = new FoundFilesModel(found_, FoundFilesModel::Layout::Results, result_.ListView1);
    result_.ListView1->setModel(result_.rows);
    PlaceOnPage(result_.ListView1, 120, 480, 6405, 3525);
    result_.ListView1->setAccessibleName(tr("Found files"));
    result_.ResultFilterNotice = FilterNotice(page, "ResultFilterNotice");
    result_.ResultFilterNotice->setAccessibleName(tr("Filters in force"));
    PlaceOnPage(result_.ResultFilterNotice, 120, 480 + 3525 - 255, 6405, 255);
    // Many rows may be selected (Ctrl+A selects them all), for Space to tick.
    result_.ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click on a header sorts by its column, a second one the other way; no
    // order until the first click, so rows stand as found.
    result_.ListView1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    result_.ListView1->setSortingEnabled(true);
    result_.ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    // Access keys: letters that neither the navigation buttons nor "&Undo Last
    // Removal" take.
    result_.Command11 = Button(page, "Command11", tr("Se&lect All"));
    PlaceOnPage(result_.Command11, 120, 4080, 1575, 375);
    result_.Command12 = Button(page, "Command12", tr("Re&move Selected"));
    PlaceOnPage(result_.Command12, 1800, 4080, 1575, 375);
    result_.UndoButton = Button(page, "UndoButton", tr("&Undo Last Removal"));
    PlaceOnPage(result_.UndoButton, 3480, 4080, 1575, 375);
    Describe(result_.UndoButton, InTrashWord(tr("Moves the files of the last removal back from the Trash"),
                                             tr("Moves the files of the last removal back from the Recycle Bin")));
    result_.UndoButton->setEnabled(false);
    result_.Command13 = Button(page, "Command13", tr("&Finish"));
    PlaceOnPage(result_.Command13, 5160, 4080, 1335, 375);
    ApplyListColumns();
}

void Form1::ApplyListColumns() {
    SizeColumns(result_.ListView1, kListView1Columns);
    SizeColumns(scan_.ListView2, kListView2Columns);
    // Only the rows of a scan of leftover kinds have a reason; it says more
    // than the folder, and stands right after the name.
    QHeaderView* header = result_.ListView1->horizontalHeader();
    header->moveSection(header->visualIndex(FoundFilesModel::kReasonColumn), 2);
    result_.ListView1->setColumnHidden(FoundFilesModel::kReasonColumn, !lastScanOfKinds_);
}

void Form1::CreateSettingsPage(QWidget* page) {
    auto* options = Frame(page, tr("More Scanning Options"), true);
    PlaceOnPage(options, 120, 480, 6420, 3915);

    auto* path = Frame(options, tr("Path && Attributes"), false);
    // 285 twips shorter than designed, and File Attributes with it: the room
    // below holds what "Remove Selected" does with a file.
    path->setGeometry(Twips(120, 240, 3495, 3540 - 285));
    CreateSearchPath(path);
    CreateLeftOutChoices(path);
    CreatePatternList(path);
    CreateDriveTypes(options);
    CreateScanOptions(options);
    settings_.MoveToTrashCheck =
        CheckBox(options, "MoveToTrashCheck",
                 InTrashWord(tr("Move removed files to the Trash"), tr("Move removed files to the Recycle Bin")), true);
    settings_.MoveToTrashCheck->setGeometry(Twips(240, 3540, 3255, 255));
    Describe(settings_.MoveToTrashCheck,
             InTrashWord(tr("Removed files go to the Trash, from where they can be restored"),
                         tr("Removed files go to the Recycle Bin, from where they can be restored")));
    KeepPlainType(options);
}

// The controls are made in the order of the page, which is the order of
// their tabs.
void Form1::CreateSearchPath(QWidget* path) {
    // The captions of the search path and of the days kept are 240 twips high,
    // not 255, so that they end where the control below them begins.
    auto* searchCaption = Caption(path, tr("Search Path:"), Twips(120, 240, 1575, 240));
    settings_.Combo1 = Named(new cLockableComboBox(path), "Combo1");
    settings_.Combo1->setEditable(true);
    settings_.Combo1->setInsertPolicy(QComboBox::NoInsert);
    settings_.Combo1->setGeometry(Twips(120, 480, 3255, 315));
    settings_.Combo1->setAccessibleName(tr("Search path"));
    searchCaption->setBuddy(settings_.Combo1);
    // Below the search path, before "Browse ...": the folders whose files are
    // listed but never removed.
    settings_.ProtectedPlacesButton = Button(path, "ProtectedPlacesButton", tr("Protected Places ..."));
    settings_.ProtectedPlacesButton->setGeometry(Twips(120, 840, 2025, 360));
    Describe(settings_.ProtectedPlacesButton, tr("Folders whose files are listed but never removed"));
    settings_.Command14 = Button(path, "Command14", tr("Browse ..."));
    // Widened to the left: the designed 855 twips leave no margin around the
    // caption. Its right edge stays in line with the search path.
    settings_.Command14->setGeometry(Twips(2220, 840, 1155, 375));
}

void Form1::CreateLeftOutChoices(QWidget* path) {
    // Below them, in room taken from the list of patterns: the folders a scan
    // never enters, the trees that a tool manages, which it leaves out, and
    // how recent a file may be and still be offered. The rows are closer
    // together than above, and the two buttons 330 twips high, so that the
    // list keeps room for its selected entry whole.
    settings_.ExcludedFoldersButton = Button(path, "ExcludedFoldersButton", tr("Excluded Folders ..."));
    // As wide as "Protected Places ..." above it where its caption fits, wider
    // where it does not ("Ausgeschlossene Ordner ..."), up to the right edge of
    // the search path: nothing else stands in its row.
    settings_.ExcludedFoldersButton->setGeometry(Twips(120, 1245, 2025, 330));
    settings_.ExcludedFoldersButton->resize(
        std::clamp(settings_.ExcludedFoldersButton->sizeHint().width(), Px(2025), Px(3255)),
        settings_.ExcludedFoldersButton->height());
    Describe(settings_.ExcludedFoldersButton, tr("Folders a scan never enters"));
    settings_.ManagedTreesButton = Button(path, "ManagedTreesButton", tr("&Managed Folders ..."));
    settings_.ManagedTreesButton->setGeometry(Twips(120, 1590, 2025, 330));
    settings_.ManagedTreesButton->resize(
        std::clamp(settings_.ManagedTreesButton->sizeHint().width(), Px(2025), Px(3255)),
        settings_.ManagedTreesButton->height());
    Describe(settings_.ManagedTreesButton,
             tr("Folders whose contents belong to a tool (node_modules, .git, ...), left out of a scan"));
    auto* keepBefore = Caption(path, tr("Keep files changed in the last"), Twips(120, 1980, 2100, 240));
    keepBefore->resize(keepBefore->sizeHint().width(), keepBefore->height());
    settings_.KeepDaysBox = Named(new QSpinBox(path), "KeepDaysBox");
    settings_.KeepDaysBox->setRange(0, 9999);
    settings_.KeepDaysBox->setAccessibleName(tr("Days to keep recently changed files"));
    // No arrows: the row has room for four digits, typed, or stepped with the
    // arrow keys and the wheel.
    settings_.KeepDaysBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    settings_.KeepDaysBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    settings_.KeepDaysBox->setGeometry(keepBefore->geometry().right() + 4, Px(1935), Px(450), Px(315));
    Describe(settings_.KeepDaysBox,
             tr("Files changed within this many days are kept, not offered for removal (0: off)"));
    auto* keepAfter = Caption(path, tr("days"), Twips(0, 1980, 600, 240));
    keepAfter->move(settings_.KeepDaysBox->geometry().right() + 4, keepAfter->y());
    keepAfter->resize(keepAfter->sizeHint().width(), keepAfter->height());
}

void Form1::CreatePatternList(QWidget* path) {
    Caption(path, tr("File Attributes:"), Twips(120, 2265, 1575, 225));
    settings_.List1 = Named(new QListWidget(path), "List1");
    settings_.List1->setSortingEnabled(false);
    settings_.List1->setAccessibleName(tr("File attributes"));
    settings_.List1->setGeometry(Twips(120, 2490, 3255, 3210 - 2490));
    // The entry selected at start-up, the whole default list, is twice as wide
    // as the box: entries wrap after their bars instead of running out of
    // sight, so that every entry is read whole without scrolling sideways.
    settings_.List1->setWordWrap(true);
    settings_.List1->setResizeMode(QListView::Adjust);
    settings_.List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void Form1::CreateDriveTypes(QWidget* options) {
    // The drive boxes 300 twips apart instead of the designed 315 to 330, and
    // the frame 135 twips shorter: the room goes to the scan options below.
    auto* drives = Frame(options, tr("Drive Type"), false);
    drives->setGeometry(Twips(3720, 240, 2595, 1860));
    struct DriveBox {
        QCheckBox*& box;
        const char* name;
        const char* caption;
        int top;
        bool ticked;
    };
    const DriveBox driveBoxes[] = {
        {settings_.Check4, "Check4", QT_TRANSLATE_NOOP("fernwick::Form1", "Include Hard Disk Drives"), 285, true},
        {settings_.Check5, "Check5", QT_TRANSLATE_NOOP("fernwick::Form1", "Include Removable Drives"), 585, false},
        {settings_.Check6, "Check6", QT_TRANSLATE_NOOP("fernwick::Form1", "Include CD-Rom Drives"), 885, false},
        {settings_.Check7, "Check7", QT_TRANSLATE_NOOP("fernwick::Form1", "Include Network Drives"), 1185, false},
        {settings_.Check8, "Check8", QT_TRANSLATE_NOOP("fernwick::Form1", "Include RAM-Disk Drives"), 1485, false},
    };
    for (const auto& d : driveBoxes) {
        d.box = CheckBox(drives, d.name, tr(d.caption), d.ticked);
        d.box->setGeometry(Twips(135, d.top, 2280, 255));
        d.box->setEnabled(false);
    }
}

void Form1::CreateScanOptions(QWidget* options) {
    // Moved up by the room the drive boxes gave, and 180 twips taller, with
    // its rows closer together: a row of its own for the threads.
    auto* scan = Frame(options, tr("Scan Options:"), false);
    scan->setGeometry(Twips(3720, 2145, 2565, 1680));
    settings_.Check3 = CheckBox(scan, "Check3", tr("Scan All Drives by Type"), false);
    settings_.Check3->setGeometry(Twips(240, 240, 2175, 300));
    settings_.Check13 = CheckBox(scan, "Check13", tr("Include Subdirectories"), false);
    // 255 twips high like the other boxes: the designed 195 would cut the box.
    settings_.Check13->setGeometry(Twips(240, 570, 1995, 255));
    auto* depthCaption = Caption(scan, tr("Scan Deepness:"), Twips(240, 915, 1320, 255));
    settings_.Combo7 = Named(new cLockableComboBox(scan), "Combo7");
    settings_.Combo7->setEditable(true);
    settings_.Combo7->setInsertPolicy(QComboBox::NoInsert);
    // Wider than the designed 390 twips, which would leave no room to type in
    // beside the drop-down arrow.
    settings_.Combo7->setGeometry(Twips(1560, 885, 900, 315));
    settings_.Combo7->setAccessibleName(tr("Scan depth"));
    depthCaption->setBuddy(settings_.Combo7);
    // A depth is a whole number of levels (0: no limit), as the scanner takes it.
    settings_.Combo7->setValidator(new QIntValidator(0, 32767, settings_.Combo7));
    // The threads' box starts further left than the depth's, so that
    // "Automatic" fits beside its drop-down arrow; the two end in line.
    auto* threadsCaption = Caption(scan, tr("T&hreads:"), Twips(240, 1290, 960, 255));
    settings_.ThreadsBox = Named(new QComboBox(scan), "ThreadsBox");
    settings_.ThreadsBox->addItem(tr("Automatic"), 0);
    for (int32_t n = 1; n <= cScanDirectories::kMaxThreads; ++n)
        settings_.ThreadsBox->addItem(QString::number(n), n);
    settings_.ThreadsBox->setGeometry(Twips(1260, 1260, 1200, 315));
    settings_.ThreadsBox->setAccessibleName(tr("Threads"));
    Describe(
        settings_.ThreadsBox,
        tr("Threads that read folders ahead of the scan; Automatic picks by the number of cores and the kind of disk"));
    threadsCaption->setBuddy(settings_.ThreadsBox);
}

void Form1::CreateHelpPage(QWidget* page) {
    Text3 = Named(new QPlainTextEdit(page), "Text3");
    Text3->setPlainText(tr(kHelpText));
    Text3->setReadOnly(true);
    Text3->setAccessibleName(tr("Help"));
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines wrap at the box's edge, so only the vertical bar is ever needed.
    Text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PlaceOnPage(Text3, 120, 480, 6375, 3975);
}

void Form1::CreateAboutPage(QWidget* page) {
    auto* product = Frame(page, QStringLiteral("Fernwick 2.0"), true);
    PlaceOnPage(product, 120, 480, 6375, 1815);
    const QString productLines[] = {QStringLiteral("Marrowdale - Fernwick"), tr("Version 2.00.2006"),
                                    tr("Fernwick is the property of Quorvane Software."),
                                    tr("Product ID: FW-200-2006-QS")};
    for (int i = 0; i < 4; ++i)
        Caption(product, productLines[i], Twips(240, 360 + i * 330, 5900, 255));
    KeepPlainType(product);

    auto* credits = Frame(page, tr("Credits"), true);
    PlaceOnPage(credits, 120, 2400, 6375, 1815);
    Caption(credits, tr("Written by Quorvane Software, after Marrowdale's Fernwick."), Twips(240, 360, 5900, 255));
    Caption(credits, tr("Questions and suggestions are welcome:"), Twips(240, 690, 5900, 255));
    auto* site = new cLinkLabel(tr("Quorvane Software on the web"), credits);
    site->setGeometry(Twips(240, 1020, 5900, 255));
    auto* mail = new cLinkLabel(tr("Write to Quorvane Software"), credits);
    mail->setGeometry(Twips(240, 1350, 5900, 255));
    KeepPlainType(credits);
}

void Form1::CreateStatusBar() {
    // Not on the canvas: the results it shows stay in sight however the
    // window is scrolled. FitToScreen places it.
    StatusBar1 = Named(new cStatusBar({Px(1800), Px(5200), Px(2700)}, this), "StatusBar1");
    StatusBar1->setAutoFillBackground(true);
}

void Form1::SetTabOrder() {
    // The navigation buttons first, in the order of the panel, then the pages.
    QWidget* const order[] = {nav_.Command1, nav_.Command2, nav_.Command3, nav_.Command4,
                              nav_.Command6, nav_.Command7, SSTab1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

} // namespace fernwick

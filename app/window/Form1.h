// Form1: Fernwick's main window.
//
// A fixed-size window with a banner, a navigation panel on the left, a page
// control of six pages (Status, Scan, Result, Settings, and the never-shown Help
// and About pages) and a status bar. Every control carries its name as its Qt
// object name, so tests and tools find it with findChild<>("Command8").
//
// The class is split by concern:
//   Form1Layout.cpp     the controls, their places (in twips) and captions,
//                       and the window's fit to a screen too small for it
//   Form1Lifecycle.cpp  start-up, closing, "E&xit" and Esc
//   Form1Navigation.cpp the page switch, the navigation buttons, the About window
//   Form1Settings.cpp   the rules of the Settings page and "Browse ..."
//   Form1Scan.cpp       "Scan", "Pause", "Resume", "Stop", "Next", the scanner's
//                       events, the found-file lists and the end of a scan
//   Form1Results.cpp    "Select All", "Remove Selected" and "Undo" (handed to
//                       RemovalPresenter), "Finish", "Open List",
//                       the Result list's keys, context menu and saving
//
// What the window does beyond its controls lives in classes of its own:
//   ScanSettings        the Settings page read into one value for the scanner
//   ScanControl         the scan's state (idle, scanning, paused, stopping)
//   ScanView            the counters and the paced flush of found rows into the lists
//   RemovalPresenter    "Remove Selected" and "Undo Last Removal": the hold of the
//                       window, the progress, what is told after
//   UsageStatistics     the statistics: load, count, save
//   Removal             removing the ticked files, with the removal log
//   FoundFilesModel     the found files and the two lists that show them
#pragma once

#include "FoundFilesModel.h"
#include "LeftoverKinds.h"
#include "ScanControl.h"
#include "ScanSettings.h"
#include "Services.h"
#include "UsageStatistics.h"
#include "WindowMessagePump.h"

#include "cScanDirectories.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableView;

namespace fernwick {

class About;
class cRemovalPresenter;
class cScanView;
class cLinkLabel;
class cLockableComboBox;
class cPicture;
class cStatusBar;
class cTabControl;

class Form1 : public QWidget, private cScanDirectoriesEvents, private cFoundFileEvents {
    Q_OBJECT
public:
    // Places and sizes of controls are kept in twips; this many make one
    // device-independent pixel, and Qt scales those for high-density screens.
    static constexpr int kTwipsPerPixel = 15;

    enum Page { kStatusPage, kScanPage, kResultPage, kSettingsPage, kHelpPage, kAboutPage, kPageCount };

    // Builds the window and runs its start-up; show() it afterwards.
    explicit Form1(const Form1Services& services, QWidget* parent = nullptr);
    ~Form1() override;
    Q_DISABLE_COPY_MOVE(Form1)

    // The page switch, the only way the window changes pages: page n is made
    // visible first, then every other page is hidden in ascending order, so that
    // the page control always has a visible page to show.
    void ShowPage(int n);

    // The window's scanner, created at start-up and owned by the window.
    cScanDirectories& Scanner() { return *SCANDIR; }

    // The About window while it is open, else null.
    QWidget* AboutWindow() const;

    // The scan settings that no control shows: a custom scan of a special
    // folder (off), whether found files are listed or only counted (listed).
    // They stand for the whole run; tests change them.
    const ScanSettings& FixedScanSettings() const;
    void SetFixedScanSettings(const ScanSettings& settings);

    // The found files of the last scan, shown by ListView2 (all of them) and
    // ListView1 (those still offered for removal).
    const FoundFiles& Found() const { return found_; }
    // The bytes the listed files of the last scan hold: summed as they are
    // found, less those removed, plus those brought back.
    double BytesFound() const;

    // Where the scanner hands each found file; a test may stand a listener of
    // its own in front of it.
    cFoundFileEvents& FoundFileListener() { return *this; }

    // The removal log: chosen once at start-up (DefaultRemovalLogPath); tests put
    // it elsewhere.
    const QString& RemovalLogFile() const;
    void SetRemovalLogFile(const QString& path);
    static QString DefaultRemovalLogPath();
    // The folder of the removals' journals, which "Undo Last Removal" reads:
    // in the per-user data folder, shared with fernwick-scan --undo.
    const std::string& JournalFile() const;
    void SetJournalFile(const std::string& path);
    // The leftover kinds that the pattern list's entry of leftovers stands
    // for: read at start-up from this system's catalogue and the
    // administrator's own (LoadKindCatalogues); tests give others.
    const cKindCatalogues& KindCatalogues() const { return catalogues_; }
    void SetKindCatalogues(cKindCatalogues catalogues);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Shown the first time: fitted and placed again now that its frame is
    // known, and from then on whenever its screen changes.
    void showEvent(QShowEvent* event) override;
    // A window manager may put its frame around the window only after it is
    // shown: fitted again once the frame is known.
    void moveEvent(QMoveEvent* event) override;
    // The Result list's own keys: Space and Delete.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Form1Layout.cpp
    void CreateControls();
    void CreateBanner();
    void CreateNavigation();
    void CreatePages();
    void CreateStatusPage(QWidget* page);
    void CreateScanPage(QWidget* page);
    void CreateResultPage(QWidget* page);
    void CreateSettingsPage(QWidget* page);
    // The parts of the Settings page: in its "Path & Attributes" frame the
    // search path and its buttons, what a scan leaves out, and the pattern
    // list; beside it the drive types and the scan options.
    void CreateSearchPath(QWidget* path);
    void CreateLeftOutChoices(QWidget* path);
    void CreatePatternList(QWidget* path);
    void CreateDriveTypes(QWidget* options);
    void CreateScanOptions(QWidget* options);
    void CreateHelpPage(QWidget* page);
    void CreateAboutPage(QWidget* page);
    void CreateStatusBar();
    void SetTabOrder();
    // The window at its designed size where the screen's available area holds
    // it with its frame; else as large as the area allows, its controls
    // scrolling above the status bar, which stays at the foot.
    void FitToScreen();
    // Fits and places the window again when it moves to another screen or its
    // screen's available area or scale changes.
    void FollowScreen();
    // Column headers and widths of the two list views; to be applied again
    // whenever a view is given a new model.
    void ApplyListColumns();
    // Places a control of a page at a rectangle given relative to the page control.
    void PlaceOnPage(QWidget* control, int left, int top, int width, int height);
    void ConnectHandlers();

    // Form1Lifecycle.cpp
    void Form_Load();
    void CreateScanAndRemoval();
    void FillSettingsPage();
    void Form_KeyPress(int KeyAscii);
    void Command7_Click();
    // "E&xit": the program ends at once, without the farewell.
    void ExitNow();
    // True while a walk of SCANDIR or a removal is on the stack below the
    // running code.
    bool Busy() const;
    void CloseOnceScanUnwound();
    // Says `text` in the program's own information box.
    void Inform(const QString& text);

    // Form1Navigation.cpp
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    // "&Results": the Result page when it has rows or an undo to offer, else
    // a word that there is nothing to show.
    void ShowResultsIfAny();
    // One About window: asked for again while it is open, it comes to the front.
    void ShowAbout();

    // Form1Scan.cpp
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void StartScan();
    void PauseScan();
    void ResumeScan();
    void StopScan();
    // The walk ended in out of memory: what was found so far stays listed, and
    // the user is told.
    void EndScanOutOfMemory();
    ScanSettings ReadScanSettings() const;
    // Why `settings` make no scan, and what the user can do about it; empty
    // texts when they do.
    std::pair<QString, QString> ScanRefusal(const ScanSettings& settings) const;
    bool PatternEntrySelected() const;
    // The pattern list's entry of leftover kinds (the catalogues' kinds in
    // place of a pattern list), after the single patterns and the default list.
    void AddLeftoversEntry();
    // What is said after a scan of leftover kinds: the files left out because
    // they only look like junk by name, and (once a run) the catalogues that
    // could not be read.
    void SayLeftoversOfScan(int32_t totalFiles);
    void ShowIdle();
    void ShowStatistics();
    // Before each pass of the pump: what the walk found since the last pass
    // goes to the lists and counters, or a removal's progress to the status bar.
    void BeforePumpPass();
    // The scanner's events. A file comes once through Found (the stream),
    // with all the window lists of it; its per-pattern CurrentFile events are
    // not needed. FoundFile serves a listener put in front of the window that
    // passes the stream's files on by name.
    void CurrentFile(std::string& File, std::string& Path, bool& Delete) override;
    void Found(const FoundFileRecord& file, bool& Delete) override;
    void FoundFile(const std::string& File, const std::string& Path, bool& Delete) override;
    void CurrentFolder(std::string& Path, bool& Cancel, bool& Delete) override;
    void DoneScanning(int32_t& TotalFolders, int32_t& TotalFiles) override;
    void SCANDIR_CurrentFile(const FoundFileRecord& file);
    void SCANDIR_CurrentFolder(const std::string& Path);
    void SCANDIR_DoneScanning(int32_t TotalFiles);
    QString SizeSummary(double bytes, int64_t files) const;
    QString ElapsedText() const;

    // Form1Results.cpp
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Label15_Click();
    void UndoButton_Click();
    // "Finish": the Result list is emptied and the Status page shown.
    void FinishReview();
    // "Open List": the removal log in the user's editor.
    void OpenRemovalLog();
    // Space on the Result list: ticks the selected rows, or unticks them when
    // all of them are ticked.
    void ToggleSelectedTicks();
    // The Result list's context menu, for the row at `pos` (the current row
    // when none is there).
    void ResultMenu(const QPoint& pos);
    // Ctrl+S: saves the list, all rows or the ticked ones.
    void SaveResultList();

    // Form1Settings.cpp
    void Check3_Click();
    void Check13_Click();
    // The drive kinds count only for a scan of all drives by type.
    void OfferDriveKinds(bool offer);
    void LockDepthUnlessSubfolders();
    // Locks the search path while all drives by type or a custom scan take its place.
    void LockSearchPath();
    void Command14_Click();
    // "Browse ...": a folder chosen goes into the search path.
    void BrowseForSearchPath();
    // "Protected Places ..." and "Excluded Folders ...": the lists in their
    // editor, stored per user.
    void EditProtectedPlaces();
    void EditExcludedFolders();
    // "Managed Folders ...": the trees that a tool manages, left out of a scan,
    // stored per user; the defaults until the user changes them.
    void EditManagedTrees();
    // "Move removed files to the Trash", stored when the user changes it.
    void StoreMoveToTrash();
    // The Settings page's choices, kept per user from one run to the next:
    // put back at start-up, stored when a scan starts and when the window closes.
    void RestoreChoices();
    void RememberChoices();
    // Says on the Scan and Result pages which of the folders excluded and the
    // recent files kept out are in force, or nothing when neither is.
    void UpdateFilterNotice();
    // The entry of the pattern list selected now, as it is remembered: a
    // single pattern or the default list by its text, which is what earlier
    // versions stored; the entry of leftover kinds by kLeftoversEntry.
    QString PatternEntryKey() const;
    bool SelectPatternEntry(const QString& key);
    // The notice's part for the trees that a tool manages: how many, and
    // (`named`) the first of them by name.
    QString ManagedTreesNotice(const ManagedTrees& managed, bool named) const;
    QString BrowseForFolder();
    void Lock(cLockableComboBox* box, bool locked, const QColor& color);
    QColor ButtonFace() const;
    QColor WindowColour() const;

    // The controls, grouped by where they sit. Each keeps its designed name.
    struct Banner {
        cPicture* Picture2 = nullptr;
        QLabel* Label1 = nullptr;
        QLabel* Label2_0 = nullptr;
    };
    struct Navigation {
        cPicture* Picture1 = nullptr;
        QPushButton* Command1 = nullptr;
        QPushButton* Command2 = nullptr;
        QPushButton* Command3 = nullptr;
        QPushButton* Command4 = nullptr;
        QPushButton* Command6 = nullptr;
        QPushButton* Command7 = nullptr;
    };
    // Page 0
    struct StatusPage {
        QLabel* Label6_0 = nullptr;
        QLabel* Label8 = nullptr;
        QLabel* Label10 = nullptr;
        cLinkLabel* Label15 = nullptr;
        QLabel* Label24 = nullptr;
        QLabel* Label30 = nullptr;
        QLabel* Label31 = nullptr;
        QLabel* Label14 = nullptr;
        QLabel* Label12 = nullptr;
    };
    // Page 1
    struct ScanPage {
        QTableView* ListView2 = nullptr;
        FoundFilesModel* rows = nullptr;
        QLabel* FindPath = nullptr;
        QLabel* NUMFOLDERS = nullptr;
        QLabel* NUMFILES = nullptr;
        QPushButton* Command8 = nullptr;
        QPushButton* Command9 = nullptr;
        QPushButton* Command10 = nullptr;
        QLabel* ScanFilterNotice = nullptr;
    };
    // Page 2
    struct ResultPage {
        QTableView* ListView1 = nullptr;
        FoundFilesModel* rows = nullptr;
        QPushButton* Command11 = nullptr;
        QPushButton* Command12 = nullptr;
        QPushButton* Command13 = nullptr;
        QPushButton* UndoButton = nullptr;
        QLabel* ResultFilterNotice = nullptr;
    };
    // Page 3
    struct SettingsPage {
        cLockableComboBox* Combo1 = nullptr;
        QPushButton* Command14 = nullptr;
        QPushButton* ProtectedPlacesButton = nullptr;
        QPushButton* ExcludedFoldersButton = nullptr;
        QPushButton* ManagedTreesButton = nullptr;
        QSpinBox* KeepDaysBox = nullptr;
        // "Automatic" (0) first, then 1 to cScanDirectories::kMaxThreads; each
        // entry's data is its number.
        QComboBox* ThreadsBox = nullptr;
        QCheckBox* MoveToTrashCheck = nullptr;
        QListWidget* List1 = nullptr;
        QCheckBox* Check3 = nullptr;
        QCheckBox* Check4 = nullptr;
        QCheckBox* Check5 = nullptr;
        QCheckBox* Check6 = nullptr;
        QCheckBox* Check7 = nullptr;
        QCheckBox* Check8 = nullptr;
        QCheckBox* Check13 = nullptr;
        cLockableComboBox* Combo7 = nullptr;
    };
    Form1Services services_;

    // The found files, held once; the two list views are views of them.
    FoundFiles found_;
    // The scan settings that no control shows; a scan starts from them and
    // takes the rest from the Settings page.
    ScanSettings fixed_;

    // Created by start-up, owned for the window's life.
    std::unique_ptr<cScanDirectories> SCANDIR;
    std::unique_ptr<cScanControl> control_;
    cWindowMessagePump pump_;
    cUsageStatistics statistics_;
    std::unique_ptr<cScanView> view_;
    std::unique_ptr<cRemovalPresenter> removal_;

    QPointer<About> about_;
    bool placedWithFrame_ = false;
    // Everything but the status bar lies on the canvas, in the designed
    // places, with the window's background picture; the scroller shows as
    // much of it as the window has room for.
    QScrollArea* scroller_ = nullptr;
    cPicture* canvas_ = nullptr;
    // The screen whose available area the window follows.
    QMetaObject::Connection areaWatch_;
    // The frame the window was last fitted with.
    QMargins fittedFrame_;

    // The Settings page's choices could not be stored; said once a run.
    bool choicesProblemShown_ = false;
    // The leftover kinds of this system's catalogue and the administrator's
    // own, read at start-up; what could not be read of them is said once a
    // run, after the first scan that checks them.
    cKindCatalogues catalogues_;
    bool catalogueProblemsShown_ = false;
    // The last scan checked leftover kinds (its rows have reasons).
    bool lastScanOfKinds_ = false;

public:
    // An entry of the pattern list keeps its pattern list (or kLeftoversEntry)
    // under this role: its text is only what the user reads.
    static constexpr int kPatternEntryRole = Qt::UserRole;
    static constexpr const char* kLeftoversEntry = "Leftovers, checked";

private:
    // Set once the farewell has been shown, so that it is shown once.
    bool farewellShown_ = false;
    // "E&xit" was pressed: close without the farewell.
    bool exiting_ = false;
    // A close arrived while a walk was on the stack; this polls until it is gone.
    QTimer closeWhenUnwound_;

    // Where the pages' client area begins inside the page control: page contents
    // are laid out relative to the control itself.
    QPoint pageOrigin_;

    Banner banner_;
    Navigation nav_;
    cTabControl* SSTab1 = nullptr;
    cStatusBar* StatusBar1 = nullptr;
    StatusPage status_;
    ScanPage scan_;
    ResultPage result_;
    SettingsPage settings_;
    // Page 4, Help
    QPlainTextEdit* Text3 = nullptr;
};

} // namespace fernwick

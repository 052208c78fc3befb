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
//   Form1Results.cpp    "Select All", "Remove Selected", "Finish", "Open List",
//                       the Result list's keys, context menu and saving
//
// What the window does beyond its controls lives in classes of its own:
//   ScanSettings        the Settings page read into one value for the scanner
//   ScanControl         the scan's state (idle, scanning, paused, stopping)
//   UsageStatistics     the statistics: load, count, save
//   Removal             removing the ticked files, with the removal log
//   FoundFilesModel     the found files and the two lists that show them
#pragma once

#include "FoundFilesModel.h"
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
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableView;

namespace fernwick {

class About;
class cRemoval;
struct RemovalTally;
class cLinkLabel;
class cLockableComboBox;
class cPicture;
class cStatusBar;
class cTabControl;

class Form1 : public QWidget, private cScanDirectoriesEvents {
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

    // The found files of the last scan, shown by ListView2 (all of them) and
    // ListView1 (those still offered for removal).
    const FoundFiles& Found() const { return found_; }

    // The removal log: chosen once at start-up (DefaultRemovalLogPath); tests put
    // it elsewhere.
    const QString& RemovalLogFile() const { return removalLogPath_; }
    void SetRemovalLogFile(const QString& path) { removalLogPath_ = path; }
    static QString DefaultRemovalLogPath();
    // The journal of the last removal, which "Undo Last Removal" reads: in the
    // per-user data folder, shared with fernwick-scan --undo.
    const std::string& JournalFile() const { return journalPath_; }
    void SetJournalFile(const std::string& path);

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
    void CreateHelpPage(QWidget* page);
    void CreateAboutPage(QWidget* page);
    void CreateHiddenSettings();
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
    void Form_KeyPress(int KeyAscii);
    void Command7_Click();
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

    // Form1Scan.cpp
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void StartScan();
    ScanSettings ReadScanSettings() const;
    // Why `settings` make no scan, and what the user can do about it; empty
    // texts when they do.
    std::pair<QString, QString> ScanRefusal(const ScanSettings& settings) const;
    bool PatternEntrySelected() const;
    void ShowIdle();
    void ShowStatistics();
    // Hands what the walk found since the last pass to the lists and counters,
    // and the progress of a removal to the status bar.
    void FlushScanView(bool now = false);
    void CurrentFile(std::string& File, std::string& Path, bool& Delete) override;
    void CurrentFolder(std::string& Path, bool& Cancel, bool& Delete) override;
    void DoneScanning(int32_t& TotalFolders, int32_t& TotalFiles) override;
    void SCANDIR_CurrentFile(const std::string& File, const std::string& Path);
    void SCANDIR_CurrentFolder(const std::string& Path);
    void SCANDIR_DoneScanning(int32_t TotalFiles);
    QString SizeSummary(double bytes, int64_t files) const;
    QString ElapsedText() const;

    // Form1Results.cpp
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Label15_Click();
    // While files are removed, the window's events run but its controls take
    // no action.
    void HoldControls(bool hold);
    void ShowRemovalTally(const RemovalTally& tally, const cRemoval& removal);
    void UndoButton_Click();
    // The progress hook of a removal or an undo: the window's events run.
    std::function<void(std::size_t, std::size_t)> ShowProgress();
    // Reads whether the journal holds files to bring back, and shows it.
    void UpdateUndo();
    // Offers "Undo Last Removal" when the journal holds files to bring back
    // and neither a scan nor a removal runs.
    void ShowUndo();
    // Space on the Result list: ticks the selected rows, or unticks them when
    // all of them are ticked.
    void ToggleSelectedTicks();
    // The Result list's context menu, for the row at `pos` (the current row
    // when none is there).
    void ResultMenu(const QPoint& pos);
    // Ctrl+S: saves the list, all rows or the ticked ones.
    void SaveResultList();
    // What the confirmation of "Remove Selected" says below its question.
    QString RemovalSummary() const;

    // Form1Settings.cpp
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Check9_Click();
    void Check10_Click();
    void Check13_Click();
    void Combo4_Change();
    void Combo7_Change();
    void Command14_Click();
    void ProtectedPlaces_Click();
    void ExcludedFolders_Click();
    void MoveToTrash_Click();
    // The Settings page's choices, kept per user from one run to the next:
    // put back at start-up, stored when a scan starts and when the window closes.
    void RestoreChoices();
    void RememberChoices();
    // Says on the Scan and Result pages which of the folders excluded and the
    // recent files kept out are in force, or nothing when neither is.
    void UpdateFilterNotice();
    QString BrowseForFolder();
    void Lock(cLockableComboBox* box, bool locked, const QColor& color);
    QColor ButtonFace() const;
    QColor WindowColour() const;

    Form1Services services_;

    // The found files, held once; the two list views are views of them.
    FoundFiles found_;
    FoundFilesModel* results_ = nullptr;
    FoundFilesModel* scanList_ = nullptr;

    // The scan counters. Their labels show them; the walk changes them far more
    // often than anyone can read, so the labels are written once per pass of the
    // pump (and at the end), not once per event.
    double bytesFound_ = 0;
    int32_t filesFound_ = 0;
    int32_t foldersFound_ = 0;
    std::string folderShown_;
    bool countersDirty_ = false;
    bool folderDirty_ = false;
    // The file reported last: the scanner reports a file once for every pattern
    // it matches, one report right after the other, and the window counts it once.
    std::string lastFile_, lastPath_;
    bool anyFile_ = false;
    QString removalLogPath_;
    std::string journalPath_;
    // The journal names files that "Undo Last Removal" can bring back.
    bool undoOffered_ = false;
    // A removal or an undo in progress: how far it has come, for the status bar.
    bool removing_ = false;
    bool restoring_ = false;
    std::size_t removalDone_ = 0, removalTotal_ = 0;
    std::vector<std::pair<QWidget*, bool>> held_;
    // When the lists and counters were last brought up to date during a scan,
    // and how often at most.
    std::chrono::steady_clock::time_point lastViewFlush_{};
    static constexpr std::chrono::milliseconds kViewInterval{100};
    // When the scan started, on a clock that never goes back.
    std::chrono::steady_clock::time_point ScanStartTime{};

    // Created by start-up, owned for the window's life.
    std::unique_ptr<cScanDirectories> SCANDIR;
    std::unique_ptr<cScanControl> control_;
    cWindowMessagePump pump_;
    cUsageStatistics statistics_;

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
    // Set once the farewell has been shown, so that it is shown once.
    bool farewellShown_ = false;
    // "E&xit" was pressed: close without the farewell.
    bool exiting_ = false;
    // A close arrived while a walk was on the stack; this polls until it is gone.
    QTimer closeWhenUnwound_;

    // Where the pages' client area begins inside the page control: page contents
    // are laid out relative to the control itself.
    QPoint pageOrigin_;

    // Banner and navigation panel
    cPicture* Picture2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2_0 = nullptr;
    cPicture* Picture1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    cTabControl* SSTab1 = nullptr;
    cStatusBar* StatusBar1 = nullptr;

    // Page 0, Status
    QLabel* Label6_0 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label10 = nullptr;
    cLinkLabel* Label15 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label12 = nullptr;

    // Page 1, Scan
    QTableView* ListView2 = nullptr;
    QLabel* FindPath = nullptr;
    QLabel* NUMFOLDERS = nullptr;
    QLabel* NUMFILES = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QLabel* ScanFilterNotice = nullptr;

    // Page 2, Result
    QTableView* ListView1 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command12 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* UndoButton = nullptr;
    QLabel* ResultFilterNotice = nullptr;

    // Page 3, Settings
    cLockableComboBox* Combo1 = nullptr;
    QPushButton* Command14 = nullptr;
    QPushButton* ProtectedPlacesButton = nullptr;
    QPushButton* ExcludedFoldersButton = nullptr;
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

    // Page 4, Help
    QPlainTextEdit* Text3 = nullptr;

    // Settings that are never drawn: the scan reads them, start-up and the rules
    // of the Settings page set them.
    QGroupBox* Frame9 = nullptr;
    QCheckBox* Check1 = nullptr;
    cLockableComboBox* Combo4 = nullptr;
    QCheckBox* Check2 = nullptr;
    cLockableComboBox* Combo5 = nullptr;
    QGroupBox* Frame7 = nullptr;
    QCheckBox* Check9 = nullptr;
    QCheckBox* Check10 = nullptr;
    QCheckBox* Check11 = nullptr;
    QLabel* NUMBYTES = nullptr;
};

} // namespace fernwick

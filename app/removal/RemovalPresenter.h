// cRemovalPresenter: "Remove Selected" and "Undo Last Removal" as the window
// shows them. It asks before it removes, holds the window while cRemoval runs
// (its events go on, its controls take no action), shows the progress in the
// status bar, takes the rows that left off the Result list and puts those
// brought back on it again, tells what could not be done, and keeps "Undo Last
// Removal" offered exactly while a journal holds files to bring back.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLocale;
class QPushButton;
class QWidget;

namespace fernwick {

class cMessageBoxes;
class cRemoval;
class cScanView;
class cStatusBar;
class cWindowMessagePump;
class FoundFiles;
class FoundFilesModel;
struct RemovalTally;

class cRemovalPresenter {
public:
    struct Controls {
        QWidget* window = nullptr; // owns the message boxes; its locale writes the numbers
        cStatusBar* statusBar = nullptr;
        QPushButton* undo = nullptr;
        QCheckBox* moveToTrash = nullptr;
        FoundFilesModel* results = nullptr;
        FoundFilesModel* scanList = nullptr;
        // Disabled while a removal runs, and given back their state after.
        std::vector<QWidget*> held;
    };
    struct Parts {
        FoundFiles& found;
        cScanView& view;
        cMessageBoxes& boxes;
        cWindowMessagePump& pump;
        // True while no scan runs: files brought back while a walk passes their
        // folder would be listed twice.
        std::function<bool()> scanIdle;
    };

    cRemovalPresenter(const Parts& parts, Controls controls);

    // "Remove Selected": asks, removes the ticked files, tells how it went.
    void RemoveTicked();
    // "Undo Last Removal": brings the files of the last removal still in the
    // Trash back (cRemovalService::Undo); the next press, those of the one before.
    void UndoLastRemoval();

    // Reads whether a journal holds files to bring back, and shows it.
    void ReadJournal();
    // Offers "Undo Last Removal" when the journal holds files to bring back and
    // neither a scan nor a removal runs.
    void ShowUndo();
    bool UndoOffered() const { return undoOffered_; }

    // True while files are removed or restored: the window is held.
    bool Holding() const { return holding_; }
    // How far the removal or undo in progress has come, in the status bar.
    void ShowProgress();

    const QString& LogFile() const { return logPath_; }
    void SetLogFile(const QString& path) { logPath_ = path; }
    const std::string& JournalFile() const { return journalPath_; }
    void SetJournalFile(const std::string& path);

private:
    void Hold(bool hold);
    std::function<void(std::size_t, std::size_t)> ProgressHook();
    void ShowTally(const RemovalTally& tally, const cRemoval& removal);
    // What the confirmation of "Remove Selected" says below its question.
    QString Summary() const;
    void Inform(const QString& text);
    QLocale Locale() const;

    Parts p_;
    Controls c_;
    QString logPath_;
    std::string journalPath_;
    bool undoOffered_ = false;
    bool holding_ = false;
    bool restoring_ = false;
    std::size_t done_ = 0, total_ = 0;
    std::vector<std::pair<QWidget*, bool>> held_;
};

} // namespace fernwick

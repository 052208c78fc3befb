// Removing the files of the ticked rows ("Remove Selected"), and "Undo Last
// Removal". The rules are the removal service's (RemovalService.h): each file
// is removed only if it is still the very file the scan found (and, where the
// scan found it a leftover of a kind, still that leftover), deleted or moved
// to the Trash, and the journal of the last removal learns where it went, so
// that Undo can bring it back (Restore). What is the window's stays here: each
// file gets its record in the removal log first (with the Trash, the record
// says that it is being moved there), the progress, and the question whether to
// go on without a record.
//
// The log is opened when the object is made and closed when it goes, so a
// press that removes nothing still creates it. The window shows the tally.
#pragma once

#include "FoundFilesModel.h"
#include "AppendLog.h"
#include "LeftoverChecks.h"
#include "RemovalService.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fernwick {

struct RemovalTally {
    struct NotRemoved {
        std::size_t row; // in the store
        std::string reason;
    };
    int removed = 0;  // files removed
    double bytes = 0; // their sizes together
    int gone = 0;     // already gone when their turn came: nobody's failure, nothing recovered
    std::vector<NotRemoved> notRemoved;
    // Store rows that leave the list: the removed files and those already gone.
    std::vector<std::size_t> leaving;
    double leavingBytes = 0;
    // Files whose record could not be written, removed or tried all the same
    // because the user chose to go on.
    int unrecorded = 0;
    // The user chose not to go on without a record: the files after that point
    // were left alone.
    bool stopped = false;
    // Why the journal of the removal could not be kept, or empty: the files
    // in the Trash can still be restored by the file manager, but not by Undo.
    std::string journalProblem;
    std::string journalPath; // the journal (or its folder) concerned
};

// RestoreTally, what an undo did, is the removal service's (RemovalService.h).

class cRemoval {
public:
    struct Hooks {
        // Called after each file, with how many of how many are done: the window
        // lets its events run here.
        std::function<void(std::size_t done, std::size_t total)> progress;
        // The first record that could not be written: go on without records?
        // `why` is the system's reason.
        std::function<bool(const QString& why)> goOnWithoutRecord;
    };

    // Opens the log at `logPath` for appending (creating it when missing).
    // `journalPath`: the folder of the removals' journals.
    cRemoval(const FoundFiles& store, const QString& logPath, const QLocale& locale, Hooks hooks,
             Disposal disposal = Disposal::Delete, std::string journalPath = {});
    Q_DISABLE_COPY_MOVE(cRemoval)

    // Why the log could not be opened or written, or empty text.
    const QString& LogProblem() const { return logProblem_; }
    // True when the user has already been asked about a failing log.
    bool Asked() const { return asked_; }

    // Removes the files of `rows` (store rows, in the list's order).
    RemovalTally Run(const std::vector<std::size_t>& rows);

    // Moves the files of the last removal back from the Trash, each with its
    // record in the log; the journal keeps those still in the Trash.
    RestoreTally Restore();

private:
    // Whether store row `i` is still what the scan found it, when that was a
    // leftover of a kind: checked again now. False with the reason in `why`.
    bool StillLeftover(cLeftoverChecker& checker, std::size_t i, std::string& why) const;
    // Writes one line to the log; false (with LogProblem set) when it fails.
    bool Record(const std::string& line);
    // The date and time for a record, read now; formatted anew only when the
    // second has changed, which keeps a 100,000-file press from spending its
    // time in the locale's formatting.
    const std::string& Stamp(const std::string& name, const std::string& folder);

    const FoundFiles& store_;
    QLocale locale_;
    Hooks hooks_;
    Disposal disposal_;
    std::string journalPath_;
    AppendLog log_;
    QString logProblem_;
    bool asked_ = false;
    bool goOn_ = true;
    qint64 stampSecond_ = -1;
    std::string date_, time_, line_;
};

} // namespace fernwick

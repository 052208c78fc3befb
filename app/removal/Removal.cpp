#include "Removal.h"

#include "FileNames.h"
#include "NumberText.h"
#include "RemovalLog.h"
#include "RemovalValues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace fernwick {

namespace {

// The last value of a record. The record of a file is written before the file
// is tried, so it says what is about to happen, never that it happened: a line
// "NOT REMOVED: ..." follows when it did not.
// In the system's own word for the Trash.
const std::string kToTrash = WithTrashName("MOVING TO THE TRASH");
const std::string kRestored = WithTrashName("RESTORED FROM THE TRASH");

} // namespace

cRemoval::cRemoval(const FoundFiles& store, const QString& logPath, const QLocale& locale, Hooks hooks,
                   Disposal disposal, std::string journalPath)
    : store_(store), locale_(locale), hooks_(std::move(hooks)), disposal_(disposal),
      journalPath_(std::move(journalPath)) {
    QDir().mkpath(QFileInfo(logPath).path());
    if (!log_.Open(FileNameBytes(logPath)))
        logProblem_ = QString::fromStdString(log_.ErrorText());
}

bool cRemoval::Record(const std::string& line) {
    if (log_.IsOpen() && log_.AppendLine(line))
        return true;
    if (logProblem_.isEmpty())
        logProblem_ = QString::fromStdString(log_.ErrorText());
    if (logProblem_.isEmpty())
        logProblem_ = QCoreApplication::translate("fernwick::cRemoval", "the system gave no reason");
    return false;
}

const std::string& cRemoval::Stamp(const std::string& name, const std::string& folder) {
    // The clock is read for every record; the local date and time are worked
    // out (which costs far more) only when its second has changed.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != stampSecond_) {
        stampSecond_ = second;
        const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        date_ = DateText(locale_, now.date()).toStdString();
        time_ = TimeText(locale_, now.time()).toStdString();
    }
    if (disposal_ == Disposal::Trash)
        line_ = LogRecord({name, folder, date_, time_, kToTrash});
    else
        line_ = LogRecord({name, folder, date_, time_});
    return line_;
}

RemovalTally cRemoval::Run(const std::vector<std::size_t>& rows) {
    RemovalTally tally;
    // One service for the press: files of a folder share its way and its
    // staging folder (or the Trash), which goes when the press is over.
    cRemovalService service(store_.Places(), disposal_, journalPath_);
    cLeftoverChecker checker;
    std::string why;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::size_t i = rows[n];
        const std::string name = LogText(store_.NameBytes(i));
        const std::string folder = LogText(store_.FolderBytes(i));
        // The record goes to the log before the file goes: a crash in between
        // leaves a record too many, never one too few.
        const bool recorded = Record(Stamp(name, folder));
        if (!recorded) {
            if (!asked_) {
                asked_ = true;
                goOn_ = hooks_.goOnWithoutRecord && hooks_.goOnWithoutRecord(logProblem_);
            }
            if (!goOn_) {
                tally.stopped = true;
                break;
            }
            ++tally.unrecorded;
        }
        const int64_t bytes = store_.SizeOf(i);
        const FileOutcome outcome = StillLeftover(checker, i, why)
                                        ? service.Remove(store_.RootBytes(i), store_.FolderBytes(i),
                                                         store_.NameBytes(i), store_.Identity(i), bytes)
                                        : service.NotTried(why);
        const double size = static_cast<double>(bytes);
        if (outcome.fate == FileOutcome::Fate::Removed) {
            ++tally.removed;
            // The space recovered is that of what went; the row's own size
            // leaves the list's total.
            tally.bytes += static_cast<double>(outcome.removal.size);
            tally.leaving.push_back(i);
            tally.leavingBytes += size;
        } else {
            if (recorded)
                Record(LogRecord({name, folder, date_, time_, "NOT REMOVED: " + outcome.reason}));
            if (outcome.fate == FileOutcome::Fate::Gone) {
                // Someone else removed it: the row has nothing left to offer.
                ++tally.gone;
                tally.leaving.push_back(i);
                tally.leavingBytes += size;
            } else {
                tally.notRemoved.push_back({i, outcome.reason});
            }
        }
        if (hooks_.progress)
            hooks_.progress(n + 1, rows.size());
    }
    const RemovalOutcomes& outcomes = service.Finish();
    if (outcomes.journal != JournalTrouble::None) {
        tally.journalProblem = outcomes.journalProblem;
        tally.journalPath = service.JournalPath();
    }
    return tally;
}

bool cRemoval::StillLeftover(cLeftoverChecker& checker, std::size_t i, std::string& why) const {
    // What the scan found a leftover may be none by now: the Vim of a swap
    // file started again, the original of a backup went.
    const LeftoverKind* kind = store_.KindOf(i);
    if (!kind)
        return true;
    const CheckVerdict verdict =
        checker.Check(*kind, FoundLeftover{store_.RootBytes(i), store_.FolderBytes(i), std::string(store_.NameBytes(i)),
                                           store_.Identity(i)});
    if (verdict.verdict == Verdict::Offered)
        return true;
    why = "no longer a leftover (" + kind->name + "): " + verdict.reason;
    return false;
}

RestoreTally cRemoval::Restore() {
    cRemovalService service(ProtectedPlaces(), Disposal::Trash, journalPath_);
    return service.Undo([this](std::size_t done, std::size_t total, const JournalEntry& entry,
                               const RestoreOutcome& outcome, const std::string& why) {
        if (hooks_.progress)
            hooks_.progress(done, total);
        // Never gone, or back already: nothing happened to it now.
        if (outcome.result == RestoreResult::AlreadyBack)
            return;
        const std::string name = LogText(entry.name), folder = LogText(entry.folder);
        Stamp(name, folder);
        if (outcome.result == RestoreResult::Restored)
            Record(LogRecord({name, folder, date_, time_, kRestored}));
        else
            Record(LogRecord({name, folder, date_, time_, "NOT RESTORED: " + why}));
    });
}

} // namespace fernwick

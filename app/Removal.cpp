#include "Removal.h"

#include "FileNames.h"
#include "NumberText.h"
#include "RemovalLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace fernwick {

namespace {

// The last value of a record. The record of a file is written before the file
// is tried, so it says what is about to happen, never that it happened: a line
// "NOT REMOVED: ..." follows when it did not.
constexpr std::string_view kToTrash = "MOVING TO THE TRASH";
constexpr std::string_view kRestored = "RESTORED FROM THE TRASH";

} // namespace

cRemoval::cRemoval(const FoundFiles& store, const QString& logPath, const QLocale& locale, Hooks hooks,
                   Disposal disposal, std::string journalPath)
    : store_(store), locale_(locale), hooks_(std::move(hooks)), disposal_(disposal), journal_(std::move(journalPath)) {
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
    // One remover for the press: files of a folder share its way and its
    // staging folder (or the Trash), which goes when the press is over.
    cSafeRemover remover(store_.Places(), disposal_);
    bool journalBegun = false;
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
        const auto outcome =
            remover.Remove(store_.RootBytes(i), store_.FolderBytes(i), store_.NameBytes(i), store_.Identity(i));
        const double size = static_cast<double>(store_.At(i).size);
        if (outcome.result == RemoveResult::Removed) {
            // The first file gone starts the journal anew: a press that
            // removes nothing leaves the last one as it was, and a deletion
            // leaves it empty, since there is nothing to take back.
            if (!journalBegun) {
                journalBegun = true;
                // A deletion's journal that cannot be emptied offers the
                // removal before it to undo, which is still in the Trash.
                if (!journal_.Begin() && disposal_ == Disposal::Trash)
                    tally.journalProblem = journal_.Problem();
            }
            if (!outcome.trashed.Empty() && tally.journalProblem.empty() &&
                !journal_.Add(JournalEntry{store_.RootBytes(i), store_.FolderBytes(i), std::string(store_.NameBytes(i)),
                                           store_.Identity(i), store_.At(i).size, outcome.trashed, outcome.root}))
                tally.journalProblem = journal_.Problem();
            ++tally.removed;
            tally.bytes += size;
            tally.leaving.push_back(i);
            tally.leavingBytes += size;
        } else {
            const std::string why = Describe(outcome);
            if (recorded)
                Record(LogRecord({name, folder, date_, time_, "NOT REMOVED: " + why}));
            if (outcome.result == RemoveResult::Gone) {
                // Someone else removed it: the row has nothing left to offer.
                ++tally.gone;
                tally.leaving.push_back(i);
                tally.leavingBytes += size;
            } else {
                tally.notRemoved.push_back({i, why});
            }
        }
        if (hooks_.progress)
            hooks_.progress(n + 1, rows.size());
    }
    if (journalBegun && tally.journalProblem.empty() && !journal_.Finish())
        tally.journalProblem = journal_.Problem();
    return tally;
}

RestoreTally cRemoval::Restore() {
    RestoreTally tally;
    std::vector<JournalEntry> entries;
    if (!journal_.Load(entries)) {
        tally.journalProblem = journal_.Problem();
        return tally;
    }
    for (std::size_t n = 0; n < entries.size(); ++n) {
        JournalEntry& entry = entries[n];
        const RestoreOutcome outcome = RestoreTrashed(entry);
        const std::string name = LogText(entry.name), folder = LogText(entry.folder);
        Stamp(name, folder);
        if (outcome.result == RestoreResult::Restored) {
            Record(LogRecord({name, folder, date_, time_, kRestored}));
            tally.restored.push_back(std::move(entry));
        } else {
            const std::string why = Describe(outcome);
            Record(LogRecord({name, folder, date_, time_, "NOT RESTORED: " + why}));
            // What has left the Trash cannot come back from there; the rest
            // waits there for another try (its folder back, its place free).
            if (outcome.result != RestoreResult::NotInTrash)
                tally.left.push_back(entry);
            tally.notRestored.push_back({std::move(entry), why});
        }
        if (hooks_.progress)
            hooks_.progress(n + 1, entries.size());
    }
    if (!entries.empty() && !journal_.Replace(tally.left))
        tally.journalProblem = journal_.Problem();
    return tally;
}

} // namespace fernwick

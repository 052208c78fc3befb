// fernwick-scan: the scanner for scripts and cron jobs. It drives cScanDirectories
// and prints one line per reported file.
#include "Options.h"

#include "ProgramArguments.h"
#include "ProtectedPlaces.h"
#include "SafeRemove.h"
#include "Trash.h"
#include "cScanDirectories.h"

#include <clocale>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using fernwick::cScanDirectories;

// The path exactly as the bytes of its folder and name are.
void WritePath(std::FILE* out, const std::string& folder, const std::string& name) {
    std::fwrite(folder.data(), 1, folder.size(), out);
    std::fputc(fernwick::kSeparator, out);
    std::fwrite(name.data(), 1, name.size(), out);
}

bool SameIdentity(const fernwick::FoundIdentity& a, const fernwick::FoundIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.attributes == b.attributes &&
           a.birth.valid == b.birth.valid && a.birth.seconds == b.birth.seconds &&
           a.birth.nanoseconds == b.birth.nanoseconds;
}

class Printer : public fernwick::cScanDirectoriesEvents {
public:
    Printer(cScanDirectories& scanner, const fernwick::cli::Options& options)
        : scanner_(scanner), o_(options),
          remover_(options.allowProtected ? fernwick::ProtectedPlaces() : fernwick::ProtectedPlaces::SystemDefaults(),
                   options.removal.value_or(fernwick::Disposal::Delete)),
          journal_(fernwick::cRemovalJournal::DefaultPath()) {
        // A buffer of our own: given none, the C library takes the size the
        // output suggests, a single page for a pipe.
        std::setvbuf(stdout, buffer_, _IOFBF, sizeof buffer_);
    }

    // With --delete or --trash, a reported file is removed when the walk has moved on from
    // it, and only if it is still the file that was reported: the listing may be
    // read long before (stdout can block for as long as its reader likes), and
    // whatever stands under the name by then is not what was listed.
    void CurrentFile(std::string& File, std::string& Path, bool&) override {
        const fernwick::FoundIdentity identity = scanner_.CurrentFileIdentity();
        // A file that matches several patterns is reported once per pattern, one
        // report after the other: it is one file, removed once.
        const bool sameFile = pending_ && File == pending_->name && Path == pending_->folder &&
                              SameIdentity(identity, pending_->identity);
        if (!sameFile)
            SettlePending();
        const int64_t size = scanner_.CurrentFileSize();
        bytes_ += size;
        if (o_.longFormat)
            std::printf("%lld\t", static_cast<long long>(size));
        WritePath(stdout, Path, File);
        std::fputc(o_.print0 ? '\0' : '\n', stdout);
        if (o_.removal && !sameFile)
            pending_ = Found{scanner_.CurrentRoot(), Path, File, identity, size};
    }

    void CurrentFolder(std::string&, bool&, bool&) override { SettlePending(); }

    void DoneScanning(int32_t&, int32_t&) override { SettlePending(); }

    int64_t Bytes() const { return bytes_; }
    int64_t Removed() const { return removed_; }
    int64_t NotRemoved() const { return notRemoved_; }

    void SettlePending() {
        if (!pending_)
            return;
        const Found found = std::move(*pending_);
        pending_.reset();
        const auto outcome = remover_.Remove(found.root, found.folder, found.name, found.identity);
        if (outcome.result == fernwick::RemoveResult::Removed) {
            ++removed_;
            Record(found, outcome);
            return;
        }
        ReportNotRemoved(found, fernwick::Describe(outcome));
    }

    // Writes out what the journal still holds; false when a journal of files
    // moved to the Trash could not be kept, so that --undo cannot put them back.
    // A journal that only had to be emptied after a deletion does not fail the
    // run: the files were deleted, as asked.
    bool FinishJournal() {
        if (journalBegun_ && !journalFailed_ && !journal_.Finish())
            JournalFailed();
        return !journalFailed_ || o_.removal != fernwick::Disposal::Trash;
    }

private:
    struct Found {
        std::string root, folder, name;
        fernwick::FoundIdentity identity;
        int64_t size = 0;
    };

    // The journal of the last removal starts anew with the first file that
    // goes, so that a run that removes nothing leaves the last one to --undo.
    // Deleted files leave it empty: nothing brings them back.
    void Record(const Found& found, const fernwick::RemoveOutcome& outcome) {
        if (!journalBegun_) {
            journalBegun_ = true;
            if (!journal_.Begin())
                JournalFailed();
        }
        if (journalFailed_ || outcome.trashed.Empty())
            return;
        if (!journal_.Add({found.root, found.folder, found.name, found.identity, found.size, outcome.trashed}))
            JournalFailed();
    }

    // Said once: the files go on to the Trash all the same, where the file
    // manager can restore them. Where the system names no data folder there is
    // no journal to empty after a deletion, nor one for --undo to find.
    void JournalFailed() {
        if (journalFailed_)
            return;
        journalFailed_ = true;
        if (o_.removal != fernwick::Disposal::Trash && journal_.Path().empty())
            return;
        std::fflush(stdout);
        const std::string where = journal_.Path().empty() ? std::string() : journal_.Path() + ": ";
        if (o_.removal == fernwick::Disposal::Trash)
            std::fprintf(stderr,
                         "fernwick-scan: the journal of this removal cannot be written: %s%s; --undo cannot put "
                         "these files back, but they are in the Trash, where the file manager can restore them\n",
                         where.c_str(), journal_.Problem().c_str());
        else
            std::fprintf(stderr,
                         "fernwick-scan: the journal of the last removal cannot be emptied: %s%s; --undo may put "
                         "back the files of an earlier removal\n",
                         where.c_str(), journal_.Problem().c_str());
    }

    void ReportNotRemoved(const Found& found, const std::string& why) {
        ++notRemoved_;
        // The listing first, so that a reader of both streams sees the name
        // before the reason it stayed.
        std::fflush(stdout);
        std::fputs("fernwick-scan: not removed: ", stderr);
        WritePath(stderr, found.folder, found.name);
        std::fprintf(stderr, ": %s\n", why.c_str());
    }

    static inline char buffer_[1 << 16];
    cScanDirectories& scanner_;
    const fernwick::cli::Options& o_;
    int64_t bytes_ = 0;
    std::optional<Found> pending_;
    // One for the run: the files of a folder share its staging folder.
    fernwick::cSafeRemover remover_;
    int64_t removed_ = 0, notRemoved_ = 0;
    fernwick::cRemovalJournal journal_;
    bool journalBegun_ = false, journalFailed_ = false;
};

// --undo: each file of the journal goes back to its place, if it safely can;
// what stays in the Trash for a reason that may pass (its place taken, its
// folder gone) stays in the journal for another try.
int Undo(const fernwick::cli::Options& o) {
    fernwick::cRemovalJournal journal(fernwick::cRemovalJournal::DefaultPath());
    if (journal.Path().empty()) {
        std::fputs("fernwick-scan: cannot undo: the system names no data folder for the user, where the journal "
                   "of the last removal is kept\n",
                   stderr);
        return 2;
    }
    std::vector<fernwick::JournalEntry> entries;
    if (!journal.Load(entries)) {
        std::fprintf(stderr, "fernwick-scan: the journal of the last removal cannot be read: %s: %s\n",
                     journal.Path().c_str(), journal.Problem().c_str());
        return 2;
    }
    if (entries.empty()) {
        std::fputs("fernwick-scan: nothing to undo\n", stderr);
        return 0;
    }
    std::vector<fernwick::JournalEntry> left;
    int64_t restored = 0, notRestored = 0;
    for (const auto& entry : entries) {
        const fernwick::RestoreOutcome outcome = fernwick::RestoreTrashed(entry);
        if (outcome.result == fernwick::RestoreResult::Restored) {
            ++restored;
            WritePath(stdout, entry.folder, entry.name);
            std::fputc(o.print0 ? '\0' : '\n', stdout);
            continue;
        }
        ++notRestored;
        if (outcome.result != fernwick::RestoreResult::NotInTrash)
            left.push_back(entry);
        std::fflush(stdout);
        std::fputs("fernwick-scan: not restored: ", stderr);
        WritePath(stderr, entry.folder, entry.name);
        std::fprintf(stderr, ": %s\n", fernwick::Describe(outcome).c_str());
    }
    int status = notRestored == 0 ? 0 : 1;
    std::fflush(stdout);
    if (!journal.Replace(left)) {
        std::fprintf(stderr,
                     "fernwick-scan: the journal of the last removal cannot be rewritten: %s: %s; another "
                     "--undo will find the files put back now no longer in the Trash\n",
                     journal.Path().c_str(), journal.Problem().c_str());
        status = 1;
    }
    std::fprintf(stderr, "%lld restored, %lld not restored\n", static_cast<long long>(restored),
                 static_cast<long long>(notRestored));
    return status;
}

int Usage(const std::string& error) {
    std::fprintf(stderr, "fernwick-scan: %s\n\n%s", error.c_str(), fernwick::cli::Usage().c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    auto parsed = fernwick::cli::ParseOptions(fernwick::ProgramArguments(argc, argv));
    if (!parsed.error.empty())
        return Usage(parsed.error);
    const auto& o = parsed.options;
    if (o.help) {
        std::fputs(fernwick::cli::Usage().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("fernwick-scan %s\n", FERNWICK_VERSION);
        return 0;
    }
    if (o.undo)
        return Undo(o);

    cScanDirectories scanner;
    Printer printer(scanner, o);
    scanner.SetListener(&printer);
    scanner.SetErrorOnFail(true); // a root that does not exist is an error here, not silence
    scanner.SetFilter(o.filter);
    scanner.SetScanDeep(o.depth);
    scanner.SetSubDirectories(o.subdirectories);
    scanner.SetScanDriveType(o.types);
    scanner.SetScanDrives(o.drives, o.letters);
    if (o.special) {
        scanner.SetCustomScan(true);
        scanner.SetCustomScanPath(*o.special);
    }
    if (o.path)
        scanner.SetStartPath(*o.path);

    int status = 0;
    try {
        scanner.BeginScanning();
    } catch (const fernwick::cScanError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fernwick-scan: scan failed with error %d: %s\n", e.Number(), e.what());
        status = 1;
    }
    printer.SettlePending();
    if (!printer.FinishJournal())
        status = 1;
    std::fflush(stdout);
    std::fprintf(stderr, "%d folders, %d files, %lld bytes", scanner.TotalFolders(), scanner.TotalFiles(),
                 static_cast<long long>(printer.Bytes()));
    if (o.removal)
        std::fprintf(stderr, ", %lld removed, %lld not removed", static_cast<long long>(printer.Removed()),
                     static_cast<long long>(printer.NotRemoved()));
    std::fputc('\n', stderr);
    return status;
}

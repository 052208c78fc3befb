// fernwick-scan: the scanner for scripts and cron jobs. It drives cScanDirectories
// and prints one line per reported file; --apply removes the files of a report,
// --undo takes the last removal back.
#include "Options.h"

#include "BufferChecksum.h"
#include "FoundFileReader.h"
#include "LeftoverKinds.h"
#include "Paths.h"
#include "ProgramArguments.h"
#include "ProtectedPlaces.h"
#include "Report.h"
#include "RemovalService.h"
#include "SafeRemove.h"
#include "SpecialFolder.h"
#include "StopSignals.h"
#include "SystemError.h"
#include "cCRC32.h"
#include "cScanDirectories.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fernwick::cScanDirectories;
using fernwick::cli::Options;

namespace paths = fernwick::paths;
using paths::IsSeparator;

// The path exactly as its bytes are.
void WritePath(std::FILE* out, const std::string& path) { std::fwrite(path.data(), 1, path.size(), out); }

// Why standard output took no more (the system's error number): set by the
// first write that failed, after which the run lists and removes nothing more.
int outputError = 0;

// Writes `size` bytes to standard output, flushed at once with `now`. False
// when standard output can take no more: its reader went away (EPIPE, which
// ends the run as SIGPIPE does: the signal may be blocked, and Windows sends
// none), or the file it goes to cannot be written.
bool Emit(const char* data, std::size_t size, bool now) {
    if (outputError != 0)
        return false;
    errno = 0;
    const bool written = std::fwrite(data, 1, size, stdout) == size && (!now || std::fflush(stdout) == 0);
    if (written && !std::ferror(stdout))
        return true;
    outputError = errno != 0 ? errno : EIO;
    if (outputError == EPIPE) {
        fernwick::NoteStop(fernwick::BrokenPipeSignal());
    } else {
        std::fprintf(stderr, "fernwick-scan: standard output cannot be written: %s\n",
                     fernwick::SystemErrorText(outputError).c_str());
    }
    return false;
}

// Whether the run is to end now: a stop signal came, or standard output can
// take no more.
bool Stopping() { return fernwick::StopSignal() != 0 || outputError != 0; }

void OutOfMemory() {
    std::fflush(stdout);
    std::fputs("fernwick-scan: out of memory: the run stopped here\n", stderr);
}

// A stop signal ends the run between files: the file in hand finishes, the
// journal is written out, the totals are printed, and the exit status is the
// shell's for the signal (128 + its number).
// How a run that removed files ends: 1 when a file stayed or the journal
// could not be kept, 128 + the signal when a stop signal cut it short (said
// once); standard output flushed before the totals go to standard error.
// A write to standard output that failed ends the run too: with SIGPIPE's
// status when its reader went away, else with 1.
int RunStatus(bool failed) {
    int status = failed || outputError != 0 ? 1 : 0;
    if (const int signal = fernwick::StopSignal()) {
        std::fflush(stdout);
        if (signal == fernwick::BrokenPipeSignal() && outputError == EPIPE)
            std::fputs("fernwick-scan: standard output was closed by its reader: the run stopped here\n", stderr);
        else
            std::fputs("fernwick-scan: interrupted: the run stopped here\n", stderr);
        status = 128 + signal;
    }
    std::fflush(stdout);
    return status;
}

// Asked by the walk before every entry, so that a stop signal ends a walk
// through folders that match nothing too. It looks at every kLookEvery-th
// call only: a stop is seen within that many entries (a few microseconds of
// a walk), and the listing's events look for one at every folder and found
// file themselves, so nothing is listed after it either way.
class StopPump : public fernwick::cMessagePump {
public:
    explicit StopPump(cScanDirectories& scanner) : scanner_(scanner) {}
    void RunPending() override {
        if (++calls_ % kLookEvery != 0 || cancelled_)
            return;
        if (Stopping()) {
            cancelled_ = true;
            scanner_.CancelScanning();
        }
    }
    void WaitForMore() override {} // the run never pauses

private:
    static constexpr uint32_t kLookEvery = 64;
    cScanDirectories& scanner_;
    uint32_t calls_ = 0;
    bool cancelled_ = false;
};

// Prints what the removal service did with the files a scan found or a report
// lists: a file that stays is named with why, and a journal that cannot be kept
// is said once, when it happens.
class Remover {
public:
    explicit Remover(const Options& options)
        : service_(options.allowProtected ? fernwick::ProtectedPlaces() : fernwick::ProtectedPlaces::SystemDefaults(),
                   options.removal.value_or(fernwick::Disposal::Delete), fernwick::cRemovalJournal::DefaultFolder()) {
        // Each file that stays is named as it comes: only the count is kept.
        service_.KeepEachNotRemoved(false);
    }

    using Found = fernwick::FoundFile;

    bool Remove(const Found& found) {
        const auto outcome = service_.Remove(found);
        if (outcome.fate == fernwick::FileOutcome::Fate::Removed) {
            SayJournalTrouble();
            return true;
        }
        Said(paths::Join(found.folder, found.name), outcome);
        return false;
    }

    // One line of a report: true when its file was removed.
    bool RemoveListed(const fernwick::ReportFields& line, uint64_t place,
                      const fernwick::cListedLines::LineAt& lineAt) {
        const auto outcome = service_.RemoveListed(line, place, lineAt);
        if (!outcome)
            return false;
        Said(line.path, *outcome);
        return outcome->fate == fernwick::FileOutcome::Fate::Removed;
    }

    // Between two roots: the next may list the folder a file went from last.
    void LetGoOfFolder() { service_.LetGoOfFolder(); }

    void ExpectListed(std::size_t lines) { service_.ExpectListed(lines); }

    void CheckLeftoversAs(std::vector<fernwick::LeftoverKind> kinds) { service_.SetLeftoverKinds(std::move(kinds)); }

    // A file that stays without being tried.
    void NotTried(const std::string& path, const std::string& why) { Said(path, service_.NotTried(why)); }

    // Lets go of the journal; false when a journal of files moved to the
    // Trash could not be kept, so that --undo cannot put them back.
    bool FinishJournal() {
        service_.Finish();
        SayJournalTrouble();
        return service_.Outcomes().journal == fernwick::JournalTrouble::None;
    }

    int64_t Removed() const { return service_.Outcomes().removed; }
    int64_t NotRemovedCount() const { return service_.Outcomes().notRemovedCount; }

private:
    void Said(const std::string& path, const fernwick::FileOutcome& outcome) {
        if (outcome.fate != fernwick::FileOutcome::Fate::Removed) {
            // The listing first, so that a reader of both streams sees the name
            // before the reason it stayed.
            std::fflush(stdout);
            std::fputs("fernwick-scan: not removed: ", stderr);
            WritePath(stderr, path);
            std::fprintf(stderr, ": %s\n", outcome.reason.c_str());
        }
        SayJournalTrouble();
    }

    // Said once: the files go on to the Trash all the same, where the file
    // manager can restore them.
    void SayJournalTrouble() {
        const auto& outcomes = service_.Outcomes();
        if (journalSaid_ || outcomes.journal == fernwick::JournalTrouble::None)
            return;
        journalSaid_ = true;
        std::fflush(stdout);
        const std::string& path = service_.JournalPath();
        const std::string where = path.empty() ? std::string() : path + ": ";
        std::fprintf(stderr,
                     "fernwick-scan: the journal of this removal cannot be written: %s%s; --undo cannot put "
                     "these files back, but they are in the Trash, where the file manager can restore them\n",
                     where.c_str(), outcomes.journalProblem.c_str());
    }

    // One for the run: the files of a folder share its staging folder.
    fernwick::cRemovalService service_;
    bool journalSaid_ = false;
};

class Printer : public fernwick::cScanDirectoriesEvents, public fernwick::cFoundFileEvents {
public:
    Printer(cScanDirectories& scanner, const Options& options)
        : scanner_(scanner), o_(options), remover_(options), tally_(scanner.Patterns().Size(), Tally{}),
          kindListed_(scanner.LeftoverKinds().size(), Tally{}), kindSeen_(scanner.LeftoverKinds().size()) {
        if (o_.json)
            places_ = fernwick::ProtectedPlaces::SystemDefaults();
        // A buffer of our own: given none, the C library takes the size the
        // output suggests, a single page for a pipe.
        std::setvbuf(stdout, buffer_, _IOFBF, sizeof buffer_);
        reader_.StopWhen([] { return fernwick::StopSignal() != 0; });
    }

    // The found-file stream tells of each file once, with the first pattern it
    // matched; it is listed and counted so.
    //
    // With --delete or --trash, a reported file is removed when the walk has
    // moved on from it, and only if it is still the file that was reported: the
    // listing may be read long before (stdout can block for as long as its
    // reader likes), and whatever stands under the name by then is not what
    // was listed.
    //
    // The record, path and line of a file go into buffers kept from one file
    // to the next, which grow to the longest path and then allocate no more.
    void FoundFile(const std::string& File, const std::string& Path, bool&) override {
        if (StopRequested())
            return;
        SettlePending(); // leaves nothing pending: last_ is free to fill
        const fernwick::FoundIdentity identity = scanner_.CurrentFileIdentity();
        const int64_t size = scanner_.CurrentFileSize();
        const uint16_t pattern = scanner_.CurrentPatternIndex();
        const fernwick::LeftoverKind* kind = scanner_.CurrentFileKind();
        // What needs memory comes first, so that a file is counted only once
        // it is listed, whatever runs out.
        if (o_.removal) {
            if (!last_)
                last_.emplace();
            last_->root.assign(scanner_.CurrentRoot());
            last_->folder.assign(Path);
            last_->name.assign(File);
            last_->identity = identity;
            last_->size = size;
        }
        path_.assign(Path);
        paths::Append(path_, File);
        const std::string crc32 = o_.crc32 ? Checksum(Path, File, identity) : std::string();
        if (!o_.summary) {
            Listing(line_, Path, File, path_, size, pattern, identity, crc32, kind);
            // With a removal the line leaves the program before its file
            // goes, so that only a file whose line was written is removed: a
            // reader that went away (`| head`) has a file removed only once
            // it could still have read its line. A line that cannot be
            // written ends the run, its file neither listed nor removed.
            if (!Emit(line_.data(), line_.size(), o_.removal.has_value())) {
                scanner_.CancelScanning();
                return;
            }
        }
        pending_ = o_.removal.has_value();
        ++files_;
        bytes_ += size;
        if (pattern < tally_.size()) {
            ++tally_[pattern].files;
            tally_[pattern].bytes += size;
        }
        if (kind) {
            Tally& listed = kindListed_[static_cast<std::size_t>(kind - scanner_.LeftoverKinds().data())];
            ++listed.files;
            listed.bytes += size;
        }
        if (o_.crc32 && checksumError_)
            Unchecksummed(path_);
    }

    // The stream tells of each file already.
    void CurrentFile(std::string&, std::string&, bool&) override {}

    void CurrentFolder(std::string&, bool&, bool&) override {
        if (StopRequested())
            return;
        ++folders_;
        SettlePending();
    }

    void FolderUnreadable(const std::string& Path, int Error) override {
        ++unreadable_;
        std::fflush(stdout);
        std::fputs("fernwick-scan: cannot read ", stderr);
        WritePath(stderr, Path);
        std::fprintf(stderr, ": %s\n", fernwick::SystemErrorText(Error).c_str());
    }

    void DoneScanning(int32_t&, int32_t&) override { SettlePending(); }

    // Out of memory in a removal names the file that stays, then ends the
    // run as it does anywhere else (Scan).
    void SettlePending() {
        if (!pending_ || !last_)
            return;
        pending_ = false;
        try {
            remover_.Remove(*last_);
        } catch (const std::bad_alloc&) {
            remover_.NotTried(paths::Join(last_->folder, last_->name), "out of memory");
            throw;
        }
    }

    // What the checks of the scan's kinds left out under the root walked
    // last: the scanner counts them anew for each root.
    void AddKindTallies(const std::vector<fernwick::KindTally>& tallies) {
        for (std::size_t i = 0; i < tallies.size() && i < kindSeen_.size(); ++i) {
            kindSeen_[i].notLeftover += tallies[i].notLeftover;
            kindSeen_[i].tooRecent += tallies[i].tooRecent;
            kindSeen_[i].unreadable += tallies[i].unreadable;
        }
    }

    // The table of --summary: files and bytes of each pattern that matched,
    // in list order, then the totals. A scan of kinds has a line for each
    // kind whose names matched instead, with the files its check left out.
    void PrintSummary() const {
        if (!kindListed_.empty()) {
            PrintKindSummary();
            return;
        }
        std::printf("%12s %16s  %s\n", "files", "bytes", "pattern");
        const auto& patterns = scanner_.Patterns();
        for (std::size_t i = 0; i < tally_.size(); ++i)
            if (tally_[i].files)
                std::printf("%12lld %16lld  %s\n", static_cast<long long>(tally_[i].files),
                            static_cast<long long>(tally_[i].bytes), patterns[i].Written().c_str());
        std::printf("%12lld %16lld  total\n", static_cast<long long>(files_), static_cast<long long>(bytes_));
    }

    // The files listed and the bytes of each kind, in the catalogues' order,
    // beside those the check left out: files that only look like the kind
    // (look-alike), files written too recently for the kind's minimum age,
    // files that could not be read to tell.
    void PrintKindSummary() const {
        std::printf("%12s %16s %11s %11s %11s  %s\n", "files", "bytes", "look-alike", "too recent", "unreadable",
                    "kind");
        const auto& kinds = scanner_.LeftoverKinds();
        fernwick::KindTally all;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const Tally& listed = kindListed_[i];
            const fernwick::KindTally& seen = kindSeen_[i];
            all.notLeftover += seen.notLeftover;
            all.tooRecent += seen.tooRecent;
            all.unreadable += seen.unreadable;
            if (listed.files == 0 && seen.notLeftover == 0 && seen.tooRecent == 0 && seen.unreadable == 0)
                continue;
            std::printf("%12lld %16lld %11lld %11lld %11lld  %s\n", static_cast<long long>(listed.files),
                        static_cast<long long>(listed.bytes), static_cast<long long>(seen.notLeftover),
                        static_cast<long long>(seen.tooRecent), static_cast<long long>(seen.unreadable),
                        kinds[i].id.c_str());
        }
        std::printf("%12lld %16lld %11lld %11lld %11lld  total\n", static_cast<long long>(files_),
                    static_cast<long long>(bytes_), static_cast<long long>(all.notLeftover),
                    static_cast<long long>(all.tooRecent), static_cast<long long>(all.unreadable));
        // The files a name alone would have offered as junk.
        if (const int64_t lookAlikes = all.LookAlikes(); lookAlikes == 1)
            std::printf("1 file looks like junk by name but is not\n");
        else if (lookAlikes > 1)
            std::printf("%lld files look like junk by name but are not\n", static_cast<long long>(lookAlikes));
    }

    // The last line on standard error.
    void PrintTotals() const {
        std::fprintf(stderr, "%lld folders, %lld files, %lld bytes", static_cast<long long>(folders_),
                     static_cast<long long>(files_), static_cast<long long>(bytes_));
        if (unreadable_)
            std::fprintf(stderr, ", %lld folders not read", static_cast<long long>(unreadable_));
        if (unchecksummed_)
            std::fprintf(stderr, ", %lld files not read", static_cast<long long>(unchecksummed_));
        if (o_.removal)
            std::fprintf(stderr, ", %lld removed, %lld not removed", static_cast<long long>(remover_.Removed()),
                         static_cast<long long>(remover_.NotRemovedCount()));
        std::fputc('\n', stderr);
    }

    // Whether anything went wrong that the exit status must tell.
    bool Failed() const { return unreadable_ > 0 || unchecksummed_ > 0 || remover_.NotRemovedCount() > 0; }
    Remover& Removal() { return remover_; }

private:
    struct Tally {
        int64_t files = 0, bytes = 0;
    };

    // A stop signal came: the file listed last is still removed (it was
    // listed as going), nothing after it is listed, and the walk ends.
    bool StopRequested() {
        if (!Stopping())
            return false;
        SettlePending();
        scanner_.CancelScanning();
        return true;
    }

    // The line that lists a file, its end included: a report line, or the
    // name after the columns of --long and --crc32.
    // The path a --json record names its file by: the listing's own, unless
    // the root as written has "." or ".." in it (ReportRoot), so that
    // --apply can follow every report without following a link.
    std::string RecordPath(const std::string& folder, const std::string& name, const std::string& path) const {
        const std::string& root = scanner_.CurrentRoot();
        if (!reportRootOf_ || *reportRootOf_ != root) {
            reportRootOf_ = root;
            reportRoot_ = fernwick::ReportRoot(root);
        }
        return reportRoot_ == root ? path : fernwick::ReportPath(root, reportRoot_, folder, name);
    }

    void Listing(std::string& line, const std::string& folder, const std::string& name, const std::string& path,
                 int64_t size, uint16_t pattern, const fernwick::FoundIdentity& identity, const std::string& crc32,
                 const fernwick::LeftoverKind* kind) {
        line.clear();
        if (o_.json) {
            fernwick::ReportFields fields;
            fields.path = RecordPath(folder, name, path);
            fields.size = size;
            fields.modified = scanner_.CurrentFileWritten();
            fields.pattern = pattern < scanner_.Patterns().Size() ? scanner_.Patterns()[pattern].Written() : "";
            fields.device = identity.device;
            fields.inode = identity.inode;
            fields.birth = identity.birth;
            fields.kind = fernwick::KindOfFound(identity.attributes);
            fields.crc32 = crc32;
            if (kind) {
                fields.leftover = kind->id;
                fields.reason = scanner_.CurrentFileReason();
            }
            fields.protectedPlace = InProtectedPlace(folder);
            line = fernwick::ReportLine(fields);
            line += '\n';
            return;
        }
        if (o_.longFormat) {
            char digits[24];
            line.append(digits, std::to_chars(digits, digits + sizeof digits, size).ptr);
            line += '\t';
        }
        if (o_.crc32) {
            line += crc32.empty() ? std::string_view("-") : std::string_view(crc32);
            line += '\t';
        }
        line += path;
        if (o_.longFormat && kind) {
            // The reason may name a file beside this one: a break or a tab in
            // that name would split the listing's line or its columns.
            line += '\t';
            for (const char c : scanner_.CurrentFileReason())
                line += c == '\n' || c == '\r' || c == '\t' ? '?' : c;
        }
        line += o_.print0 ? '\0' : '\n';
    }

    // Whether the file's folder lies in one of the system's own folders,
    // which no removal takes from (unless --allow-protected), by its path or,
    // as the walk tells, by its identity (a bind mount, a link as the root).
    // A folder whose place cannot be told counts as one.
    bool InProtectedPlace(const std::string& folder) {
        if (scanner_.CurrentFileInProtectedPlace())
            return true;
        const std::string& root = scanner_.CurrentRoot();
        if (!placeOf_ || placeOf_->root != root || placeOf_->folder != folder) {
            if (!placeOf_ || placeOf_->root != root)
                placeOf_ = Place{root, fernwick::ProtectedPlaces::ResolvedRoot(root), {}, false};
            const std::string absolute = fernwick::ProtectedPlaces::AbsoluteFolder(root, placeOf_->resolved, folder);
            placeOf_->folder = folder;
            placeOf_->isProtected = absolute.empty() || places_.Covers(absolute);
        }
        return placeOf_->isProtected;
    }

    // --crc32: the checksum of a regular file's contents; empty when it
    // cannot be read (checksumError_ then says why), and for a link or a
    // device the walk reported, which have no contents of their own to
    // compare: a link is never followed, and a device or a fifo could block
    // the read. What is read is the file the walk found: another entry under
    // its name by now is not read, and named as a file that cannot be.
    //
    // The file is opened in its folder, reached from the scan's root without
    // following a link on the way, so that a folder swapped for a link since
    // the walk leads nowhere outside the tree. A stop signal ends a long read
    // between two chunks: the file gets no checksum, and is not named as one
    // that cannot be read, since nothing is wrong with it.
    std::string Checksum(const std::string& folder, const std::string& name, const fernwick::FoundIdentity& identity) {
        checksumError_.reset();
        if (fernwick::KindOfFound(identity.attributes) != fernwick::Kind::File)
            return {};
        uint32_t crc = 0;
        const auto outcome =
            reader_.Read(scanner_.CurrentRoot(), folder, name, identity, [&crc](const char* data, std::size_t size) {
                crc = fernwick::BufferChecksum(data, size, crc);
            });
        if (outcome.result == fernwick::ReadResult::Stopped)
            return {};
        if (outcome.result != fernwick::ReadResult::Read) {
            checksumError_ = outcome;
            return {};
        }
        return fernwick::ChecksumText(crc);
    }

    // A file listed without its checksum, named as a folder that cannot be read is.
    void Unchecksummed(const std::string& path) {
        ++unchecksummed_;
        std::fflush(stdout);
        std::fputs("fernwick-scan: cannot read ", stderr);
        WritePath(stderr, path);
        std::fprintf(stderr, ": %s\n", fernwick::Describe(*checksumError_).c_str());
    }

    static inline char buffer_[1 << 16];
    cScanDirectories& scanner_;
    const Options& o_;
    Remover remover_;
    std::vector<Tally> tally_;
    // Per kind of a scan of kinds, in the scanner's order: what was listed,
    // and what the checks left out (of every root).
    std::vector<Tally> kindListed_;
    std::vector<fernwick::KindTally> kindSeen_;
    // --json: the system's own folders, and whether the folder asked about
    // last lies in one.
    fernwick::ProtectedPlaces places_;
    struct Place {
        std::string root, resolved, folder;
        bool isProtected = false;
    };
    std::optional<Place> placeOf_;
    int64_t folders_ = 0, files_ = 0, bytes_ = 0, unreadable_ = 0, unchecksummed_ = 0;
    // The file listed last, with --delete or --trash, to be removed once the
    // walk has moved on.
    std::optional<Remover::Found> last_;
    bool pending_ = false;
    std::string path_, line_;
    // The root a report's paths begin with, for the root it was made of.
    mutable std::optional<std::string> reportRootOf_;
    mutable std::string reportRoot_;
    fernwick::cFoundFileReader reader_;
    std::optional<fernwick::ReadOutcome> checksumError_;
};

// Warnings for patterns that cannot do what they seem to: one that can never
// match, and one with a blank at either end (" *.dmp" in "*.bak | *.dmp"),
// which only names with that blank match.
void WarnAboutPatterns(const std::string& list, const fernwick::PatternList& patterns) {
    std::size_t start = 0, i = 0;
    for (;; ++i) {
        const std::size_t bar = list.find('|', start);
        const std::string item = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (i < patterns.Size() && patterns.UseFilter()) {
            const auto blank = [](char c) { return c == ' ' || c == '\t'; };
            if (item.empty())
                std::fputs("fernwick-scan: warning: an empty pattern in the list matches nothing\n", stderr);
            else if (patterns[i].NeverMatches())
                std::fprintf(stderr,
                             "fernwick-scan: warning: the pattern \"%s\" can never match (an unclosed '[', or a "
                             "range written high to low)\n",
                             item.c_str());
            else if (blank(item.front()) || blank(item.back()))
                std::fprintf(stderr,
                             "fernwick-scan: warning: the pattern \"%s\" begins or ends with a blank: it matches "
                             "only names that do too\n",
                             item.c_str());
        }
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
}

// The catalogues of leftover kinds: the one shipped for this system, found
// from the program's own folder as an installed program finds it, and the
// administrator's own. What is wrong with one is named on standard error as
// a warning, also with -q (the kinds of a catalogue left out are not looked
// for, which a cron job's mail should tell), and never fails the run: the
// kinds of the other catalogues are used as they are.
fernwick::cKindCatalogues Catalogues() {
    const std::string folder = fernwick::ProgramFolder();
    fernwick::cKindCatalogues catalogues;
    if (!folder.empty()) {
        catalogues = fernwick::LoadKindCatalogues(folder);
    } else {
        std::fputs("fernwick-scan: warning: the program's own folder is not known: the catalogue of leftover kinds "
                   "shipped with it cannot be found\n",
                   stderr);
        if (const std::string own = fernwick::OwnCatalogueFolder(); !own.empty())
            catalogues.AddFolder(own);
    }
    std::vector<std::string> files;
    for (const auto& problem : catalogues.Problems()) {
        std::fprintf(stderr, "fernwick-scan: warning: %s\n", fernwick::Describe(problem).c_str());
        if (std::find(files.begin(), files.end(), problem.file) == files.end())
            files.push_back(problem.file);
    }
    const auto& kinds = catalogues.Kinds();
    for (const auto& file : files)
        if (std::none_of(kinds.begin(), kinds.end(), [&](const auto& kind) { return kind.catalogue == file; }))
            std::fprintf(stderr, "fernwick-scan: warning: %s: its kinds are left out\n", file.c_str());
    return catalogues;
}

// The kinds that --kinds names, in the catalogues' order (a name that
// several kinds match is judged by the first), or every kind for "all" and
// by default. Nothing, and the id named, for an id that no catalogue holds.
std::optional<std::vector<fernwick::LeftoverKind>> ChosenKinds(const Options& o,
                                                               const fernwick::cKindCatalogues& catalogues) {
    const auto& given = o.kinds;
    if (given.empty() || std::find(given.begin(), given.end(), "all") != given.end())
        return catalogues.Kinds();
    for (const auto& id : given)
        if (!catalogues.Find(id)) {
            std::fprintf(stderr,
                         "fernwick-scan: --kinds %s: no catalogue holds this kind (--list-kinds lists the kinds "
                         "known)\nTry 'fernwick-scan --help' for more information.\n",
                         id.c_str());
            return std::nullopt;
        }
    std::vector<fernwick::LeftoverKind> chosen;
    for (const auto& kind : catalogues.Kinds())
        if (std::find(given.begin(), given.end(), kind.id) != given.end())
            chosen.push_back(kind);
    return chosen;
}

// --list-kinds: a table of the kinds known, in the order a name is judged
// by them, each with the catalogue and line it was read from.
int ListKinds() {
    const fernwick::cKindCatalogues catalogues = Catalogues();
    std::vector<std::array<std::string, 6>> rows = {{"kind", "min age", "check", "name", "patterns", "catalogue"}};
    for (const auto& kind : catalogues.Kinds()) {
        std::string patterns;
        for (const auto& pattern : kind.patterns)
            patterns += (patterns.empty() ? "" : "|") + pattern;
        const std::string age = std::to_string(kind.minimumAgeDays) + (kind.minimumAgeDays == 1 ? " day" : " days");
        rows.push_back({kind.id, age, kind.check.empty() ? std::string("none") : kind.check, kind.name, patterns,
                        kind.catalogue + ":" + std::to_string(kind.line)});
    }
    std::array<std::size_t, 6> widths{};
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i + 1 < row.size(); ++i)
            text += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
        text += row.back() + '\n';
    }
    if (!Emit(text.data(), text.size(), true))
        return RunStatus(true);
    return 0;
}

// Why a root could not be scanned, in the words of the listing's errors.
std::string WhyNotScanned(const std::string& root) {
    std::error_code ec;
    const auto status = fs::status(paths::FilesystemPath(root), ec);
    if (fs::exists(status) && !fs::is_directory(status))
        return "not a folder";
    return "no such folder";
}

int Scan(const Options& o) {
    cScanDirectories scanner;
    scanner.SetErrorOnFail(true); // a root that does not exist is an error here, not silence
    if (fernwick::cli::ScansKinds(o)) {
        const auto kinds = ChosenKinds(o, Catalogues());
        if (!kinds)
            return 2;
        if (kinds->empty()) {
            std::fputs("fernwick-scan: warning: no leftover kinds are known: no file is looked for\n", stderr);
            scanner.SetFilter("["); // an unclosed '[': a pattern that matches no name
        } else {
            scanner.SetLeftoverKinds(*kinds);
        }
    } else {
        scanner.SetFilter(o.filter);
    }
    scanner.SetScanDeep(o.scanDeep);
    scanner.SetSubDirectories(o.subDirectories);
    scanner.SetScanDriveType(o.scanDriveType);
    scanner.SetScanDrives(o.scanDrives, o.driveLetters);
    scanner.SetExcludedFolders(o.excludedFolders);
    if (!o.includeManaged)
        scanner.SetManagedTreesLeftOut(fernwick::ManagedTrees::Defaults());
    scanner.SetKeepRecentDays(o.keepRecentDays);
    scanner.SetThreads(o.threads);
    // Each file once, also where roots overlap: --delete would find the
    // files of the second listing gone.
    scanner.SetSkipWalkedRoots(true);
    // A report tells of each file whether it lies in the system's own
    // folders, where no removal takes it from: known by identity too.
    if (o.json)
        scanner.SetProtectedPlaces(fernwick::ProtectedPlaces::SystemDefaults());
    if (!fernwick::cli::ScansKinds(o))
        WarnAboutPatterns(o.filter, scanner.Patterns());

    // A root given with separators at its end keeps one, so that no path
    // below it shows two.
    std::vector<std::string> roots = o.paths;
    for (auto& root : roots)
        while (root.size() > 1 && IsSeparator(root.back()) && IsSeparator(root[root.size() - 2]))
            root.pop_back();
    if (o.customScanPath)
        roots.push_back(fernwick::SpecialFolderPath(*o.customScanPath));
    if (roots.empty() && !o.scanDrives)
        roots.push_back(scanner.StartPath()); // the current folder

    Printer printer(scanner, o);
    scanner.SetListener(&printer);
    scanner.SetFoundFileListener(&printer);
    StopPump pump(scanner);
    scanner.SetMessagePump(&pump);
    int status = 0;
    // Running out of memory, in the walk or in one of the listener's events,
    // ends the walk here, the one place that handles it. The run then ends as
    // a stopped one does: the file listed last still settled (it was listed as
    // going), the counts so far, the totals, and status 1.
    bool exhausted = false;
    // The checks' counts of a root are the scanner's until the next root.
    bool tallied = true;
    try {
        if (o.scanDrives)
            roots = {std::string()};
        for (const auto& root : roots) {
            tallied = false;
            try {
                if (o.scanDrives)
                    scanner.BeginScanning();
                else
                    scanner.BeginScanning(root);
            } catch (const fernwick::cScanError& e) {
                std::fflush(stdout);
                if (e.Number() == fernwick::cScanError::kPathNotFound && !o.scanDrives) {
                    std::fputs("fernwick-scan: ", stderr);
                    WritePath(stderr, root);
                    std::fprintf(stderr, ": %s\n", WhyNotScanned(root).c_str());
                } else {
                    std::fprintf(stderr, "fernwick-scan: scan failed with error %d: %s\n", e.Number(), e.what());
                }
                status = 1;
            }
            printer.AddKindTallies(scanner.KindTallies());
            tallied = true;
            if (Stopping())
                break;
            // A staging folder left beside the last file removed would be
            // listed by a root that lists its folder again (a nested root
            // with --depth).
            printer.SettlePending();
            printer.Removal().LetGoOfFolder();
        }
    } catch (const std::bad_alloc&) {
        exhausted = true;
    }
    if (!tallied)
        printer.AddKindTallies(scanner.KindTallies());
    try {
        printer.SettlePending();
        if (o.summary)
            printer.PrintSummary();
    } catch (const std::bad_alloc&) {
        exhausted = true;
    }
    if (exhausted)
        OutOfMemory();
    const bool journalFailed = !printer.Removal().FinishJournal();
    status = RunStatus(status != 0 || journalFailed || printer.Failed() || exhausted);
    if (status != 0 || !o.quiet)
        printer.PrintTotals();
    return status;
}

// --apply: the files of a --json report, each removed only if it is still
// the file the report names. The report is read twice: once to check every
// line, so that a malformed line removes nothing, and once to remove, so
// that memory stays bounded whatever its size. Standard input is spooled to
// a file of the run's own first.
class ReportFile {
public:
    ~ReportFile() {
        lines_.close();
        back_.close();
        spoolOut_.close();
        if (!spool_.empty()) {
            std::error_code ec;
            fs::remove_all(spool_, ec);
        }
    }

    // Ready for the first reading; false, and why, when the report cannot
    // be opened or has nowhere to be spooled. Standard input, and a report
    // that is a pipe (`--apply <(...)`), which cannot be read twice, are
    // copied line by line to the spool as the first reading goes.
    bool Open(const std::string& report, std::string& why) {
        std::error_code ec;
        if (report == "-") {
            source_ = &std::cin;
        } else if (path_ = paths::FilesystemPath(report); fs::exists(path_, ec) && !fs::is_regular_file(path_, ec)) {
            once_.open(path_, std::ios::binary);
            if (!once_) {
                why = std::string("the report cannot be read: ") + std::strerror(errno);
                return false;
            }
            source_ = &once_;
        } else {
            lines_.open(path_, std::ios::binary);
            if (!lines_) {
                why = std::string("the report cannot be read: ") + std::strerror(errno);
                return false;
            }
            back_.open(path_, std::ios::binary);
            source_ = &lines_;
        }
        if (source_ != &lines_) {
            if (!MakeSpool(why))
                return false;
            path_ = spool_ / "report";
            spoolOut_.open(path_, std::ios::binary);
            if (!spoolOut_) {
                why = "the report cannot be spooled to " + path_.string() + ": " + std::strerror(errno);
                return false;
            }
        }
        // A read that fails throws, so that running out of memory in a long
        // line is told from a read error.
        source_->exceptions(std::ios::badbit);
        return true;
    }

    // From the first line again, for the second reading.
    bool Rewind(std::string& why) {
        offset_ = 0;
        if (source_ == &lines_) {
            lines_.clear();
            return static_cast<bool>(lines_.seekg(0));
        }
        spoolOut_.close();
        if (!spoolOut_) {
            why = "the report cannot be spooled to " + path_.string() + ": " + std::strerror(errno);
            return false;
        }
        lines_.open(path_, std::ios::binary);
        back_.open(path_, std::ios::binary);
        if (!lines_) {
            why = "the spooled report cannot be read: " + path_.string() + ": " + std::strerror(errno);
            return false;
        }
        lines_.exceptions(std::ios::badbit);
        source_ = &lines_;
        // Gone from the folder at once where the system lets an open file go
        // (POSIX); otherwise when the run ends.
        std::error_code ec;
        fs::remove(path_, ec);
        if (!ec && fs::remove(spool_, ec))
            spool_.clear();
        return true;
    }

    // The next line, without its line break, and where it begins.
    bool Next(std::string& line, uint64_t& at) {
        at = offset_;
        if (!std::getline(*source_, line))
            return false;
        offset_ += line.size() + 1;
        if (spoolOut_.is_open()) {
            spoolOut_.write(line.data(), static_cast<std::streamsize>(line.size()));
            spoolOut_.put('\n');
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // The record of the line that begins at `at`, read again.
    std::optional<fernwick::ReportFields> RecordAt(uint64_t at) {
        std::string line, why;
        back_.clear();
        if (!back_.seekg(static_cast<std::streamoff>(at)) || !std::getline(back_, line))
            return std::nullopt;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return fernwick::ParseReportLine(line, why);
    }

private:
    // A folder of the run's own for the spool, which nobody else may write:
    // no name in the shared temporary folder is trusted.
    bool MakeSpool(std::string& why) {
        std::error_code ec;
        const fs::path temp = fs::temp_directory_path(ec);
        if (ec) {
            why = "the report cannot be spooled: no folder for temporary files: " + ec.message();
            return false;
        }
        std::random_device random;
        for (int tries = 0; tries < 100 && spool_.empty(); ++tries) {
            const fs::path folder = temp / ("fernwick-apply-" + std::to_string(random()) + std::to_string(random()));
            if (fs::create_directory(folder, ec))
                spool_ = folder;
            else if (ec)
                break;
        }
        if (spool_.empty()) {
            why = "the report cannot be spooled: no folder of its own can be made in " + temp.string() +
                  (ec ? ": " + ec.message() : std::string());
            return false;
        }
        fs::permissions(spool_, fs::perms::owner_all, fs::perm_options::replace, ec);
        return true;
    }

    std::istream* source_ = nullptr; // what the next line comes from
    std::ifstream lines_, back_, once_;
    std::ofstream spoolOut_; // open during the first reading of a report spooled
    fs::path path_;          // the file read the second time
    uint64_t offset_ = 0;
    fs::path spool_; // the run's own folder, while it is there
};

// One line of a report: blank, or a record (counted in `records`, and in
// `leftovers` when it names a leftover kind); false, and the line named, when
// it is malformed. `split`: the line began a record that goes on past it.
bool CheckLine(const std::string& report, long number, const std::string& line, std::size_t& records,
               std::size_t& leftovers, bool& split) {
    if (line.find_first_not_of(" \t") == std::string::npos)
        return true; // a blank line: a report trimmed by hand may keep some
    std::string why;
    const auto fields = fernwick::ParseReportLine(line, why, &split);
    if (!fields) {
        std::fprintf(stderr, "fernwick-scan: %s:%ld: %s\n", report.c_str(), number, why.c_str());
        return false;
    }
    ++records;
    leftovers += fields->leftover.empty() ? 0 : 1;
    return true;
}

int ApplyReport(const Options& o, Remover& remover) {
    const std::string& report = *o.apply;
    ReportFile file;
    if (std::string why; !file.Open(report, why)) {
        std::fprintf(stderr, "fernwick-scan: %s: %s\n", report.c_str(), why.c_str());
        return 2;
    }
    bool malformed = false;
    std::string line;
    uint64_t at = 0;
    std::size_t records = 0, leftovers = 0;
    long number = 1;
    try {
        // A record spread over lines is named once, at its first line: its
        // other lines are no records either, and naming each says nothing new.
        bool split = false;
        for (; !split && file.Next(line, at); ++number)
            if (!CheckLine(report, number, line, records, leftovers, split))
                malformed = true;
    } catch (const std::ios::failure&) {
        std::fprintf(stderr, "fernwick-scan: %s:%ld: the report cannot be read to its end\n", report.c_str(), number);
        return 2;
    }
    if (malformed) {
        std::fputs("fernwick-scan: the report has malformed lines: nothing was removed\n", stderr);
        return 2;
    }

    if (std::string why; !file.Rewind(why)) {
        std::fprintf(stderr, "fernwick-scan: %s: %s: nothing was removed\n", report.c_str(), why.c_str());
        return 2;
    }
    remover.ExpectListed(records);
    // Each leftover is checked again as its kind before it goes: the kinds
    // are those known now, read only for a report that names any.
    if (leftovers > 0)
        remover.CheckLeftoversAs(Catalogues().Kinds());
    const auto recordAt = [&file](uint64_t place) { return file.RecordAt(place); };
    int status = 0;
    number = 1;
    try {
        for (; !Stopping() && file.Next(line, at); ++number) {
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;
            std::string why;
            const auto fields = fernwick::ParseReportLine(line, why);
            if (!fields) {
                // Checked before: the file changed since. Nothing after it is trusted.
                std::fprintf(stderr, "fernwick-scan: %s:%ld: %s: the report changed while it was applied\n",
                             report.c_str(), number, why.c_str());
                status = 2;
                break;
            }
            if (!remover.RemoveListed(*fields, at, recordAt))
                continue;
            // Each name leaves the program at once: a reader that went away
            // ends the run before another file goes unnamed. The file whose
            // name could not be written went all the same: it is named on
            // standard error instead.
            std::string named = fields->path;
            named += o.print0 ? '\0' : '\n';
            if (!Emit(named.data(), named.size(), true)) {
                std::fputs("fernwick-scan: removed, but not listed on standard output: ", stderr);
                WritePath(stderr, fields->path);
                std::fputc('\n', stderr);
            }
        }
    } catch (const std::ios::failure&) {
        std::fprintf(stderr, "fernwick-scan: %s:%ld: the report cannot be read to its end\n", report.c_str(), number);
        status = 2;
    }
    const bool journalFailed = !remover.FinishJournal();
    const int ended = RunStatus(remover.NotRemovedCount() != 0 || journalFailed);
    status = status != 0 && ended < 128 ? status : ended;
    if (status != 0 || !o.quiet)
        std::fprintf(stderr, "%lld removed, %lld not removed\n", static_cast<long long>(remover.Removed()),
                     static_cast<long long>(remover.NotRemovedCount()));
    return status;
}

int Apply(const Options& o) {
    Remover remover(o);
    try {
        return ApplyReport(o, remover);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        remover.FinishJournal();
        std::fflush(stdout);
        std::fprintf(stderr, "%lld removed, %lld not removed\n", static_cast<long long>(remover.Removed()),
                     static_cast<long long>(remover.NotRemovedCount()));
        return 1;
    }
}

// --undo: each file of the last removal's journal goes back to its place, if
// it safely can; what stays in the Trash for a reason that may pass (its place
// taken, its folder gone, its Trash out of reach) stays in the journal for
// another try, and so does what a stop signal left untried. The files are
// printed as they come and not kept: an undo of millions of files holds none.
int Undo(const Options& o) {
    fernwick::CatchStopSignals();
    fernwick::cRemovalService service(fernwick::ProtectedPlaces(), fernwick::Disposal::Trash,
                                      fernwick::cRemovalJournal::DefaultFolder());
    using Trouble = fernwick::RestoreTally::Trouble;
    fernwick::cRemovalService::UndoRequest request;
    request.keepEntries = false;
    request.stop = [] { return fernwick::StopSignal() != 0; };
    request.each = [&](std::size_t, std::size_t, const fernwick::JournalEntry& entry,
                       const fernwick::RestoreOutcome& outcome, const std::string& why) {
        const std::string path = paths::Join(entry.folder, entry.name);
        if (outcome.result == fernwick::RestoreResult::Restored) {
            WritePath(stdout, path);
            std::fputc(o.print0 ? '\0' : '\n', stdout);
            return;
        }
        // Never gone, or back already: nothing to say.
        if (outcome.result == fernwick::RestoreResult::AlreadyBack)
            return;
        std::fflush(stdout);
        std::fputs("fernwick-scan: not restored: ", stderr);
        WritePath(stderr, path);
        std::fprintf(stderr, ": %s\n", why.c_str());
    };
    fernwick::RestoreTally tally;
    try {
        tally = service.Undo(request);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return 1;
    }
    if (tally.trouble == Trouble::NoJournal) {
        std::fputs("fernwick-scan: cannot undo: the system names no data folder for the user, where the journals "
                   "of the removals are kept\n",
                   stderr);
        return 2;
    }
    if (tally.trouble == Trouble::Unreadable && tally.restoredCount + tally.notRestoredCount == 0) {
        std::fprintf(stderr, "fernwick-scan: the journal of the removal cannot be read: %s: %s\n",
                     tally.journal.c_str(), tally.journalProblem.c_str());
        return 2;
    }
    if (tally.restoredCount == 0 && tally.notRestoredCount == 0 && !tally.stopped && tally.trouble == Trouble::None) {
        if (!o.quiet)
            std::fputs("fernwick-scan: nothing to undo\n", stderr);
        return 0;
    }
    int status = tally.notRestoredCount == 0 ? 0 : 1;
    std::fflush(stdout);
    if (tally.trouble != Trouble::None) {
        std::fprintf(stderr,
                     "fernwick-scan: the journal of the removal cannot be written or read to its end: %s: %s; "
                     "another --undo will try its files again\n",
                     tally.journal.c_str(), tally.journalProblem.c_str());
        status = 1;
    }
    // Stopped between files: what was not tried waits in the journal.
    status = RunStatus(status != 0);
    if (status != 0 || !o.quiet)
        std::fprintf(stderr, "%lld restored, %lld not restored\n", static_cast<long long>(tally.restoredCount),
                     static_cast<long long>(tally.notRestoredCount));
    return status;
}

int Run(int argc, char** argv) {
    auto parsed = fernwick::cli::ParseOptions(fernwick::ProgramArguments(argc, argv));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "fernwick-scan: %s\nTry 'fernwick-scan --help' for more information.\n",
                     parsed.error.c_str());
        return 2;
    }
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
    if (o.listKinds)
        return ListKinds();
    fernwick::CatchStopSignals();
    if (o.apply)
        return Apply(o);
    return Scan(o);
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // The scan and --apply end a run out of memory with their summaries; this
    // catches what is left (the arguments, --undo).
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return 1;
    }
}

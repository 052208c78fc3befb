// fernwick-scan: the scanner for scripts and cron jobs. It drives cScanDirectories
// and prints one line per reported file; --apply removes the files of a report,
// --undo takes the last removal back.
#include "Apply.h"
#include "Kinds.h"
#include "Options.h"
#include "Output.h"
#include "Printer.h"
#include "Undo.h"

#include "Paths.h"
#include "ProgramArguments.h"
#include "ProtectedPlaces.h"
#include "SpecialFolder.h"
#include "StopSignals.h"
#include "cScanDirectories.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace fernwick::cli {

namespace {

namespace fs = std::filesystem;
using paths::IsSeparator;

// Asked by the walk before every entry, so that a stop signal ends a walk
// through folders that match nothing too. It looks at every kLookEvery-th
// call only: a stop is seen within that many entries (a few microseconds of
// a walk), and the listing's events look for one at every folder and found
// file themselves, so nothing is listed after it either way.
class StopPump : public cMessagePump {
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

// Why a root could not be scanned, in the words of the listing's errors.
std::string WhyNotScanned(const std::string& root) {
    std::error_code ec;
    const auto status = fs::status(paths::FilesystemPath(root), ec);
    if (fs::exists(status) && !fs::is_directory(status))
        return "not a folder";
    return "no such folder";
}

// What the scan looks for: the kinds --kinds chose (or the shipped kinds by
// default), or the patterns of -f. False when --kinds names a kind that no
// catalogue holds.
bool ChooseWhatToFind(cScanDirectories& scanner, const Options& o) {
    if (!ScansKinds(o)) {
        scanner.SetFilter(o.filter);
        return true;
    }
    const auto kinds = ChosenKinds(o, Catalogues());
    if (!kinds)
        return false;
    if (kinds->empty()) {
        std::fputs("fernwick-scan: warning: no leftover kinds are known: no file is looked for\n", stderr);
        scanner.SetFilter("["); // an unclosed '[': a pattern that matches no name
    } else {
        scanner.SetLeftoverKinds(*kinds);
    }
    return true;
}

// The scanner set up as the options ask; false (and bad usage said) when it
// cannot be.
bool Configure(cScanDirectories& scanner, const Options& o) {
    scanner.SetErrorOnFail(true); // a root that does not exist is an error here, not silence
    if (!ChooseWhatToFind(scanner, o))
        return false;
    scanner.SetScanDeep(o.scanDeep);
    scanner.SetSubDirectories(o.subDirectories);
    scanner.SetScanDriveType(o.scanDriveType);
    scanner.SetScanDrives(o.scanDrives, o.driveLetters);
    scanner.SetExcludedFolders(o.excludedFolders);
    if (!o.includeManaged)
        scanner.SetManagedTreesLeftOut(ManagedTrees::Defaults());
    scanner.SetKeepRecentDays(o.keepRecentDays);
    scanner.SetThreads(o.threads);
    // Each file once, also where roots overlap: --delete would find the
    // files of the second listing gone.
    scanner.SetSkipWalkedRoots(true);
    // A report tells of each file whether it lies in the system's own
    // folders, where no removal takes it from: known by identity too.
    if (o.json)
        scanner.SetProtectedPlaces(ProtectedPlaces::SystemDefaults());
    if (!ScansKinds(o))
        WarnAboutPatterns(o.filter, scanner.Patterns());
    return true;
}

// The folders to walk, in order: the PATHs, the special folder, else the
// current folder (none with --drives, which walks drives).
std::vector<std::string> Roots(const Options& o, const cScanDirectories& scanner) {
    // A root given with separators at its end keeps one, so that no path
    // below it shows two.
    std::vector<std::string> roots = o.paths;
    for (auto& root : roots)
        while (root.size() > 1 && IsSeparator(root.back()) && IsSeparator(root[root.size() - 2]))
            root.pop_back();
    if (o.customScanPath)
        roots.push_back(SpecialFolderPath(*o.customScanPath));
    if (roots.empty() && !o.scanDrives)
        roots.push_back(scanner.StartPath()); // the current folder
    return roots;
}

// Walks one root (with --drives, the drives); false, and the root named on
// standard error, when it cannot be scanned.
bool ScanRoot(cScanDirectories& scanner, const Options& o, const std::string& root) {
    try {
        if (o.scanDrives)
            scanner.BeginScanning();
        else
            scanner.BeginScanning(root);
        return true;
    } catch (const cScanError& e) {
        std::fflush(stdout);
        if (e.Number() == cScanError::kPathNotFound && !o.scanDrives) {
            std::fputs("fernwick-scan: ", stderr);
            WritePath(stderr, root);
            std::fprintf(stderr, ": %s\n", WhyNotScanned(root).c_str());
        } else {
            std::fprintf(stderr, "fernwick-scan: scan failed with error %d: %s\n", e.Number(), e.what());
        }
        return false;
    }
}

// Walks the roots in turn until a stop; `failed` when one could not be
// scanned. Running out of memory, in the walk or in one of the listener's
// events, ends the walk here, the one place that handles it: false then.
bool ScanRoots(cScanDirectories& scanner, Printer& printer, const Options& o, std::vector<std::string> roots,
               bool& failed) {
    // The checks' counts of a root are the scanner's until the next root.
    bool tallied = true;
    try {
        if (o.scanDrives)
            roots = {std::string()};
        for (const auto& root : roots) {
            tallied = false;
            failed = !ScanRoot(scanner, o, root) || failed;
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
        return true;
    } catch (const std::bad_alloc&) {
        if (!tallied)
            printer.AddKindTallies(scanner.KindTallies());
        return false;
    }
}

int Scan(const Options& o) {
    cScanDirectories scanner;
    if (!Configure(scanner, o))
        return 2;
    std::vector<std::string> roots = Roots(o, scanner);
    Printer printer(scanner, o);
    scanner.SetListener(&printer);
    scanner.SetFoundFileListener(&printer);
    // Listing changes nothing; a removal moves or deletes each file listed
    // while the walk goes on, so the walk then opens each folder itself and
    // reads again one that changed since its thread read it.
    scanner.SetEventsLeaveFilesAlone(!o.removal.has_value());
    StopPump pump(scanner);
    scanner.SetMessagePump(&pump);
    bool failed = false;
    // Out of memory, the run ends as a stopped one does: the file listed last
    // still settled (it was listed as going), the counts so far, the totals,
    // and status 1.
    bool exhausted = !ScanRoots(scanner, printer, o, std::move(roots), failed);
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
    const int status = RunStatus(failed || journalFailed || printer.Failed() || exhausted);
    if (status != 0 || !o.quiet)
        printer.PrintTotals();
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

} // namespace fernwick::cli

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // The scan and --apply end a run out of memory with their summaries; this
    // catches what is left (the arguments, --undo).
    try {
        return fernwick::cli::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        fernwick::cli::OutOfMemory();
        return 1;
    }
}

// The scanner's removal into the Trash, without the walk: what the window's
// removal does once the scan has found the files, and what fernwick-scan --trash
// does between the walk's reports.
//
//   trash_remove_bench TREE
//
// Scans TREE with the default pattern list (untimed), then sends every file it
// found to the Trash through one cRemovalService with the system's protected
// places and Disposal::Trash, which records each file in the journal of the last
// removal, as it does for the window and for fernwick-scan --trash. Every file must go. On stdout, one line:
// "FILES WALL_SECONDS CPU_SECONDS" of the removal alone. The Trash and the
// journal are the user's ($XDG_DATA_HOME): run it with XDG_DATA_HOME and HOME
// pointing to a scratch folder, as bench/trash_bench.sh does.
#include "ProtectedPlaces.h"
#include "RemovalService.h"
#include "cScanDirectories.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace fernwick;

using Found = FoundFile;

class Collector : public cScanDirectoriesEvents {
public:
    explicit Collector(cScanDirectories& scanner) : scanner_(scanner) {}
    void CurrentFile(std::string& File, std::string& Path, bool&) override {
        // A file that matches several patterns is reported once per pattern,
        // one report after the other.
        if (!found.empty() && found.back().name == File && found.back().folder == Path)
            return;
        found.push_back(
            Found{scanner_.CurrentRoot(), Path, File, scanner_.CurrentFileIdentity(), scanner_.CurrentFileSize()});
    }
    void CurrentFolder(std::string&, bool&, bool&) override {}
    void DoneScanning(int32_t&, int32_t&) override {}

    std::vector<Found> found;

private:
    cScanDirectories& scanner_;
};

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trash_remove_bench TREE\n");
        return 2;
    }
    cScanDirectories scanner;
    Collector collector(scanner);
    scanner.SetListener(&collector);
    scanner.SetErrorOnFail(true);
    scanner.SetStartPath(argv[1]);
    try {
        scanner.BeginScanning();
    } catch (const cScanError& e) {
        std::fprintf(stderr, "trash_remove_bench: the scan failed: %s\n", e.what());
        return 1;
    }

    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    cRemovalService service(ProtectedPlaces::SystemDefaults(), Disposal::Trash, cRemovalJournal::DefaultFolder());
    for (const Found& f : collector.found) {
        const FileOutcome outcome = service.Remove(f);
        if (outcome.fate != FileOutcome::Fate::Removed)
            std::fprintf(stderr, "trash_remove_bench: not removed: %s/%s: %s\n", f.folder.c_str(), f.name.c_str(),
                         outcome.reason.c_str());
    }
    const RemovalOutcomes& outcomes = service.Finish();
    const auto removed = static_cast<std::size_t>(outcomes.removed);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpu0;
    if (outcomes.journal != JournalTrouble::None) {
        std::fprintf(stderr, "trash_remove_bench: the journal cannot be written: %s\n",
                     outcomes.journalProblem.c_str());
        return 1;
    }
    if (removed != collector.found.size()) {
        std::fprintf(stderr, "trash_remove_bench: %zu of %zu files removed\n", removed, collector.found.size());
        return 1;
    }
    std::printf("%zu %.3f %.3f\n", removed, wall, cpu);
    return 0;
}

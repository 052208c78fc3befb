// fernwick-scan: the scanner for scripts and cron jobs. It drives cScanDirectories
// and prints one line per reported file.
#include "Options.h"

#include "ProgramArguments.h"
#include "ProtectedPlaces.h"
#include "SafeRemove.h"
#include "cScanDirectories.h"

#include <clocale>
#include <cstdio>
#include <optional>

namespace {

using fernwick::cScanDirectories;

bool SameIdentity(const fernwick::FoundIdentity& a, const fernwick::FoundIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.attributes == b.attributes &&
           a.birth.valid == b.birth.valid && a.birth.seconds == b.birth.seconds &&
           a.birth.nanoseconds == b.birth.nanoseconds;
}

class Printer : public fernwick::cScanDirectoriesEvents {
public:
    Printer(cScanDirectories& scanner, const fernwick::cli::Options& options)
        : scanner_(scanner), o_(options),
          remover_(options.allowProtected ? fernwick::ProtectedPlaces() : fernwick::ProtectedPlaces::SystemDefaults()) {
        // A buffer of our own: given none, the C library takes the size the
        // output suggests, a single page for a pipe.
        std::setvbuf(stdout, buffer_, _IOFBF, sizeof buffer_);
    }

    // With --delete, a reported file is removed when the walk has moved on from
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
        if (o_.remove && !sameFile)
            pending_ = Found{scanner_.CurrentRoot(), Path, File, identity};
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
            return;
        }
        ReportNotRemoved(found, fernwick::Describe(outcome));
    }

private:
    struct Found {
        std::string root, folder, name;
        fernwick::FoundIdentity identity;
    };

    void ReportNotRemoved(const Found& found, const std::string& why) {
        ++notRemoved_;
        // The listing first, so that a reader of both streams sees the name
        // before the reason it stayed.
        std::fflush(stdout);
        std::fputs("fernwick-scan: not removed: ", stderr);
        WritePath(stderr, found.folder, found.name);
        std::fprintf(stderr, ": %s\n", why.c_str());
    }

    // The path exactly as the bytes of its folder and name are.
    static void WritePath(std::FILE* out, const std::string& folder, const std::string& name) {
        std::fwrite(folder.data(), 1, folder.size(), out);
        std::fputc(fernwick::kSeparator, out);
        std::fwrite(name.data(), 1, name.size(), out);
    }

    static inline char buffer_[1 << 16];
    cScanDirectories& scanner_;
    const fernwick::cli::Options& o_;
    int64_t bytes_ = 0;
    std::optional<Found> pending_;
    // One for the run: the files of a folder share its staging folder.
    fernwick::cSafeRemover remover_;
    int64_t removed_ = 0, notRemoved_ = 0;
};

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
    std::fflush(stdout);
    std::fprintf(stderr, "%d folders, %d files, %lld bytes", scanner.TotalFolders(), scanner.TotalFiles(),
                 static_cast<long long>(printer.Bytes()));
    if (o.remove)
        std::fprintf(stderr, ", %lld removed, %lld not removed", static_cast<long long>(printer.Removed()),
                     static_cast<long long>(printer.NotRemoved()));
    std::fputc('\n', stderr);
    return status;
}

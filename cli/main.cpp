// fernwick-scan: the scanner for scripts and cron jobs. It drives cScanDirectories
// and prints one line per reported file.
#include "Options.h"

#include "cScanDirectories.h"

#include <clocale>
#include <cstdio>
#include <iostream>

namespace {

using fernwick::cScanDirectories;

class Printer : public fernwick::cScanDirectoriesEvents {
public:
    Printer(cScanDirectories& scanner, const fernwick::cli::Options& options) : scanner_(scanner), o_(options) {
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }

    void CurrentFile(std::string& File, std::string& Path, bool& Delete) override {
        // A file that matches several patterns is reported once per pattern, and
        // the deletion follows the last of those reports.
        const bool sameFile = pending_ && File == pendingFile_ && Path == pendingPath_;
        if (!sameFile)
            SettlePending();
        const int64_t size = scanner_.CurrentFileSize();
        bytes_ += size;
        if (o_.longFormat)
            std::printf("%lld\t", static_cast<long long>(size));
        std::fwrite(Path.data(), 1, Path.size(), stdout);
        std::fputc(fernwick::platform::kSeparator, stdout);
        std::fwrite(File.data(), 1, File.size(), stdout);
        std::fputc(o_.print0 ? '\0' : '\n', stdout);
        if (o_.remove) {
            Delete = true;
            if (!sameFile) {
                pending_ = true;
                pendingFile_ = File;
                pendingPath_ = Path;
            }
        }
    }

    void CurrentFolder(std::string&, bool&, bool&) override { SettlePending(); }

    void DoneScanning(int32_t&, int32_t&) override { SettlePending(); }

    int64_t Bytes() const { return bytes_; }
    int64_t Removed() const { return removed_; }
    int64_t NotRemoved() const { return notRemoved_; }

    void SettlePending() {
        if (!pending_)
            return;
        pending_ = false;
        (scanner_.FileDeleted() ? removed_ : notRemoved_) += 1;
    }

private:
    cScanDirectories& scanner_;
    const fernwick::cli::Options& o_;
    int64_t bytes_ = 0;
    bool pending_ = false;
    std::string pendingFile_, pendingPath_;
    int64_t removed_ = 0, notRemoved_ = 0;
};

int Usage(const std::string& error) {
    std::fprintf(stderr, "fernwick-scan: %s\n\n%s", error.c_str(), fernwick::cli::kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    auto parsed = fernwick::cli::ParseOptions(fernwick::platform::ProgramArguments(argc, argv));
    if (!parsed.error.empty())
        return Usage(parsed.error);
    const auto& o = parsed.options;
    if (o.help) {
        std::fputs(fernwick::cli::kUsage, stdout);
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

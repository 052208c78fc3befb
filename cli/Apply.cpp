#include "Apply.h"

#include "Kinds.h"
#include "Output.h"
#include "Paths.h"
#include "Remover.h"
#include "Report.h"
#include "StopSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <random>
#include <string>

namespace fernwick::cli {

namespace {

namespace fs = std::filesystem;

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

// The first reading of a report: every line checked, each malformed one
// named, and the records counted; 0, or the exit status of a report that
// cannot be applied.
int CheckReport(ReportFile& file, const std::string& report, std::size_t& records, std::size_t& leftovers) {
    bool malformed = false;
    std::string line;
    uint64_t at = 0;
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
    return 0;
}

// A file removed, named on standard output at once: a reader that went away
// ends the run before another file goes unnamed. The file whose name could
// not be written went all the same: it is named on standard error instead.
void NameRemoved(const std::string& path, bool print0) {
    std::string named = path;
    named += print0 ? '\0' : '\n';
    if (!Emit(named.data(), named.size(), true)) {
        std::fputs("fernwick-scan: removed, but not listed on standard output: ", stderr);
        WritePath(stderr, path);
        std::fputc('\n', stderr);
    }
}

// The second reading of a report: each record's file removed, until a stop;
// 0, or 2 when the report changed since it was checked or cannot be read to
// its end.
int RemoveListed(ReportFile& file, const std::string& report, const Options& o, Remover& remover) {
    const auto recordAt = [&file](uint64_t place) { return file.RecordAt(place); };
    std::string line;
    uint64_t at = 0;
    long number = 1;
    try {
        for (; !Stopping() && file.Next(line, at); ++number) {
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;
            std::string why;
            const auto fields = ParseReportLine(line, why);
            if (!fields) {
                // Checked before: the file changed since. Nothing after it is trusted.
                std::fprintf(stderr, "fernwick-scan: %s:%ld: %s: the report changed while it was applied\n",
                             report.c_str(), number, why.c_str());
                return 2;
            }
            if (remover.RemoveListed(*fields, at, recordAt))
                NameRemoved(fields->path, o.print0);
        }
    } catch (const std::ios::failure&) {
        std::fprintf(stderr, "fernwick-scan: %s:%ld: the report cannot be read to its end\n", report.c_str(), number);
        return 2;
    }
    return 0;
}

int ApplyReport(const Options& o, Remover& remover) {
    const std::string& report = *o.apply;
    ReportFile file;
    if (std::string why; !file.Open(report, why)) {
        std::fprintf(stderr, "fernwick-scan: %s: %s\n", report.c_str(), why.c_str());
        return 2;
    }
    std::size_t records = 0, leftovers = 0;
    if (const int status = CheckReport(file, report, records, leftovers); status != 0)
        return status;
    if (std::string why; !file.Rewind(why)) {
        std::fprintf(stderr, "fernwick-scan: %s: %s: nothing was removed\n", report.c_str(), why.c_str());
        return 2;
    }
    remover.ExpectListed(records);
    // Each leftover is checked again as its kind before it goes: the kinds
    // are those known now, read only for a report that names any.
    if (leftovers > 0)
        remover.CheckLeftoversAs(Catalogues().Kinds());
    int status = RemoveListed(file, report, o, remover);
    const bool journalFailed = !remover.FinishJournal();
    const int ended = RunStatus(remover.NotRemovedCount() != 0 || journalFailed);
    status = status != 0 && ended < 128 ? status : ended;
    if (status != 0 || !o.quiet)
        std::fprintf(stderr, "%lld removed, %lld not removed\n", static_cast<long long>(remover.Removed()),
                     static_cast<long long>(remover.NotRemovedCount()));
    return status;
}

} // namespace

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

} // namespace fernwick::cli

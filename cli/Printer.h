// fernwick-scan's listing: the scanner's events turned into the lines of
// standard output (names, --long, --json, --summary) and the totals on standard
// error, with each file found removed after it is listed when a removal was asked for.
#pragma once

#include "FoundFileReader.h"
#include "Options.h"
#include "ProtectedPlaces.h"
#include "Remover.h"
#include "cScanDirectories.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::cli {

class Printer : public fernwick::cScanDirectoriesEvents, public fernwick::cFoundFileEvents {
public:
    Printer(cScanDirectories& scanner, const Options& options);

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
    // Everything listed of a file comes with the stream's record.
    void Found(const fernwick::FoundFileRecord& file, bool&) override;
    // The same for a listener in front of this one that passes the stream's
    // files on by name: the record comes from the scanner's current item.
    void FoundFile(const std::string& File, const std::string& Path, bool& Delete) override;

    // The stream tells of each file already.
    void CurrentFile(std::string&, std::string&, bool&) override {}

    void CurrentFolder(std::string&, bool&, bool&) override;

    void FolderUnreadable(const std::string& Path, int Error) override;

    void DoneScanning(int32_t&, int32_t&) override { SettlePending(); }

    // Out of memory in a removal names the file that stays, then ends the
    // run as it does anywhere else (Scan).
    void SettlePending();

    // What the checks of the scan's kinds left out under the root walked
    // last: the scanner counts them anew for each root.
    void AddKindTallies(const std::vector<fernwick::KindTally>& tallies);

    // The table of --summary: files and bytes of each pattern that matched,
    // in list order, then the totals. A scan of kinds has a line for each
    // kind whose names matched instead, with the files its check left out.
    void PrintSummary() const;

    // The files listed and the bytes of each kind, in the catalogues' order,
    // beside those the check left out: files that only look like the kind
    // (look-alike), files written too recently for the kind's minimum age,
    // files that could not be read to tell.
    void PrintKindSummary() const;

    // The last line on standard error.
    void PrintTotals() const;

    // Whether anything went wrong that the exit status must tell.
    bool Failed() const { return unreadable_ > 0 || unchecksummed_ > 0 || remover_.NotRemovedCount() > 0; }
    Remover& Removal() { return remover_; }

private:
    struct Tally {
        int64_t files = 0, bytes = 0;
    };

    // A stop signal came: the file listed last is still removed (it was
    // listed as going), nothing after it is listed, and the walk ends.
    bool StopRequested();

    // The path a --json record names its file by: the listing's own, unless
    // the root as written has "." or ".." in it (ReportRoot), so that
    // --apply can follow every report without following a link.
    std::string RecordPath(const fernwick::FoundFileRecord& file, const std::string& path) const;

    // The line that lists a file, its end included: a report line, or the
    // name after the columns of --long and --crc32.
    void Listing(std::string& line, const fernwick::FoundFileRecord& file, const std::string& path,
                 const std::string& crc32);

    // Whether the file's folder lies in one of the system's own folders,
    // which no removal takes from (unless --allow-protected), by its path or,
    // as the walk tells, by its identity (a bind mount, a link as the root).
    // A folder whose place cannot be told counts as one.
    bool InProtectedPlace(const fernwick::FoundFileRecord& file);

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
    std::string Checksum(const fernwick::FoundFileRecord& file);

    // A file listed without its checksum, named as a folder that cannot be read is.
    void Unchecksummed(const std::string& path);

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
    // The root of the files listed now, as the walk started from it.
    std::string root_;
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

} // namespace fernwick::cli

/*
 * Lists each file a scan finds, counts it and, when a removal is asked for, has it removed one
 * event later. Found settles the file before, writes the new file's line, and only then marks it
 * pending and adds it to the tallies. SettlePending hands the pending file to the remover at the
 * next file, the next folder, the end of the scan or a stop. The helpers that build a line read
 * root_, so Found sets it before calling them. The summaries only read the counts and belong after
 * the last event.
 */
#include "Printer.h"

#include "BufferChecksum.h"
#include "Output.h"
#include "Paths.h"
#include "Report.h"
#include "StopSignals.h"
#include "SystemError.h"
#include "cCRC32.h"

#include <charconv>
#include <cstdio>
#include <new>

namespace fernwick::cli {

// The tallies get their sizes here from the scanner's patterns and kinds, so both must be set
// before the printer is made. Scanner and options are held by reference and must outlive it.
Printer::Printer(cScanDirectories& scanner, const Options& options)
    : scanner_(scanner), o_(options), remover_(options), tally_(scanner.Patterns().Size(), Tally{}),
      kindListed_(scanner.LeftoverKinds().size(), Tally{}), kindSeen_(scanner.LeftoverKinds().size()) {
    // Only report lines tell of protected places; the remover is given a set of its own.
    if (o_.json)
        places_ = fernwick::ProtectedPlaces::SystemDefaults();
    // A buffer of our own: given none, the C library takes the size the
    // output suggests, a single page for a pipe.
    std::setvbuf(stdout, buffer_, _IOFBF, sizeof buffer_);
    reader_.StopWhen([] { return fernwick::StopSignal() != 0; });
}

void Printer::FoundFile(const std::string& File, const std::string& Path, bool& Delete) {
    Found(scanner_.CurrentFoundFile(File, Path), Delete);
}

void Printer::Found(const fernwick::FoundFileRecord& file, bool&) {
    if (StopRequested())
        return;
    SettlePending(); // leaves nothing pending: last_ is free to fill
    const int64_t size = file.size;
    // What needs memory comes first, so that a file is counted only once
    // it is listed, whatever runs out.
    if (root_ != file.root)
        root_.assign(file.root);
    // Filled here but not yet pending: if a later step throws or the line cannot be written,
    // pending_ is still false and this file stays.
    if (o_.removal) {
        if (!last_)
            last_.emplace();
        last_->root.assign(file.root);
        last_->folder.assign(file.folder);
        last_->name.assign(file.name);
        last_->identity = file.identity;
        last_->size = size;
    }
    path_.assign(file.folder);
    paths::Append(path_, file.name);
    // With --summary the value itself goes unused, but a read that fails is still named and
    // counted below.
    const std::string crc32 = o_.crc32 ? Checksum(file) : std::string();
    if (!o_.summary) {
        Listing(line_, file, path_, crc32);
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
    // A file whose pattern index lies outside the list counts in the totals only, so the rows of
    // the summary may add up to less than its last line.
    if (file.pattern < tally_.size()) {
        ++tally_[file.pattern].files;
        tally_[file.pattern].bytes += size;
    }
    // The kind must point into the scanner's own list: its distance from the first element is the
    // index, so the third kind gives 2.
    if (file.kind) {
        Tally& listed = kindListed_[static_cast<std::size_t>(file.kind - scanner_.LeftoverKinds().data())];
        ++listed.files;
        listed.bytes += size;
    }
    // Said after the line is written, so the error Checksum stored must last until here. A read
    // cut short by a stop leaves none and is not named.
    if (o_.crc32 && checksumError_)
        Unchecksummed(path_);
}

void Printer::CurrentFolder(std::string&, bool&, bool&) {
    if (StopRequested())
        return;
    ++folders_;
    SettlePending();
}

void Printer::FolderUnreadable(const std::string& Path, int Error) {
    ++unreadable_;
    // Sends the names listed so far ahead of the message, for a reader who sees both streams
    // together.
    std::fflush(stdout);
    std::fputs("fernwick-scan: cannot read ", stderr);
    WritePath(stderr, Path);
    std::fprintf(stderr, ": %s\n", fernwick::SystemErrorText(Error).c_str());
}

void Printer::SettlePending() {
    if (!pending_ || !last_)
        return;
    // Cleared before the attempt, so that a removal that throws is not tried again by a later
    // call.
    pending_ = false;
    try {
        remover_.Remove(*last_);
    } catch (const std::bad_alloc&) {
        remover_.NotTried(paths::Join(last_->folder, last_->name), "out of memory");
        throw;
    }
}

// Adds instead of assigning, because each call brings the counts of one root: 3 too recent under
// the first and 2 under the second give 5. The kinds must come in the same order each time;
// entries beyond those known at construction are ignored.
void Printer::AddKindTallies(const std::vector<fernwick::KindTally>& tallies) {
    for (std::size_t i = 0; i < tallies.size() && i < kindSeen_.size(); ++i) {
        kindSeen_[i].notLeftover += tallies[i].notLeftover;
        kindSeen_[i].tooRecent += tallies[i].tooRecent;
        kindSeen_[i].unreadable += tallies[i].unreadable;
    }
}

void Printer::PrintSummary() const {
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

void Printer::PrintKindSummary() const {
    std::printf("%12s %16s %11s %11s %11s  %s\n", "files", "bytes", "look-alike", "too recent", "unreadable", "kind");
    const auto& kinds = scanner_.LeftoverKinds();
    fernwick::KindTally all;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Tally& listed = kindListed_[i];
        const fernwick::KindTally& seen = kindSeen_[i];
        all.notLeftover += seen.notLeftover;
        all.tooRecent += seen.tooRecent;
        all.unreadable += seen.unreadable;
        // A kind with no file listed still gets a row when its check left something out; only four
        // zero counts drop it.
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

void Printer::PrintTotals() const {
    std::fprintf(stderr, "%lld folders, %lld files, %lld bytes", static_cast<long long>(folders_),
                 static_cast<long long>(files_), static_cast<long long>(bytes_));
    if (unreadable_)
        std::fprintf(stderr, ", %lld folders not read", static_cast<long long>(unreadable_));
    if (unchecksummed_)
        std::fprintf(stderr, ", %lld files not read", static_cast<long long>(unchecksummed_));
    // Shown even when both counts are 0, unlike the two parts above, so that a removal run always
    // tells its result.
    if (o_.removal)
        std::fprintf(stderr, ", %lld removed, %lld not removed", static_cast<long long>(remover_.Removed()),
                     static_cast<long long>(remover_.NotRemovedCount()));
    std::fputc('\n', stderr);
}

bool Printer::StopRequested() {
    if (!Stopping())
        return false;
    // Stopping also covers output that failed. The file whose line failed was never marked
    // pending, so settling here cannot remove it.
    SettlePending();
    scanner_.CancelScanning();
    return true;
}

std::string Printer::RecordPath(const fernwick::FoundFileRecord& file, const std::string& path) const {
    // The report root is worked out once for each change of root, not for each file. When it
    // equals the root as written, the listing's path already serves and nothing is rebuilt.
    if (!reportRootOf_ || *reportRootOf_ != root_) {
        reportRootOf_ = root_;
        reportRoot_ = fernwick::ReportRoot(root_);
    }
    return reportRoot_ == root_ ? path : fernwick::ReportPath(root_, reportRoot_, file.folder, file.name);
}

void Printer::Listing(std::string& line, const fernwick::FoundFileRecord& file, const std::string& path,
                      const std::string& crc32) {
    line.clear();
    if (o_.json) {
        fernwick::ReportFields fields;
        fields.path = RecordPath(file, path);
        fields.size = file.size;
        fields.modified = file.written;
        fields.pattern = file.pattern < scanner_.Patterns().Size() ? scanner_.Patterns()[file.pattern].Written() : "";
        fields.device = file.identity.device;
        fields.inode = file.identity.inode;
        fields.birth = file.identity.birth;
        fields.kind = fernwick::KindOfFound(file.identity.attributes);
        fields.crc32 = crc32;
        if (file.kind) {
            fields.leftover = file.kind->id;
            fields.reason = file.reason;
        }
        fields.protectedPlace = InProtectedPlace(file);
        // A report line ends in a newline whatever --print0 says, and --long adds nothing to it.
        line = fernwick::ReportLine(fields);
        line += '\n';
        return;
    }
    if (o_.longFormat) {
        // Room for any 64-bit size: at most 19 digits and a sign. to_chars writes no terminator,
        // so the end it returns bounds what is appended.
        char digits[24];
        line.append(digits, std::to_chars(digits, digits + sizeof digits, file.size).ptr);
        line += '\t';
    }
    if (o_.crc32) {
        // The dash keeps the columns in place when there is no checksum: with --long and --crc32,
        // a link of size 12 gives 12, a tab, a dash, a tab and its path.
        line += crc32.empty() ? std::string_view("-") : std::string_view(crc32);
        line += '\t';
    }
    line += path;
    if (o_.longFormat && file.kind) {
        // The reason may name a file beside this one: a break or a tab in
        // that name would split the listing's line or its columns.
        line += '\t';
        for (const char c : file.reason)
            line += c == '\n' || c == '\r' || c == '\t' ? '?' : c;
    }
    line += o_.print0 ? '\0' : '\n';
}

bool Printer::InProtectedPlace(const fernwick::FoundFileRecord& file) {
    if (file.inProtectedPlace)
        return true;
    // The last answer is reused while root and folder stay the same. For files in folders a, a and
    // b under one root, the root is resolved once and the place looked up twice.
    if (!placeOf_ || placeOf_->root != root_ || placeOf_->folder != file.folder) {
        if (!placeOf_ || placeOf_->root != root_)
            placeOf_ = Place{root_, fernwick::ProtectedPlaces::ResolvedRoot(root_), {}, false};
        const std::string absolute = fernwick::ProtectedPlaces::AbsoluteFolder(root_, placeOf_->resolved, file.folder);
        placeOf_->folder.assign(file.folder);
        placeOf_->isProtected = absolute.empty() || places_.Covers(absolute);
    }
    return placeOf_->isProtected;
}

std::string Printer::Checksum(const fernwick::FoundFileRecord& file) {
    // Cleared before any return, so that an earlier file's error is not reported for this one.
    checksumError_.reset();
    if (fernwick::KindOfFound(file.identity.attributes) != fernwick::Kind::File)
        return {};
    // Carried from chunk to chunk: each result seeds the next call, so the chunk sizes do not
    // change the checksum. A partial value is dropped unless the whole read succeeds.
    uint32_t crc = 0;
    const auto outcome =
        reader_.Read(root_, std::string(file.folder), std::string(file.name), file.identity,
                     [&crc](const char* data, std::size_t size) { crc = fernwick::BufferChecksum(data, size, crc); });
    if (outcome.result == fernwick::ReadResult::Stopped)
        return {};
    if (outcome.result != fernwick::ReadResult::Read) {
        checksumError_ = outcome;
        return {};
    }
    return fernwick::ChecksumText(crc);
}

// Needs checksumError_ to be set, since it is dereferenced without a test; Found checks it first.
void Printer::Unchecksummed(const std::string& path) {
    ++unchecksummed_;
    std::fflush(stdout);
    std::fputs("fernwick-scan: cannot read ", stderr);
    WritePath(stderr, path);
    std::fprintf(stderr, ": %s\n", fernwick::Describe(*checksumError_).c_str());
}

} // namespace fernwick::cli

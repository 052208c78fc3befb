/*
 * Reads found files through an open handle and hands over their contents only once that handle
 * proves to be the recorded file. Calls that name a root go through Reach, which remembers the
 * last folder in Way, and then open or look at an entry of it; the call with a whole path leaves
 * Way alone. Both kinds of read end in ReadOpened, which does the checks and the chunked reading.
 * The buffer and Way are shared by the calls without a lock, so one reader must not be used by two
 * threads at once.
 */
#include "FoundFileReader.h"

#include "FoundWay.h"
#include "SystemError.h"
#include "Platform.h"

#include <algorithm>
#include <vector>

namespace fernwick {
namespace {

// What stands under the name now, for the reason it is not read.
const char* KindPhrase(Kind kind) {
    switch (kind) {
    case Kind::Link: return "a link";
    case Kind::Folder: return "a folder";
    case Kind::Other: return "a device, a fifo or a socket";
    case Kind::File:
    case Kind::Unknown: break;
    }
    return "an entry of another kind";
}

} // namespace

// The folder reached last, kept for the files of that folder that follow.
struct cFoundFileReader::Way {
    std::string root, folder;
    platform::ReadFolder reached;
    int error = 0; // why it could not be reached
};

cFoundFileReader::cFoundFileReader() : way_(std::make_unique<Way>()) {}
// Defined here because unique_ptr needs the whole of Way to delete it, and the header only
// declares it.
cFoundFileReader::~cFoundFileReader() = default;

int cFoundFileReader::Reach(const std::string& root, const std::string& folder) {
    Way& way = *way_;
    // A failure is remembered like a success: further files of the same folder get the same error
    // without another try. The last condition covers a Way with neither a handle nor an error, as
    // at the start or after SetReached could not borrow the handle.
    if (way.root != root || way.folder != folder || (!way.reached.IsOpen() && way.error == 0)) {
        way.root = root;
        way.folder = folder;
        // Closed before the path is taken apart, or a folder not below the root would leave the
        // previous folder's handle open under the new names.
        way.reached.Close();
        std::vector<std::string> components;
        way.error =
            ComponentsBelow(root, folder, components) ? way.reached.Reach(root, components) : platform::kNoSuchEntry;
    }
    return way.error;
}

void cFoundFileReader::SetReached(const std::string& root, const std::string& folder, const platform::Folder& open) {
    Way& way = *way_;
    // A handle already open for this folder is kept, and `open` is not used.
    if (way.root == root && way.folder == folder && way.reached.IsOpen())
        return;
    way.root = root;
    way.folder = folder;
    // An error kept from an earlier try would otherwise make Reach refuse the folder without
    // trying. With error 0 and the handle closed, Reach goes by the path.
    way.error = 0;
    // Where it cannot be lent, the next read reaches it by its path.
    if (!open.LendTo(way.reached))
        way.reached.Close();
}

int cFoundFileReader::Open(const std::string& root, const std::string& folder, const std::string& name,
                           platform::ReadHandle& file, platform::EntryStat& now) {
    if (!IsListedName(name))
        return platform::kNoSuchEntry;
    // Has to come before way_->reached is used, which may still be the folder of the previous
    // file.
    if (const int error = Reach(root, folder); error != 0)
        return error;
    return file.OpenIn(way_->reached, name, now);
}

ReadOutcome cFoundFileReader::Read(const std::string& root, const std::string& folder, const std::string& name,
                                   const FoundIdentity& identity, const Chunk& chunk) {
    platform::ReadHandle file;
    platform::EntryStat now;
    if (const int error = Open(root, folder, name, file, now); error != 0)
        return ReadOutcome{ReadResult::Failed, error};
    return ReadOpened(file, now, identity, chunk);
}

ReadOutcome cFoundFileReader::ReadStart(const std::string& root, const std::string& folder, const std::string& name,
                                        const FoundIdentity& identity, std::size_t most, std::string& start) {
    start.clear();
    platform::ReadHandle file;
    platform::EntryStat now;
    if (const int error = Open(root, folder, name, file, now); error != 0)
        return ReadOutcome{ReadResult::Failed, error};
    // With `most` 0 the file is still opened and its identity checked, but nothing is read and
    // `start` stays empty. After a failure or a stop part-way, `start` keeps the pieces that came
    // before.
    return ReadOpened(
        file, now, identity, [&start](const char* data, std::size_t size) { start.append(data, size); }, most);
}

BesideEntry cFoundFileReader::Beside(const std::string& root, const std::string& folder, const std::string& name) {
    BesideEntry beside;
    // Such a name is answered as not there, with error 0.
    if (!IsListedName(name))
        return beside;
    if (const int error = Reach(root, folder); error != 0) {
        beside.error = error;
        return beside;
    }
    platform::EntryStat what;
    if (const int error = way_->reached.StatEntry(name, what); error != 0) {
        // A missing entry is an answer and not an error, while a missing folder, caught at Reach
        // above, is reported as one.
        beside.error = platform::IsNoSuchEntry(error) ? 0 : error;
        return beside;
    }
    beside.exists = true;
    beside.kind = what.kind;
    beside.size = what.size;
    return beside;
}

bool cFoundFileReader::NamesBeside(const std::string& root, const std::string& folder, std::size_t most,
                                   std::vector<std::string>& names, int& error) {
    names.clear();
    error = Reach(root, folder);
    if (error == 0)
        error = way_->reached.ListNames(names, most);
    return error == 0;
}

ReadOutcome cFoundFileReader::Read(const std::string& path, const FoundIdentity& identity, const Chunk& chunk) {
    platform::ReadHandle file;
    platform::EntryStat now;
    if (const int error = file.Open(path, now); error != 0)
        return ReadOutcome{ReadResult::Failed, error};
    return ReadOpened(file, now, identity, chunk);
}

ReadOutcome cFoundFileReader::ReadOpened(platform::ReadHandle& file, const platform::EntryStat& now,
                                         const FoundIdentity& identity, const Chunk& chunk, uint64_t most) {
    // Both checks use what was read from the open handle, so renaming or replacing the entry from
    // here on does not change which file is read. The kind goes first, so that a link or a folder
    // is reported as such and not as Replaced.
    if (now.kind != Kind::File)
        return ReadOutcome{ReadResult::NotAFile, 0, now.kind};
    if (!IsFoundEntry(identity, now.device, now.inode, now.birth))
        return ReadOutcome{ReadResult::Replaced};
    if (!buffer_)
        buffer_ = std::make_unique_for_overwrite<char[]>(kChunkSize);
    // A file that grows while it is read (a log) would otherwise be read for as
    // long as it is written.
    auto remaining = std::min(static_cast<uint64_t>(std::max<int64_t>(now.size, 0)), most);
    // A file of 2.5 MiB comes in pieces of 1 MiB, 1 MiB and 0.5 MiB; with `most` at 1000 it is one
    // piece of at most 1000 bytes. A read that gives less than asked only means another round.
    while (remaining > 0) {
        // Asked before the first piece too, so a stop may come with nothing handed over; an empty
        // file never gets here and answers Read.
        if (stop_ && stop_())
            return ReadOutcome{ReadResult::Stopped};
        std::size_t got = 0;
        if (const int error =
                file.Read(buffer_.get(), static_cast<std::size_t>(std::min<uint64_t>(remaining, kChunkSize)), got);
            error != 0)
            return ReadOutcome{ReadResult::Failed, error};
        if (got == 0)
            break; // it has shrunk since it was opened: what was read is all there is
        chunk(buffer_.get(), got);
        remaining -= got;
    }
    return ReadOutcome{ReadResult::Read};
}

std::string Describe(const ReadOutcome& outcome) {
    switch (outcome.result) {
    case ReadResult::Read: return "read";
    case ReadResult::NotAFile:
        return std::string("it is no longer the file that was found: ") + KindPhrase(outcome.kind) +
               " stands under its name now";
    case ReadResult::Replaced: return "it is no longer the file that was found: another file stands under its name now";
    case ReadResult::Stopped: return "the run was stopped while it was read";
    case ReadResult::Failed: break;
    }
    // Only Failed carries a system error, so every other result has to return its own words above.
    return SystemErrorText(outcome.error);
}

} // namespace fernwick

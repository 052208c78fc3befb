// Reading the contents of a file that a scan found, and only that file. Between
// the walk and the read the name may come to stand for something else: another
// file, a link (which would lead anywhere), a fifo or a device (which would make
// the read wait for a writer, or forever). The entry itself is opened, never
// what a link at the end of the path leads to, opening it waits for nobody, and
// its contents are read only when the open handle is a regular file with the
// identity the scan recorded, so that what is read is what was found.
#pragma once

#include "FoundIdentity.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fernwick {

namespace platform {
class Folder;
class ReadHandle;
struct EntryStat;
} // namespace platform

enum class ReadResult {
    Read,
    NotAFile, // a link, a folder, a device, a fifo or a socket stands under the name now
    Replaced, // another file stands under the name now
    Failed,   // the system refused to open or read it (error says why)
    Stopped,  // the stop asked for (StopWhen) came between two chunks: the rest was not read
};

struct ReadOutcome {
    ReadResult result = ReadResult::Failed;
    int error = 0;             // the system's error number (Failed)
    Kind kind = Kind::Unknown; // what stands under the name now (NotAFile)
};

// What stands beside a found file under another name, looked at without
// following a link.
struct BesideEntry {
    bool exists = false;
    Kind kind = Kind::Unknown; // a link is Kind::Link, never what it leads to
    int64_t size = 0;
    int error = 0; // why it could not be looked at; 0 also when it is not there
};

// Reads found files one after another through one buffer of kChunkSize bytes,
// taken with the first read, so that memory stays bounded whatever their sizes.
class cFoundFileReader {
public:
    // Called with each piece of the contents in order; the bytes stay valid
    // only for the call.
    using Chunk = std::function<void(const char* data, std::size_t size)>;

    cFoundFileReader();
    ~cFoundFileReader();
    cFoundFileReader(const cFoundFileReader&) = delete;
    cFoundFileReader& operator=(const cFoundFileReader&) = delete;

    // Hands the contents of the file at `path` to `chunk`, when it is the
    // regular file that `identity` (cScanDirectories::CurrentFileIdentity)
    // records: the same device and inode (on Windows: volume serial number and
    // file index), and birth time where both know it. At most the length the
    // file had when it was opened is read; a file that shrinks meanwhile gives
    // what could still be read. An empty file calls `chunk` not at all. A read
    // that fails part-way answers Failed after the pieces read before it.
    //
    // The folder of the file is reached from `root` (the scan's root, a link
    // given as the root itself followed, as the walk follows it) down through
    // the folders of `folder` below it, none of them a link: a folder of the
    // tree swapped for a link since the walk leads nowhere else. The handle
    // of the folder is kept for the next file of the same folder. A folder
    // not below the root, or one with "." or ".." on its way, is not read
    // (Failed with ENOENT, or its Windows word).
    ReadOutcome Read(const std::string& root, const std::string& folder, const std::string& name,
                     const FoundIdentity& identity, const Chunk& chunk);
    // The same for a file named by its whole path, its folder taken as the
    // root: links on the way to the folder are followed.
    ReadOutcome Read(const std::string& path, const FoundIdentity& identity, const Chunk& chunk);
    // The first `most` bytes of the found file (all of a shorter one) into
    // `start`, by the same rules as Read: what is not the file found is not
    // read.
    ReadOutcome ReadStart(const std::string& root, const std::string& folder, const std::string& name,
                          const FoundIdentity& identity, std::size_t most, std::string& start);

    // The entry `name` of the found file's folder, reached as Read reaches it.
    BesideEntry Beside(const std::string& root, const std::string& folder, const std::string& name);
    // The names in the found file's folder, at most `most` of them; false
    // (error set) when the folder cannot be reached or listed.
    bool NamesBeside(const std::string& root, const std::string& folder, std::size_t most,
                     std::vector<std::string>& names, int& error);

    // The folder of `folder` below `root` is `open`, a folder the caller holds
    // (the walk, which listed the file): the reads there that follow go
    // through a handle of the reader's own on it, where the system gives one,
    // instead of reaching it by its path again.
    void SetReached(const std::string& root, const std::string& folder, const platform::Folder& open);

    // Asked between two chunks: when it answers true the read ends there
    // (Stopped), so that a stop asked for is not held up by a huge file.
    void StopWhen(std::function<bool()> stop) { stop_ = std::move(stop); }

    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

private:
    struct Way;
    // The folder of `folder` below `root`, reached anew unless it is the one
    // reached last: 0, or why it cannot be.
    int Reach(const std::string& root, const std::string& folder);
    // Opens the entry `name` of the folder reached, without following a link
    // or waiting on a fifo, and reads what it is; 0 or the system's error.
    int Open(const std::string& root, const std::string& folder, const std::string& name, platform::ReadHandle& file,
             platform::EntryStat& now);
    ReadOutcome ReadOpened(platform::ReadHandle& file, const platform::EntryStat& now, const FoundIdentity& identity,
                           const Chunk& chunk, uint64_t most = UINT64_MAX);

    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<Way> way_;
    std::function<bool()> stop_;
};

// A short English phrase for a message: "it is no longer the file that was
// found", or the system's words for the error.
std::string Describe(const ReadOutcome& outcome);

} // namespace fernwick

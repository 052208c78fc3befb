// The system's side of removing a found file (SafeRemove.cpp decides): reach the
// file's folder without following links, read what the entry is now, and delete
// it. Whatever a platform needs to keep the way from changing between the
// reading and the deletion (Windows pins every folder on it, and checks and
// deletes the file through one handle) lives in the PinnedEntry until it goes.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "scanner/platform/ is private to the scanner library; include the scanner's public headers instead"
#endif

#include "FileFacts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::platform {

// How one step of a removal went.
struct Step {
    enum class Result : uint8_t {
        Done,
        Missing,     // the entry, or a folder on the way, does not exist
        NotPlain,    // a folder on the way is a link or a junction
        Unreachable, // the way to the entry failed (error says why)
        Refused,     // the system refused the entry itself (error says why)
    };
    Result result = Result::Done;
    int error = 0;
};

// What an entry is now, read without following a link.
struct EntryFacts {
    uint64_t device = 0;
    uint64_t inode = 0;
    TimeStamp birth; // valid only where the file system keeps it
    Kind kind = Kind::Unknown;
    bool readOnly = false;
};

class PinnedEntry {
public:
    PinnedEntry();
    ~PinnedEntry();
    PinnedEntry(const PinnedEntry&) = delete;
    PinnedEntry& operator=(const PinnedEntry&) = delete;

    // Reaches the folder: `root` as the scan took it (a link given as the root
    // itself followed), then each of `components` below it, none followed.
    Step ReachFolder(const std::string& root, const std::vector<std::string>& components);
    // Takes hold of the entry `name` of that folder and reads its facts.
    Step Open(std::string_view name);
    const EntryFacts& Facts() const { return facts_; }
    // Deletes the entry that Open took hold of.
    Step Delete();

private:
    struct Held;
    std::unique_ptr<Held> held_;
    EntryFacts facts_;
};

// Whether a character separates the folders of a path here.
bool IsSeparator(char c);
// Whether `name` (not empty, not "." or "..", without a separator) can name an
// entry of a folder here: not too long, no stream of another file.
bool IsEntryName(std::string_view name);
// The kind of entry a scan meant by the attribute word it recorded for a file.
Kind KindOfFound(uint32_t attributes);

} // namespace fernwick::platform

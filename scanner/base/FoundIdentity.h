// What a scan recorded of a file it found, by which every later step (a
// check of its kind, a read of its contents, a removal, a report applied)
// knows that the entry it meets is that file and not another under its name.
#pragma once

#include "FileFacts.h"

#include <cstdint>
#include <optional>

namespace fernwick {

// What a scan recorded of a file it reported (cScanDirectories::CurrentFileIdentity).
struct FoundIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t attributes = 0; // the attribute word: 1024 a link, 16 a folder, 4 a device/fifo/socket (POSIX)
    // When the entry came to be, where the file system keeps it. A file deleted
    // and another created under its name may get the same inode number at once;
    // its birth time tells them apart.
    TimeStamp birth;
    // What the scan or a report saw of the file's contents: a file whose size
    // or last write differs has changed since it was listed (a program wrote
    // real work into it, or a new file took the name and its inode number
    // where the file system keeps no birth time), and stays. The scanner's
    // identity of a found file carries both; left out, neither is checked.
    std::optional<int64_t> size = std::nullopt;
    std::optional<TimeStamp> written = std::nullopt;
};

// Whether an entry read now, by its device and inode (on Windows: its volume
// serial number and file index) and its birth time, is the file `identity`
// records. Where either side knows no birth time, device and inode decide.
bool IsFoundEntry(const FoundIdentity& identity, uint64_t device, uint64_t inode, const TimeStamp& birth);

// The kind of entry a found file's attribute word names, as a removal checks
// it: a link, another entry (on POSIX: a device, a fifo or a socket) or a file.
Kind KindOfFound(uint32_t attributes);
// An attribute word that names `kind` to a removal, for a file known only by
// its kind (a report's line): KindOfFound gives `kind` back (Other only where
// the system has such entries).
uint32_t AttributesOfKind(Kind kind);

} // namespace fernwick

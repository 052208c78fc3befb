// What the walk read of a file it found, handed to the found-file stream in
// one value (cFoundFileEvents::Found): everything the window and the command
// line list of a file, so that they need not ask the scanner's properties for
// it one by one.
#pragma once

#include "FileFacts.h"
#include "FoundIdentity.h"
#include "LeftoverKinds.h"

#include <cstdint>
#include <string_view>

namespace fernwick {

// The texts are views into buffers the scanner owns: they are valid for the
// event that hands the record over, and not a moment longer. A listener that
// keeps a file copies what it keeps. While the event runs, the scanner's
// properties of the current file (CurrentFileSize, CurrentFileIdentity,
// CurrentPatternIndex, ...) answer what the record says.
struct FoundFileRecord {
    // The root the walk started from (CurrentRoot), the file's folder and its
    // name, as the found-file events give them: the path is folder, the
    // separator, name.
    std::string_view root;
    std::string_view folder;
    std::string_view name;
    // CurrentFileSize and the times CurrentFileDate / CurrentFileTime give
    // for modes 0, 1 and 2, in UTC; a time the system does not keep is not
    // valid.
    int64_t size = 0;
    TimeStamp written;
    TimeStamp created;
    TimeStamp accessed;
    // CurrentFileIdentity: what tells the file apart from one that may later
    // stand under its name, with its size and last write.
    FoundIdentity identity;
    // CurrentPatternIndex: the first pattern of the list the name matched.
    uint16_t pattern = 0;
    // CurrentFileInProtectedPlace: the file's folder is a protected place or
    // lies below one, by its identity.
    bool inProtectedPlace = false;
    // CurrentFileKind and CurrentFileReason: in a scan of leftover kinds, the
    // kind the file was found to be and why; null and empty otherwise.
    const LeftoverKind* kind = nullptr;
    std::string_view reason;
};

} // namespace fernwick

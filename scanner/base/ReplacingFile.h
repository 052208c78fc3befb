// A file written whole beside its name and then put in place in one step, for
// a file the user saves over whatever stands at the name. Until Commit the
// bytes go to a new file of its own in the same folder, made so that it
// cannot be an entry that stood there before nor lead anywhere through a link;
// Commit renames it over the name. The rename replaces the entry at the name
// itself: a link standing there is replaced, never followed, so nothing is
// ever written through one. Where that entry may not be replaced (another
// user's, in a folder that others may write but only owners remove from, as
// /tmp), Commit fails with the system's reason and the file of its own is
// removed. A failure at any step leaves what stood at the name as it was, and
// nothing half-written under it.
#pragma once

#include "SystemError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fernwick {

class ReplacingFile {
public:
    ReplacingFile() = default;
    // A file not committed is removed.
    ~ReplacingFile() { Cancel(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Makes the new file beside `path`. Refused when a folder stands at the
    // name, or a file that the user may not write (as a save over it would be
    // refused by a program that writes into it); a file that stands there
    // lends the new one its permissions.
    bool Open(const std::string& path);
    // Appends `bytes`; after a failure every later write fails too.
    bool Write(std::string_view bytes);
    // Puts the file in place of whatever stands at the name, once it is on
    // the disk. False, with the new file removed, when it cannot.
    bool Commit();
    // Removes the new file, leaving the name as it was.
    void Cancel();

    // The system's error number of the first failure, 0 when none.
    int Error() const { return error_; }
    // The system's words for Error(); empty when there was no failure.
    std::string ErrorText() const { return error_ ? SystemErrorText(error_) : std::string(); }

private:
    intptr_t folder_ = -1;  // POSIX: the folder's descriptor; Win32: unused
    intptr_t handle_ = -1;  // the new file's descriptor or HANDLE
    std::string name_;      // POSIX: the name in the folder; Win32: the whole path
    std::string temporary_; // the new file's name beside it (Win32: its whole path)
    int error_ = 0;
};

} // namespace fernwick

// A text file opened for appending, one line per write, each handed to the
// system at once (nothing waits in a buffer of ours). A link at the file's own
// name is refused rather than followed, and so is anything but a regular file.
#pragma once

#include "SystemError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fernwick {

class AppendLog {
public:
    AppendLog() = default;
    ~AppendLog() { Close(); }
    AppendLog(const AppendLog&) = delete;
    AppendLog& operator=(const AppendLog&) = delete;

    // Opens `path` for appending, creating it when missing: empty on POSIX,
    // with UTF-8's byte-order mark alone on Windows (a file that exists is
    // appended to as it is).
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != -1; }
    // Writes `line` and the platform's line ending.
    bool AppendLine(std::string_view line);
    void Close();
    // The system's error number of the last failure, 0 when none.
    int Error() const { return error_; }
    // The system's words for Error(), to tell the user why the log cannot be
    // written; empty when there was no failure.
    std::string ErrorText() const { return error_ ? SystemErrorText(error_) : std::string(); }

private:
    intptr_t handle_ = -1;
    int error_ = 0;
};

} // namespace fernwick

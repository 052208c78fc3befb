/*
 * Puts results on standard output and keeps the first failure there, so that one broken stream
 * ends the whole run. Emit records the error, and Stopping lets callers poll for it or for a stop
 * signal. RunStatus turns both into the exit status, so it belongs after the last write.
 */
#include "Output.h"

#include "ConsoleText.h"
#include "StopSignals.h"
#include "SystemError.h"

#include <cerrno>

namespace fernwick::cli {

namespace {

// Why standard output took no more (the system's error number): set by the
// first write that failed, after which the run lists and removes nothing more.
int outputError = 0;

} // namespace

void WritePath(std::FILE* out, const std::string& path) { fernwick::WriteText(out, path); }

bool Emit(const char* data, std::size_t size, bool now) {
    if (outputError != 0)
        return false;
    // Cleared so that a stale value cannot pass for this write's error; a failure that leaves it
    // at 0 is recorded as EIO.
    errno = 0;
    const bool written = fernwick::WriteText(stdout, {data, size}) && (!now || std::fflush(stdout) == 0);
    if (written && !std::ferror(stdout))
        return true;
    outputError = errno != 0 ? errno : EIO;
    if (outputError == EPIPE) {
        fernwick::NoteStop(fernwick::BrokenPipeSignal());
    } else {
        std::fprintf(stderr, "fernwick-scan: standard output cannot be written: %s\n",
                     fernwick::SystemErrorText(outputError).c_str());
    }
    return false;
}

bool Stopping() { return fernwick::StopSignal() != 0 || outputError != 0; }

void OutOfMemory() {
    std::fflush(stdout);
    std::fputs("fernwick-scan: out of memory: the run stopped here\n", stderr);
}

int RunStatus(bool failed) {
    int status = failed || outputError != 0 ? 1 : 0;
    // A stop signal outranks an ordinary failure: signal 2 gives 130 whether or not failed is
    // true.
    if (const int signal = fernwick::StopSignal()) {
        std::fflush(stdout);
        if (signal == fernwick::BrokenPipeSignal() && outputError == EPIPE)
            std::fputs("fernwick-scan: standard output was closed by its reader: the run stopped here\n", stderr);
        else
            std::fputs("fernwick-scan: interrupted: the run stopped here\n", stderr);
        status = 128 + signal;
    }
    std::fflush(stdout);
    return status;
}

} // namespace fernwick::cli

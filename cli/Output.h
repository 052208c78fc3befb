// What every run of fernwick-scan writes its results and its end with:
// standard output, which its reader may leave at any time, and the exit status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace fernwick::cli {

// The path exactly as its bytes are (into a Windows console, as its
// characters: see WriteText).
void WritePath(std::FILE* out, const std::string& path);

// Writes `size` bytes to standard output (into a Windows console, as their
// characters), flushed at once with `now`. False
// when standard output can take no more: its reader went away (EPIPE, which
// ends the run as SIGPIPE does: the signal may be blocked, and Windows sends
// none), or the file it goes to cannot be written.
bool Emit(const char* data, std::size_t size, bool now);

// Whether the run is to end now: a stop signal came, or standard output can
// take no more.
bool Stopping();

// Said when the run ran out of memory: it stopped there.
void OutOfMemory();

// A stop signal ends the run between files: the file in hand finishes, the
// journal is written out, the totals are printed, and the exit status is the
// shell's for the signal (128 + its number).
// How a run that removed files ends: 1 when a file stayed or the journal
// could not be kept, 128 + the signal when a stop signal cut it short (said
// once); standard output flushed before the totals go to standard error.
// A write to standard output that failed ends the run too: with SIGPIPE's
// status when its reader went away, else with 1.
int RunStatus(bool failed);

} // namespace fernwick::cli

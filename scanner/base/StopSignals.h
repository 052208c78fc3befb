// The signals that ask a front end to stop (SIGINT, SIGTERM, SIGHUP and
// SIGPIPE; on Windows Ctrl+C and Ctrl+Break), caught so that the front end can
// finish the file in hand, write out what it keeps, and end between files.
#pragma once

namespace fernwick {

// From now on a stop signal no longer ends the program: it is only noted,
// for StopSignal() to tell. The handler does nothing else. A second SIGINT,
// SIGTERM or SIGHUP ends the program at once (for a run that seems stuck);
// SIGPIPE stays caught, so that a write to a reader that went away fails
// with EPIPE however often it is tried.
void CatchStopSignals();

// 0 while no stop signal has come, else the number of the first one (SIGHUP
// 1, SIGINT 2, SIGPIPE 13, SIGTERM 15; on Windows Ctrl+C counts as 2,
// Ctrl+Break as 15), for an exit status of 128 + that number.
int StopSignal();

// Notes a stop as if signal `number` had come (when none came before): a
// write that failed with EPIPE where the signal was blocked, or on Windows,
// which sends none.
void NoteStop(int number);

// The number of SIGPIPE (13 on Windows too, for the same exit status).
int BrokenPipeSignal();

} // namespace fernwick

// The signals that ask a front end to stop (SIGINT, SIGTERM; on Windows
// Ctrl+C and Ctrl+Break), caught so that the front end can finish the file in
// hand, write out what it keeps, and end between files.
#pragma once

namespace fernwick {

// From now on a stop signal no longer ends the program: it is only noted,
// for StopSignal() to tell. The handler does nothing else.
void CatchStopSignals();

// 0 while no stop signal has come, else the number of the first one (SIGINT
// 2, SIGTERM 15; on Windows Ctrl+C counts as 2, Ctrl+Break as 15), for an
// exit status of 128 + that number.
int StopSignal();

} // namespace fernwick

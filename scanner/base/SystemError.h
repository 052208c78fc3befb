// The system's own words for one of its error numbers: errno on POSIX, a
// GetLastError code on Windows, as RemoveOutcome and AppendLog keep them.
#pragma once

#include <string>

namespace fernwick {

// One line, without a trailing newline or full stop; "error N" when the system
// has no text for the number.
std::string SystemErrorText(int error);

} // namespace fernwick

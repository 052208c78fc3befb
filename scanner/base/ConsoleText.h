// Text for the user on standard output and standard error: UTF-8 bytes, shown
// as they are in a Windows console whatever its code page.
#pragma once

#include <cstdio>
#include <string_view>

namespace fernwick {

// Writes UTF-8 `text` to `out` (standard output or standard error). Into a
// Windows console it goes as the console's own characters (UTF-16), so that
// every name shows whatever the console's code page; to a pipe, a file or any
// POSIX terminal, the bytes exactly as they are, through `out`'s buffer. False
// when not all of it was written, errno saying why.
bool WriteText(std::FILE* out, std::string_view text);

// A window program on Windows has no standard output of its own when it is
// typed at a console prompt: it then writes into the console of the program
// that started it, when there is one. Standard streams that lead somewhere
// already (a pipe, a file) are kept. Elsewhere nothing to do.
void UseParentConsoleForOutput();

} // namespace fernwick

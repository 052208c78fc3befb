// The program's arguments, as a front end's main() should read them.
#pragma once

#include <string>
#include <vector>

namespace fernwick {

// The arguments after the program's name, as UTF-8. POSIX hands them through
// as bytes; Windows gives main() the ANSI code page's text, so they are read
// wide.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The folder of the running program's own file, as UTF-8 (where the data it
// ships is found, as for an installed program); empty when the system does
// not tell.
std::string ProgramFolder();

} // namespace fernwick

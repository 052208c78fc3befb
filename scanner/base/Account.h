// Who runs the program, as the system's account database knows them.
#pragma once

#include <string>

namespace fernwick {

// The name of the account the program runs under; empty when the system has no
// entry for it (a container's made-up user id, say).
std::string AccountName();

} // namespace fernwick

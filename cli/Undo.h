// fernwick-scan --undo: the files of the last removal put back from the Trash.
#pragma once

#include "Options.h"

namespace fernwick::cli {

// --undo: each file of the last removal's journal goes back to its place, if
// it safely can; what stays in the Trash for a reason that may pass (its place
// taken, its folder gone, its Trash out of reach) stays in the journal for
// another try, and so does what a stop signal left untried. The files are
// printed as they come and not kept: an undo of millions of files holds none.
int Undo(const Options& o);

} // namespace fernwick::cli

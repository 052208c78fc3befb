// fernwick-scan --apply: the files of a --json report removed, each only if it
// is still the file the report names.
#pragma once

#include "Options.h"

namespace fernwick::cli {

// The exit status of the run (see Usage).
int Apply(const Options& o);

} // namespace fernwick::cli

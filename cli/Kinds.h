// fernwick-scan's leftover kinds: the catalogues read, the kinds --kinds
// chooses, and the table of --list-kinds.
#pragma once

#include "LeftoverKinds.h"
#include "Options.h"

#include <optional>
#include <vector>

namespace fernwick::cli {

// The catalogues of leftover kinds: the one shipped for this system, found
// from the program's own folder as an installed program finds it, and the
// administrator's own. What is wrong with one is named on standard error as
// a warning, also with -q (the kinds of a catalogue left out are not looked
// for, which a cron job's mail should tell), and never fails the run: the
// kinds of the other catalogues are used as they are.
cKindCatalogues Catalogues();

// The kinds that --kinds names, in the catalogues' order (a name that
// several kinds match is judged by the first), or every kind for "all" and
// by default. Nothing, and the id named, for an id that no catalogue holds.
std::optional<std::vector<LeftoverKind>> ChosenKinds(const Options& o, const cKindCatalogues& catalogues);

// --list-kinds: a table of the kinds known, in the order a name is judged
// by them, each with the catalogue and line it was read from.
int ListKinds();

} // namespace fernwick::cli

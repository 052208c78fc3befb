// Ranks of texts in the user's locale collation, ignoring case: what QCollator
// with Qt::CaseInsensitive says, fast enough for a million file names.
//
// Comparing two texts through QCollator costs as much as building a sort key;
// a list view sorted by name would compare about twenty million pairs. Each text
// is therefore turned into its collation key once, the keys are kept side by
// side in one buffer, and only the keys are sorted. Where Qt collates through
// ICU, so do the keys here, set up as QCollator sets up its collator; elsewhere
// QCollator's own sort keys are used.
#pragma once

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fernwick {

// For each of the `count` texts (text(i) gives text i), its rank: texts the
// collation holds equal share a rank, and ranks ascend in collation order from
// 0. `ranks` (the number of different ranks) is set too.
std::vector<uint32_t> CollationRanks(const QLocale& locale, std::size_t count,
                                     const std::function<QString(std::size_t)>& text, uint32_t& ranks);

} // namespace fernwick

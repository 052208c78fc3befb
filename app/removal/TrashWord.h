// Which word the window's texts use for the place removed files go to: the
// system's own (the scanner's kTrashName), "Trash" on a freedesktop.org
// desktop, "Recycle Bin" on Windows. Each such text is written out in both
// forms, so that both stay translatable, and picked here.
#pragma once

#include "RemovalValues.h"

namespace fernwick {

// Whether removed files go to the Recycle Bin, as on Windows.
inline bool TrashIsRecycleBin() { return kTrashName == "Recycle Bin"; }

// The text that names the Trash in the system's own word.
template <typename Text>
Text InTrashWord(Text trash, Text recycleBin) {
    return TrashIsRecycleBin() ? recycleBin : trash;
}

} // namespace fernwick

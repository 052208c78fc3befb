// How every step after a scan reads the way to a found file: the scan's root,
// the folders below it, the file's name. Shared by the reader of found files,
// the removal and the undo, which must agree on what leads only down from the
// root.
#pragma once

#ifndef FERNWICK_SCANNER_INTERNAL
#error "FoundWay.h is private to the scanner library"
#endif

#include "FileFacts.h"

#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

// A name from a listing is one entry: no separator, no way up or sideways.
bool IsListedName(std::string_view name);

// The folders of `folder` below `root`; false when it is not below it, or when
// a component would lead anywhere but down.
bool ComponentsBelow(const std::string& root, const std::string& folder, std::vector<std::string>& out);

} // namespace fernwick

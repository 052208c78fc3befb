/*
 * Moves the record to a new entry, details unread.
 */
#include "CurrentEntry.h"

namespace fernwick {

void CurrentEntry::Set(std::string_view name, fernwick::Kind kind, const platform::Folder* folder) {
    name_.assign(name);
    kind_ = kind;
    folder_ = folder;
    // With a null folder, Details() would otherwise return the previous entry's.
    stat_ = {};
    any_ = true;
}

} // namespace fernwick

/*
 * Makes and removes folder links and switches the read-only attribute for the removal tests on
 * Windows.
 */
#include "RemovalPlatform.h"

#include "Win32Fixture.h"

namespace fernwick::test {

// No file link is made here, so callers must check the result before they rely on one.
bool LinkFile(const std::filesystem::path&, const std::filesystem::path&) { return false; }

bool LinkFolder(const std::filesystem::path& link, const std::filesystem::path& target) {
    return MakeFolderLink(link, target);
}

void UnlinkFolder(const std::filesystem::path& link) { RemoveFolderLink(link); }

void SetReadOnly(const std::filesystem::path& file, bool readOnly) {
    ::SetFileAttributesW(file.wstring().c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

} // namespace fernwick::test

#include "RemovalPlatform.h"

#include "Win32Fixture.h"
#include "win32_recycle.h"

#include <cstdlib>

namespace fernwick::test {

bool LinkFile(const std::filesystem::path&, const std::filesystem::path&) { return false; }

bool LinkFolder(const std::filesystem::path& link, const std::filesystem::path& target) {
    return MakeFolderLink(link, target);
}

void UnlinkFolder(const std::filesystem::path& link) { RemoveFolderLink(link); }

void SetReadOnly(const std::filesystem::path& file, bool readOnly) {
    ::SetFileAttributesW(file.wstring().c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

// The Recycle Bin is the system's; the journal lives in a folder of the test's
// own.
struct TestTrash::Held {
    TempTree tree;
};

TestTrash::TestTrash() : held_(new Held) {
    // Wine makes its Trash in $XDG_DATA_HOME, but not that folder itself;
    // without it, Wine has no Recycle Bin at all.
    const char* data = std::getenv("XDG_DATA_HOME");
    std::error_code ec;
    if (UnderWine() && data && *data == '/')
        fs::create_directories(DosPath(data), ec);
}

TestTrash::~TestTrash() = default;

fs::path TestTrash::FileAt(const TrashPlace& place) const { return fs::u8path(place.base) / fs::u8path(place.name); }

static std::wstring InfoFile(const TrashPlace& place) {
    return platform::win32::RecycleInfoFile(fs::u8path(place.base).wstring(), fs::u8path(place.name).wstring());
}

bool TestTrash::HasInfoFile(const TrashPlace& place) const {
    const std::wstring info = InfoFile(place);
    return !info.empty() && fs::exists(fs::symlink_status(fs::path(info)));
}

std::string TestTrash::JournalFolder() const { return held_->tree.Path("data/fernwick/journals"); }

void TestTrash::Empty(const TrashPlace& place) const {
    if (place.Empty())
        return;
    std::error_code ec;
    fs::remove(FileAt(place), ec);
    if (const std::wstring info = InfoFile(place); !info.empty())
        fs::remove(fs::path(info), ec);
}

} // namespace fernwick::test

/*
 * Gives the removal tests POSIX links, permissions and a Trash of their own. TestTrash sets up a
 * data folder in a temporary tree, and its other methods find a trashed item from the TrashPlace
 * they are given: the content under files, its record under info.
 */
#include "RemovalPlatform.h"

#include "ScanFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fernwick::test {

bool LinkFile(const std::filesystem::path& link, const std::filesystem::path& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool LinkFolder(const std::filesystem::path& link, const std::filesystem::path& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

void UnlinkFolder(const std::filesystem::path& link) { ::unlink(link.c_str()); }

void SetReadOnly(const std::filesystem::path& file, bool readOnly) { ::chmod(file.c_str(), readOnly ? 0444 : 0644); }

// A user's data folder of the test's own, on the file system the test trees
// are made on: its Trash is the home Trash.
struct TestTrash::Held {
    // Must stay above xdg, whose initializer calls tree.Path; destruction runs in reverse, so xdg
    // goes while the tree still exists.
    TempTree tree;
    EnvVar xdg{"XDG_DATA_HOME", tree.Path("data")};
};

TestTrash::TestTrash() : held_(new Held) { fs::create_directories(held_->tree.Path("data")); }

TestTrash::~TestTrash() = default;

static fs::path TrashFolder(const TrashPlace& place) { return fs::path(place.base) / place.within; }

fs::path TestTrash::FileAt(const TrashPlace& place) const { return TrashFolder(place) / "files" / place.name; }

// symlink_status doesn't follow links, so a dangling link still counts as present.
bool TestTrash::HasInfoFile(const TrashPlace& place) const {
    return fs::exists(fs::symlink_status(TrashFolder(place) / "info" / (place.name + ".trashinfo")));
}

std::string TestTrash::JournalFolder() const { return held_->tree.Path("data/fernwick/journals"); }

// Errors land in ec and are dropped, so an entry already gone is fine.
void TestTrash::Empty(const TrashPlace& place) const {
    std::error_code ec;
    fs::remove(FileAt(place), ec);
    fs::remove(TrashFolder(place) / "info" / (place.name + ".trashinfo"), ec);
}

} // namespace fernwick::test

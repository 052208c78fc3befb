// Shared pieces of the read-ahead tests, on either platform: a listener that
// records everything it can learn, a walk of a tree with one number of threads,
// and trees for the threads to read.
#pragma once

#include "ScanFixture.h"

#include "Platform.h"

#include <chrono>
#include <thread>

namespace fernwick::test {

using namespace std::chrono_literals;

// A folder changed within the last tick of the clock is never read ahead, so a
// tree made just now would be walked by the walk alone.
inline void Settle() {
    std::this_thread::sleep_for(std::chrono::nanoseconds(platform::Folder::kSettledNanoseconds) + 50ms);
}

// Everything a listener can learn, in order: events with the current entry's
// details and the counters as they stand, unreadable folders, the end. Paths
// are relative to the root, with "/" between names on every platform.
class FullRecorder : public cScanDirectoriesEvents {
public:
    FullRecorder(cScanDirectories& s, std::string root) : s_(s), root_(std::move(root)) {}

    void CurrentFile(std::string& File, std::string& Path, bool& Delete) override {
        events.push_back("F " + Relative(Path) + "/" + File + Details());
        if (onFile)
            onFile(File, Path, Delete);
    }
    void CurrentFolder(std::string& Path, bool& Cancel, bool& Delete) override {
        events.push_back("D " + Relative(Path) + Details());
        if (onFolder)
            onFolder(Path, Cancel, Delete);
    }
    void FolderUnreadable(const std::string& Path, int Error) override {
        events.push_back("U " + Relative(Path) + " " + std::to_string(Error));
    }
    void DoneScanning(int32_t& TotalFolders, int32_t& TotalFiles) override {
        events.push_back("E " + std::to_string(TotalFolders) + " " + std::to_string(TotalFiles) + " " +
                         std::to_string(s_.FileDeleted()) + std::to_string(s_.FolderDeleted()));
    }

    std::string Relative(const std::string& path) const {
        if (path == root_)
            return ".";
        if (path.rfind(root_, 0) != 0 || path.size() <= root_.size() || path[root_.size()] != kSeparator)
            return path;
        std::string rel = path.substr(root_.size() + 1);
        std::replace(rel.begin(), rel.end(), kSeparator, '/');
        return rel;
    }

    std::vector<std::string> events;
    std::function<void(std::string&, std::string&, bool&)> onFile;
    std::function<void(std::string&, bool&, bool&)> onFolder;

private:
    std::string Details() const {
        const FoundIdentity id = s_.CurrentFileIdentity();
        return " [" + s_.CurrentFileScanned().substr(0, s_.CurrentFileScanned().find('\0')) + " " +
               std::to_string(s_.CurrentFileSize()) + " " + std::to_string(s_.CurrentFileAttribute()) + " " +
               std::to_string(id.inode) + " " + std::to_string(s_.CurrentFileWritten().seconds) + " " +
               std::to_string(s_.TotalFolders()) + "/" + std::to_string(s_.TotalFiles()) + "]";
    }

    cScanDirectories& s_;
    std::string root_;
};

struct WalkSetup {
    std::string filter = "*.tmp|*.bak|~*";
    int16_t depth = 0;
    bool subfolders = true;
    std::vector<std::string> excluded; // below the root
    std::vector<std::string> managed;  // ManagedTrees' entries, as they are
    // Files matching this are deleted in their event, and empty folders whose
    // name starts with it in theirs.
    std::string deleteFiles, deleteFolders;
    // The listener promises to leave the files alone: the threads do the
    // whole work of each folder and the walk plays it back.
    bool leaveFilesAlone = false;
};

inline WalkSetup TmpFiles() {
    WalkSetup setup;
    setup.filter = "*.tmp";
    return setup;
}

struct Result {
    std::vector<std::string> events;
    int64_t readAhead = 0, takenOver = 0;
};

inline Result WalkTree(const std::string& root, int threads, const WalkSetup& setup,
                       const std::function<void(FullRecorder&, cScanDirectories&)>& hook = {}) {
    cScanDirectories s;
    FullRecorder rec(s, root);
    s.SetListener(&rec);
    s.SetStartPath(root);
    s.SetFilter(setup.filter);
    s.SetScanDeep(setup.depth);
    s.SetSubDirectories(setup.subfolders);
    s.SetThreads(threads);
    s.SetEventsLeaveFilesAlone(setup.leaveFilesAlone);
    std::vector<std::string> excluded;
    for (const auto& e : setup.excluded)
        excluded.push_back((fs::path(root) / fs::u8path(e)).make_preferred().string());
    s.SetExcludedFolders(excluded);
    s.SetManagedTreesLeftOut(ManagedTrees(setup.managed));
    if (!setup.deleteFiles.empty())
        rec.onFile = [&](std::string& file, std::string&, bool& del) {
            del = file.find(setup.deleteFiles) != std::string::npos;
        };
    if (!setup.deleteFolders.empty())
        rec.onFolder = [&](std::string& path, bool&, bool& del) {
            const auto slash = path.rfind(kSeparator);
            del = path.compare(slash + 1, setup.deleteFolders.size(), setup.deleteFolders) == 0;
        };
    if (hook)
        hook(rec, s);
    s.BeginScanning();
    return {rec.events, s.FoldersReadAhead(), s.FoldersTakenOver()};
}

// A tree of `width` folders per level, `levels` deep, each with a few files
// that match and a few that do not.
inline void MakeWide(const fs::path& root, int width, int levels, const std::string& prefix = "") {
    if (levels == 0)
        return;
    for (int i = 0; i < width; ++i) {
        const fs::path folder = root / (prefix + "d" + std::to_string(i));
        fs::create_directory(folder);
        for (const char* name : {"a.tmp", "b.txt", "~c", "d.bak", "e.doc"})
            std::ofstream(folder / name) << folder.string().size() % 7 << name;
        MakeWide(folder, width, levels - 1);
    }
}

} // namespace fernwick::test

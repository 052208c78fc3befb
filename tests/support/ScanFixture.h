// Shared pieces of the scanner tests: a tree made in a temporary folder from a
// list of names, a listener that records what it hears, and a pump driven by the
// test.
#pragma once

#include "SafeRemove.h"
#include "cScanDirectories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace fernwick::test {

namespace fs = std::filesystem;

// Sets an environment variable for a test, and puts back what was there.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(name, value.c_str());
    }
    ~EnvVar() {
        if (old_)
            Set(name_, old_->c_str());
        else
            Unset(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
#ifdef _WIN32
    // _putenv_s sets the process's environment too, where the scanner reads it.
    static void Set(const char* name, const char* value) { _putenv_s(name, value); }
    static void Unset(const char* name) { _putenv_s(name, ""); }
#else
    static void Set(const char* name, const char* value) { setenv(name, value, 1); }
    static void Unset(const char* name) { unsetenv(name); }
#endif

    const char* name_;
    std::optional<std::string> old_;
};

// The names in a folder, sorted; none when it cannot be read.
inline std::vector<std::string> EntryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary folder, removed with everything in it when the test ends.
class TempTree {
public:
    TempTree() {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("fernwick-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_);
    }
    explicit TempTree(std::initializer_list<std::string> entries) : TempTree() { Add(entries); }
    ~TempTree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // "a/b/" makes a folder, "a/b.tmp" a file (and its folders); "name=text"
    // gives the file that content.
    void Add(std::initializer_list<std::string> entries) {
        for (const auto& e : entries) {
            const auto eq = e.find('=');
            const std::string name = e.substr(0, eq);
            const fs::path p = root_ / fs::u8path(name);
            if (!name.empty() && name.back() == '/') {
                fs::create_directories(p);
                continue;
            }
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << (eq == std::string::npos ? std::string() : e.substr(eq + 1));
        }
    }

    const fs::path& Root() const { return root_; }
    std::string Path() const { return root_.string(); }
    std::string Path(const std::string& rel) const { return (root_ / fs::u8path(rel)).string(); }
    bool Exists(const std::string& rel) const { return fs::exists(fs::symlink_status(root_ / fs::u8path(rel))); }

private:
    fs::path root_;
};

// Records every event as text: "D <path>" for a folder, "F <path>" for a file
// (the full name), "E <folders> <files>" for the end. Paths are relative to the
// root, "." for the root itself. Handlers can be hooked to answer.
class Recorder : public cScanDirectoriesEvents {
public:
    explicit Recorder(std::string root) : root_(std::move(root)) {}

    void CurrentFile(std::string& File, std::string& Path, bool& Delete) override {
        events.push_back("F " + Relative(Path + kSeparator + File));
        if (onFile)
            onFile(File, Path, Delete);
    }
    void CurrentFolder(std::string& Path, bool& Cancel, bool& Delete) override {
        events.push_back("D " + Relative(Path));
        if (onFolder)
            onFolder(Path, Cancel, Delete);
    }
    void DoneScanning(int32_t& TotalFolders, int32_t& TotalFiles) override {
        events.push_back("E " + std::to_string(TotalFolders) + " " + std::to_string(TotalFiles));
        ++done;
        if (onDone)
            onDone(TotalFolders, TotalFiles);
    }

    // The events of one kind ("F", "D"), sorted: the walk follows the file
    // system's listing order.
    std::vector<std::string> Sorted(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(kind + " ", 0) == 0)
                out.push_back(e.substr(kind.size() + 1));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string Relative(const std::string& path) const {
        if (path == root_)
            return ".";
        if (path.rfind(root_, 0) == 0 && path.size() > root_.size() && path[root_.size()] == kSeparator) {
            std::string rel = path.substr(root_.size() + 1);
            std::replace(rel.begin(), rel.end(), kSeparator, '/');
            return rel;
        }
        return path;
    }

    std::vector<std::string> events;
    int done = 0;
    std::function<void(std::string&, std::string&, bool&)> onFile;
    std::function<void(std::string&, bool&, bool&)> onFolder;
    std::function<void(int32_t&, int32_t&)> onDone;

private:
    std::string root_;
};

// A pump the test drives: hooks run on each pass and on each wait of a pause.
class FakePump : public cMessagePump {
public:
    void RunPending() override {
        ++passes;
        if (onPass)
            onPass();
    }
    void WaitForMore() override {
        ++waits;
        if (onWait)
            onWait();
    }
    int passes = 0;
    int waits = 0;
    std::function<void()> onPass;
    std::function<void()> onWait;
};

inline std::vector<std::string> Strings(std::initializer_list<const char*> list) {
    std::vector<std::string> v(list.begin(), list.end());
    std::sort(v.begin(), v.end());
    return v;
}

// What a scan recorded of a file it reported, as the window keeps it for removal.
struct Found {
    std::string root, folder, name;
    FoundIdentity id;
};

// Scans `root` and records every reported file, by its path below the root.
inline std::map<std::string, Found> ScanFor(const std::string& root, const std::string& filter = "*") {
    cScanDirectories s;
    Recorder rec(root);
    std::map<std::string, Found> found;
    rec.onFile = [&](std::string& file, std::string& path, bool&) {
        found[rec.Relative(path + kSeparator + file)] = Found{s.CurrentRoot(), path, file, s.CurrentFileIdentity()};
    };
    s.SetListener(&rec);
    s.SetFilter(filter);
    s.SetStartPath(root);
    s.BeginScanning();
    return found;
}

} // namespace fernwick::test

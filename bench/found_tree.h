// A tree in which every file is found: empty files named "*.tmp" (matched by one
// pattern of the default list, so each is reported once), spread evenly over
// leaf folders grouped a hundred to a parent folder. Used by make_found_tree and
// by the window benchmarks, which make such trees again between rounds.
//
//   ROOT/g000/folder-é 00000/report_000000.tmp
//
// A sixth of the names, and of the folder names, hold a letter outside ASCII, so
// that the window's texts are decoded from UTF-8 as on a user's disk.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fernwick::bench {

struct FoundTreeTotals {
    uint64_t folders = 0; // every folder below the root, groups included
    uint64_t files = 0;
};

namespace found_tree_detail {

constexpr std::array<const char*, 12> kWords = {"report", "draft",  "cache",     "session", "résumé", "backup",
                                                "export", "Straße", "thumbnail", "setup",   "写真",   "index"};

inline std::string Number(uint64_t n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(n));
    return buf;
}

[[noreturn]] inline void Fail(const char* what, const std::string& name) {
    throw std::runtime_error(std::string(what) + " " + name + ": " + std::strerror(errno));
}

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

} // namespace found_tree_detail

// Makes ROOT (which must not exist) with `files` files over `folders` leaf
// folders. Throws std::runtime_error on any failure.
inline FoundTreeTotals MakeFoundTree(const std::string& root, uint64_t files, uint64_t folders) {
    using namespace found_tree_detail;
    if (folders == 0)
        throw std::runtime_error("a found tree needs at least one folder");
    constexpr uint64_t kPerGroup = 100;
    if (::mkdir(root.c_str(), 0755) != 0)
        Fail("cannot create", root);
    const Fd top(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.fd < 0)
        Fail("cannot open", root);
    FoundTreeTotals totals;
    uint64_t serial = 0;
    for (uint64_t group = 0; group * kPerGroup < folders; ++group) {
        const std::string groupName = "g" + Number(group, 3);
        if (::mkdirat(top.fd, groupName.c_str(), 0755) != 0)
            Fail("cannot create folder", groupName);
        ++totals.folders;
        const Fd g(::openat(top.fd, groupName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (g.fd < 0)
            Fail("cannot open folder", groupName);
        for (uint64_t leaf = group * kPerGroup; leaf < folders && leaf < (group + 1) * kPerGroup; ++leaf) {
            const std::string leafName = std::string("folder-") + kWords[leaf % kWords.size()] + " " + Number(leaf, 5);
            if (::mkdirat(g.fd, leafName.c_str(), 0755) != 0)
                Fail("cannot create folder", leafName);
            ++totals.folders;
            const Fd f(::openat(g.fd, leafName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (f.fd < 0)
                Fail("cannot open folder", leafName);
            // The files of leaf k: an even share, the remainder going to the first leaves.
            const uint64_t count = files / folders + (leaf < files % folders ? 1 : 0);
            for (uint64_t k = 0; k < count; ++k, ++serial) {
                const std::string name = std::string(kWords[serial % kWords.size()]) + "_" + Number(serial, 7) + ".tmp";
                if (::mknodat(f.fd, name.c_str(), S_IFREG | 0644, 0) != 0)
                    Fail("cannot create file", name);
                ++totals.files;
            }
        }
    }
    return totals;
}

} // namespace fernwick::bench

// make_bounds_tree: builds the trees of the walk's memory benchmark, once.
//
//   make_bounds_tree flat FOLDER --entries N [--found-every K]
//   make_bounds_tree chain FOLDER --depth N [--files F]
//
// FOLDER must not exist yet. "flat" makes one folder, FOLDER/files, of N empty
// files named "entry-0000000.dat", every K-th of them (default 100)
// "entry-0000000.tmp" instead, so that -f '*.tmp' finds N/K of them and -f '*'
// every one. A scan of FOLDER meets the big folder as a subfolder (which
// threads may read whole), a scan of FOLDER/files as its root (which the walk
// reads itself). "chain"
// makes N folders each inside the last (FOLDER/d/d/d/...), with F empty files
// in each level (default 0): "a.tmp", then "b.dat", "c.dat", ...; with F > 0,
// -f '*.tmp' finds one file a level. The chain's paths run far beyond PATH_MAX,
// so everything is made relative to an open handle on the folder above.
//
// On stdout: one summary line.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ParseCount(const char* text, uint64_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

[[noreturn]] void Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "make_bounds_tree: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

int MakeRoot(const char* root) {
    if (::mkdir(root, 0755) != 0)
        Fail("cannot make", root);
    const int fd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open", root);
    return fd;
}

void MakeFile(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot make", name);
    ::close(fd);
}

int MakeFlat(const char* root, uint64_t entries, uint64_t foundEvery) {
    const int top = MakeRoot(root);
    if (::mkdirat(top, "files", 0755) != 0)
        Fail("cannot make the folder files in", root);
    const int dir = ::openat(top, "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        Fail("cannot open the folder files in", root);
    ::close(top);
    uint64_t found = 0;
    char name[64];
    for (uint64_t i = 0; i < entries; ++i) {
        const bool isFound = foundEvery > 0 && i % foundEvery == 0;
        std::snprintf(name, sizeof name, "entry-%07llu.%s", static_cast<unsigned long long>(i),
                      isFound ? "tmp" : "dat");
        MakeFile(dir, name);
        found += isFound;
    }
    ::close(dir);
    std::printf("a folder of %llu files, %llu named *.tmp\n", static_cast<unsigned long long>(entries),
                static_cast<unsigned long long>(found));
    return 0;
}

int MakeChain(const char* root, uint64_t depth, uint64_t files) {
    int dir = MakeRoot(root);
    char name[32];
    for (uint64_t level = 0; level < depth; ++level) {
        if (::mkdirat(dir, "d", 0755) != 0)
            Fail("cannot make the folder at level", std::to_string(level + 1));
        const int next = ::openat(dir, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            Fail("cannot open the folder at level", std::to_string(level + 1));
        ::close(dir);
        dir = next;
        for (uint64_t f = 0; f < files; ++f) {
            if (f == 0)
                std::snprintf(name, sizeof name, "a.tmp");
            else
                std::snprintf(name, sizeof name, "b%llu.dat", static_cast<unsigned long long>(f));
            MakeFile(dir, name);
        }
    }
    ::close(dir);
    std::printf("a chain of %llu nested folders, %llu files in each (%llu named *.tmp)\n",
                static_cast<unsigned long long>(depth), static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(files > 0 ? depth : 0));
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: make_bounds_tree flat FOLDER --entries N [--found-every K]\n"
                         "       make_bounds_tree chain FOLDER --depth N [--files F]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string_view shape = argv[1];
    const char* root = argv[2];
    if ((shape != "flat" && shape != "chain") || std::string_view(root).starts_with("-"))
        return Usage();
    uint64_t entries = 0, foundEvery = 100, depth = 0, files = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string_view a = argv[i];
        uint64_t* target = shape == "flat" && a == "--entries"       ? &entries
                           : shape == "flat" && a == "--found-every" ? &foundEvery
                           : shape == "chain" && a == "--depth"      ? &depth
                           : shape == "chain" && a == "--files"      ? &files
                                                                     : nullptr;
        if (!target)
            return Usage();
        if (i + 1 >= argc || !ParseCount(argv[++i], *target)) {
            std::fprintf(stderr, "make_bounds_tree: %s needs a number\n", argv[i - 1]);
            return 2;
        }
    }
    if (shape == "flat")
        return entries > 0 ? MakeFlat(root, entries, foundEvery) : Usage();
    return depth > 0 ? MakeChain(root, depth, files) : Usage();
}

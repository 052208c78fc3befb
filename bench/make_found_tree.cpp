// make_found_tree: builds the tree of the window-scan benchmark, once.
//
//   make_found_tree FOLDER [--files N] [--folders N]
//
// FOLDER must not exist yet. N files (default 1,000,000), all empty and all named
// "*.tmp", spread evenly over N leaf folders (default 20,000), a hundred leaves
// to a group folder: every file is found by the default pattern list, once. On
// stdout: one summary line.
#include "found_tree.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool ParseCount(const char* text, uint64_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

int main(int argc, char** argv) {
    const char* root = nullptr;
    uint64_t files = 1000000, folders = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        uint64_t* target = a == "--files" ? &files : a == "--folders" ? &folders : nullptr;
        if (target) {
            if (i + 1 >= argc || !ParseCount(argv[++i], *target)) {
                std::fprintf(stderr, "make_found_tree: %s needs a number\n", argv[i - 1]);
                return 2;
            }
        } else if (!root && !a.starts_with("-")) {
            root = argv[i];
        } else {
            root = nullptr;
            break;
        }
    }
    if (!root || folders < 1) {
        std::fprintf(stderr, "usage: make_found_tree FOLDER [--files N] [--folders N]\n");
        return 2;
    }
    try {
        const auto totals = fernwick::bench::MakeFoundTree(root, files, folders);
        std::printf("%llu folders, %llu files, all named *.tmp\n", static_cast<unsigned long long>(totals.folders),
                    static_cast<unsigned long long>(totals.files));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_found_tree: %s\n", e.what());
        return 1;
    }
    return 0;
}

// make_tree: builds the benchmark tree of the folder-walk benchmark, once.
//
//   make_tree FOLDER [--folders N] [--files N] [--seed S]
//
// FOLDER must not exist yet. The tree has N folders (default 60,000, FOLDER
// itself included) and N files (default 940,000), all empty: about a million
// entries, shaped like a real disk: deep source trees next to broad photo and
// document folders, a few folders with thousands of files and many with none,
// hidden files, upper-case and non-ASCII names. About 2% of the files carry a
// junk name that the default pattern list matches, a few of them twice (a
// "~WRL0001.tmp" matches "~*.*" and "*.tmp"); no folder name matches any.
//
// The same seed always makes the same tree (the generator below is our own, not
// the standard library's distributions, whose output may change between
// versions). On stdout: one summary line.
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

struct Rng {
    uint64_t state;
    uint64_t Next() { // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    bool Chance(double p) { return Unit() < p; }
    template <std::size_t N>
    const char* Pick(const std::array<const char*, N>& a) {
        return a[Below(N)];
    }
};

enum Theme { Code, Photos, Documents, Music, System, kThemes };

// Names a user's disk is full of. None of them (nor any extension below) matches
// the default junk patterns.
constexpr std::array<const char*, 40> kWords = {
    "main",   "util",      "parser",  "config",  "handler",  "index",  "server", "client",   "model",  "view",
    "report", "invoice",   "budget",  "notes",   "summary",  "draft",  "letter", "contract", "plan",   "agenda",
    "data",   "cache",     "session", "profile", "settings", "module", "widget", "engine",   "render", "stream",
    "résumé", "Übersicht", "año",     "café",    "naïve",    "projet", "Straße", "häfen",    "写真",   "メモ"};
constexpr std::array<const char*, 24> kCodeExt = {".c",   ".h",    ".cpp",  ".hpp",  ".py",  ".js",  ".ts",  ".rs",
                                                  ".go",  ".java", ".o",    ".json", ".md",  ".txt", ".sh",  ".cmake",
                                                  ".yml", ".xml",  ".html", ".css",  ".map", ".d",   ".pyc", ".class"};
constexpr std::array<const char*, 8> kCodeBare = {"Makefile",   "README",     "LICENSE",      "CMakeLists.txt",
                                                  ".gitignore", "Dockerfile", "package.json", ".editorconfig"};
constexpr std::array<const char*, 10> kPhotoExt = {".JPG", ".jpg", ".jpeg", ".png", ".HEIC",
                                                   ".CR2", ".mov", ".MP4",  ".gif", ".webp"};
constexpr std::array<const char*, 12> kDocExt = {".pdf", ".docx", ".xlsx", ".pptx", ".odt", ".ods",
                                                 ".txt", ".rtf",  ".csv",  ".doc",  ".xls", ".epub"};
constexpr std::array<const char*, 6> kMusicExt = {".mp3", ".flac", ".m4a", ".ogg", ".wav", ".opus"};
constexpr std::array<const char*, 12> kSysExt = {".log",  ".gz",  ".db",   ".sqlite", ".dat", ".bin",
                                                 ".lock", ".pid", ".conf", ".ini",    ".cfg", ".idx"};

constexpr std::array<const char*, 24> kCodeFolders = {
    "src",         "include",      "lib",      "tests", "build", "docs", "tools", "scripts",
    "vendor",      "node_modules", "internal", "cmd",   "pkg",   "api",  "core",  "platform",
    "third_party", "examples",     "assets",   "bin",   "obj",   "dist", ".git",  ".cache"};
constexpr std::array<const char*, 12> kPhotoFolders = {"Camera Roll",    "Holiday",  "Screenshots", "Family",
                                                       "Wedding",        "Raw",      "Edited",      "Export",
                                                       "Trip to Lisbon", "Birthday", "Garden",      "Scans"};
constexpr std::array<const char*, 14> kDocFolders = {"Invoices",  "Taxes",   "Projects", "Archive",  "Letters",
                                                     "Contracts", "School",  "Work",     "Receipts", "Bank",
                                                     "Insurance", "Manuals", "Travel",   "Drafts"};
constexpr std::array<const char*, 10> kMusicFolders = {"Albums", "Singles",   "Live", "Podcasts",    "Playlists",
                                                       "Jazz",   "Classical", "Rock", "Soundtracks", "Demos"};
constexpr std::array<const char*, 12> kSysFolders = {"log",     "var",     "cache", "tmp-data", "state", "spool",
                                                     "journal", "backups", "db",    "run",      "share", "etc"};

std::string Number(uint64_t n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(n));
    return buf;
}

std::string Hex(uint64_t n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llx", width, static_cast<unsigned long long>(n));
    return buf;
}

std::string FolderName(Rng& r, Theme theme) {
    std::string name;
    switch (theme) {
    case Code: name = r.Pick(kCodeFolders); break;
    case Photos:
        name = r.Chance(0.4) ? std::to_string(2005 + r.Below(20)) + "-" + Number(1 + r.Below(12), 2)
                             : r.Pick(kPhotoFolders);
        break;
    case Documents: name = r.Pick(kDocFolders); break;
    case Music: name = r.Pick(kMusicFolders); break;
    default: name = r.Pick(kSysFolders); break;
    }
    if (r.Chance(0.3)) {
        name += r.Chance(0.5) ? '-' : ' ';
        name += r.Pick(kWords);
    }
    if (r.Chance(0.1)) {
        name += "-v";
        name += std::to_string(r.Below(5));
        name += '.';
        name += std::to_string(r.Below(20));
    }
    return name;
}

std::string FileName(Rng& r, Theme theme, uint64_t serial) {
    switch (theme) {
    case Code:
        if (r.Chance(0.05))
            return r.Pick(kCodeBare);
        return std::string(r.Chance(0.2) ? "test_" : "") + r.Pick(kWords) +
               (r.Chance(0.5) ? "_" + std::string(r.Pick(kWords)) : "") + r.Pick(kCodeExt);
    case Photos:
        if (r.Chance(0.6))
            return (r.Chance(0.5) ? "IMG_" : "DSC") + Number(serial % 100000, 5) + r.Pick(kPhotoExt);
        return "Screenshot 20" + Number(10 + r.Below(15), 2) + "-" + Number(1 + r.Below(12), 2) + "-" +
               Number(1 + r.Below(28), 2) + " at " + Number(r.Below(24), 2) + "." + Number(r.Below(60), 2) + ".png";
    case Documents:
        return std::string(r.Pick(kWords)) + " " + std::to_string(2000 + r.Below(25)) +
               (r.Chance(0.3) ? " (final)" : "") + r.Pick(kDocExt);
    case Music: return Number(1 + r.Below(20), 2) + " - " + r.Pick(kWords) + " " + r.Pick(kWords) + r.Pick(kMusicExt);
    default:
        if (r.Chance(0.4))
            return Hex(r.Next(), 16);
        return std::string(r.Chance(0.1) ? "." : "") + r.Pick(kWords) +
               (r.Chance(0.3) ? "." + std::to_string(r.Below(10)) : "") + r.Pick(kSysExt);
    }
}

// One name for each junk pattern of the default list, some in capitals the way
// old programs wrote them.
std::string JunkName(Rng& r) {
    const std::string word = r.Pick(kWords);
    switch (r.Below(14)) {
    case 0: return std::string("~$") + word + ".docx";                       // ~*.*
    case 1: return std::string("~WRL") + Number(r.Below(10000), 4) + ".tmp"; // ~*.* and *.tmp
    case 2: return word + ".tmp";                                            // *.tmp
    case 3: return word + "_" + Hex(r.Next(), 6) + ".TMP";                   // *.tmp
    case 4: return word + ".cpp~";                                           // *.*~
    case 5: return word + ".~xls";                                           // *.~*
    case 6: return word + ".old";                                            // *.old
    case 7: return std::string("FILE") + Number(r.Below(10000), 4) + ".CHK"; // *.chk
    case 8: return word + ".GID";                                            // *.gid
    case 9: return word + ".syd";                                            // *.syd
    case 10: return word + "._mp";                                           // *._mp (listed twice)
    case 11: return word + ".---";                                           // *.---
    case 12: return Number(r.Below(10000000), 8) + ".nch";                   // 0???????.nch: eight digits, the first 0
    default: return word + ".EXE-" + Hex(r.Next() & 0xFFFFFFFF, 8) + ".pf";  // *.pf
    }
}

struct Node {
    uint32_t parent;
    uint32_t depth;
    Theme theme;
    uint32_t files = 0;
    std::vector<uint32_t> children;
};

struct Tree {
    std::vector<Node> nodes;
};

// A random recursive tree. Half the folders go to a parent picked by how many
// subfolders it has already, which makes the few broad folders of a real disk;
// a third hang off any earlier folder; the rest continue the chain made last,
// which makes the deep source-tree parts.
Tree Shape(Rng& r, uint32_t folders, uint64_t files) {
    constexpr uint32_t kMaxDepth = 40;
    Tree t;
    t.nodes.reserve(folders);
    t.nodes.push_back({UINT32_MAX, 0, System, 0, {}});
    for (uint32_t i = 1; i < folders; ++i) {
        const double u = r.Unit();
        uint32_t p;
        if (u < 0.15)
            p = i - 1;
        else if (u < 0.65 && i > 1)
            p = t.nodes[1 + r.Below(i - 1)].parent; // by the number of children it has
        else
            p = static_cast<uint32_t>(r.Below(i));
        while (t.nodes[p].depth >= kMaxDepth)
            p = t.nodes[p].parent;
        const Theme theme = (p == 0 || r.Chance(0.1)) ? static_cast<Theme>(r.Below(kThemes)) : t.nodes[p].theme;
        t.nodes.push_back({p, t.nodes[p].depth + 1, theme, 0, {}});
        t.nodes[p].children.push_back(i);
    }
    // Files by a heavy-tailed weight: many folders hold a few files or none, some
    // hold thousands.
    std::vector<double> weight(folders);
    double sum = 0;
    for (auto& w : weight) {
        w = r.Chance(0.15) ? 0.0 : std::min(std::pow(1.0 - r.Unit(), -1.0 / 1.1), 1000.0);
        sum += w;
    }
    uint64_t placed = 0;
    for (uint32_t i = 0; i < folders; ++i) {
        t.nodes[i].files = static_cast<uint32_t>(std::floor(weight[i] / sum * static_cast<double>(files)));
        placed += t.nodes[i].files;
    }
    while (placed < files) {
        ++t.nodes[r.Below(folders)].files;
        ++placed;
    }
    return t;
}

struct Totals {
    uint64_t folders = 0, files = 0, junk = 0, maxDepth = 0, maxFiles = 0;
};

[[noreturn]] void Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "make_tree: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

std::string Unique(std::unordered_set<std::string>& taken, std::string name) {
    if (taken.insert(name).second)
        return name;
    // Keep the extension (and so what the name matches): "name-2.ext".
    const std::size_t dot = name.rfind('.');
    const std::size_t cut = (dot == std::string::npos || dot == 0) ? name.size() : dot;
    for (int k = 2;; ++k) {
        std::string candidate = name.substr(0, cut) + "-" + std::to_string(k) + name.substr(cut);
        if (taken.insert(candidate).second)
            return candidate;
    }
}

void Build(Rng& r, const Tree& t, uint32_t index, int fd, double junkRate, Totals& totals) {
    const Node& node = t.nodes[index];
    ++totals.folders;
    totals.maxDepth = std::max<uint64_t>(totals.maxDepth, node.depth);
    totals.maxFiles = std::max<uint64_t>(totals.maxFiles, node.files);
    std::unordered_set<std::string> taken;
    std::vector<std::string> childNames;
    for (uint32_t child : node.children) {
        std::string name = Unique(taken, FolderName(r, t.nodes[child].theme));
        if (::mkdirat(fd, name.c_str(), 0755) != 0)
            Fail("cannot create folder", name);
        childNames.push_back(std::move(name));
    }
    // Photo folders number their pictures in sequence, as cameras do.
    const uint64_t firstSerial = r.Below(90000);
    for (uint32_t k = 0; k < node.files; ++k) {
        const bool junk = r.Chance(junkRate);
        std::string name = Unique(taken, junk ? JunkName(r) : FileName(r, node.theme, firstSerial + k));
        if (::mknodat(fd, name.c_str(), S_IFREG | 0644, 0) != 0)
            Fail("cannot create file", name);
        ++totals.files;
        totals.junk += junk;
    }
    for (std::size_t k = 0; k < node.children.size(); ++k) {
        const int child = ::openat(fd, childNames[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            Fail("cannot open folder", childNames[k]);
        Build(r, t, node.children[k], child, junkRate, totals);
        ::close(child);
    }
}

bool ParseCount(const char* text, uint64_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

int main(int argc, char** argv) {
    const char* root = nullptr;
    uint64_t folders = 60000, files = 940000, seed = 20240601;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        uint64_t* target = a == "--folders" ? &folders : a == "--files" ? &files : a == "--seed" ? &seed : nullptr;
        if (target) {
            if (i + 1 >= argc || !ParseCount(argv[++i], *target)) {
                std::fprintf(stderr, "make_tree: %s needs a number\n", argv[i - 1]);
                return 2;
            }
        } else if (!root && !a.starts_with("-")) {
            root = argv[i];
        } else {
            root = nullptr;
            break;
        }
    }
    if (!root || folders < 1 || folders > UINT32_MAX) {
        std::fprintf(stderr, "usage: make_tree FOLDER [--folders N] [--files N] [--seed S]\n");
        return 2;
    }
    if (::mkdir(root, 0755) != 0)
        Fail("cannot create", root);
    const int fd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open", root);

    Rng r{seed};
    const Tree tree = Shape(r, static_cast<uint32_t>(folders), files);
    Totals totals;
    Build(r, tree, 0, fd, 0.021, totals);
    ::close(fd);
    std::printf("%llu folders, %llu files (%llu junk names), deepest level %llu, largest folder %llu files\n",
                static_cast<unsigned long long>(totals.folders), static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.junk), static_cast<unsigned long long>(totals.maxDepth),
                static_cast<unsigned long long>(totals.maxFiles));
    return 0;
}

// Preloaded into fernwick-scan by its tests (LD_PRELOAD): the first time the
// program opens a file named FERNWICK_TEST_SWAP_NAME, that file is swapped
// first, as someone could swap it between the walk and the read:
// FERNWICK_TEST_SWAP_FOR says for what. "link": a symbolic link to the file
// itself, moved aside to NAME.was; "fifo": a fifo; "file": another file with
// other contents. The file moved aside stays under NAME.was. The file may be
// opened by its path or by its name in an open folder (openat).
//
// "folder": NAME is a folder of the tree, swapped for a symbolic link to the
// folder FERNWICK_TEST_SWAP_TO the first time the program opens something on
// the way through it to read a file: a path that goes through NAME, or NAME
// itself opened with O_PATH (the walk opens its folders without). The folder
// moved aside stays under NAME.was.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool swapped = false;

// Whether `path` goes through the folder `name`, or is that folder opened to
// go through it.
bool ThroughFolder(const char* path, const char* name, int flags) {
    const std::string p(path), inner = "/" + std::string(name) + "/";
    if (p.find(inner) != std::string::npos)
        return true;
    const char* slash = std::strrchr(path, '/');
    return (flags & O_PATH) && std::strcmp(slash ? slash + 1 : path, name) == 0;
}

void SwapIfNamed(int at, const char* path, int flags) {
    const char* name = std::getenv("FERNWICK_TEST_SWAP_NAME");
    const char* kind = std::getenv("FERNWICK_TEST_SWAP_FOR");
    if (swapped || !name || !kind)
        return;
    const int saved = errno;
    if (std::strcmp(kind, "folder") == 0) {
        const char* to = std::getenv("FERNWICK_TEST_SWAP_TO");
        const char* root = std::getenv("FERNWICK_TEST_SWAP_IN");
        if (!to || !root || !ThroughFolder(path, name, flags))
            return;
        swapped = true;
        const std::string folder = std::string(root) + "/" + name;
        if (::rename(folder.c_str(), (folder + ".was").c_str()) != 0 || ::symlink(to, folder.c_str()) != 0)
            std::abort(); // the test would pass without testing anything
        errno = saved;
        return;
    }
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, name) != 0)
        return;
    swapped = true;
    const std::string was = std::string(path) + ".was";
    if (::renameat(at, path, at, was.c_str()) != 0)
        std::abort();
    // The link's target relative to the link's own folder where the name is
    // one of an open folder.
    const std::string target = path[0] == '/' || at == AT_FDCWD ? was : std::string(name) + ".was";
    bool made = false;
    if (std::strcmp(kind, "link") == 0) {
        made = ::symlinkat(target.c_str(), at, path) == 0;
    } else if (std::strcmp(kind, "fifo") == 0) {
        made = ::mkfifoat(at, path, 0644) == 0;
    } else if (std::strcmp(kind, "file") == 0) {
        const int fd = ::openat(at, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            made = ::write(fd, "impostor", 8) == 8;
            made = ::close(fd) == 0 && made;
        }
    }
    if (!made)
        std::abort(); // the test would pass without testing anything
    errno = saved;
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

template <class F>
F Real(const char* symbol) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

mode_t ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static const Open real = Real<Open>("open");
    SwapIfNamed(AT_FDCWD, path, flags);
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static const Open real = Real<Open>("open64");
    SwapIfNamed(AT_FDCWD, path, flags);
    return real(path, flags, mode);
}

extern "C" int openat(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static const OpenAt real = Real<OpenAt>("openat");
    SwapIfNamed(at, path, flags);
    return real(at, path, flags, mode);
}

extern "C" int openat64(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static const OpenAt real = Real<OpenAt>("openat64");
    SwapIfNamed(at, path, flags);
    return real(at, path, flags, mode);
}

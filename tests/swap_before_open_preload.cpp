// Preloaded into fernwick-scan by its tests (LD_PRELOAD): the first time the
// program opens a file named FERNWICK_TEST_SWAP_NAME, that file is swapped
// first, as someone could swap it between the walk and the read:
// FERNWICK_TEST_SWAP_FOR says for what. "link": a symbolic link to the file
// itself, moved aside to NAME.was; "fifo": a fifo; "file": another file with
// other contents. The file moved aside stays under NAME.was.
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

void SwapIfNamed(const char* path) {
    const char* name = std::getenv("FERNWICK_TEST_SWAP_NAME");
    const char* kind = std::getenv("FERNWICK_TEST_SWAP_FOR");
    if (swapped || !name || !kind)
        return;
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, name) != 0)
        return;
    swapped = true;
    const int saved = errno;
    const std::string was = std::string(path) + ".was";
    if (::rename(path, was.c_str()) != 0)
        std::abort();
    bool made = false;
    if (std::strcmp(kind, "link") == 0) {
        made = ::symlink(was.c_str(), path) == 0;
    } else if (std::strcmp(kind, "fifo") == 0) {
        made = ::mkfifo(path, 0644) == 0;
    } else if (std::strcmp(kind, "file") == 0) {
        if (std::FILE* f = std::fopen(path, "wb")) {
            made = std::fputs("impostor", f) >= 0;
            made = std::fclose(f) == 0 && made;
        }
    }
    if (!made)
        std::abort(); // the test would pass without testing anything
    errno = saved;
}

using Open = int (*)(const char*, int, ...);

Open Real(const char* symbol) { return reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol)); }

mode_t ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static const Open real = Real("open");
    SwapIfNamed(path);
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    static const Open real = Real("open64");
    SwapIfNamed(path);
    return real(path, flags, mode);
}

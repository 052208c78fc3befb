// Preloaded into fernwick-scan by its tests (LD_PRELOAD): once the program
// has handed FERNWICK_TEST_FAIL_NEW_AFTER pieces to fwrite on standard
// output, every operator new throws std::bad_alloc, as it would with memory
// gone in the middle of a scan. The listener writes each file with one fwrite,
// so memory runs out at the next thing after it that needs some.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <new>

namespace {

std::atomic<long> written{0};

long Limit() {
    static const long limit = [] {
        const char* text = std::getenv("FERNWICK_TEST_FAIL_NEW_AFTER");
        return text ? std::atol(text) : -1;
    }();
    return limit;
}

} // namespace

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    using Fwrite = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
    static const auto real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
    if (stream == stdout)
        ++written;
    return real(data, size, count, stream);
}

void* operator new(std::size_t size) {
    if (Limit() >= 0 && written >= Limit())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

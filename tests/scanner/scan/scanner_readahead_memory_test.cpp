// Read-ahead short of memory while it starts its threads. The program's own
// operator new refuses, on the test's thread only, every allocation after a
// given number of them, as memory gone at that moment would: whichever
// allocation it is, read-ahead is either made whole or the shortage comes out
// of it, and the threads it started by then have ended.
#include "ReadAhead.h"
#include "ScanFixture.h"

#include "Platform.h"

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free, as the standard's own do; GCC
// sees only that an operator new's pointer reaches free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// How many allocations of this thread are still served; negative: all are.
thread_local long allocationsLeft = -1;
// How many this thread was refused.
thread_local long refused = 0;

} // namespace

void* operator new(std::size_t size) {
    if (allocationsLeft == 0) {
        ++refused;
        throw std::bad_alloc();
    }
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace fernwick::test {
namespace {

TEST(ReadAheadMemory, AShortageWhileItStartsComesOutAndItsThreadsEnd) {
    TempTree tree{"a/x.tmp", "b/y.tmp"};
    platform::Folder root;
    platform::EntryStat self;
    ASSERT_EQ(root.OpenRoot(tree.Path(), self), platform::Folder::Open::Ok);
    ReadAhead::Settings settings;
    settings.threads = 4;
    bool madeWhole = false;
    for (long served = 0; served < 10000 && !madeWhole; ++served) {
        bool made = false, threw = false, started = false;
        refused = 0;
        allocationsLeft = served;
        try {
            ReadAhead ahead(root, tree.Path(), settings);
            made = true;
            started = ahead.Started();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        const long refusedHere = refused;
        madeWhole = made && allocationsLeft > 0;
        allocationsLeft = -1;
        ASSERT_TRUE(made || threw) << served;
        if (made) {
            EXPECT_EQ(refusedHere, 0) << "after " << served << " allocations a refused one was passed over";
            EXPECT_TRUE(started) << served;
        }
    }
    EXPECT_TRUE(madeWhole) << "read-ahead was never made with memory to spare";
}

} // namespace
} // namespace fernwick::test

// The POSIX layer's test seams (platform/posix/posix_support.h), set for one test:
// the removal's hands, and system calls made to fail.
#pragma once

#include "posix_support.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fernwick::test {

// Sets the removal's test seams for one test, and clears them when it ends.
class Seams {
public:
    explicit Seams(platform::RemovalSeams seams) { platform::TestSeams() = std::move(seams); }
    ~Seams() { platform::TestSeams() = {}; }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;
};

// A system call of the layer's table made to fail once: the `skip` calls of
// its kind on a descriptor whose path holds `path` (any descriptor when empty)
// go through, the next fails with `error` (0: it moves nothing and says no
// error). With `partial`, that call first
// moves `partial` bytes for real and says so, as a short write to a disk
// that fills up does, and the call after it fails.
enum class Call { Read, Pread, Write, Getdents };
struct Fault {
    Call call;
    int error;
    std::string path = {};
    int skip = 0;
    std::size_t partial = 0;
};

// Makes the layer's system calls meet `faults` for one test, each fault once;
// the table is the system's own again when it ends.
class SystemCallFaults {
public:
    explicit SystemCallFaults(std::vector<Fault> faults) {
        std::lock_guard lock(State().mutex);
        State().pending = std::move(faults);
        State().met = 0;
        auto& calls = platform::systemCalls;
        calls.read = [](int fd, void* data, size_t size) {
            return Faulty(Call::Read, fd, size, [&](size_t n) { return ::read(fd, data, n); });
        };
        calls.pread = [](int fd, void* data, size_t size, off_t offset) {
            return Faulty(Call::Pread, fd, size, [&](size_t n) { return ::pread(fd, data, n, offset); });
        };
        calls.write = [](int fd, const void* data, size_t size) {
            return Faulty(Call::Write, fd, size, [&](size_t n) { return ::write(fd, data, n); });
        };
        calls.getdents64 = [](int fd, void* buffer, size_t size) {
            return Faulty(Call::Getdents, fd, size, [&](size_t n) { return ::getdents64(fd, buffer, n); });
        };
    }
    ~SystemCallFaults() {
        std::lock_guard lock(State().mutex);
        platform::systemCalls = {};
        State().pending.clear();
    }
    SystemCallFaults(const SystemCallFaults&) = delete;
    SystemCallFaults& operator=(const SystemCallFaults&) = delete;

    // How many of the faults were met so far.
    int Met() const {
        std::lock_guard lock(State().mutex);
        return State().met;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::vector<Fault> pending;
        int met = 0;
    };
    static Shared& State() {
        static Shared shared;
        return shared;
    }
    static std::string PathOf(int fd) {
        char path[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
        return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
    }
    template <typename Real>
    static ssize_t Faulty(Call call, int fd, size_t size, Real real) {
        std::unique_lock lock(State().mutex);
        for (auto it = State().pending.begin(); it != State().pending.end(); ++it) {
            if (it->call != call || (!it->path.empty() && PathOf(fd).find(it->path) == std::string::npos))
                continue;
            if (it->skip > 0) {
                --it->skip;
                break;
            }
            if (it->partial > 0) {
                const size_t part = std::exchange(it->partial, 0);
                lock.unlock();
                return real(part < size ? part : size);
            }
            const int error = it->error;
            State().pending.erase(it);
            ++State().met;
            if (error == 0)
                return 0; // nothing moved, and no error said
            errno = error;
            return -1;
        }
        lock.unlock();
        return real(size);
    }
};

} // namespace fernwick::test

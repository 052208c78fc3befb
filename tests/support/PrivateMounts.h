// A test's mounts of its own (POSIX): the test's body runs in a child process
// with a mount namespace of its own in which "/" and everything below it is
// private, so that what it mounts is seen by no other process and goes with
// the child however it ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fernwick::test {

enum class PrivateMounts { Passed, Failed, Unavailable };

// Runs `body` so. The child prints its own failed expectations, and Failed
// tells the calling test; Unavailable when no such namespace can be had (not
// root, or the system refuses). Make temporary folders before, outside the
// body: a folder removed inside it could lead into what the body mounted.
inline PrivateMounts InPrivateMounts(const std::function<void()>& body) {
    if (::geteuid() != 0)
        return PrivateMounts::Unavailable;
    std::fflush(nullptr); // nothing buffered is printed twice
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the body threw: " << e.what();
        }
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return PrivateMounts::Failed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return PrivateMounts::Unavailable;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? PrivateMounts::Passed : PrivateMounts::Failed;
}

} // namespace fernwick::test

// A mount of the tests' own pass-through file system (fuse_passthrough.cpp):
// a temporary folder shown at a mount point with the limits of NFS, 9p and
// many FUSE file systems (renameat2's flags refused, no birth time, inode
// numbers given again at once). Mounting needs /dev/fuse and root, which the
// test machines have; where they are missing, Mounted() is false and says why.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <stdio.h>
#include <filesystem>
#include <random>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef FERNWICK_FUSE_PASSTHROUGH
#error "FERNWICK_FUSE_PASSTHROUGH names the pass-through file system's program"
#endif

namespace fernwick::test {

class FuseMount {
public:
    struct Limits {
        bool refuseRenameFlags = true;
        bool reuseInodes = false;
        bool slowListings = false; // a millisecond more for each listing
    };

    explicit FuseMount(Limits limits) {
        namespace fs = std::filesystem;
        std::random_device rd;
        base_ = fs::temp_directory_path() / ("fernwick-fuse-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(base_ / "behind");
        fs::create_directories(base_ / "mount");
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "mounting the test file system needs root and /dev/fuse";
            return;
        }
        std::vector<std::string> args{FERNWICK_FUSE_PASSTHROUGH};
        if (limits.refuseRenameFlags)
            args.push_back("--refuse-rename-flags");
        if (limits.reuseInodes)
            args.push_back("--reuse-inodes");
        if (limits.slowListings)
            args.push_back("--slow-listings");
        args.push_back(Behind());
        args.push_back(Path());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Mounted once the mount point shows a FUSE file system.
        constexpr long kFuseMagic = 0x65735546;
        for (int i = 0; i < 1000; ++i) {
            struct statfs st;
            if (::statfs(Path().c_str(), &st) == 0 && st.f_type == kFuseMagic)
                return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_ = "the test file system did not mount";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        why_ = "the test file system did not mount in time";
    }
    ~FuseMount() {
        if (pid_ > 0) {
            ::umount2(Path().c_str(), MNT_DETACH);
            int status = 0;
            for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool Mounted() const { return why_.empty(); }
    const std::string& WhyNot() const { return why_; }
    // The mount point, and the folder it shows: changes made there are what
    // another writer of the file system does.
    std::string Path() const { return (base_ / "mount").string(); }
    std::string Path(const std::string& rel) const { return (base_ / "mount" / rel).string(); }
    std::string Behind() const { return (base_ / "behind").string(); }
    std::string Behind(const std::string& rel) const { return (base_ / "behind" / rel).string(); }

private:
    std::filesystem::path base_;
    pid_t pid_ = -1;
    std::string why_;
};

// Another writer of a folder, swapping the names `a` and `b` with each other
// over and over (renameat2(RENAME_EXCHANGE), given the folder behind a mount
// that refuses the flag) until it goes.
class NameSwapper {
public:
    NameSwapper(std::string a, std::string b)
        : thread_([this, a = std::move(a), b = std::move(b)] {
              while (!stop_)
                  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
                      ++swaps_;
          }) {}
    ~NameSwapper() { Stop(); }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

    // Returns once the names were swapped `count` times.
    void WaitFor(int count) const {
        while (swaps_ < count)
            std::this_thread::yield();
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<int> swaps_ = 0;
    std::thread thread_;
};

} // namespace fernwick::test

// One window of Fernwick per account and session: the first start of the window
// keeps a channel open; a later start hands its request over through it and
// ends, and the first window comes to the front.
//
// POSIX: a lock file held with flock (the system lets it go when the process
// ends, even by SIGKILL) and a Unix socket beside it, both in the account's
// runtime folder ($XDG_RUNTIME_DIR, else a folder of the account's own in the
// temporary folder), named by the user id and the display. A socket left by a
// first start that died is replaced by the next start that takes the lock.
// Windows: a named pipe, created as the first instance of its name (which ends
// with its process), named by the session and the account.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fernwick {

class cInstanceChannel {
public:
    enum class Role {
        First,  // this process holds the channel: it is the window
        Handed, // another window of this account and session took the request
        Alone,  // no channel could be had (no runtime folder, say): run without one
    };

    cInstanceChannel();
    ~cInstanceChannel(); // stops listening and gives the channel up
    cInstanceChannel(const cInstanceChannel&) = delete;
    cInstanceChannel& operator=(const cInstanceChannel&) = delete;

    // Takes the channel, or hands the request to the window that holds it.
    Role Claim();
    // Where the channel is (a socket's path, a pipe's name), for messages.
    std::string Name() const;
    // After Claim gave First: each request of a later start calls `heard` on a
    // thread of the channel's own, after the later start was answered.
    void Listen(std::function<void()> heard);
    // Stops listening (waiting for a `heard` under way) and gives the channel up.
    void Stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace fernwick

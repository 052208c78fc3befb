// One window per account and display: a lock file held with flock and a Unix
// socket beside it in the account's runtime folder (SingleInstance.h).
#include "SingleInstance.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fernwick {

struct cInstanceChannel::State {
    std::string lockPath;
    std::string socketPath;
    int lock = -1;
    int listening = -1;
    int wake[2] = {-1, -1};
    std::thread listener;
};

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";

// The display the window opens on, as a part of a file name: a start on
// another display (another seat, a nested server) gets a window of its own.
std::string DisplayPart() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        display = std::getenv("DISPLAY");
    std::string part = display && *display ? display : "none";
    for (char& c : part)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            c = '_';
    return part;
}

// The account's runtime folder: $XDG_RUNTIME_DIR where it names a folder,
// else a folder of the account's own in the temporary folder, made with
// nobody else's access (a folder of that name that is not the account's own,
// or that others may write in, is not used).
std::string RuntimeFolder() {
    struct stat st {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/fernwick-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

enum class Handing { Answered, NobodyListens, NoAnswer };

// Hands the request to the window listening at `path`.
Handing HandOver(const std::string& path) {
    sockaddr_un address;
    if (!SocketAddress(path, address))
        return Handing::NoAnswer;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Handing::NoAnswer;
    // A window that took the connection answers at once from its own thread;
    // one that hangs must not hold this start for ever.
    timeval limit{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return Handing::NobodyListens;
    }
    Handing result = Handing::NoAnswer;
    if (::send(s, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1)) {
        char reply[8] = {};
        const ssize_t got = ::recv(s, reply, sizeof reply - 1, 0);
        if (got == static_cast<ssize_t>(sizeof kAnswer - 1) && std::strcmp(reply, kAnswer) == 0)
            result = Handing::Answered;
        else if (got == 0) // it ended while this start asked: try again
            result = Handing::NobodyListens;
    }
    ::close(s);
    return result;
}

// Listens at `path` (a socket left there by a start that died goes first):
// the listening socket, or -1.
int Bind(const std::string& path) {
    sockaddr_un address;
    if (!SocketAddress(path, address))
        return -1;
    ::unlink(path.c_str());
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(s, 8) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

cInstanceChannel::cInstanceChannel() : state_(std::make_unique<State>()) {}

cInstanceChannel::~cInstanceChannel() { Stop(); }

std::string cInstanceChannel::Name() const { return state_->socketPath; }

cInstanceChannel::Role cInstanceChannel::Claim() {
    State& s = *state_;
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return Role::Alone;
    const std::string base = folder + "/fernwick-" + std::to_string(::geteuid()) + "-" + DisplayPart();
    s.lockPath = base + ".lock";
    s.socketPath = base + ".socket";
    s.lock = ::open(s.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (s.lock < 0 || ::fstat(s.lock, &st) != 0 || st.st_uid != ::geteuid())
        return Role::Alone;
    // The first start takes the lock and then listens; a later one that finds
    // the lock taken but nobody listening yet (the first is between the two,
    // or is ending) tries again for a while.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(s.lock, LOCK_EX | LOCK_NB) == 0) {
            s.listening = Bind(s.socketPath);
            if (s.listening < 0) {
                ::flock(s.lock, LOCK_UN);
                return Role::Alone;
            }
            return Role::First;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Role::Alone;
        switch (HandOver(s.socketPath)) {
        case Handing::Answered: return Role::Handed;
        // A window that hangs keeps its lock: this start opens a window of its
        // own rather than wait for it.
        case Handing::NoAnswer: return Role::Alone;
        case Handing::NobodyListens: break;
        }
        ::usleep(25000);
    }
    return Role::Alone;
}

void cInstanceChannel::Listen(std::function<void()> heard) {
    State& s = *state_;
    if (s.listening < 0 || s.listener.joinable() || ::pipe2(s.wake, O_CLOEXEC) != 0)
        return;
    s.listener = std::thread([&s, heard = std::move(heard)] {
        for (;;) {
            pollfd fds[2] = {{s.listening, POLLIN, 0}, {s.wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            const int c = ::accept4(s.listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            timeval limit{2, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            char request[16] = {};
            const ssize_t got = ::recv(c, request, sizeof request - 1, 0);
            const bool asked = got == static_cast<ssize_t>(sizeof kRequest - 1) && std::strcmp(request, kRequest) == 0;
            if (asked)
                ::send(c, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
            ::close(c);
            if (asked)
                heard();
        }
    });
}

void cInstanceChannel::Stop() {
    State& s = *state_;
    if (s.listener.joinable()) {
        const char stop = 1;
        while (::write(s.wake[1], &stop, 1) < 0 && errno == EINTR) {
        }
        s.listener.join();
    }
    for (int* fd : {&s.wake[0], &s.wake[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    if (s.listening >= 0) {
        // Still under the lock: the name is this process's to remove.
        ::unlink(s.socketPath.c_str());
        ::close(s.listening);
        s.listening = -1;
    }
    if (s.lock >= 0) {
        ::close(s.lock);
        s.lock = -1;
    }
}

} // namespace fernwick

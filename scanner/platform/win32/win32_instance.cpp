// One window per account and session: a named pipe, created as the first
// instance of its name, which goes with the process that made it
// (SingleInstance.h).
#include "SingleInstance.h"
#include "win32_support.h"

#include <atomic>
#include <cstring>
#include <sddl.h>
#include <string>
#include <thread>
#include <windows.h>

namespace fernwick {

struct cInstanceChannel::State {
    std::wstring name;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    std::atomic<bool> stopping{false};
    std::thread listener;
};

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";

// The account as its security id (a name may be had twice, by a local and a
// domain account); the name where the id cannot be read.
std::wstring AccountPart() {
    std::wstring part;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        LPWSTR text = nullptr;
        if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
            ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            part = text;
            ::LocalFree(text);
        }
        ::CloseHandle(token);
    }
    if (part.empty()) {
        wchar_t name[257];
        DWORD size = 257;
        if (::GetUserNameW(name, &size) && size > 0)
            part.assign(name, size - 1);
    }
    return part;
}

std::wstring PipeName() {
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return L"\\\\.\\pipe\\fernwick-" + std::to_wstring(session) + L"-" + AccountPart();
}

HANDLE OpenClient(const std::wstring& name) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_PIPE_BUSY)
            return h;
        // Between two later starts: the window takes the next one shortly.
        ::WaitNamedPipeW(name.c_str(), 500);
    }
    return INVALID_HANDLE_VALUE;
}

// Hands the request to the window that holds the pipe: true once it answered.
bool HandOver(const std::wstring& name) {
    HANDLE h = OpenClient(name);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The start the user just made may bring a window to the front; it lends
    // that to the window it hands over to.
    ULONG server = 0;
    if (::GetNamedPipeServerProcessId(h, &server))
        ::AllowSetForegroundWindow(server);
    DWORD done = 0;
    bool answered = false;
    if (::WriteFile(h, kRequest, sizeof kRequest - 1, &done, nullptr) && done == sizeof kRequest - 1) {
        char reply[8] = {};
        DWORD got = 0;
        answered = ::ReadFile(h, reply, sizeof reply - 1, &got, nullptr) && got == sizeof kAnswer - 1 &&
                   std::strcmp(reply, kAnswer) == 0;
    }
    ::CloseHandle(h);
    return answered;
}

} // namespace

cInstanceChannel::cInstanceChannel() : state_(std::make_unique<State>()) {}

cInstanceChannel::~cInstanceChannel() { Stop(); }

std::string cInstanceChannel::Name() const { return platform::win32::Narrow(state_->name); }

cInstanceChannel::Role cInstanceChannel::Claim() {
    State& s = *state_;
    s.name = PipeName();
    for (int attempt = 0; attempt < 200; ++attempt) {
        s.pipe = ::CreateNamedPipeW(s.name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64,
                                    64, 0, nullptr);
        if (s.pipe != INVALID_HANDLE_VALUE)
            return Role::First;
        const DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_PIPE_BUSY)
            return Role::Alone;
        if (HandOver(s.name))
            return Role::Handed;
        ::Sleep(25);
    }
    return Role::Alone;
}

void cInstanceChannel::Listen(std::function<void()> heard) {
    State& s = *state_;
    if (s.pipe == INVALID_HANDLE_VALUE || s.listener.joinable())
        return;
    s.listener = std::thread([&s, heard = std::move(heard)] {
        for (;;) {
            if (!::ConnectNamedPipe(s.pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) {
                if (s.stopping)
                    return;
                ::Sleep(25);
                continue;
            }
            if (s.stopping) {
                ::DisconnectNamedPipe(s.pipe);
                return;
            }
            char request[16] = {};
            DWORD got = 0;
            const bool asked = ::ReadFile(s.pipe, request, sizeof request - 1, &got, nullptr) &&
                               got == sizeof kRequest - 1 && std::strcmp(request, kRequest) == 0;
            if (asked) {
                DWORD done = 0;
                ::WriteFile(s.pipe, kAnswer, sizeof kAnswer - 1, &done, nullptr);
                ::FlushFileBuffers(s.pipe);
            }
            ::DisconnectNamedPipe(s.pipe);
            if (asked)
                heard();
        }
    });
}

void cInstanceChannel::Stop() {
    State& s = *state_;
    if (s.listener.joinable()) {
        s.stopping = true;
        // The listener waits in ConnectNamedPipe: a connection of its own ends the wait.
        HANDLE h = OpenClient(s.name);
        s.listener.join();
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
    if (s.pipe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(s.pipe);
        s.pipe = INVALID_HANDLE_VALUE;
    }
}

} // namespace fernwick

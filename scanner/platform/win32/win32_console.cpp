// Text into a Windows console: WriteConsoleW with the text as UTF-16, since
// bytes written to a console are read in its code page (437, 850, 1252, ...)
// and every name beyond it would show as other characters. A pipe or a file
// keeps UTF-8 bytes through the C runtime, as everywhere else.
#include "ConsoleText.h"

#include "win32_support.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace fernwick {
namespace {

// The console `out` writes to, or null when it goes elsewhere.
HANDLE ConsoleOf(std::FILE* out) {
    const int descriptor = _fileno(out);
    if (descriptor < 0)
        return nullptr;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) ? h : nullptr;
}

// Whether a standard handle leads somewhere: a console, a pipe or a file.
bool Leads(DWORD which) {
    const HANDLE h = ::GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Gives `stream` the console. freopen gives the stream a descriptor, but with
// write access alone, and a console handle tells its mode (which WriteText
// asks) only to a holder that may read too: such a handle takes its place.
void OpenOnConsole(std::FILE* stream, DWORD which) {
    if (!std::freopen("CONOUT$", "w", stream))
        return;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY);
    if (descriptor < 0) {
        ::CloseHandle(console);
        return;
    }
    if (_dup2(descriptor, _fileno(stream)) == 0)
        ::SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
    _close(descriptor);
}

} // namespace

bool WriteText(std::FILE* out, std::string_view text) {
    const HANDLE console = ConsoleOf(out);
    if (console == nullptr)
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // What waits in the stream's buffer goes first, in its order.
    if (std::fflush(out) != 0)
        return false;
    const std::wstring wide = platform::win32::Wide(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
        // Consoles take a limited amount at once (64 KB in older Windows).
        const DWORD chunk = rest.size() > 8192 ? 8192 : static_cast<DWORD>(rest.size());
        DWORD written = 0;
        if (!::WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        rest.remove_prefix(written);
    }
    return true;
}

void UseParentConsoleForOutput() {
    const bool out = Leads(STD_OUTPUT_HANDLE), err = Leads(STD_ERROR_HANDLE);
    if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The C runtime's streams found no handle at start: each one that had
    // nowhere to go is opened anew on the console.
    if (!out)
        OpenOnConsole(stdout, STD_OUTPUT_HANDLE);
    if (!err)
        OpenOnConsole(stderr, STD_ERROR_HANDLE);
}

} // namespace fernwick

// Text for the user: bytes exactly as they are into a file or a pipe, and on
// Windows every character as it is into a console, whatever its code page.
#include "ConsoleText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fernwick {
namespace {

namespace fs = std::filesystem;

// Names beyond every code page, a byte that is no UTF-8 at all, and the
// three-byte form of a lone surrogate (an NTFS name that is no valid UTF-16).
const std::string kText = "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.tmp \xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x8c\xbf "
                          "\xff \xed\xa0\x80\r\nend\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ConsoleText, AFileGetsTheBytesExactly) {
    std::random_device rd;
    const fs::path path = fs::temp_directory_path() / ("fernwick-console-" + std::to_string(rd()) + ".txt");
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // Buffered as standard output is: what the buffer holds keeps its place.
    std::fputs("first ", out);
    EXPECT_TRUE(WriteText(out, kText));
    std::fputs("last", out);
    ASSERT_EQ(std::fclose(out), 0);
    EXPECT_EQ(ReadFile(path), "first " + kText + "last");
    fs::remove(path);
}

TEST(ConsoleText, APipeGetsTheBytesExactly) {
    int ends[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 65536, _O_BINARY), 0);
    std::FILE* out = _fdopen(ends[1], "wb");
#else
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* out = fdopen(ends[1], "wb");
#endif
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(WriteText(out, kText));
    ASSERT_EQ(std::fclose(out), 0);
    std::string got;
    char buffer[4096];
    for (int n; (n = static_cast<int>(read(ends[0], buffer, sizeof buffer))) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    EXPECT_EQ(got, kText);
}

#ifdef _WIN32
// Read back from the console's screen: each character as it is, under a code
// page that has none of them.
TEST(ConsoleText, AConsoleShowsEveryCharacterWhateverItsCodePage) {
    // Read access too: a console tells its mode and contents only then.
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO before;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode) ||
        !::GetConsoleScreenBufferInfo(console, &before)) {
        if (console != INVALID_HANDLE_VALUE)
            ::CloseHandle(console);
        if (std::getenv("FERNWICK_TEST_NEEDS_CONSOLE"))
            FAIL() << "no console, where one was promised";
        GTEST_SKIP() << "no console here (a console prompt, or Wine on a terminal, has one)";
    }
    std::FILE* out = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY), "w");
    ASSERT_NE(out, nullptr);
    const UINT codePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(437);
    const std::string line = "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.tmp \xe6\x96\x87 \xce\xa9";
    const std::wstring expected = L"\x0444\x0430\x0439\x043b.tmp \x6587 \x03a9";
    COORD at = before.dwCursorPosition;
    at.X = 0;
    ++at.Y;
    EXPECT_TRUE(WriteText(out, "\n" + line));
    std::fflush(out);
    std::wstring shown(expected.size() + 8, L'\0');
    DWORD read = 0;
    EXPECT_TRUE(::ReadConsoleOutputCharacterW(console, shown.data(), static_cast<DWORD>(shown.size()), at, &read));
    ::SetConsoleOutputCP(codePage);
    std::fclose(out);
    // A wide character may take two cells; what the console shows, in order.
    std::wstring characters;
    for (DWORD i = 0; i < read && characters.size() < expected.size(); ++i)
        if (characters.empty() || shown[i] != characters.back() || shown[i] != L'\x6587')
            characters.push_back(shown[i]);
    EXPECT_EQ(characters, expected);
}
#endif

} // namespace
} // namespace fernwick

#include "TestPlatform.h"

#include <windows.h>

namespace fernwick::test {

std::size_t OpenHandleCount() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
}

// Greek and CJK: no ANSI code page holds both.
std::string AwkwardFileName() { return "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1-\xe6\x97\xa5\xe6\x9c\xac-name"; }

} // namespace fernwick::test

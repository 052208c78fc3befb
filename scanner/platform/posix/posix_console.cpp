// A terminal takes UTF-8 bytes as they are: nothing to convert, nothing to attach.
#include "ConsoleText.h"

namespace fernwick {

bool WriteText(std::FILE* out, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

void UseParentConsoleForOutput() {}

} // namespace fernwick

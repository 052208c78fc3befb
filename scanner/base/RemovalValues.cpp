/*
 * Writes a path into the text of a Trash info file, and fits wording to the system's name for the
 * Trash. TrashInfoText passes the path through PercentEncodePath, so a newline in a name cannot
 * start a line of its own; PercentDecodePath reverses that encoding. WithTrashName works apart
 * from them, and no function keeps state between calls.
 */
#include "RemovalValues.h"

namespace fernwick {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// What a URI may carry as it is; everything else is written as %XX.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string PercentEncodePath(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // Unsigned, so that a byte above 127 still gives indexes from 0 to 15: 0xC3 becomes "%C3".
    for (unsigned char c : bytes) {
        if (Unreserved(c) || c == '/') {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

bool PercentDecodePath(std::string_view text, std::string& bytes) {
    // Cleared first, so `text` must not be a view into `bytes`. On false, `bytes` keeps what was
    // decoded before the bad escape.
    bytes.clear();
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must exist: "%4" stops here (2 >= 2), "%41" goes on (2 < 3).
        if (i + 2 >= text.size())
            return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string TrashInfoText(std::string_view absolutePath, std::string_view deletionDate) {
    std::string text = "[Trash Info]\nPath=";
    text += PercentEncodePath(absolutePath);
    text += "\nDeletionDate=";
    text += deletionDate;
    text += '\n';
    return text;
}

} // namespace fernwick

namespace fernwick {

std::string WithTrashName(std::string_view text) {
    std::string upper(kTrashName);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    std::string out;
    out.reserve(text.size());
    // Only the input is scanned, so an inserted name is never replaced again. Near the end substr
    // gives fewer than five characters, which match neither word.
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 5) == "Trash") {
            out += kTrashName;
            i += 5;
        } else if (text.substr(i, 5) == "TRASH") {
            out += upper;
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace fernwick

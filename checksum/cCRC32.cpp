#include "cCRC32.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fernwick {
namespace {

// The path as UTF-8: on POSIX the bytes are taken as they are, valid UTF-8 or
// not; on Windows they become the UTF-16 name the system wants.
std::filesystem::path PathOf(const std::string& file) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(file.data()), file.size()));
}

// The length of the open file, or -1. A folder opens on POSIX and reports a
// length, but its first read fails.
std::streamoff LengthOf(std::ifstream& in) {
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    return in ? length : -1;
}

std::string Checksum(std::ifstream& in) {
    const std::streamoff length = LengthOf(in);
    if (length <= 0)
        return {};

    auto remaining = static_cast<std::uintmax_t>(length);
    const std::size_t chunkSize = static_cast<std::size_t>(std::min<std::uintmax_t>(remaining, cCRC32::kChunkSize));
    const auto chunk = std::make_unique_for_overwrite<char[]>(chunkSize);
    std::uint32_t crc = 0;
    std::uintmax_t total = 0;
    while (remaining > 0) {
        const auto wanted = static_cast<std::streamsize>(std::min<std::uintmax_t>(remaining, chunkSize));
        in.read(chunk.get(), wanted);
        if (in.bad())
            return {};
        const std::streamsize got = in.gcount();
        crc = BufferChecksum(chunk.get(), static_cast<std::size_t>(got), crc);
        total += static_cast<std::uintmax_t>(got);
        remaining -= static_cast<std::uintmax_t>(got);
        // The file has shrunk since it was opened: what was read is all there is.
        if (got < wanted)
            break;
    }
    return total > 0 ? ChecksumText(crc) : std::string();
}

} // namespace

std::string ChecksumText(std::uint32_t value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    std::string text(digits, end);
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string cCRC32::FileChecksum(const std::string& File) const {
    try {
        std::ifstream in;
        // Chunks are read straight into our buffer; the stream's own would only
        // add a copy.
        in.rdbuf()->pubsetbuf(nullptr, 0);
        in.open(PathOf(File), std::ios::binary);
        if (!in)
            return {};
        return Checksum(in);
    } catch (const std::exception&) {
        // Out of memory for the chunk, or a path the system cannot represent.
        return {};
    }
}

std::string cCRC32::StringChecksum(const std::string& Str) const {
    if (Str.empty())
        return {};
    return ChecksumText(BufferChecksum(Str.data(), Str.size()));
}

} // namespace fernwick

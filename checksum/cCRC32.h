// cCRC32: the CRC-32 of a file's contents or of a text, as hexadecimal text.
//
// The text form is the 32-bit value in upper-case hexadecimal without leading
// zeros ("CBF43926", "E7DDCE", "0"), or empty text when no checksum could be
// formed. Neither method throws. The class holds no state: one instance may be
// used any number of times, and every instance gives the same answers.
#pragma once

#include "BufferChecksum.h"

#include <string>

namespace fernwick {

class cCRC32 {
public:
    // Returns the CRC32 checksum value of a specified file.
    //
    // `File` is a path in UTF-8 (on POSIX, any bytes: it is handed on as it is).
    // The file is read in chunks of kChunkSize bytes, so memory stays bounded
    // whatever its size, and it is closed before the method returns. At most the
    // length the file had when it was opened is read; a file that shrinks
    // meanwhile yields the checksum of what could still be read. Empty text for a
    // file that cannot be opened or read (missing, no access, a folder), for an
    // empty file, and for one whose read fails part-way.
    std::string FileChecksum(const std::string& File) const;

    // Returns the CRC32 checksum value of the specified string.
    //
    // The checksum of the text's bytes as they are: text is UTF-8 throughout the
    // program, which is the locale's encoding. Empty text for empty text.
    std::string StringChecksum(const std::string& Str) const;

    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
};

// The text form of a checksum: upper-case hexadecimal without leading zeros.
std::string ChecksumText(std::uint32_t value);

} // namespace fernwick

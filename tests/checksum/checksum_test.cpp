/*
 * Holds a CRC-32 implementation to one reference, a slow bit-at-a-time computation, and to known
 * answers. The reference proves the portable path, and the portable path then stands in for it in
 * most comparisons of the faster ones, which are skipped where the CPU cannot run them. Text and
 * file cases check the layer above, where the number becomes hexadecimal text and a file that
 * cannot be read becomes empty text. Random input comes from fixed seeds, so a failure repeats,
 * and files live in a temporary folder that is deleted when its test ends.
 */
#include "cCRC32.h"

#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fernwick {
// Names the path in test output instead of dumping its bytes.
void PrintTo(CrcPath path, std::ostream* os) { *os << CrcPathName(path); }
} // namespace fernwick

namespace fs = std::filesystem;
using fernwick::BufferChecksum;
using fernwick::cCRC32;
using fernwick::CrcPath;

namespace {

// The CRC one bit at a time, straight from its definition: the oracle that the
// table and the folding are held against.
std::uint32_t BitwiseCrc(const unsigned char* p, std::size_t n) {
    // The register starts as all ones and is inverted on return, so a run of no bytes gives
    // ~0xFFFFFFFF = 0, the same as BufferChecksum gives for an empty run.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // Bits leave at the low end, and the constant is mixed in only when the bit shifted out
        // was 1: a register of 2 becomes 1, and a register of 1 becomes 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

// The C++ standard fixes the output of mt19937 for a given seed, and no distribution is used, so a
// seed gives the same bytes on every platform. The cast keeps the low 8 bits of each draw.
std::vector<unsigned char> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

// Portable is left out because it is what these are compared with. A path added here joins both
// the FastPath suite and the empty-run test.
const std::vector<CrcPath> kFastPaths = {CrcPath::Pclmul, CrcPath::Vpclmul256, CrcPath::Vpclmul512};

// GoogleTest appends this to the test's name, so each path's name must be unique and made of
// letters, digits and underscores.
std::string PathNames(const testing::TestParamInfo<CrcPath>& info) { return fernwick::CrcPathName(info.param); }

// Owns a fresh folder for one test. As a local variable it is cleaned up even when a fatal
// assertion leaves the test early.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        // create_directory returns false when the name is already taken, for instance by a test
        // running in parallel, and another random number is then tried. Other failures throw from
        // create_directory itself.
        for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
            const fs::path candidate = fs::temp_directory_path() / ("fernwick-crc-" + std::to_string(rd()));
            if (fs::create_directory(candidate))
                path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempFolder() {
        std::error_code ignored;
        // A folder without owner rights could not be emptied, so they are put back first. Both
        // calls take an error code because an exception leaving a destructor would end the whole
        // test program.
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

    // `name` and the path returned are UTF-8 (bytes on POSIX), as cCRC32 takes them.
    std::string Write(const std::string& name, const void* data, std::size_t size) const {
        // The char8_t view tells the path that the bytes are UTF-8. A plain std::string would go
        // through the ANSI code page on Windows.
        const fs::path file =
            path_ / fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
        // Opening truncates, so a name can be written again with other contents. The stream is
        // closed as the function returns, before the caller reads the file.
        std::ofstream out(file, std::ios::binary);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            throw std::runtime_error("cannot write " + name);
        const std::u8string text = file.u8string();
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    }
    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, text.data(), text.size());
    }

private:
    fs::path path_;
};

} // namespace

// ---- text ---------------------------------------------------------------------

struct TextCase {
    // Becomes the end of the test's name, so it takes letters, digits and underscores only.
    const char* name;
    std::string text;
    std::string checksum;
};

class StringChecksum : public testing::TestWithParam<TextCase> {};

TEST_P(StringChecksum, GivesTheChecksumOfTheTextsBytes) {
    EXPECT_EQ(cCRC32().StringChecksum(GetParam().text), GetParam().checksum);
}

// "E7DDCE" is 0x00E7DDCE with its leading zeros dropped. The Utf8Bytes literal is split after \x9F
// because a hex escape takes in every hex digit that follows, and the "e" is one. The NUL case
// passes its length, since the string would otherwise end before it. Empty text gives "", not "0",
// although the CRC of no bytes is 0.
INSTANTIATE_TEST_SUITE_P(Vectors, StringChecksum,
                         testing::Values(TextCase{"NineDigits", "123456789", "CBF43926"},
                                         TextCase{"Abc", "abc", "352441C2"},
                                         TextCase{"LeadingZerosDropped", "ae", "E7DDCE"},
                                         TextCase{"SevenDigits", "c", "6B9DF6F"}, TextCase{"Newline", "\n", "32D70693"},
                                         TextCase{"Utf8Bytes",
                                                  "Gr\xC3\xBC\xC3\x9F"
                                                  "e, \xE4\xB8\x96\xE7\x95\x8C",
                                                  "52460C4C"},
                                         TextCase{"EmbeddedNul", std::string("\0", 1), "D202EF8D"},
                                         TextCase{"EmptyTextGivesEmptyText", "", ""}),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Zero keeps one digit here: the empty result for empty input is decided by the callers, not by
// this conversion.
TEST(ChecksumText, IsUpperCaseHexWithoutLeadingZeros) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {0xA, "A"}, {0x06B9DF6F, "6B9DF6F"}, {0x10000000, "10000000"}, {0xFFFFFFFF, "FFFFFFFF"}};
    for (const auto& c : cases)
        EXPECT_EQ(fernwick::ChecksumText(c.value), c.text) << std::hex << c.value;
}

// ---- buffers ------------------------------------------------------------------

TEST(BufferChecksum, EmptyRunGivesPreviousWithoutReading) {
    EXPECT_EQ(BufferChecksum(nullptr, 0), 0u);
    EXPECT_EQ(BufferChecksum(nullptr, 0, 0x12345678u), 0x12345678u);
    // CrcPathAvailable is not asked here, so an empty run has to be settled even for a path whose
    // instructions this CPU lacks.
    for (CrcPath path : kFastPaths)
        EXPECT_EQ(BufferChecksum(path, nullptr, 0, 0xCBF43926u), 0xCBF43926u) << fernwick::CrcPathName(path);
}

TEST(BufferChecksum, PortablePathMatchesTheBitwiseDefinition) {
    const auto bytes = RandomBytes(4096 + 64, 1);
    // The assertion is fatal so that one fault stops at its first offset and length instead of
    // reporting thousands of them.
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (std::size_t n = 0; n <= 600; ++n)
            ASSERT_EQ(BufferChecksum(CrcPath::Portable, bytes.data() + offset, n), BitwiseCrc(bytes.data() + offset, n))
                << "offset " << offset << " length " << n;
    ASSERT_EQ(BufferChecksum(CrcPath::Portable, bytes.data(), bytes.size()), BitwiseCrc(bytes.data(), bytes.size()));
}

TEST(BufferChecksum, FastestPathIsOneThisCpuRuns) {
    EXPECT_TRUE(fernwick::CrcPathAvailable(fernwick::FastestCrcPath()));
    EXPECT_TRUE(fernwick::CrcPathAvailable(CrcPath::Portable));
    const auto bytes = RandomBytes(100000, 2);
    // The overload without a path must agree with Portable whichever way it computes the sum.
    EXPECT_EQ(BufferChecksum(bytes.data(), bytes.size()),
              BufferChecksum(CrcPath::Portable, bytes.data(), bytes.size()));
}

class FastPath : public testing::TestWithParam<CrcPath> {
protected:
    // A skip in SetUp keeps the test body from running, so instructions the CPU does not know are
    // never reached.
    void SetUp() override {
        if (!fernwick::CrcPathAvailable(GetParam()))
            GTEST_SKIP() << "this CPU cannot run " << fernwick::CrcPathName(GetParam());
    }
    std::uint32_t Fast(const unsigned char* p, std::size_t n, std::uint32_t previous = 0) const {
        return BufferChecksum(GetParam(), p, n, previous);
    }
    static std::uint32_t Portable(const unsigned char* p, std::size_t n, std::uint32_t previous = 0) {
        return BufferChecksum(CrcPath::Portable, p, n, previous);
    }
};

// Every length crosses each of the kernels' thresholds and tails (64, 128, 240,
// 256, 512 bytes and the steps between), and every alignment within a cache line.
// Runs that end exactly where the buffer ends let the sanitizer build see any
// read past the last byte.
TEST_P(FastPath, MatchesPortableOnEveryShortLengthAndAlignment) {
    // The 63 spare bytes let the longest run, 1200 bytes, start at the largest offset and end on
    // the last byte.
    const auto bytes = RandomBytes(1200 + 63, 3);
    for (std::size_t n = 0; n <= 1200; ++n) {
        for (std::size_t offset = 0; offset < 64; ++offset)
            ASSERT_EQ(Fast(bytes.data() + offset, n), Portable(bytes.data() + offset, n))
                << "offset " << offset << " length " << n;
        // For n = 0 this points one past the last byte, which may be formed but not read.
        const unsigned char* atEnd = bytes.data() + bytes.size() - n;
        ASSERT_EQ(Fast(atEnd, n), Portable(atEnd, n)) << "ending at the buffer's end, length " << n;
    }
}

TEST_P(FastPath, MatchesPortableOnLargeBuffers) {
    const auto bytes = RandomBytes((8u << 20) + 63, 4);
    // The 255 extra bytes leave the longest possible remainder after steps of 256.
    for (std::size_t n : {std::size_t{65535}, std::size_t{1} << 20, (std::size_t{1} << 20) + 255, std::size_t{8} << 20})
        for (std::size_t offset : {0, 1, 13, 32, 63})
            ASSERT_EQ(Fast(bytes.data() + offset, n), Portable(bytes.data() + offset, n))
                << "offset " << offset << " length " << n;
}

// An all-ones or all-zero register, and one that only starts the run, are where a
// fold that mishandles the entering register would show.
TEST_P(FastPath, MatchesPortableOnUniformBytes) {
    // With 0xFF the first four bytes cancel the all-ones starting register to zero; with 0x00 it
    // meets the data unchanged.
    for (unsigned char fill : {0x00, 0xFF, 0x80}) {
        const std::vector<unsigned char> bytes(70000, fill);
        for (std::size_t n : {64, 255, 256, 511, 512, 513, 4096, 70000})
            ASSERT_EQ(Fast(bytes.data(), n), Portable(bytes.data(), n)) << "fill " << int(fill) << " length " << n;
    }
}

TEST_P(FastPath, ContinuesFromAnEarlierChecksum) {
    const auto bytes = RandomBytes(20000, 5);
    const std::uint32_t whole = BitwiseCrc(bytes.data(), bytes.size());
    // The finished checksum of the first part is passed on, not the raw register. Splits at 0 and
    // 20000 leave one part empty, so starting from 0 must equal a fresh start, and adding nothing
    // must change nothing.
    for (std::size_t split : {0, 1, 15, 16, 63, 64, 300, 511, 512, 4097, 19999, 20000}) {
        const std::uint32_t first = Fast(bytes.data(), split);
        ASSERT_EQ(Fast(bytes.data() + split, bytes.size() - split, first), whole) << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FastPath, testing::ValuesIn(kFastPaths), PathNames);

// ---- files --------------------------------------------------------------------

TEST(FileChecksum, GivesTheChecksumOfTheContents) {
    TempFolder tmp;
    EXPECT_EQ(cCRC32().FileChecksum(tmp.Write("digits.txt", "123456789")), "CBF43926");
    EXPECT_EQ(cCRC32().FileChecksum(tmp.Write("one.bin", std::string("\0", 1))), "D202EF8D");
}

// Sizes around the chunk boundary: one short, exactly one, one over, and several
// chunks with a tail.
TEST(FileChecksum, ReadsFilesOfMoreThanOneChunk) {
    TempFolder tmp;
    constexpr std::size_t chunk = cCRC32::kChunkSize;
    const auto bytes = RandomBytes(3 * chunk + 12345, 6);
    for (std::size_t n : {chunk - 1, chunk, chunk + 1, 3 * chunk + 12345}) {
        const std::string file = tmp.Write("big.bin", bytes.data(), n);
        // The expected value goes through ChecksumText as well, so a CRC with leading zeros still
        // compares equal.
        EXPECT_EQ(cCRC32().FileChecksum(file), fernwick::ChecksumText(BitwiseCrc(bytes.data(), n))) << "size " << n;
    }
}

TEST(FileChecksum, EmptyFileGivesEmptyText) {
    TempFolder tmp;
    EXPECT_EQ(cCRC32().FileChecksum(tmp.Write("empty", "")), "");
}

TEST(FileChecksum, MissingFileGivesEmptyTextAndLeavesNothingOpen) {
    TempFolder tmp;
    const std::string missing = (tmp.path() / "no-such-file").string();
    // Counted once the folder exists, so only the calls below can change it. The second call shows
    // that a failure does not disturb the next one.
    const std::size_t before = fernwick::test::OpenHandleCount();
    EXPECT_EQ(cCRC32().FileChecksum(missing), "");
    EXPECT_EQ(fernwick::test::OpenHandleCount(), before);
    EXPECT_EQ(cCRC32().FileChecksum(missing), "");
    EXPECT_EQ(fernwick::test::OpenHandleCount(), before);
}

TEST(FileChecksum, ClosesTheFileItRead) {
    TempFolder tmp;
    const std::string file = tmp.Write("digits.txt", "123456789");
    // Counted after Write has closed its own stream; one handle lost per call would show as three.
    const std::size_t before = fernwick::test::OpenHandleCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cCRC32().FileChecksum(file), "CBF43926");
    EXPECT_EQ(fernwick::test::OpenHandleCount(), before);
}

TEST(FileChecksum, FolderGivesEmptyText) {
    TempFolder tmp;
    // On Linux a folder can be opened for reading, so the failure may come when there is already a
    // handle to close.
    const std::size_t before = fernwick::test::OpenHandleCount();
    EXPECT_EQ(cCRC32().FileChecksum(tmp.path().string()), "");
    EXPECT_EQ(fernwick::test::OpenHandleCount(), before);
}

TEST(FileChecksum, UnreadableFileGivesEmptyText) {
    TempFolder tmp;
    const std::string file = tmp.Write("secret", "123456789");
    fs::permissions(file, fs::perms::none);
    // Root reads files whatever their permissions, and Windows has only a read-only flag to set,
    // so the test first tries whether reading is really refused.
    if (std::ifstream(file))
        GTEST_SKIP() << "running with the right to read any file";
    EXPECT_EQ(cCRC32().FileChecksum(file), "");
}

// File names are bytes on POSIX: one that is not valid UTF-8 is read like any
// other. On Windows they are UTF-16, reached from UTF-8 whatever the code page.
TEST(FileChecksum, ReadsAFileWhoseNameIsNotUtf8) {
    TempFolder tmp;
    const std::string file = tmp.Write(fernwick::test::AwkwardFileName(), "123456789");
    EXPECT_EQ(cCRC32().FileChecksum(file), "CBF43926");
}

// A device that never ends reports no length, so it gets no checksum, and the
// call returns rather than reading forever.
TEST(FileChecksum, EndlessDeviceGivesEmptyText) {
    if (!fs::exists("/dev/zero"))
        GTEST_SKIP() << "no /dev/zero";
    EXPECT_EQ(cCRC32().FileChecksum("/dev/zero"), "");
}

// Throughput of the CRC-32: BufferChecksum on each path this CPU runs, against
// zlib's crc32(), on the same 1 MiB and 64 MiB buffers; then cCRC32::FileChecksum
// on a 1 GiB file that sits in the page cache, against the same chunked read
// with zlib and the read alone.
//
//   crc32_bench [--dir FOLDER] [--file-mib N] [--seconds S]
//
// The file is written to FOLDER (default: the temporary folder) and removed at
// the end. Each figure is the best of five rounds of at least S seconds (default
// 0.3), the contenders of a table taking turns; GB/s are 10^9 bytes per second.
#include "cCRC32.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    fs::path dir = fs::temp_directory_path();
    std::size_t fileMiB = 1024;
    double seconds = 0.3;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--dir")
            o.dir = argv[i + 1];
        else if (flag == "--file-mib")
            o.fileMiB = std::strtoul(argv[i + 1], nullptr, 10);
        else if (flag == "--seconds")
            o.seconds = std::strtod(argv[i + 1], nullptr);
        else {
            std::fprintf(stderr, "usage: crc32_bench [--dir FOLDER] [--file-mib N] [--seconds S]\n");
            std::exit(2);
        }
    }
    return o;
}

struct Contender {
    std::string name;
    std::function<std::uint32_t()> run; // handles the round's `bytes` per call
};

// Bytes per second of each contender: the best of five rounds, each running every
// contender in turn for at least `seconds`, so that a burst of load from elsewhere
// on the machine hits them all alike.
std::vector<double> Throughputs(const std::vector<Contender>& contenders, std::size_t bytes, double seconds) {
    std::vector<double> best(contenders.size(), 0.0);
    volatile std::uint32_t sink = 0;
    for (const auto& c : contenders)
        sink = sink ^ c.run(); // warm caches and the CPU's clock
    for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            std::size_t calls = 0;
            const auto start = Clock::now();
            std::chrono::duration<double> elapsed{};
            do {
                sink = sink ^ contenders[i].run();
                ++calls;
                elapsed = Clock::now() - start;
            } while (elapsed.count() < seconds);
            best[i] = std::max(best[i], static_cast<double>(bytes) * static_cast<double>(calls) / elapsed.count());
        }
    }
    return best;
}

// Prints one row per contender; the last one is zlib, the measure of the others.
void Report(const std::vector<Contender>& contenders, const std::string& size, const std::vector<double>& speeds) {
    for (std::size_t i = 0; i < contenders.size(); ++i)
        std::printf("| %-30s | %8s | %6.2f | %6.2fx |\n", contenders[i].name.c_str(), size.c_str(), speeds[i] / 1e9,
                    speeds[i] / speeds.back());
}

std::uint32_t Zlib(const unsigned char* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), p, n));
}

std::vector<unsigned char> RandomBytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    std::mt19937_64 rng(42);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

bool Agree(std::uint32_t a, std::uint32_t b, const char* what) {
    if (a == b)
        return true;
    std::fprintf(stderr, "crc32_bench: %s gives %08X, zlib %08X\n", what, a, b);
    return false;
}

bool BenchBuffers(const Options& o) {
    const auto bytes = RandomBytes(std::size_t{64} << 20);
    bool ok = true;
    for (std::size_t mib : {1, 64}) {
        const std::size_t n = mib << 20;
        const std::uint32_t expected = Zlib(bytes.data(), n);
        std::vector<Contender> contenders;
        contenders.push_back({std::string("BufferChecksum (") + fernwick::CrcPathName(fernwick::FastestCrcPath()) + ")",
                              [&] { return fernwick::BufferChecksum(bytes.data(), n); }});
        for (auto path : {fernwick::CrcPath::Vpclmul512, fernwick::CrcPath::Vpclmul256, fernwick::CrcPath::Pclmul,
                          fernwick::CrcPath::Portable}) {
            if (fernwick::CrcPathAvailable(path) && path != fernwick::FastestCrcPath())
                contenders.push_back({std::string("  path ") + fernwick::CrcPathName(path),
                                      [&, path] { return fernwick::BufferChecksum(path, bytes.data(), n); }});
        }
        contenders.push_back({"zlib crc32()", [&] { return Zlib(bytes.data(), n); }});
        for (const auto& c : contenders)
            ok &= Agree(c.run(), expected, c.name.c_str());
        Report(contenders, std::to_string(mib) + " MiB", Throughputs(contenders, n, o.seconds));
    }
    return ok;
}

// The same chunked read that FileChecksum does, with zlib doing the sums, or none.
std::uint32_t ReadChunks(const fs::path& file, bool withZlib) {
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(file, std::ios::binary);
    const auto chunk = std::make_unique_for_overwrite<char[]>(fernwick::cCRC32::kChunkSize);
    uLong crc = crc32_z(0, nullptr, 0);
    while (in.read(chunk.get(), fernwick::cCRC32::kChunkSize) || in.gcount() > 0) {
        if (withZlib)
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.get()), static_cast<std::size_t>(in.gcount()));
    }
    return static_cast<std::uint32_t>(crc);
}

bool BenchFile(const Options& o) {
    const fs::path file = o.dir / "fernwick-crc32-bench.bin";
    const std::size_t n = o.fileMiB << 20;
    {
        const auto block = RandomBytes(std::size_t{64} << 20);
        std::ofstream out(file, std::ios::binary);
        for (std::size_t written = 0; written < n; written += block.size())
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(std::min(block.size(), n - written)));
        if (!out) {
            std::fprintf(stderr, "crc32_bench: cannot write %s\n", file.c_str());
            return false;
        }
    }
    const std::string size = std::to_string(o.fileMiB) + " MiB";
    const fernwick::cCRC32 crc;
    const std::string expected = fernwick::ChecksumText(ReadChunks(file, true)); // also fills the page cache
    const bool ok = crc.FileChecksum(file.string()) == expected;
    if (!ok)
        std::fprintf(stderr, "crc32_bench: FileChecksum disagrees with zlib (%s)\n", expected.c_str());

    const std::vector<Contender> contenders = {
        {"FileChecksum", [&] { return static_cast<std::uint32_t>(crc.FileChecksum(file.string()).size()); }},
        {"  same read, no checksum", [&] { return ReadChunks(file, false); }},
        {"  same read, zlib crc32()", [&] { return ReadChunks(file, true); }},
    };
    Report(contenders, std::to_string(o.fileMiB) + " MiB", Throughputs(contenders, n, o.seconds));
    fs::remove(file);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    std::printf("| what                           |     size |   GB/s | to zlib |\n");
    std::printf("|--------------------------------|---------:|-------:|--------:|\n");
    const bool buffersOk = BenchBuffers(o);
    const bool fileOk = BenchFile(o);
    return buffersOk && fileOk ? 0 : 1;
}

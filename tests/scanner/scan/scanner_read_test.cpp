// Reading a found file's contents later, after the tree may have changed under
// it: only the regular file the scan found is read, never what a link leads to,
// and a fifo put in its place does not hold the read up. One suite for both
// platform layers: it runs here against the POSIX layer and under Wine against
// the Win32 layer.
#include "RemovalPlatform.h"
#include "ScanFixture.h"
#include "TestPlatform.h"

#include "FoundFileReader.h"
#include "SystemError.h"

#include <stdexcept>

namespace fernwick::test {
namespace {

struct Contents {
    ReadOutcome outcome;
    std::string bytes;
    std::size_t chunks = 0;
    std::size_t largest = 0;
};

Contents ReadAll(cFoundFileReader& reader, const TempTree& tree, const std::string& rel, const FoundIdentity& id) {
    Contents c;
    c.outcome = reader.Read(tree.Path(rel), id, [&c](const char* data, std::size_t size) {
        c.bytes.append(data, size);
        ++c.chunks;
        c.largest = std::max(c.largest, size);
    });
    return c;
}

TEST(FoundFileReader, ReadsTheFileThatWasFoundInBoundedChunks) {
    // Two chunks and a piece: the chunks join up in order.
    std::string big(2 * cFoundFileReader::kChunkSize + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    const std::string awkward = AwkwardFileName();
    TempTree tree{"nine.tmp=123456789", "empty.tmp", awkward + "=x31"};
    std::ofstream(tree.Root() / "big.tmp", std::ios::binary) << big;
    const auto found = ScanFor(tree.Path());
    ASSERT_EQ(found.size(), 4u);
    const struct {
        std::string name, contents;
    } cases[] = {{"nine.tmp", "123456789"}, {"empty.tmp", ""}, {awkward, "x31"}, {"big.tmp", big}};
    cFoundFileReader reader; // one reader for all: its buffer serves each file
    const std::size_t handles = OpenHandleCount();
    for (const auto& c : cases) {
        const auto read = ReadAll(reader, tree, c.name, found.at(c.name).id);
        EXPECT_EQ(read.outcome.result, ReadResult::Read) << c.name << ": " << Describe(read.outcome);
        EXPECT_TRUE(read.bytes == c.contents) << c.name << ": " << read.bytes.size() << " bytes";
        EXPECT_LE(read.largest, cFoundFileReader::kChunkSize) << c.name;
        EXPECT_EQ(read.chunks == 0, c.contents.empty()) << c.name;
    }
    EXPECT_EQ(OpenHandleCount(), handles);
}

TEST(FoundFileReader, WhatStandsUnderTheNameNowIsNotRead) {
    struct Case {
        const char* name;
        // False when this platform's tests cannot make the change.
        std::function<bool(TempTree&)> change;
        ReadResult expected;
        bool folderLink = false; // made with LinkFolder, and taken away so
    };
    const auto aside = [](TempTree& t) { fs::rename(t.Path("f.tmp"), t.Path("old")); };
    const std::vector<Case> cases = {
        {"unchanged", [](TempTree&) { return true; }, ReadResult::Read},
        {"replaced by another file",
         [&](TempTree& t) {
             aside(t);
             t.Add({"f.tmp=impostor"});
             return true;
         },
         ReadResult::Replaced},
        {"deleted and made again under the same name (the inode number or file index may come back)",
         [](TempTree& t) {
             fs::remove(t.Path("f.tmp"));
             t.Add({"f.tmp=impostor"});
             return true;
         },
         ReadResult::Replaced},
        {"replaced by a link to another file",
         [&](TempTree& t) {
             aside(t);
             return LinkFile(t.Root() / "f.tmp", t.Root() / "target");
         },
         ReadResult::NotAFile},
        {"replaced by a link to its own contents",
         [&](TempTree& t) {
             aside(t);
             return LinkFile(t.Root() / "f.tmp", t.Root() / "old");
         },
         ReadResult::NotAFile},
        {"replaced by a link to a folder",
         [&](TempTree& t) {
             aside(t);
             return LinkFolder(t.Root() / "f.tmp", t.Root() / "d");
         },
         ReadResult::NotAFile, true},
        {"replaced by a folder",
         [&](TempTree& t) {
             aside(t);
             return fs::create_directory(t.Path("f.tmp"));
         },
         ReadResult::NotAFile},
        // Opened the usual way, a fifo waits for a writer, here for ever.
        {"replaced by a fifo",
         [&](TempTree& t) {
             aside(t);
             return MakeFifo(t.Path("f.tmp"));
         },
         ReadResult::NotAFile},
        {"gone", [](TempTree& t) { return fs::remove(t.Path("f.tmp")); }, ReadResult::Failed},
    };
    cFoundFileReader reader;
    for (const auto& c : cases) {
        TempTree tree{"f.tmp=found", "target=precious", "d/g.txt=inside"};
        const auto found = ScanFor(tree.Path(), "*.tmp");
        ASSERT_EQ(found.count("f.tmp"), 1u) << c.name;
        if (!c.change(tree))
            continue;
        const auto read = ReadAll(reader, tree, "f.tmp", found.at("f.tmp").id);
        EXPECT_EQ(read.outcome.result, c.expected) << c.name << ": " << Describe(read.outcome);
        EXPECT_EQ(read.bytes, c.expected == ReadResult::Read ? "found" : "") << c.name;
        EXPECT_EQ(read.outcome.error != 0, c.expected == ReadResult::Failed) << c.name;
        if (c.folderLink)
            UnlinkFolder(tree.Root() / "f.tmp");
    }
}

// Read by its root, folder and name, a file is opened in its folder, reached
// from the root with no link followed on the way: a folder swapped for a link
// to a folder outside the tree, which holds a file of the same name, leads
// nowhere. The files of one folder share the way to it, and an unchanged
// folder reads as before.
TEST(FoundFileReader, NoFolderOnTheWaySwappedForALinkIsGoneThrough) {
    TempTree tree{"scan/sub/f.tmp=found", "scan/sub/g.tmp=also", "outside/f.tmp=secret"};
    const auto found = ScanFor(tree.Path("scan"), "*.tmp");
    ASSERT_EQ(found.size(), 2u);
    const auto named = [&found](const std::string& name) -> const Found& {
        for (const auto& [rel, f] : found)
            if (f.name == name)
                return f;
        throw std::runtime_error("not found: " + name);
    };
    cFoundFileReader reader;
    const auto read = [&](const std::string& name, std::string& bytes) {
        const Found& f = named(name);
        bytes.clear();
        return reader.Read(f.root, f.folder, f.name, f.id,
                           [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    };
    std::string bytes;
    EXPECT_EQ(read("f.tmp", bytes).result, ReadResult::Read);
    EXPECT_EQ(bytes, "found");
    EXPECT_EQ(read("g.tmp", bytes).result, ReadResult::Read);
    EXPECT_EQ(bytes, "also");

    // The folder swapped: its new link leads to a file of the same name, and
    // to the very file found, moved there, which any identity check passes.
    fs::rename(tree.Path("scan/sub"), tree.Path("moved"));
    fs::rename(tree.Path("outside/f.tmp"), tree.Path("outside/secret.tmp"));
    fs::rename(tree.Path("moved/f.tmp"), tree.Path("outside/f.tmp"));
    if (!LinkFolder(tree.Root() / "scan" / "sub", tree.Root() / "outside"))
        GTEST_SKIP() << "no folder link can be made here";
    cFoundFileReader fresh; // no way kept from before
    const Found& file = named("f.tmp");
    bytes.clear();
    const auto outcome = fresh.Read(file.root, file.folder, file.name, file.id,
                                    [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    EXPECT_EQ(outcome.result, ReadResult::Failed) << Describe(outcome);
    EXPECT_NE(outcome.error, 0);
    EXPECT_EQ(bytes, "");
    UnlinkFolder(tree.Root() / "scan" / "sub");
}

// A stop asked for ends a read between two chunks: the pieces before it came,
// the rest did not.
TEST(FoundFileReader, AStopEndsTheReadBetweenChunks) {
    TempTree tree;
    std::ofstream(tree.Root() / "big.tmp", std::ios::binary) << std::string(3 * cFoundFileReader::kChunkSize, 'x');
    const auto found = ScanFor(tree.Path(), "*.tmp");
    ASSERT_EQ(found.count("big.tmp"), 1u);
    cFoundFileReader reader;
    std::size_t chunks = 0;
    reader.StopWhen([&chunks] { return chunks == 1; });
    const Found& f = found.at("big.tmp");
    const auto outcome = reader.Read(f.root, f.folder, f.name, f.id, [&chunks](const char*, std::size_t) { ++chunks; });
    EXPECT_EQ(outcome.result, ReadResult::Stopped) << Describe(outcome);
    EXPECT_EQ(chunks, 1u);
    reader.StopWhen({});
    chunks = 0;
    EXPECT_EQ(reader.Read(f.root, f.folder, f.name, f.id, [&chunks](const char*, std::size_t) { ++chunks; }).result,
              ReadResult::Read);
    EXPECT_EQ(chunks, 3u);
}

TEST(FoundFileReader, TheStartOfAFileIsReadAndNoMore) {
    TempTree tree{"nine.tmp=123456789", "empty.tmp"};
    std::ofstream(tree.Root() / "big.tmp", std::ios::binary) << std::string(3 * cFoundFileReader::kChunkSize, 'x');
    const auto found = ScanFor(tree.Path());
    cFoundFileReader reader;
    const struct {
        const char* name;
        std::size_t most;
        std::string expected;
    } cases[] = {{"nine.tmp", 4, "1234"},
                 {"nine.tmp", 100, "123456789"},
                 {"nine.tmp", 0, ""},
                 {"empty.tmp", 10, ""},
                 {"big.tmp", 8192, std::string(8192, 'x')}};
    for (const auto& c : cases) {
        const Found& f = found.at(c.name);
        std::string start = "left from before";
        const auto outcome = reader.ReadStart(f.root, f.folder, f.name, f.id, c.most, start);
        EXPECT_EQ(outcome.result, ReadResult::Read) << c.name << ": " << Describe(outcome);
        EXPECT_TRUE(start == c.expected) << c.name << " " << c.most << ": " << start.size() << " bytes";
    }
    // What is not the file found is not read, however little is asked for.
    // (Wine's tests can make no link to a file.)
    const bool linked = LinkFile(tree.Root() / "link.tmp", tree.Root() / "nine.tmp");
    const auto again = ScanFor(tree.Path());
    fs::remove(tree.Path("nine.tmp"));
    tree.Add({"nine.tmp=impostor"});
    std::string start;
    const Found& nine = again.at("nine.tmp");
    EXPECT_EQ(reader.ReadStart(nine.root, nine.folder, nine.name, nine.id, 4, start).result, ReadResult::Replaced);
    if (linked) {
        const Found& link = again.at("link.tmp");
        EXPECT_EQ(reader.ReadStart(link.root, link.folder, link.name, link.id, 4, start).result, ReadResult::NotAFile);
    }
    EXPECT_EQ(start, "");
}

TEST(FoundFileReader, EntriesBesideAFoundFileAreLookedAtWithoutFollowingALink) {
    TempTree tree{"sub/found.tmp=x", "sub/plain.txt=12345", "sub/folder/", "target.txt=y"};
    const bool linked = LinkFile(tree.Root() / "sub" / "link.txt", tree.Root() / "target.txt");
    const bool fifo = MakeFifo(tree.Path("sub/fifo"));
    const auto found = ScanFor(tree.Path(), "found.tmp");
    const Found& f = found.at("sub/found.tmp");
    std::vector<std::string> names;
    int error = -1;
    {
        cFoundFileReader reader; // held only here: Windows keeps the folders of its way from being renamed
        const struct {
            const char* name;
            bool exists;
            Kind kind;
        } cases[] = {{"plain.txt", true, Kind::File},
                     {"folder", true, Kind::Folder},
                     {"link.txt", linked, linked ? Kind::Link : Kind::Unknown},
                     {"missing.txt", false, Kind::Unknown},
                     {"fifo", fifo, fifo ? Kind::Other : Kind::Unknown}};
        for (const auto& c : cases) {
            const BesideEntry beside = reader.Beside(f.root, f.folder, c.name);
            EXPECT_EQ(beside.error, 0) << c.name << ": " << SystemErrorText(beside.error);
            EXPECT_EQ(beside.exists, c.exists) << c.name;
            EXPECT_EQ(beside.kind, c.kind) << c.name;
        }
        EXPECT_EQ(reader.Beside(f.root, f.folder, "plain.txt").size, 5);
        ASSERT_TRUE(reader.NamesBeside(f.root, f.folder, 100, names, error)) << SystemErrorText(error);
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"folder", "found.tmp", "plain.txt"};
        if (linked)
            expected.insert(expected.begin() + 2, "link.txt");
        if (fifo)
            expected.insert(expected.begin(), "fifo");
        EXPECT_EQ(names, expected);
        ASSERT_TRUE(reader.NamesBeside(f.root, f.folder, 2, names, error));
        EXPECT_EQ(names.size(), 2u) << "at most as many as asked for";
    }
    // A folder of the way swapped for a link is not gone through.
    fs::rename(tree.Path("sub"), tree.Path("away"));
    if (!LinkFolder(tree.Root() / "sub", tree.Root() / "away"))
        return;
    cFoundFileReader fresh;
    const BesideEntry through = fresh.Beside(f.root, f.folder, "plain.txt");
    EXPECT_FALSE(through.exists);
    EXPECT_NE(through.error, 0);
    EXPECT_FALSE(fresh.NamesBeside(f.root, f.folder, 100, names, error));
    UnlinkFolder(tree.Root() / "sub");
}

TEST(FoundFileReader, OutcomesAreDescribedInWords) {
    EXPECT_EQ(Describe(ReadOutcome{ReadResult::Replaced}),
              "it is no longer the file that was found: another file stands under its name now");
    EXPECT_EQ(Describe(ReadOutcome{ReadResult::NotAFile, 0, Kind::Link}),
              "it is no longer the file that was found: a link stands under its name now");
    EXPECT_EQ(Describe(ReadOutcome{ReadResult::NotAFile, 0, Kind::Other}),
              "it is no longer the file that was found: a device, a fifo or a socket stands under its name now");
    // The system's own words, as a folder that cannot be read gets them.
    EXPECT_EQ(Describe(ReadOutcome{ReadResult::Failed, 2}), SystemErrorText(2));
}

} // namespace
} // namespace fernwick::test

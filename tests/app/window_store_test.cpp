// The found-file store's packed rows: every value a scan can hand it comes
// back exactly, whatever its size, among enough other rows that names and rows
// lie in many blocks.
#include "FoundFilesModel.h"
#include "window_support.h"

#include "ListExport.h"
#include "Report.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace fernwick::testing {
namespace {

struct Packed {
    const char* what;
    std::string name;
    int64_t size;
    FoundIdentity identity;
    TimeStamp modified;
    uint16_t pattern;
};

const TimeStamp kNow{1700000000, 250000000, true};

// Nanoseconds since 1970 in 64 bits reach from 1677-09-21T00:12:43.145224192Z
// to 2262-04-11T23:47:16.854775807Z: the times just inside and just outside.
const std::vector<Packed>& Cases() {
    static const std::vector<Packed> cases = {
        {"all zero", "a.tmp", 0, {0, 0, 0, {}}, {}, 0},
        {"size past 4 GiB", "big.tmp", int64_t{5} << 30, {1, 2, 32, kNow}, kNow, 1},
        {"size at its greatest", "huge.tmp", INT64_MAX, {1, 3, 32, kNow}, kNow, 1},
        {"size below zero", "odd.tmp", -1, {1, 4, 32, kNow}, kNow, 1},
        {"inode and device at their greatest", "i.tmp", 7, {UINT64_MAX, UINT64_MAX, UINT32_MAX, kNow}, kNow, 2},
        {"a second before 1970", "old.tmp", 7, {1, 5, 32, {-1, 999999999, true}}, {-1, 0, true}, 2},
        {"near the earliest packed time", "early.tmp", 7, {1, 6, 32, {-9223372036, 854775810, true}}, kNow, 2},
        {"a time before 1677", "earlier.tmp", 7, {1, 7, 32, {-9223372037, 0, true}}, {-20000000000, 5, true}, 2},
        {"the earliest time there is", "first.tmp", 7, {1, 8, 32, {INT64_MIN, 0, true}}, {INT64_MIN, 0, true}, 2},
        {"near the latest packed time", "late.tmp", 7, {1, 9, 32, {9223372035, 999999999, true}}, kNow, 2},
        {"a time after 2262", "later.tmp", 7, {1, 10, 32, kNow}, {9223372037, 0, true}, 2},
        {"the year 9999", "y9999.tmp", 7, {1, 11, 32, {253402300799, 999999999, true}}, {253402300799, 0, true}, 2},
        {"the latest time there is", "last.tmp", 7, {1, 12, 32, {INT64_MAX, 999999999, true}}, {INT64_MAX, 0, true}, 2},
        {"nanoseconds past a second", "ns.tmp", 7, {1, 13, 32, {10, 1500000000, true}}, {10, -1, true}, 2},
        {"no birth", "nobirth.tmp", 7, {1, 14, 32, {}}, kNow, 2},
        {"no birth nor last write, with values left in them",
         "left.tmp",
         7,
         {1, 15, 32, {5, 6, false}},
         {7, 8, false},
         2},
        {"no pattern", "none.tmp", 7, {1, 16, 32, kNow}, kNow, FoundFiles::kNoPattern},
        {"the last pattern", "p.tmp", 7, {1, 17, 32, kNow}, kNow, 0xFFFE},
        {"an empty name", "", 7, {1, 18, 32, kNow}, kNow, 0},
        {"a name of 127 bytes", std::string(127, 'x'), 7, {1, 19, 32, kNow}, kNow, 0},
        {"a name of 128 bytes", std::string(128, 'y'), 7, {1, 20, 32, kNow}, kNow, 0},
        {"a name of 255 bytes", std::string(255, 'z'), 7, {1, 21, 32, kNow}, kNow, 0},
        {"a name of 255 three-byte characters",
         [] {
             std::string s;
             for (int k = 0; k < 255; ++k)
                 s += "\xe5\x86\x99";
             return s;
         }(),
         7,
         {1, 22, 32, kNow},
         kNow,
         0},
        {"a name past 64 KiB", std::string(70000, 'n'), 7, {1, 23, 32, kNow}, kNow, 0},
        {"a name larger than a block of names",
         std::string((std::size_t{1} << 20) + 5, 'm'),
         7,
         {1, 24, 32, kNow},
         kNow,
         0},
        {"bytes that are not UTF-8", "bad\xff\xfe\x80\xc3(.tmp", 7, {1, 25, 32, kNow}, kNow, 0},
        {"control bytes", "\x01\x02\x7f\x1b[0m.tmp", 7, {1, 26, 32, kNow}, kNow, 0},
    };
    return cases;
}

void ExpectSame(const TimeStamp& a, const TimeStamp& b, const char* what, const char* field) {
    EXPECT_EQ(a.seconds, b.seconds) << what << ": " << field;
    EXPECT_EQ(a.nanoseconds, b.nanoseconds) << what << ": " << field;
    EXPECT_EQ(a.valid, b.valid) << what << ": " << field;
}

void ExpectRow(const FoundFiles& store, std::size_t i, const Packed& c, const std::string& folder) {
    EXPECT_EQ(store.NameBytes(i), c.name) << c.what;
    EXPECT_EQ(store.FolderBytes(i), folder) << c.what;
    EXPECT_EQ(store.SizeOf(i), c.size) << c.what;
    EXPECT_EQ(store.PatternOf(i), c.pattern) << c.what;
    const FoundIdentity id = store.Identity(i);
    EXPECT_EQ(id.device, c.identity.device) << c.what;
    EXPECT_EQ(id.inode, c.identity.inode) << c.what;
    EXPECT_EQ(id.attributes, c.identity.attributes) << c.what;
    ExpectSame(id.birth, c.identity.birth, c.what, "birth");
    ExpectSame(store.Modified(i), c.modified, c.what, "last write");
}

// Each case among hundreds of ordinary rows, so that the cases fall in many
// chunks of rows and blocks of names, at their starts and ends too.
TEST(FoundFilesStore, KeepsEveryValueExactly) {
    FoundFiles store;
    std::vector<std::size_t> at;
    std::vector<std::string> folders;
    for (std::size_t k = 0; k < Cases().size(); ++k) {
        for (std::size_t f = 0; f < 400 + 97 * k; ++f)
            store.Append("/r", "/r/fill", "filler-" + std::string(60, 'f') + std::to_string(store.Size()), 1,
                         FoundIdentity{3, store.Size(), 32, kNow}, 0, kNow);
        const Packed& c = Cases()[k];
        folders.push_back("/r/case " + std::to_string(k));
        at.push_back(store.Size());
        store.Append("/r", folders.back(), c.name, c.size, c.identity, c.pattern, c.modified);
    }
    ASSERT_GT(store.Size(), 4u * 1024u) << "several chunks of rows";
    for (std::size_t k = 0; k < Cases().size(); ++k) {
        ExpectRow(store, at[k], Cases()[k], folders[k]);
        // Its neighbours are untouched by it.
        EXPECT_EQ(store.NameBytes(at[k] - 1), "filler-" + std::string(60, 'f') + std::to_string(at[k] - 1))
            << Cases()[k].what;
        EXPECT_EQ(store.Identity(at[k] - 1).inode, at[k] - 1) << Cases()[k].what;
    }
    // The last write and the birth are what a removal checks: the same values
    // from the same row again after the store has grown further.
    store.Append("/r", "/r/after", "after.tmp", 1, FoundIdentity{3, 1, 32, kNow}, 0, kNow);
    ExpectRow(store, at.front(), Cases().front(), folders.front());
    ExpectRow(store, at.back(), Cases().back(), folders.back());
}

// Saved lists say what the scan read, so a saved line is the line of the
// values the scan handed over.
TEST(FoundFilesStore, SavesTheValuesAsAppended) {
    // A report has no line for a file without a name, nor a size below zero;
    // the longest names add nothing here.
    const auto saved = [](const Packed& c) { return !c.name.empty() && c.name.size() < 1000 && c.size >= 0; };
    FoundFiles store;
    store.SetPatterns({"*.tmp"});
    std::vector<std::size_t> rows;
    for (const Packed& c : Cases()) {
        if (!saved(c))
            continue;
        rows.push_back(store.Size());
        store.Append("/r", "/r", c.name, c.size, c.identity, 0, c.modified);
    }
    const std::string text = ListText(store, rows, ListFormat::JsonLines);
    std::size_t start = 0;
    for (const Packed& c : Cases()) {
        if (!saved(c))
            continue;
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << c.what;
        ReportFields want;
        want.path = "/r" + std::string(OnWindows() ? "\\" : "/") + c.name;
        want.size = c.size;
        want.modified = c.modified;
        want.pattern = "*.tmp";
        want.device = c.identity.device;
        want.inode = c.identity.inode;
        want.birth = c.identity.birth;
        want.kind = KindOfFound(c.identity.attributes);
        EXPECT_EQ(text.substr(start, end - start), ReportLine(want)) << c.what;
        start = end + 1;
    }
}

// Device, attribute word and the upper halves of inode and size are held as
// an index into a table of the combinations seen; past what the index can
// name, they are kept row by row.
TEST(FoundFilesStore, KeepsManyDevicesApart) {
    FoundFiles store;
    constexpr uint64_t kDevices = 70000;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint64_t d = 0; d < kDevices; ++d)
            store.Append("/r", "/r", "f.tmp", static_cast<int64_t>(d << 40 | d),
                         FoundIdentity{d * 1000003, d << 33 | d, static_cast<uint32_t>(d % 7), kNow}, 0, kNow);
        // A device seen long ago keeps its entry.
        store.Append("/r", "/r", "f.tmp", static_cast<int64_t>(uint64_t{5} << 40 | 5),
                     FoundIdentity{5 * 1000003, uint64_t{5} << 33 | 5, 5, kNow}, 0, kNow);
        ASSERT_EQ(store.Size(), kDevices + 1);
        for (uint64_t i = 0; i <= kDevices; ++i) {
            const uint64_t d = i < kDevices ? i : 5;
            const FoundIdentity id = store.Identity(i);
            ASSERT_EQ(id.device, d * 1000003) << "row " << i;
            ASSERT_EQ(id.inode, d << 33 | d) << "row " << i;
            ASSERT_EQ(store.SizeOf(i), static_cast<int64_t>(d << 40 | d)) << "row " << i;
            ASSERT_EQ(id.attributes, static_cast<uint32_t>(d % 7)) << "row " << i;
        }
        // Emptied, the store starts its tables anew.
        store.Clear();
        ASSERT_EQ(store.Size(), 0u);
    }
}

// The ticks are bits side by side: a row's tick is its own, at the edges of
// the words and chunks that hold them too.
TEST(FoundFilesStore, TicksEachRowAlone) {
    FoundFiles store;
    for (int i = 0; i < 2100; ++i)
        store.Append("/r", "/r", "f.tmp", 1, FoundIdentity{1, static_cast<uint64_t>(i), 32, {}});
    const std::size_t ticked[] = {0, 63, 64, 127, 1023, 1024, 2047, 2099};
    for (const std::size_t i : ticked)
        store.SetChecked(i, true);
    store.SetChecked(64, false);
    store.SetChecked(65, false);
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const bool want = i != 64 && std::find(std::begin(ticked), std::end(ticked), i) != std::end(ticked);
        ASSERT_EQ(store.IsChecked(i), want) << "row " << i;
    }
    // A row appended later starts without a tick.
    store.Append("/r", "/r", "g.tmp", 1, FoundIdentity{1, 1, 32, {}});
    EXPECT_FALSE(store.IsChecked(2100));
}

// The Result list sorts by name the rows it holds, whether it holds all the
// store's rows or only some (files removed from it), over many words of the
// bitmap that tells them.
TEST(FoundFilesStore, SortsTheRowsShownByName) {
    FoundFiles store;
    constexpr int kRows = 300;
    for (int i = 0; i < kRows; ++i) {
        // Three lowercase letters in a scattered order: the collation orders
        // them as their bytes.
        const int n = (i * 7919) % kRows;
        const std::string name{static_cast<char>('a' + n / 100), static_cast<char>('a' + n / 10 % 10),
                               static_cast<char>('a' + n % 10)};
        store.Append("/r", "/r", name + ".tmp", 1, FoundIdentity{1, static_cast<uint64_t>(i), 32, {}});
    }
    FoundFilesModel model(store, FoundFilesModel::Layout::Results);
    model.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    model.Flush();
    const auto shown = [&] {
        std::vector<std::string> names;
        for (int r = 0; r < model.rowCount(); ++r)
            names.emplace_back(store.NameBytes(model.StoreRow(r)));
        return names;
    };
    const auto expect = [&](bool descending, std::size_t rows) {
        std::vector<std::string> names = shown();
        ASSERT_EQ(names.size(), rows);
        std::vector<std::string> want = names;
        std::sort(want.begin(), want.end());
        if (descending)
            std::reverse(want.begin(), want.end());
        EXPECT_EQ(names, want);
    };
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "some rows removed" : "every row shown");
        if (removed)
            model.RemoveRows([&](int r) { return model.StoreRow(r) % 3 == 0 || model.StoreRow(r) % 64 == 1; });
        const std::size_t rows = static_cast<std::size_t>(model.rowCount());
        model.sort(1, Qt::AscendingOrder);
        expect(false, rows);
        model.sort(1, Qt::DescendingOrder);
        expect(true, rows);
        for (int r = 0; removed && r < model.rowCount(); ++r) {
            ASSERT_FALSE(model.StoreRow(r) % 3 == 0 || model.StoreRow(r) % 64 == 1) << "row " << r;
        }
    }
}

} // namespace
} // namespace fernwick::testing

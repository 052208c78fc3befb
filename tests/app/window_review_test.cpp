// Reviewing the Result list: sorting by a column, the Pattern column, the keys,
// the context menu, the confirmation's summary and saving the list as CSV or
// JSON Lines.
#include "window_support.h"

#include "FileNames.h"
#include "ListExport.h"
#include "RemovalValues.h"
#include "Report.h"
#include "SystemError.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <fstream>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fernwick::testing {
namespace {

namespace fs = std::filesystem;

// Awkward names: case, accents, digits, punctuation, a line break, a comma, a
// quote, and bytes that are not UTF-8.
const char* const kAwkwardNames[] = {
    "b.tmp",      "A.tmp",           "a2.tmp",         "a10.tmp",        "\xc3\xa9t\xc3\xa9.tmp",
    "Zed.tmp",    "line\nbreak.tmp", "comma,name.tmp", "say \"hi\".tmp", "bad\xff\xfe.tmp",
    "_under.tmp",
};

// A store of rows made by hand, and the Result list's model of it.
class StoreTest : public ::testing::Test {
protected:
    // Stands before the model, which is built on it and reads it: members are made in this order
    // and destroyed in reverse, so the store outlives the model.
    FoundFiles store;
    FoundFilesModel model{store, FoundFilesModel::Layout::Results};

    void SetUp() override {
        // A fixed locale keeps the order of names the same on each machine that runs the tests.
        model.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The pattern argument of Add is an index into this list: 0 is "*.TMP", 1 is "B*" and 2 is
        // "*".
        store.SetPatterns({"*.TMP", "B*", "*"});
    }
    void Add(const std::string& folder, const std::string& name, int64_t size, uint16_t pattern = 0,
             TimeStamp modified = {1700000000, 250000000, true}) {
        // The second number comes from the size before the append, so rows made by Add differ in
        // it: the first gets 100, the second 101.
        FoundIdentity id{7, static_cast<uint64_t>(store.Size() + 100), 32, {1600000000, 5, true}};
        store.Append("/r", folder, name, size, id, pattern, modified);
        // The store does not put the row in the list by itself; the model shows what was appended
        // once it is flushed.
        model.Flush();
    }
    // Reads the displayed texts from the top row down, so the result depends on the sort in force.
    QStringList Column(int column) const {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r, column).data().toString();
        return texts;
    }
    QStringList Ticked() const {
        QStringList names;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.IsChecked(r))
                names << model.index(r, 1).data().toString();
        // Sorted by name, so that two calls compare equal whenever the same files are ticked,
        // however the view is sorted in between.
        names.sort();
        return names;
    }
};

TEST_F(StoreTest, SizesSortAsNumbersBothWays) {
    // Sorted as text, 1000 would come before 20 and 20 before 3. The zero and the repeated 3 cover
    // the lowest size and a tie.
    const int64_t sizes[] = {20, 3, 1000, 0, 999, 3};
    for (const int64_t s : sizes)
        Add("/r/f", "n" + std::to_string(s) + ".tmp", s);
    model.sort(0, Qt::AscendingOrder);
    std::vector<int64_t> shown;
    // Goes from the view's row to the store's row and reads the number itself, so the check does
    // not hang on how a size is written in its cell.
    for (int r = 0; r < model.rowCount(); ++r)
        shown.push_back(store.SizeOf(model.StoreRow(r)));
    EXPECT_EQ(shown, (std::vector<int64_t>{0, 3, 3, 20, 999, 1000}));
    model.sort(0, Qt::DescendingOrder);
    shown.clear();
    for (int r = 0; r < model.rowCount(); ++r)
        shown.push_back(store.SizeOf(model.StoreRow(r)));
    EXPECT_EQ(shown, (std::vector<int64_t>{1000, 999, 20, 3, 3, 0}));
}

TEST_F(StoreTest, NamesFoldersAndPatternsSortByTheLocaleIgnoringCase) {
    uint16_t pattern = 0;
    for (const char* name : kAwkwardNames) {
        // The pattern counts 0, 1, 2, 0 and so on, and only 1 is odd, so every third row lands in
        // "Beta" and the others in "alpha". The two differ in case, so an order by bytes would put
        // "Beta" first.
        Add(std::string("/r/") + (pattern % 2 ? "Beta" : "alpha"), name, 1, pattern);
        pattern = static_cast<uint16_t>((pattern + 1) % 3);
    }
    // Set up apart from the model, with the same locale and no regard to case, as the yardstick
    // for what the model shows.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Case {
        int column;
        Qt::SortOrder order;
    };
    const Case cases[] = {{1, Qt::AscendingOrder},  {1, Qt::DescendingOrder}, {2, Qt::AscendingOrder},
                          {2, Qt::DescendingOrder}, {3, Qt::AscendingOrder},  {3, Qt::DescendingOrder}};
    for (const auto& c : cases) {
        model.sort(c.column, c.order);
        const QStringList texts = Column(c.column);
        // Comparing neighbours says nothing about a row that was dropped, so the count is checked
        // first.
        ASSERT_EQ(texts.size(), static_cast<qsizetype>(std::size(kAwkwardNames)));
        for (qsizetype i = 1; i < texts.size(); ++i) {
            const int cmp = collator.compare(texts[i - 1], texts[i]);
            // Equal neighbours pass both ways, which the folder and pattern columns need as their
            // texts repeat.
            EXPECT_TRUE(c.order == Qt::AscendingOrder ? cmp <= 0 : cmp >= 0)
                << "column " << c.column << ": " << texts[i - 1].toStdString() << " / " << texts[i].toStdString();
        }
    }
    // Case alone does not order: "A.tmp" and "a10.tmp" sit by their letters after
    // the "a", not by case.
    model.sort(1, Qt::AscendingOrder);
    const QStringList names = Column(1);
    EXPECT_LT(names.indexOf("A.tmp"), names.indexOf("b.tmp"));
    EXPECT_LT(names.indexOf("a10.tmp"), names.indexOf("b.tmp"));
    // By code point the accented letter would come after "Z", so this holds only when the locale's
    // rules are used.
    EXPECT_LT(names.indexOf("\u00e9t\u00e9.tmp"), names.indexOf("Zed.tmp")) << "an accent sorts with its letter";
}

// Rows that come in "in order" (files brought back by an undo) stand where a
// sort of the whole list puts them, ties after the rows already there; so a
// sort afterwards moves nothing. Rows that came in at the end since the sort
// are put in order with them.
TEST_F(StoreTest, RowsFlushedInOrderStandWhereASortPutsThem) {
    struct Case {
        int column;
        Qt::SortOrder order;
        bool endedSinceTheSort; // a row came in at the end after the sort
    };
    const Case cases[] = {
        {0, Qt::AscendingOrder, false},  {0, Qt::DescendingOrder, false}, {1, Qt::AscendingOrder, false},
        {1, Qt::DescendingOrder, false}, {2, Qt::AscendingOrder, false},  {2, Qt::DescendingOrder, false},
        {3, Qt::AscendingOrder, false},  {3, Qt::DescendingOrder, false}, {1, Qt::AscendingOrder, true},
    };
    // Gives the store's row numbers in view order. They tell apart rows that show the same text,
    // which the names could not do for the twin.
    const auto viewOrder = [&] {
        std::vector<std::size_t> rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows.push_back(model.StoreRow(r));
        return rows;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << (c.order ? " descending" : " ascending")
                                          << (c.endedSinceTheSort ? ", after rows at the end" : ""));
        // The cases share one store and one model, so both start over here: the store is emptied
        // first, and then the model restarts from a store without rows.
        store.Clear();
        store.SetPatterns({"*.TMP", "B*", "*"});
        model.Restart();
        // Of the 11 names the first 5 are in the list before the sort; the other 6 come in
        // afterwards.
        const std::size_t half = std::size(kAwkwardNames) / 2;
        // Row 3 gets no pattern here, and row 7 none in the second batch, so the pattern column
        // has empty cells to place on both sides of the sort.
        for (std::size_t i = 0; i < half; ++i)
            Add(i % 2 ? "/r/Beta" : "/r/alpha", kAwkwardNames[i], static_cast<int64_t>(i % 3),
                static_cast<uint16_t>(i % 4 == 3 ? FoundFiles::kNoPattern : i % 3));
        model.sort(c.column, c.order);
        // Add flushes in the plain way, which leaves this row at the end although its name would
        // sort elsewhere. FlushInOrder then has to put it in order too.
        if (c.endedSinceTheSort)
            Add("/r/alpha", "0 first.tmp", 0);
        // The rest, and a twin of a row already shown (it ties, and goes after).
        for (std::size_t i = half; i < std::size(kAwkwardNames); ++i)
            store.Append("/r", i % 2 ? "/r/Beta" : "/r/alpha", kAwkwardNames[i], static_cast<int64_t>(i % 3), {},
                         static_cast<uint16_t>(i % 4 == 3 ? FoundFiles::kNoPattern : i % 3));
        // Same folder, name, size and pattern as store row 0, so it ties with that row whichever
        // column is sorted. Being appended last, it is the store's last row.
        store.Append("/r", "/r/alpha", kAwkwardNames[0], 0, {}, 0);
        // The rows appended straight to the store have waited unshown until now: 11 - 5 names and
        // the twin make 7. A row that Add had already flushed is not counted.
        EXPECT_EQ(model.FlushInOrder(), static_cast<int>(std::size(kAwkwardNames) - half + 1));
        const std::vector<std::size_t> shown = viewOrder();
        ASSERT_EQ(shown.size(), store.Size());
        // The same sort again must be a no-op, ties included; a row put in the wrong place by the
        // flush would move here.
        model.sort(c.column, c.order);
        EXPECT_EQ(viewOrder(), shown);
        // Finds where a store row stands in the view; a smaller iterator means nearer the top.
        const auto at = [&](std::size_t storeRow) { return std::find(shown.begin(), shown.end(), storeRow); };
        // Only the name column is looked at, since there row 0 and its twin are the two rows with
        // equal text. The twin comes second in the descending order as well.
        if (c.column == 1) {
            EXPECT_LT(at(0), at(store.Size() - 1)) << "the twin goes after the row it ties with";
        }
    }
}

TEST_F(StoreTest, TicksAndSelectionStayWithTheirRowsThroughASort) {
    // The length of the name serves as the size, which gives ties in the size column: "b.tmp" and
    // "A.tmp" are both 5.
    for (const char* name : kAwkwardNames)
        Add("/r/f", name, static_cast<int64_t>(std::strlen(name)));
    model.SetCheckedRows({1, 4, 9}, true);
    const QStringList before = Ticked();
    // A selection model of its own, without a view. It follows its rows through a sort only if the
    // model carries persistent indexes over to the new positions.
    QItemSelectionModel selection(&model);
    selection.select(model.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString selected = model.index(4, 1).data().toString();
    for (const int column : {0, 1, 2, 3}) {
        for (const auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model.sort(column, order);
            EXPECT_EQ(Ticked(), before) << "column " << column;
            // Asked for anew after each sort, as the row number changes while the file it stands
            // for must not.
            const auto rows = selection.selectedRows();
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(model.index(rows[0].row(), 1).data().toString(), selected) << "column " << column;
        }
    }
}

TEST_F(StoreTest, APatternIsShownByItsTextAndARowWithoutOneShowsNone) {
    Add("/r", "a.tmp", 1, 0);
    Add("/r", "b.tmp", 1, 1);
    Add("/r", "c.tmp", 1, FoundFiles::kNoPattern);
    // The pattern keeps the spelling it was set with, capitals included, and a row without one
    // gives an empty text.
    EXPECT_EQ(Column(3), (QStringList{"*.TMP", "B*", ""}));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Pattern");
}

// A CSV parser after RFC 4180, for reading back what was written.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // Starts with one empty row to fill. A field joins its row at a comma or a CR LF, so the text
    // has to end its last row with CR LF, as the list does.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    // inQuotes holds between the opening and the closing quote; quoted stays set until the field
    // ends, so that a quote after the closing one is not taken for a new opening.
    bool quoted = false, inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            // Two quotes inside a quoted field stand for one: the field written as "say
            // ""hi"".tmp" with its outer quotes reads back as say "hi".tmp. The second quote is
            // skipped so that it does not close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty() && !quoted) {
            inQuotes = quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
            quoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            quoted = false;
            rows.emplace_back();
            ++i;
        } else {
            // A lone CR or LF outside quotes lands here as an ordinary character; only the pair
            // ends a row.
            field += c;
        }
    }
    // The CR LF after the last row opened one more row that nothing filled, and it is dropped here
    // so that the count is that of the rows written.
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

std::string Lossy(std::string_view bytes) {
    bool lossy = false;
    // The flag for lost bytes is left unread; the tests only want the text that the list should
    // show.
    return Utf8Lossy(bytes, lossy);
}

std::string ReadAll(const QString& path) {
    QFile file(path);
    // Opened without the Text flag, so line ends arrive as they are in the file and a CR LF can be
    // checked.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

TEST_F(StoreTest, CsvReadsBackEveryAwkwardName) {
    // The folder holds a comma and quotes too, so that column needs quoting in the file as much as
    // the names do.
    for (const char* name : kAwkwardNames)
        Add("/r/x,\"y\"", name, 12, 1);
    // One row with neither a pattern nor a time given, for the empty cells at the end of a row.
    Add("/r/x", "no-time.tmp", 5, FoundFiles::kNoPattern, {});
    QTemporaryDir dir;
    std::vector<std::size_t> rows;
    // SaveList takes store rows and writes them in the order given, so line i + 1 of the file
    // belongs to store row i.
    for (std::size_t i = 0; i < store.Size(); ++i)
        rows.push_back(i);
    QString problem;
    // The format comes from the ending, and capitals must do as well as small letters.
    ASSERT_TRUE(SaveList(store, rows, dir.filePath("list.CSV"), problem)) << problem.toStdString();
    const auto csv = ParseCsv(ReadAll(dir.filePath("list.CSV")));
    ASSERT_EQ(csv.size(), rows.size() + 1);
    EXPECT_EQ(csv[0], (std::vector<std::string>{"size", "name", "folder", "pattern", "modified"}));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& fields = csv[i + 1];
        ASSERT_EQ(fields.size(), 5u) << i;
        EXPECT_EQ(fields[0], std::to_string(store.SizeOf(i)));
        EXPECT_EQ(fields[1], Lossy(store.NameBytes(i))) << "UTF-8, a stray byte as U+FFFD";
        EXPECT_EQ(fields[2], store.FolderBytes(i));
        EXPECT_EQ(fields[3], store.PatternBytes(i));
        EXPECT_EQ(fields[4], store.Modified(i).valid ? Iso8601(store.Modified(i)) : std::string());
    }
}

// A text cell that a spreadsheet would take for a formula (and run) is
// written with a quote in front, inside a quoted field, so that it is shown as
// text; the same characters further in, and the numbers, are left alone.
// Python's csv module, as a script reading the list would, gets the cell back
// with its quote.
TEST_F(StoreTest, CsvCellsNeverRunAsFormulas) {
    // Two of the patterns begin with a character that starts a formula, so the pattern column
    // needs the guard as well; "*.tmp" must stay as it is.
    store.SetPatterns({"-*.tmp", "@*", "*.tmp"});
    const struct {
        const char* folder;
        const char* name;
        uint16_t pattern;
        bool guarded; // the name's cell
    } cases[] = {
        {"/r", "=HYPERLINK(\"http://x\",\"y\").tmp", 2, true},
        {"/r", "+1.tmp", 2, true},
        {"/r", "-2.tmp", 0, true},
        {"/r", "@SUM(A1).tmp", 1, true},
        {"/r", "\tcalc.tmp", 2, true},
        {"/r", "\rcalc.tmp", 2, true},
        {"=folder", "plain.tmp", 2, false},
        {"/r", "a=b+c-d@e.tmp", 2, false},
    };
    // Appended without a flush: saving reads the store, so the model need not know of these rows.
    for (const auto& c : cases)
        store.Append("/r", c.folder, c.name, 3, FoundIdentity{7, 1, 32, {}}, c.pattern, {1700000000, 0, true});
    QTemporaryDir dir;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < store.Size(); ++i)
        rows.push_back(i);
    QString problem;
    const QString path = dir.filePath("list.csv");
    ASSERT_TRUE(SaveList(store, rows, path, problem)) << problem.toStdString();
    const std::string text = ReadAll(path);
    const auto csv = ParseCsv(text);
    ASSERT_EQ(csv.size(), rows.size() + 1);
    // The cell expected for a folder or a pattern: one quote in front if its first character is
    // among the six, otherwise the text itself. "=folder" becomes "'=folder", while "/r" is
    // unchanged.
    const auto shown = [](std::string_view cell) {
        return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos
                   ? "'" + std::string(cell)
                   : std::string(cell);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& fields = csv[i + 1];
        ASSERT_EQ(fields.size(), 5u) << i;
        EXPECT_EQ(fields[0], "3");
        // The names go by the table's own flag and not by the rule above, so a mistake in that
        // rule would not hide one in the list.
        EXPECT_EQ(fields[1], cases[i].guarded ? "'" + std::string(cases[i].name) : cases[i].name);
        EXPECT_EQ(fields[2], shown(cases[i].folder));
        EXPECT_EQ(fields[3], shown(store.PatternBytes(i)));
        EXPECT_EQ(fields[4], Iso8601({1700000000, 0, true}));
        // front() needs a cell that is not empty, which holds here since each row has a folder, a
        // name and a pattern.
        for (const std::string& cell : {fields[1], fields[2], fields[3]})
            EXPECT_EQ(std::string_view("=+-@\t\r").find(cell.front()), std::string_view::npos) << cell;
    }
    // Looks at the raw text, as a parser would hide the quoting: the size bare, then the guard
    // inside the quoted field and the name's own quotes doubled.
    EXPECT_NE(text.find("\r\n3,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\").tmp\",/r,*.tmp,"), std::string::npos) << text;

    QProcess python;
    // newline='' hands the csv module the CR in a name untouched, and repr writes control
    // characters as escapes, so each name stays on one line of the output.
    python.start("python3", {"-c",
                             "import csv, sys\n"
                             "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
                             "    print(repr(row[1]))",
                             path});
    // No python3, a crash or more than 30 seconds skips the rest of the test. A script that ran
    // and ended with an error is a failure instead, checked next.
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "python3 cannot be run";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList read = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The header is printed too, so read[0] is the column's title and case i is read[i + 1]:
    // read[5] is the tab name, case 4.
    ASSERT_EQ(read.size(), static_cast<qsizetype>(rows.size() + 1));
    // Python's repr uses single quotes and escapes the guard here, because the name holds both
    // kinds of quote. With the guard alone, as in the next two, it picks double quotes.
    EXPECT_EQ(read[1], "'\\'=HYPERLINK(\"http://x\",\"y\").tmp'");
    EXPECT_EQ(read[5], "\"'\\tcalc.tmp\"");
    EXPECT_EQ(read[6], "\"'\\rcalc.tmp\"");
    EXPECT_EQ(read[8], "'a=b+c-d@e.tmp'");
}

TEST_F(StoreTest, JsonLinesReadBackToTheExactBytes) {
    for (const char* name : kAwkwardNames)
        Add("/r/sub", name, 3, 2);
    QTemporaryDir dir;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < store.Size(); ++i)
        rows.push_back(i);
    // Both endings stand for JSON Lines, one object a line, and not for a single JSON array.
    for (const char* ending : {"list.jsonl", "list.json"}) {
        QString problem;
        ASSERT_TRUE(SaveList(store, rows, dir.filePath(ending), problem)) << problem.toStdString();
        const QList<QByteArray> lines = QByteArray::fromStdString(ReadAll(dir.filePath(ending))).split('\n');
        // The split leaves an empty piece after the last line end, hence one more than the rows.
        // It also shows that the line break within a name is written as an escape.
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(rows.size() + 1)) << "one line a row, each ended";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The window must write the same line as ReportLine does, byte for byte, so that there
            // is one format and not two.
            EXPECT_EQ(lines[static_cast<qsizetype>(i)].toStdString(),
                      ReportLine({store.PathBytes(i), store.SizeOf(i), store.Modified(i), store.PatternBytes(i),
                                  store.Identity(i).device, store.Identity(i).inode, store.Identity(i).birth}));
            const QJsonObject o = QJsonDocument::fromJson(lines[static_cast<qsizetype>(i)]).object();
            // JSON text cannot hold a name that is not UTF-8, so such a path comes as Base64 under
            // "path_bytes" and the others as plain text. A failed decoding turns into an empty
            // path, which the comparison below rejects.
            const std::string path = o.contains("path_bytes")
                                         ? FromBase64(o["path_bytes"].toString().toStdString()).value_or("")
                                         : o["path"].toString().toStdString();
            // The folder and the name joined with the system's separator.
            EXPECT_EQ(path, std::string("/r/sub") + (OnWindows() ? "\\" : "/") + kAwkwardNames[i]);
            EXPECT_EQ(o["pattern"].toString(), "*");
            EXPECT_EQ(ParseIso8601(o["modified"].toString().toStdString())->seconds, 1700000000);
        }
    }
}

// The window's JSON Lines are reports for fernwick-scan --apply too: a found
// link is listed as a link, which --apply removes as the link it was.
TEST_F(StoreTest, JsonLinesNameTheKindOfEachEntry) {
    // The reparse point attribute alone decides: with it an entry is a link, also when another
    // attribute is set beside it, and without it a file.
    const std::pair<uint32_t, Kind> kinds[] = {{kArchive, Kind::File},
                                               {kNormal, Kind::File},
                                               {kReparsePoint, Kind::Link},
                                               {kHidden | kReparsePoint, Kind::Link}};
    for (const auto& [attributes, kind] : kinds)
        store.Append("/r", "/r", "n" + std::to_string(store.Size()) + ".tmp", 1, FoundIdentity{7, 1, attributes, {}}, 0,
                     {1700000000, 0, true});
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < store.Size(); ++i)
        rows.push_back(i);
    // ListText gives the text that a save would write, so no file is needed here.
    const QList<QByteArray> lines = QByteArray::fromStdString(ListText(store, rows, ListFormat::JsonLines)).split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(rows.size() + 1));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string why;
        const auto fields = ParseReportLine(lines[static_cast<qsizetype>(i)].toStdString(), why);
        // Stops the test at a line that cannot be parsed, since the fields are read through the
        // optional right after.
        ASSERT_TRUE(fields) << why;
        EXPECT_EQ(fields->kind, kinds[i].second) << lines[static_cast<qsizetype>(i)].toStdString();
    }
}

TEST_F(StoreTest, ASaveThatFailsSaysWhy) {
    Add("/r", "a.tmp", 1);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
    struct Case {
        QString path;
        const char* why;
    };
    const Case cases[] = {
        {dir.filePath("missing/list.csv"), "a folder that does not exist"},
        {dir.filePath("list.txt"), "an ending that names no format"},
        {dir.filePath("folder.csv"), "a folder of that name"},
    };
    for (const auto& c : cases) {
        QString problem;
        // Row 0 exists and could be listed, so only the path can be the cause of the failure.
        EXPECT_FALSE(SaveList(store, {0}, c.path, problem)) << c.why;
        EXPECT_FALSE(problem.isEmpty()) << c.why;
        // A refused save must not leave an empty or half-written file under the chosen name.
        EXPECT_FALSE(QFileInfo(c.path).isFile()) << c.why;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.csv")).isDir());
}

#ifndef Q_OS_WIN
// A save that the system stops midway (here a limit on the size of a file, as
// a full disk would stop it) leaves the old file as it was and nothing beside
// it, and says why.
TEST_F(StoreTest, ASaveStoppedMidwayLeavesTheOldFile) {
    // Each line has well over 20 bytes, so 5,000 rows pass the 64 KiB limit set below and the
    // write has to break off partway.
    for (int i = 0; i < 5000; ++i)
        Add("/r/folder", "file" + std::to_string(i) + ".tmp", i);
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < store.Size(); ++i)
        rows.push_back(i);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.csv");
    std::ofstream(QFile::encodeName(path).toStdString()) << "old list";
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // afterwards without special rights.
    small.rlim_cur = 64 * 1024;
    // Left to its default, this signal would end the test program. The old handler is kept, to be
    // put back after the save.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString problem;
    // The result is only stored for now: the limit holds for the whole process, so it is lifted
    // before a check might write a message to a file.
    const bool saved = SaveList(store, rows, path, problem);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal);
    EXPECT_FALSE(saved);
    EXPECT_EQ(problem.toStdString(), SystemErrorText(EFBIG));
    EXPECT_EQ(ReadAll(path), "old list");
    // Hidden entries are listed too, since a temporary file left behind may well have a name
    // starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"list.csv"});
}
#endif

// The window, after a scan of a small tree.
class ReviewTest : public WindowTest {
protected:
    QTemporaryDir dir;
    fs::path root;

    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Set before the base class's set-up, so that the window finds its data folder within this
        // test's own directory. The form is first used after that set-up has run.
        dataHome.emplace(dir.filePath("data"));
        journal = dataHome->JournalFile();
        WindowTest::SetUp();
        root = fs::path(QFile::encodeName(dir.path()).toStdString()) / "tree";
        form->SetRemovalLogFile(dir.filePath("Fernwick.Log"));
        // The sizes run against the names: by name the list is a.bak, b.tmp, bb.tmp, c.tmp, and by
        // size bb.tmp, b.tmp, a.bak, c.tmp. A sort by the wrong column therefore shows.
        Make("one/b.tmp", 10);
        Make("one/a.bak", 300);
        Make("two/c.tmp", 2000);
        Make("two/bb.tmp", 5);
        // Matched by "*.tmp" and "b*": listed once, with the first.
        Scan("*.tmp|b*|*.bak");
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the window goes first, while its data folder is still in place.
        WindowTest::TearDown();
        dataHome.reset();
        QLocale::setDefault(QLocale::system());
    }
    void Make(const std::string& rel, std::size_t size) {
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    }
    void Scan(const QString& patterns) {
        auto* list = Find<QListWidget>("List1");
        // Goes the way a user would: the patterns are added to the list and selected, the folder
        // typed in and the button pressed.
        list->addItem(patterns);
        list->setCurrentRow(list->count() - 1);
        Find<QComboBox>("Combo1")->setEditText(PathText(root));
        Find<QPushButton>("Command8")->click();
        form->ShowPage(Form1::kResultPage);
        // Every test thus begins with the list in order of name.
        View()->sortByColumn(1, Qt::AscendingOrder);
    }
    QTableView* View() const { return Find<QTableView>("ListView1"); }
    QAbstractItemModel* Model() const { return View()->model(); }
    // Looks the row up by name at each call, because a sort moves it. The first match counts, so
    // names have to differ between the folders of the tree.
    int RowOf(const QString& name) const {
        for (int r = 0; r < Model()->rowCount(); ++r)
            if (Model()->index(r, 1).data().toString() == name)
                return r;
        return -1;
    }
    QStringList Ticked() const {
        QStringList names;
        // The tick sits in column 0 while the name is read from column 1.
        for (int r = 0; r < Model()->rowCount(); ++r)
            if (Model()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                names << Model()->index(r, 1).data().toString();
        names.sort();
        return names;
    }
    // Replaces the selection with the whole rows of these names, of which there must be at least
    // one. The column only says which cell becomes current, and so where a key press starts from.
    void Select(const QStringList& names, int column = 2) {
        View()->clearSelection();
        for (const QString& name : names)
            View()->selectionModel()->select(Model()->index(RowOf(name), column),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the selection; otherwise the rows just
        // selected could be lost.
        View()->selectionModel()->setCurrentIndex(Model()->index(RowOf(names.front()), column),
                                                  QItemSelectionModel::NoUpdate);
    }
    // Opens the context menu on `name`'s row and picks the action named `action`.
    void Pick(const QString& name, const char* action) {
        bool picked = false;
        // Queued before the menu is asked for, because the menu holds up the emit below until it
        // closes; the timer fires meanwhile. The captures by reference last long enough for that,
        // as Pick is still running.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A failed ASSERT leaves only this lambda, not Pick; picked then stays false and the
            // check at the end reports the action.
            ASSERT_NE(menu, nullptr);
            auto* a = menu->findChild<QAction*>(QLatin1String(action));
            ASSERT_NE(a, nullptr) << action;
            picked = true;
            a->trigger();
            // Triggering the action from code does not close the menu, and while it is open the
            // emit below cannot return.
            menu->close();
        });
        const QRect cell = View()->visualRect(Model()->index(RowOf(name), 2));
        emit View()->customContextMenuRequested(cell.center());
        EXPECT_TRUE(picked) << action;
    }

private:
    std::optional<DataHomeAt> dataHome;
};

TEST_F(ReviewTest, EachFileIsListedOnceWithTheFirstPatternItMatched) {
    ASSERT_EQ(Model()->rowCount(), 4);
    const struct {
        const char* name;
        const char* pattern;
    } cases[] = {{"a.bak", "*.bak"}, {"b.tmp", "*.tmp"}, {"bb.tmp", "*.tmp"}, {"c.tmp", "*.tmp"}};
    for (const auto& c : cases)
        EXPECT_EQ(Model()->index(RowOf(c.name), 3).data().toString(), c.pattern) << c.name;
}

TEST_F(ReviewTest, AHeaderClickSortsAndASecondReversesWithTheIndicator) {
    // Takes away the sort by name made in SetUp, so that the first click starts afresh in
    // ascending order.
    View()->sortByColumn(-1, Qt::AscendingOrder);
    auto* header = View()->horizontalHeader();
    const auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    form->show();
    click(0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The 5 bytes of bb.tmp are the smallest size and the 2,000 of c.tmp the largest, so each
    // leads in one direction.
    EXPECT_EQ(Model()->index(0, 1).data().toString(), "bb.tmp");
    click(0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(Model()->index(0, 1).data().toString(), "c.tmp");
    EXPECT_TRUE(header->isSortIndicatorShown());
}

TEST_F(ReviewTest, KeysOfTheList) {
    // Key presses and the focus checks need a window that is shown and active.
    ShowAndActivate();
    form->ShowPage(Form1::kResultPage);
    EXPECT_EQ(QApplication::focusWidget(), View()) << "the page takes the focus";

    // Space ticks the selected rows from any column, and unticks them once all are ticked.
    Select({"a.bak", "c.tmp"}, 2);
    QTest::keyClick(View(), Qt::Key_Space);
    EXPECT_EQ(Ticked(), (QStringList{"a.bak", "c.tmp"}));
    // a.bak is ticked already and b.tmp is not, so the first Space ticks both and the second
    // unticks both. c.tmp keeps its tick throughout, being outside the selection.
    Select({"a.bak", "b.tmp"}, 3);
    QTest::keyClick(View(), Qt::Key_Space);
    EXPECT_EQ(Ticked(), (QStringList{"a.bak", "b.tmp", "c.tmp"}));
    QTest::keyClick(View(), Qt::Key_Space);
    EXPECT_EQ(Ticked(), (QStringList{"c.tmp"}));

    // Ctrl+A selects every row.
    QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View()->selectionModel()->selectedRows().size(), 4);

    // Delete asks what "Remove Selected" asks; No removes nothing.
    boxes.answer = cMessageBoxes::Answer::No;
    QTest::keyClick(View(), Qt::Key_Delete);
    // Exactly one box in all, which also shows that Space and Ctrl+A asked nothing.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Confirmation to delete");
    EXPECT_EQ(Model()->rowCount(), 4);

    // Tab leaves the list at once.
    QTest::keyClick(View(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), View());
}

TEST_F(ReviewTest, TheConfirmationCountsTheTickedFilesAndSaysWhereTheyGo) {
    // 300 and 2,000 bytes, the "2 files ticked, 2,300 bytes" looked for below.
    Select({"a.bak", "c.tmp"});
    QTest::keyClick(View(), Qt::Key_Space);
    boxes.answer = cMessageBoxes::Answer::No;
    struct Case {
        bool trash;
        const char* fate;
    };
    // Answering No leaves the ticks alone, so the second round counts the same two files and only
    // their fate differs.
    for (const Case c : {Case{true, "They go to the Trash"}, Case{false, "They are deleted for good"}}) {
        Find<QCheckBox>("MoveToTrashCheck")->setChecked(c.trash);
        Find<QPushButton>("Command12")->click();
        ASSERT_FALSE(boxes.shown.empty());
        const auto& shown = boxes.shown.back();
        EXPECT_EQ(shown.text, "Do you wan to delete all files?");
        EXPECT_TRUE(shown.informative.startsWith("2 files ticked, 2,300 bytes")) << shown.informative.toStdString();
        // The expected text goes through WithTrashName as well, so that the check follows the
        // system's own word for the Trash.
        EXPECT_TRUE(shown.informative.contains(QString::fromStdString(WithTrashName(c.fate))))
            << shown.informative.toStdString();
    }
    EXPECT_EQ(Model()->rowCount(), 4) << "answered No";
}

TEST_F(ReviewTest, TheContextMenuTicksByFolderAndPatternUnticksAndOpensAndCopies) {
    form->show();
    Pick("b.tmp", "TickFolderAction");
    EXPECT_EQ(Ticked(), (QStringList{"a.bak", "b.tmp"}));
    // a.bak does not match "*.tmp" and yet stays ticked: the action adds to the ticks and does not
    // replace them.
    Pick("c.tmp", "TickPatternAction");
    EXPECT_EQ(Ticked(), (QStringList{"a.bak", "b.tmp", "bb.tmp", "c.tmp"}));
    Pick("c.tmp", "UntickAllAction");
    EXPECT_TRUE(Ticked().isEmpty());

    Pick("c.tmp", "OpenFolderAction");
    ASSERT_EQ(documents.folders.size(), 1u);
    EXPECT_EQ(documents.folders[0], QDir::toNativeSeparators(PathText(root / "two")));
    EXPECT_TRUE(documents.opened.empty()) << "a folder, not a document";

    Pick("c.tmp", "CopyPathAction");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(PathText(root / "two" / "c.tmp")));
}

TEST_F(ReviewTest, CtrlSSavesAllRowsOrTheTickedOnesInTheListOrder) {
    ShowAndActivate();
    form->ShowPage(Form1::kResultPage);
    Select({"b.tmp"});
    QTest::keyClick(View(), Qt::Key_Space);
    // Sorted by size from the largest, which is neither the order of names nor that of the scan,
    // so the file shows whether it follows the view.
    View()->sortByColumn(0, Qt::DescendingOrder);
    struct Case {
        bool tickedOnly;
        std::vector<std::string> names;
    };
    const Case cases[] = {{false, {"c.tmp", "a.bak", "b.tmp", "bb.tmp"}}, {true, {"b.tmp"}}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.tickedOnly ? "ticked.csv" : "all.csv");
        // The answer that the save dialog would give: where to write, and whether only the ticked
        // rows are wanted.
        saving.answer = ListSaveChoice{path, c.tickedOnly};
        QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(saving.asked.empty());
        // The dialog is told both counts whatever is chosen in it: four rows, one of them ticked.
        EXPECT_EQ(saving.asked.back().rows, 4u);
        EXPECT_EQ(saving.asked.back().ticked, 1u);
        const auto csv = ParseCsv(ReadAll(path));
        std::vector<std::string> names;
        // Starts at 1 to pass over the header; field 1 is the name.
        for (std::size_t i = 1; i < csv.size(); ++i)
            names.push_back(csv[i][1]);
        EXPECT_EQ(names, c.names);
    }
    // A file that cannot be written is said, not passed over.
    saving.answer = ListSaveChoice{dir.filePath("no/such/folder/list.csv"), false};
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_TRUE(boxes.shown.back().text.startsWith("The list could not be saved"))
        << boxes.shown.back().text.toStdString();
}

// Ctrl+S onto a name that is a link, the "Replace?" answered Yes: the link is
// replaced by the list, or the save refuses and says why; what the link led to
// is never written. Another user's link in a shared folder that everybody may
// write but only owners remove from (mode 1777, as /tmp) is the attack: a
// second user (as root, uid 54321) makes it.
TEST_F(ReviewTest, CtrlSOntoALinkNeverWritesWhatItLeadsTo) {
    ShowAndActivate();
    form->ShowPage(Form1::kResultPage);
    const fs::path base = fs::path(QFile::encodeName(dir.path()).toStdString());
    const fs::path precious = base / "precious.txt";
    std::ofstream(precious, std::ios::binary) << "precious";
    struct Case {
        const char* name;
        fs::path link;
        bool otherUsers;
    };
    const Case cases[] = {
        {"a link of one's own in one's own folder", base / "own" / "list.csv", false},
        {"another user's link in a shared sticky folder", base / "share" / "list.csv", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.link.parent_path());
        if (c.otherUsers) {
#ifdef Q_OS_WIN
            continue; // no sticky folders
#else
            // Only root can take on another user's id, so for anyone else this case is left out
            // and the first one still runs.
            if (::geteuid() != 0)
                continue; // a second user needs root
            // The window's temporary folder is its own (0700): others may pass.
            ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
            ASSERT_EQ(::chmod(c.link.parent_path().c_str(), 01777), 0);
            const pid_t pid = ::fork();
            // The group is changed before the user, since after giving up root the process may no
            // longer change it. _exit ends the child without running the destructors and exit
            // handlers it shares with the test.
            if (pid == 0)
                ::_exit(::setresgid(54321, 54321, 54321) == 0 && ::setresuid(54321, 54321, 54321) == 0 &&
                                ::symlink(precious.c_str(), c.link.c_str()) == 0
                            ? 0
                            : 1);
            int status = -1;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user made no link";
#endif
        } else {
            ASSERT_NO_THROW(MakeLink(precious, c.link));
        }
        // Clears what the case before may have shown, so that a refusal found below belongs to
        // this save.
        boxes.shown.clear();
        saving.answer = ListSaveChoice{PathText(c.link), false};
        QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadAll(PathText(precious)), "precious");
        // Replaced means a plain file now stands under the name and holds the whole list: the
        // header and four rows.
        const bool replaced = !fs::is_symlink(c.link) && ParseCsv(ReadAll(PathText(c.link))).size() == 5;
        // Refused means the link is still there and a box was shown whose text does not break off
        // after a line end, where the reason belongs.
        const bool refused = fs::is_symlink(c.link) && !boxes.shown.empty() &&
                             boxes.shown.back().text.startsWith("The list could not be saved") &&
                             !boxes.shown.back().text.endsWith("\n");
        // With a link of one's own only the replacement will do; with another user's link either
        // outcome is accepted, as long as the file it leads to is unchanged.
        EXPECT_TRUE(c.otherUsers ? replaced || refused : replaced)
            << "replaced " << replaced << ", refused " << refused;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(c.link.parent_path()))
            names.push_back(entry.path().filename().string());
        // The folder must hold the one name and nothing else, so a temporary file left by either
        // outcome fails the test.
        EXPECT_EQ(names, std::vector<std::string>{"list.csv"}) << "nothing left beside it";
    }
}

} // namespace
} // namespace fernwick::testing

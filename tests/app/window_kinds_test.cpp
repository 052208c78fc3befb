// The window's scans of leftover kinds: the entry of the pattern list that
// stands for the catalogues, what a scan of it lists (only files that are the
// leftover their name says, each with its reason), what it says of those that
// only look like junk, what Save List writes of them, and the second check of
// each file's kind before it is removed.
#include "window_support.h"

#include "FileNames.h"
#include "FoundFilesModel.h"
#include "Report.h"
#include "Translations.h"
#include "Widgets.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTranslator>

#include <fstream>
#include <sstream>

namespace fernwick::testing {
namespace {

namespace fs = std::filesystem;

const QString kLeftovers = QStringLiteral("Leftovers, checked");

QString EntryText(QListWidget* list) { return list->currentItem() ? list->currentItem()->text() : QString(); }

class KindsTest : public WindowTest {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        plainDefaultList = false;
        dataHome.emplace(dir.filePath("data"));
        journal = dataHome->JournalFile();
        WindowTest::SetUp();
        root = fs::path(QFile::encodeName(dir.path()).toStdString()) / "tree";
        fs::create_directories(root);
        form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
    }
    void TearDown() override {
        WindowTest::TearDown();
        dataHome.reset();
        QLocale::setDefault(QLocale::system());
    }

    void Write(const std::string& rel, const std::string& text) {
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Real leftovers and files that only look like them: a backup beside its
    // original and one whose original is gone, what patch rejected and prose
    // named so, and a text file named as a core dump.
    void MakeLeftoversAndLookAlikes() {
        Write("docs/notes.txt", "notes\n");
        Write("docs/notes.txt~", "older notes\n");
        Write("gone.txt~", "the only copy left\n");
        Write("core", "not an ELF file at all\n");
        Write("src/main.c", "int main(void) { return 0; }\n");
        Write("src/main.c.rej", "--- main.c\n+++ main.c\n@@ -1,3 +1,3 @@\n line1\n-line2\n+CHANGED\n line3\n");
        Write("x.rej", "A word about what was rejected, and why.\n");
    }

    QListWidget* List() const { return Find<QListWidget>("List1"); }
    QTableView* View() const { return Find<QTableView>("ListView1"); }
    QAbstractItemModel* Results() const { return View()->model(); }
    QString Panel(int n) const { return Find<cStatusBar>("StatusBar1")->PanelText(n); }

    // By its key: its text is in the language of the run.
    void ChooseLeftovers() {
        for (int i = 0; i < List()->count(); ++i)
            if (List()->item(i)->data(Form1::kPatternEntryRole).toString() == QLatin1String(Form1::kLeftoversEntry))
                List()->setCurrentRow(i);
        ASSERT_EQ(List()->currentItem()->data(Form1::kPatternEntryRole).toString(), kLeftovers);
    }
    void ScanTree() {
        Find<QComboBox>("Combo1")->setEditText(PathText(root));
        Find<QPushButton>("Command8")->click();
    }
    int RowOf(const QString& name) const {
        for (int r = 0; r < Results()->rowCount(); ++r)
            if (Results()->index(r, 1).data().toString() == name)
                return r;
        return -1;
    }
    // Each row's name and reason, in the list's order.
    std::vector<std::pair<QString, QString>> Rows() const {
        std::vector<std::pair<QString, QString>> rows;
        for (int r = 0; r < Results()->rowCount(); ++r)
            rows.emplace_back(Results()->index(r, 1).data().toString(),
                              Results()->index(r, FoundFilesModel::kReasonColumn).data().toString());
        return rows;
    }

    QTemporaryDir dir;
    std::optional<DataHomeAt> dataHome;
    fs::path root;
};

TEST_F(KindsTest, TheEntryFollowsTheEighteenAndIsTheDefaultBeyondWindows) {
    auto* list = List();
    ASSERT_EQ(list->count(), 19);
    EXPECT_EQ(list->item(18)->text(), kLeftovers);
    EXPECT_EQ(list->currentRow(), OnWindows() ? 17 : 18);
    EXPECT_TRUE(list->currentItem()->isSelected());
    // The tool tip names the kinds the entry checks.
    EXPECT_TRUE(list->item(18)->toolTip().contains(OnWindows() ? "Crash dump" : "Backup copy"))
        << list->item(18)->toolTip().toStdString();

    // In German it reads in German.
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("fernwick"), QStringLiteral("_"),
                            QLatin1String(kCatalogueFolder)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    Build();
    EXPECT_EQ(List()->item(18)->text(), QString::fromUtf8("Reste, geprüft"));
    QCoreApplication::removeTranslator(&german);
}

// The choice is remembered by a key of its own, not by its text, which is
// in the language of the run; a choice stored by an earlier version (the
// text of a single pattern or of the default list) still comes back.
TEST_F(KindsTest, RememberedChoicesComeBackOldAndNew) {
    for (const char* stored : {"*.bak", kDefaultPatternList}) {
        settings.values = {{"Scan/PatternEntry", stored}};
        Build();
        EXPECT_EQ(EntryText(List()), QLatin1String(stored));
    }
    ChooseLeftovers();
    ScanTree();
    EXPECT_EQ(settings.values["Scan/PatternEntry"], kLeftovers);
    SelectPatternEntry(QStringLiteral("*.tmp"));
    ScanTree();
    EXPECT_EQ(settings.values["Scan/PatternEntry"], "*.tmp");

    settings.values["Scan/PatternEntry"] = kLeftovers;
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("fernwick"), QStringLiteral("_"),
                            QLatin1String(kCatalogueFolder)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    Build();
    EXPECT_EQ(List()->currentRow(), 18) << "the leftovers in German too";
    QCoreApplication::removeTranslator(&german);
}

// The kinds of Linux's catalogue; Windows ships others.
#define SKIP_BEYOND_LINUX_CATALOGUE()                                                                                  \
    if (OnWindows())                                                                                                   \
    GTEST_SKIP() << "the tree holds leftovers of the Linux catalogue's kinds"

TEST_F(KindsTest, AScanOfKindsListsTheLeftoversOnlyWithTheirReasons) {
    SKIP_BEYOND_LINUX_CATALOGUE();
    MakeLeftoversAndLookAlikes();
    Write("plain.tmp", "a temporary file");
    ChooseLeftovers();
    ScanTree();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    auto rows = Rows();
    std::sort(rows.begin(), rows.end());
    const std::vector<std::pair<QString, QString>> expected = {
        {"main.c.rej", "hunks that patch could not apply for main.c"},
        {"notes.txt~", "backup copy: notes.txt is beside it"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(View()->isColumnHidden(FoundFilesModel::kReasonColumn));
    EXPECT_EQ(Results()->headerData(FoundFilesModel::kReasonColumn, Qt::Horizontal).toString(), "Reason");
    // Shown right after the name, where it is seen without scrolling.
    EXPECT_EQ(View()->horizontalHeader()->visualIndex(FoundFilesModel::kReasonColumn), 2);
    EXPECT_EQ(form->Found().KindOf(0) != nullptr, true);

    // The three look-alikes are counted, not listed; what the panel said of
    // the scan is said whole on the Scan page.
    EXPECT_EQ(Panel(2), "3 files look like junk by name but are not");
    EXPECT_EQ(Panel(1), "Total Found: 2");
    EXPECT_TRUE(Panel(3).startsWith("Total Scan Time: "));
    EXPECT_EQ(Find<QLabel>("FindPath")->text(), "Scan Completed ... " +
                                                    QString::number(form->Found().SizeOf(0) + form->Found().SizeOf(1)) +
                                                    " Bytes [0.00 MB] Found in2 Files");

    // A plain scan afterwards: no reasons, and the usual end.
    SelectPatternEntry(QStringLiteral("*.tmp"));
    ScanTree();
    EXPECT_TRUE(View()->isColumnHidden(FoundFilesModel::kReasonColumn));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].second, QString());
    EXPECT_TRUE(Panel(2).startsWith("Scan Complete: ")) << Panel(2).toStdString();
    EXPECT_EQ(form->Found().KindOf(0), nullptr);
}

TEST_F(KindsTest, TheCountOfLookAlikesSaysOneInTheSingularAndNoneNotAtAll) {
    SKIP_BEYOND_LINUX_CATALOGUE();
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        QString panel;
    };
    const Case cases[] = {
        {{{"core", "text"}}, "1 file looks like junk by name but is not"},
        {{{"core", "text"}, {"x.rej", "prose"}}, "2 files look like junk by name but are not"},
        {{{"a.txt", "a"}, {"a.txt~", "b"}}, "Scan Complete: 1 Bytes [0.00 MB] Found in1 Files"},
    };
    for (const auto& c : cases) {
        fs::remove_all(root);
        for (const auto& [name, text] : c.files)
            Write(name, text);
        ChooseLeftovers();
        ScanTree();
        EXPECT_EQ(Panel(2), c.panel);
    }
    // In German, with its plural.
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("fernwick"), QStringLiteral("_"),
                            QLatin1String(kCatalogueFolder)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    Build();
    fs::remove_all(root);
    Write("core", "text");
    ChooseLeftovers();
    ScanTree();
    EXPECT_EQ(Panel(2), QString::fromUtf8("1 Datei sieht dem Namen nach wie Datenmüll aus, ist es aber nicht"));
    Write("x.rej", "prose");
    ScanTree();
    EXPECT_EQ(Panel(2), QString::fromUtf8("2 Dateien sehen dem Namen nach wie Datenmüll aus, sind es aber nicht"));
    QCoreApplication::removeTranslator(&german);
}

TEST_F(KindsTest, TheReasonColumnSortsLikeTheOthers) {
    SKIP_BEYOND_LINUX_CATALOGUE();
    MakeLeftoversAndLookAlikes();
    Write("b.txt", "b");
    Write("b.txt~", "b");
    Write("a.c", "a");
    Write("a.c.orig", "a");
    ChooseLeftovers();
    ScanTree();
    ASSERT_EQ(Rows().size(), 4u);
    const QStringList ascending = {"backup copy: b.txt is beside it", "backup copy: notes.txt is beside it",
                                   "hunks that patch could not apply for main.c",
                                   "original kept by patch: a.c is beside it"};
    for (const auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        View()->sortByColumn(FoundFilesModel::kReasonColumn, order);
        QStringList reasons;
        for (const auto& row : Rows())
            reasons << row.second;
        QStringList want = ascending;
        if (order == Qt::DescendingOrder)
            std::reverse(want.begin(), want.end());
        EXPECT_EQ(reasons, want);
        EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), FoundFilesModel::kReasonColumn);
    }
}

TEST_F(KindsTest, SaveListWritesTheKindTheReasonAndTheProtection) {
    SKIP_BEYOND_LINUX_CATALOGUE();
    MakeLeftoversAndLookAlikes();
    settings.values["ProtectedPlaces/List"] = PathText(root / "docs");
    ChooseLeftovers();
    ScanTree();
    ASSERT_EQ(Rows().size(), 2u);
    ShowAndActivate();
    form->ShowPage(Form1::kResultPage);
    View()->setFocus();
    const QString path = dir.filePath("list.jsonl");
    saving.answer = ListSaveChoice{path, false};
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::map<std::string, ReportFields> lines;
    for (std::string line; std::getline(in, line);) {
        std::string error;
        const auto fields = ParseReportLine(line, error);
        ASSERT_TRUE(fields) << error << ": " << line;
        lines[fs::path(fields->path).filename().string()] = *fields;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines["notes.txt~"].leftover, "backup-copy");
    EXPECT_EQ(lines["notes.txt~"].reason, "backup copy: notes.txt is beside it");
    EXPECT_TRUE(lines["notes.txt~"].protectedPlace);
    EXPECT_EQ(lines["main.c.rej"].leftover, "patch-reject");
    EXPECT_EQ(lines["main.c.rej"].reason, "hunks that patch could not apply for main.c");
    EXPECT_FALSE(lines["main.c.rej"].protectedPlace);

    // CSV: the kind and the reason after the columns of plain patterns.
    const QString csv = dir.filePath("list.csv");
    saving.answer = ListSaveChoice{csv, false};
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    std::ifstream text(QFile::encodeName(csv).toStdString(), std::ios::binary);
    std::stringstream all;
    all << text.rdbuf();
    EXPECT_EQ(all.str().substr(0, all.str().find('\n') + 1), "size,name,folder,pattern,modified,leftover,reason\r\n");
    EXPECT_NE(all.str().find(",patch-reject,hunks that patch could not apply for main.c\r\n"), std::string::npos)
        << all.str();
}

// The administrator's own catalogue with a line that cannot be understood:
// named once, after the first scan that checks the kinds, and its kinds left
// out, while the shipped kinds still work.
TEST_F(KindsTest, AnOwnCatalogueThatCannotBeReadIsNamedAndLeftOut) {
    if (OnWindows())
        GTEST_SKIP() << "the configuration folder of Windows is not moved by a variable";
    QTemporaryDir config;
    ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData());
    const fs::path own = fs::path(QFile::encodeName(config.path()).toStdString()) / "fernwick" / "kinds";
    fs::create_directories(own);
    std::ofstream(own / "mine.kinds") << "kind notes-copy\nname = Notes copy\npatterns = *.txt\ncheck = none\n"
                                      << "this line cannot be understood\n";
    Build();
    EXPECT_TRUE(List()->item(18)->toolTip().contains("mine.kinds")) << List()->item(18)->toolTip().toStdString();
    MakeLeftoversAndLookAlikes();
    ChooseLeftovers();
    ScanTree();
    auto rows = Rows();
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 2u) << "no *.txt of the kind left out";
    EXPECT_EQ(rows[0].first, "main.c.rej");
    EXPECT_EQ(rows[1].first, "notes.txt~");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains("mine.kinds:5")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].icon, cMessageBoxes::Icon::Information);
    ScanTree();
    EXPECT_EQ(boxes.shown.size(), 1u) << "said once";
}

// The kinds of Windows, given to the window on either system: a crash dump
// with the minidump's signature is listed, a text named like one is counted.
TEST_F(KindsTest, AScanOfTheWindowsKindsListsTheirLeftovers) {
    cKindCatalogues windows;
    windows.AddFile(ShippedCatalogueFolder(FileNameBytes(QCoreApplication::applicationDirPath())) + "/windows.kinds");
    ASSERT_TRUE(windows.Problems().empty()) << Describe(windows.Problems().front());
    form->SetKindCatalogues(windows);
    Write("app.mdmp", std::string("MDMP\x93\xa7", 6) + std::string(64, '\0'));
    Write("notes.mdmp", "what went wrong, in words");
    ChooseLeftovers();
    ScanTree();
    const std::vector<std::pair<QString, QString>> expected = {{"app.mdmp", "crash dump"}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Panel(2), "1 file looks like junk by name but is not");
    ASSERT_NE(form->Found().KindOf(0), nullptr);
    EXPECT_EQ(form->Found().KindOf(0)->id, "crash-dump");
}

// Catalogues that gave no kind at all (every one unreadable): the entry
// refuses to scan, and says why, as an empty pattern list does.
TEST_F(KindsTest, AnEntryWithoutAnyKindIsRefused) {
    cKindCatalogues none;
    none.AddText("/etc/fernwick/broken.kinds", "kind core-dump\nthis line cannot be understood\n");
    ASSERT_TRUE(none.Kinds().empty());
    form->SetKindCatalogues(none);
    ChooseLeftovers();
    Write("core", "text");
    ScanTree();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "No kind of leftover could be read from the catalogues: the scan would check nothing.");
    EXPECT_EQ(boxes.shown[0].icon, cMessageBoxes::Icon::Warning);
    EXPECT_TRUE(boxes.shown[0].informative.contains("broken.kinds:2")) << boxes.shown[0].informative.toStdString();
    EXPECT_TRUE(List()->currentItem()->toolTip().contains("No kind of leftover could be read"));
    EXPECT_EQ(form->Scanner().TotalFiles(), 0);
    EXPECT_EQ(settings.values.count("Scan/PatternEntry"), 0u) << "a refused scan remembers nothing";

    // An empty selection is refused as before.
    List()->clearSelection();
    ScanTree();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.shown[1].text.startsWith("No pattern list is selected")) << boxes.shown[1].text.toStdString();
}

// Between the scan and the removal a leftover may have become none: the
// original of a backup went. Its row stays, and the outcome says why; the
// leftover still one goes.
TEST_F(KindsTest, EachKindIsCheckedAgainBeforeItsFileIsRemoved) {
    SKIP_BEYOND_LINUX_CATALOGUE();
    MakeLeftoversAndLookAlikes();
    ChooseLeftovers();
    ScanTree();
    ASSERT_EQ(Rows().size(), 2u);
    for (const char* name : {"notes.txt~", "main.c.rej"})
        Results()->setData(Results()->index(RowOf(name), 0), Qt::Checked, Qt::CheckStateRole);
    fs::remove(root / "docs" / "notes.txt");
    Find<QPushButton>("Command12")->click();
    EXPECT_TRUE(fs::exists(root / "docs" / "notes.txt~")) << "the only copy left";
    EXPECT_FALSE(fs::exists(root / "src" / "main.c.rej"));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].first, "notes.txt~");
    bool said = false;
    for (const auto& box : boxes.shown)
        said = said || (box.text + box.informative).contains("no longer a leftover (Backup copy)");
    EXPECT_TRUE(said);
    std::ifstream log(QFile::encodeName(form->RemovalLogFile()).toStdString(), std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("NOT REMOVED: no longer a leftover (Backup copy)"), std::string::npos) << text.str();
}

// The store: reasons take room only for the rows that have one.
TEST(KindsStore, OnlyRowsWithAReasonHoldOne) {
    FoundFiles store;
    LeftoverKind backup;
    backup.id = "backup-copy";
    backup.name = "Backup copy";
    store.SetPatterns({"?*~", "*.tmp"});
    store.SetKinds({backup});
    const FoundIdentity identity{};
    for (int i = 0; i < 1000; ++i)
        store.Append("/r", "/r", "a" + std::to_string(i) + ".tmp", 1, identity, 1);
    EXPECT_EQ(store.ReasonCount(), 0u);
    store.Append("/r", "/r", "b.txt~", 1, identity, 0, {}, false, &backup, "backup copy: b.txt is beside it");
    store.Append("/r", "/r", "c.tmp", 1, identity, 1);
    store.Append("/r", "/r", "d.txt~", 1, identity, 0, {}, false, &backup, "backup copy: d.txt is beside it");
    EXPECT_EQ(store.ReasonCount(), 2u);
    EXPECT_EQ(store.ReasonBytes(1000), "backup copy: b.txt is beside it");
    EXPECT_EQ(store.ReasonBytes(1001), "");
    EXPECT_EQ(store.ReasonBytes(1002), "backup copy: d.txt is beside it");
    ASSERT_NE(store.KindOf(1002), nullptr);
    EXPECT_EQ(store.KindOf(1002)->id, "backup-copy");
    EXPECT_EQ(store.KindOf(999), nullptr);
    store.Clear();
    EXPECT_EQ(store.ReasonCount(), 0u);
    EXPECT_TRUE(store.Kinds().empty());
}

} // namespace
} // namespace fernwick::testing

// Scanning from the window: the buttons, the settings handed to the scanner, the
// found-file lists, the counters, the status texts and the usage statistics.
#include "window_support.h"

#include "ScanSettings.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTableView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

namespace fernwick::testing {
namespace {

void MakeFile(const QString& path, std::size_t size) {
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << std::string(size, 'x');
}

class ScanTest : public WindowTest {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        WindowTest::SetUp();
        // Drive mode must never walk this machine's real drives.
        std::ofstream(QFile::encodeName(dir.filePath("mountinfo")).toStdString());
        form->Scanner().SetDriveTable(QFile::encodeName(dir.filePath("mountinfo")).toStdString());
        SetSearchPath(dir.filePath("tree"));
        QDir().mkpath(dir.filePath("tree"));
    }
    void TearDown() override {
        WindowTest::TearDown();
        QLocale::setDefault(QLocale::system());
    }

    void SetSearchPath(const QString& path) { Find<QComboBox>("Combo1")->setEditText(path); }
    QString Path(const QString& rel) const { return dir.filePath("tree/" + rel); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    QString Text(const char* label) const { return Find<QLabel>(label)->text(); }
    QString Panel(int n) const { return Find<cStatusBar>("StatusBar1")->PanelText(n); }
    QAbstractItemModel* List(const char* name) const { return Find<QTableView>(name)->model(); }
    void Scan() { Button("Command8")->click(); }
    // Scan(), where a scan of all drives never walks this machine's: on POSIX
    // drive mode reads the test's own (empty) table of drives; Windows has no
    // such table, so there such a scan is stopped at the walk's first pass.
    void ScanNoRealDrives() {
        QObject pending; // a stop left over goes with it
        if (OnWindows()) {
            QTimer::singleShot(0, &pending, [this] {
                if (form->Scanner().ScanDrives() && form->Scanner().Scanning())
                    Button("Command9")->click();
            });
            QThread::msleep(20); // the pump's first pass comes at the walk's first entry
        }
        Scan();
    }

    // Runs `steps` one after the other from the window's event loop while the
    // scan runs (each as the pump passes over pending events), then clicks Scan.
    void ScanWith(std::vector<std::function<void()>> steps) {
        auto queue = std::make_shared<std::deque<std::function<void()>>>(steps.begin(), steps.end());
        QObject* context = form.get(); // timers still pending go with the window
        // Each step posts the next one; the chain holds the queue, not itself.
        struct Chain {
            static void Run(std::shared_ptr<std::deque<std::function<void()>>> q, QObject* ctx) {
                if (q->empty())
                    return;
                auto step = q->front();
                q->pop_front();
                step();
                QTimer::singleShot(0, ctx, [q, ctx] { Run(q, ctx); });
            }
        };
        QTimer::singleShot(0, context, [queue, context] { Chain::Run(queue, context); });
        // The pump passes over pending events at most once every 15 ms; let that
        // interval run out so that its first pass comes at the walk's first entry.
        QThread::msleep(20);
        Scan();
        EXPECT_TRUE(queue->empty()) << "every step ran during the scan";
        queue->clear(); // a step left over must not click anything after the scan
    }

    QTemporaryDir dir;
};

TEST_F(ScanTest, ScanPauseResumeStopNext) {
    for (int i = 0; i < 50; ++i)
        MakeFile(Path(QStringLiteral("d%1/f.tmp").arg(i)), 1);
    struct Seen {
        QString caption, findPath, panel1;
        bool stop, next;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        seen.push_back({Button("Command8")->text(), Text("FindPath"), Panel(1), Button("Command9")->isEnabled(),
                        Button("Command10")->isEnabled()});
    };
    // The walk of a small tree is over before the pump's second pass, so every
    // step after the first runs while the scan is paused (or just resumed).
    ScanWith({
        [&] {
            look();                      // running
            Button("Command8")->click(); // Pause
            look();
        },
        [&] {
            Button("Command8")->click(); // Resume
            look();
        },
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption, "&Pause");
    EXPECT_EQ(seen[0].panel1, "Searching....");
    EXPECT_TRUE(seen[0].stop);
    EXPECT_FALSE(seen[0].next);
    EXPECT_EQ(seen[1].caption, "Resu&me");
    EXPECT_EQ(seen[1].findPath, "Scan Paused ...");
    EXPECT_TRUE(seen[1].stop);
    EXPECT_FALSE(seen[1].next);
    EXPECT_EQ(seen[2].caption, "&Pause");
    EXPECT_EQ(seen[2].findPath, "Scan Paused ...") << "unchanged until the next folder is reported";
    EXPECT_EQ(form->Scanner().TotalFiles(), 50) << "the resumed scan ran to its end";
    EXPECT_EQ(Button("Command8")->text(), "Sca&n");
    EXPECT_EQ(settings.values["TotalScan/TS"], " 1");

    // Stop while paused ends the pause and the scan.
    seen.clear();
    ScanWith({
        [&] { Button("Command8")->click(); },
        [&] {
            Button("Command9")->click();
            look();
        },
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Sca&n");
    EXPECT_FALSE(seen[0].stop);
    EXPECT_TRUE(seen[0].next);
    // The stopped scan ended like any other.
    EXPECT_FALSE(form->Scanner().Scanning());
    EXPECT_FALSE(form->Scanner().Paused());
    EXPECT_EQ(Text("FindPath"), "Scan Completed ...");
    EXPECT_LT(form->Scanner().TotalFiles(), 50);
    EXPECT_EQ(settings.values["TotalScan/TS"], " 2") << "a stopped scan counts";

    Button("Command10")->click();
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kResultPage});
}

TEST_F(ScanTest, SettingsHandedToTheScanner) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void(const cScanDirectories&)> check;
    };
    auto tick = [this](std::initializer_list<const char*> boxes, Qt::CheckState state = Qt::Checked) {
        // Start-up ticks the hard disks; each case says all it wants.
        for (const char* b : {"Check4", "Check5", "Check6", "Check7", "Check8"})
            Find<QCheckBox>(b)->setCheckState(Qt::Unchecked);
        for (const char* b : boxes)
            Find<QCheckBox>(b)->setCheckState(state);
    };
    const std::vector<Case> cases = {
        {"no drive box", [&] { tick({"Check3"}); }, [](const auto& s) { EXPECT_EQ(s.ScanDriveType(), 0); }},
        {"hard disks",
         [&] {
             tick({"Check3", "Check4"});
         },
         [](const auto& s) { EXPECT_EQ(s.ScanDriveType(), 2); }},
        {"removable",
         [&] {
             tick({"Check3", "Check5"});
         },
         [](const auto& s) { EXPECT_EQ(s.ScanDriveType(), 4); }},
        {"CD-ROM",
         [&] {
             tick({"Check3", "Check6"});
         },
         [](const auto& s) { EXPECT_EQ(s.ScanDriveType(), 8); }},
        {"network",
         [&] {
             tick({"Check3", "Check7"});
         },
         [](const auto& s) { EXPECT_EQ(s.ScanDriveType(), 32); }},
        {"RAM disk",
         [&] {
             tick({"Check3", "Check8"});
         },
         [](const auto& s) { EXPECT_EQ(s.ScanDriveType(), 16); }},
        {"all five",
         [&] {
             tick({"Check3", "Check4", "Check5", "Check6", "Check7", "Check8"});
         },
         [](const auto& s) {
             EXPECT_EQ(s.ScanDriveType(), 62);
             EXPECT_TRUE(s.ScanDrives());
         }},
        {"greyed is not ticked",
         [&] {
             tick({"Check3"});
             Find<QCheckBox>("Check4")->setCheckState(Qt::PartiallyChecked);
         },
         [](const auto& s) { EXPECT_EQ(s.ScanDriveType(), 0); }},
        {"drive types kept without drive mode",
         [&] {
             tick({"Check3"}, Qt::Unchecked);
             form->Scanner().SetScanDriveType(99);
         },
         [](const auto& s) {
             EXPECT_EQ(s.ScanDriveType(), 99);
             EXPECT_FALSE(s.ScanDrives());
         }},
        {"depth 2.5", [this] { Find<QComboBox>("Combo7")->setEditText("2.5"); },
         [](const auto& s) { EXPECT_EQ(s.ScanDeep(), 2); }},
        {"depth 3.5", [this] { Find<QComboBox>("Combo7")->setEditText("3.5"); },
         [](const auto& s) { EXPECT_EQ(s.ScanDeep(), 4); }},
        {"depth not a number", [this] { Find<QComboBox>("Combo7")->setEditText("deep"); },
         [](const auto& s) { EXPECT_EQ(s.ScanDeep(), 0); }},
        {"depth out of range", [this] { Find<QComboBox>("Combo7")->setEditText("40000"); },
         [](const auto& s) { EXPECT_EQ(s.ScanDeep(), 0); }},
        {"depth with a decimal comma",
         [this] {
             form->setLocale(QLocale(QLocale::German, QLocale::Germany));
             Find<QComboBox>("Combo7")->setEditText("3,5");
         },
         [](const auto& s) { EXPECT_EQ(s.ScanDeep(), 4); }},
        {"path, list, recursion, special folder",
         [this] {
             Find<QListWidget>("List1")->setCurrentRow(4);
             Find<QCheckBox>("Check13")->setCheckState(Qt::Unchecked);
             ScanSettings fixed = form->FixedScanSettings();
             fixed.customScanPath = kTemporaryFolder;
             form->SetFixedScanSettings(fixed);
         },
         [this](const auto& s) {
             EXPECT_EQ(s.Filter(), "*.TMP");
             EXPECT_FALSE(s.SubDirectories());
             EXPECT_FALSE(s.CustomScan());
             EXPECT_EQ(s.CustomScanPath(), 255);
             EXPECT_EQ(s.StartPath(), QFile::encodeName(QDir::toNativeSeparators(Path(""))).toStdString());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        form->Scanner().SetDriveTable(QFile::encodeName(dir.filePath("mountinfo")).toStdString());
        SetSearchPath(Path(""));
        c.set();
        ScanNoRealDrives();
        c.check(form->Scanner());
    }
}

TEST_F(ScanTest, RowsCountersAndStatusTexts) {
    MakeFile(Path("big.tmp"), 1200000);
    MakeFile(Path("sub/a.old"), 1000);
    MakeFile(Path("sub/keep.txt"), 5);
    Scan();

    auto* results = List("ListView1");
    auto* running = List("ListView2");
    ASSERT_EQ(results->rowCount(), 2);
    ASSERT_EQ(running->rowCount(), 2);
    const QStringList headers1 = {results->headerData(0, Qt::Horizontal).toString(),
                                  results->headerData(1, Qt::Horizontal).toString(),
                                  results->headerData(2, Qt::Horizontal).toString()};
    const QStringList headers2 = {running->headerData(0, Qt::Horizontal).toString(),
                                  running->headerData(1, Qt::Horizontal).toString(),
                                  running->headerData(2, Qt::Horizontal).toString()};
    EXPECT_EQ(headers1, QStringList({"Size[b]", "File Name", "Path"}));
    EXPECT_EQ(headers2, QStringList({"File Name", "Size (b)", "Path"}));
    std::map<QString, QStringList> rows1, rows2;
    for (int r = 0; r < 2; ++r) {
        rows1[results->index(r, 1).data().toString()] = {results->index(r, 0).data().toString(),
                                                         results->index(r, 2).data().toString()};
        rows2[running->index(r, 0).data().toString()] = {running->index(r, 1).data().toString(),
                                                         running->index(r, 2).data().toString()};
        EXPECT_EQ(results->index(r, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_FALSE(running->index(r, 0).data(Qt::CheckStateRole).isValid());
        EXPECT_FALSE(running->index(r, 1).data(Qt::CheckStateRole).isValid());
    }
    const std::map<QString, QStringList> expected = {
        {"big.tmp", {"1,200,000", QDir::toNativeSeparators(Path("").chopped(1))}},
        {"a.old", {"1,000", QDir::toNativeSeparators(Path("sub"))}}};
    EXPECT_EQ(rows1, expected);
    EXPECT_EQ(rows2, expected);
    EXPECT_EQ(Find<QTableView>("ListView1")->currentIndex().row(), 1) << "the newest row is the selected one";
    EXPECT_EQ(Find<QTableView>("ListView2")->currentIndex().row(), 1);

    EXPECT_EQ(form->BytesFound(), 1201000);
    EXPECT_EQ(Text("NUMFILES"), "2");
    EXPECT_EQ(Text("NUMFOLDERS"), "2");
    EXPECT_EQ(Text("FindPath"), "Scan Completed ...");
    EXPECT_EQ(Panel(1), "Total Found: 2");
    EXPECT_EQ(Panel(2), "Scan Complete: 1201000 Bytes [1.15 MB] Found in2 Files");
    ASSERT_TRUE(Panel(3).startsWith("Total Scan Time: "));
    ASSERT_TRUE(Panel(3).endsWith(" Sec."));
    bool ok = false;
    const double seconds = Panel(3).mid(17).chopped(5).toDouble(&ok);
    EXPECT_TRUE(ok) << Panel(3).toStdString();
    EXPECT_GE(seconds, 0.0);
    EXPECT_LT(seconds, 60.0);
}

// The pump passes over the window's events every 15 ms, but the lists take in
// the rows found meanwhile at most every 100 ms: painting thousands of new rows
// more often costs the scan more than it shows. The end of the scan brings in
// whatever is left.
TEST_F(ScanTest, ListsTakeInNewRowsAtAPaceAPersonCanFollow) {
    // A clock that moves 5 ms at every reading, so that the walk's entries
    // stand for time passing.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    Form1Services services{boxes, folders, documents, settings, places, saving};
    services.clock = [now] { return *now += std::chrono::milliseconds(5); };
    form = std::make_unique<Form1>(services);
    UsePlainDefaultList();
    form->Scanner().SetDriveTable(QFile::encodeName(dir.filePath("mountinfo")).toStdString());
    SetSearchPath(dir.filePath("tree"));
    for (int i = 0; i < 400; ++i)
        MakeFile(Path(QStringLiteral("f%1.tmp").arg(i)), 1);
    std::vector<std::chrono::steady_clock::time_point> batches;
    QObject::connect(List("ListView2"), &QAbstractItemModel::rowsInserted, [&, now] { batches.push_back(*now); });
    Scan();
    EXPECT_EQ(List("ListView2")->rowCount(), 400);
    EXPECT_EQ(List("ListView1")->rowCount(), 400);
    ASSERT_GE(batches.size(), 3u) << "rows come in while the scan runs";
    // Every batch but the last, which the end of the scan brings in, comes
    // at least 100 ms after the one before.
    for (std::size_t i = 1; i + 1 < batches.size(); ++i)
        EXPECT_GE(batches[i] - batches[i - 1], std::chrono::milliseconds(100)) << "batch " << i;
}

TEST_F(ScanTest, StatusTextsInALocaleWithADecimalComma) {
    form->setLocale(QLocale(QLocale::German, QLocale::Germany));
    // Sparse files: large sizes without the disk space.
    for (int i = 0; i < 2; ++i) {
        MakeFile(Path(QStringLiteral("f%1.tmp").arg(i)), 0);
        std::filesystem::resize_file(QFile::encodeName(Path(QStringLiteral("f%1.tmp").arg(i))).toStdString(),
                                     647269713);
    }
    std::vector<QString> atStart;
    ScanWith({[&] { atStart = {Panel(1), Panel(2), Panel(3)}; }});
    ASSERT_EQ(atStart.size(), 3u);
    EXPECT_EQ(atStart[0], "Searching....");
    EXPECT_EQ(atStart[1], "0 Bytes [0,00 MB] Found in0 Files");
    EXPECT_EQ(atStart[2], "0 Sec.") << "no time has passed when the scan starts";
    EXPECT_EQ(Panel(2), "Scan Complete: 1294539426 Bytes [1.234,57 MB] Found in2 Files");
    EXPECT_EQ(List("ListView1")->index(0, 0).data().toString(), "647.269.713");
}

TEST_F(ScanTest, UsageStatistics) {
    MakeFile(Path("a.tmp"), 10);
    MakeFile(Path("b.tmp"), 10);
    struct Case {
        const char* name;
        std::map<QString, QString> before;
        QString ts, of;
    };
    const Case cases[] = {
        {"first scan", {}, " 1", " 2"},
        {"not a number", {{"TotalScan/TS", "many"}, {"ObjFound/OF", "x"}}, " 1", " 2"},
        {"after the largest count", {{"TotalScan/TS", " 32767"}, {"ObjFound/OF", " 40"}}, " 0", " 42"},
        {"leading blanks and trailing text", {{"TotalScan/TS", " 7 scans"}, {"ObjFound/OF", "  1.5e3"}}, " 8", " 1502"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.values = c.before;
        Build();
        SetSearchPath(Path(""));
        Scan();
        EXPECT_EQ(settings.values["TotalScan/TS"], c.ts);
        EXPECT_EQ(settings.values["ObjFound/OF"], c.of);
        const QString last = settings.values["LastScan/LS"];
        EXPECT_TRUE(last.contains(" , ")) << last.toStdString();
        EXPECT_EQ(Text("Label10"), c.ts);
        EXPECT_EQ(Text("Label8"), c.of);
        EXPECT_EQ(Text("Label6_0"), last);
    }
}

TEST_F(ScanTest, AScanThatFindsNothingDoesNotCountThePreviousOneAgain) {
    MakeFile(Path("full/a.tmp"), 1);
    MakeFile(Path("full/b.tmp"), 1);
    QDir().mkpath(Path("empty"));
    SetSearchPath(Path("full"));
    Scan();
    EXPECT_EQ(settings.values["ObjFound/OF"], " 2");
    SetSearchPath(Path("empty"));
    Scan();
    EXPECT_EQ(Text("NUMFILES"), "0");
    EXPECT_EQ(settings.values["ObjFound/OF"], " 2");
    EXPECT_EQ(settings.values["TotalScan/TS"], " 2");
    EXPECT_EQ(Panel(2), "Scan Complete: 0 Bytes [0.00 MB] Found in0 Files");
    EXPECT_EQ(List("ListView1")->rowCount(), 0);
}

TEST_F(ScanTest, AMissingSearchPathReturnsTheWindowToIdle) {
    SetSearchPath(Path("not-there"));
    Scan();
    EXPECT_EQ(Button("Command8")->text(), "Sca&n");
    EXPECT_FALSE(Button("Command9")->isEnabled());
    EXPECT_TRUE(Button("Command10")->isEnabled());
    EXPECT_EQ(Panel(1), "Path not found");
    for (const auto& [key, value] : settings.values)
        EXPECT_TRUE(key.startsWith("Scan/")) << key.toStdString() << ": the statistics do not change";
}

// A slip on the Settings page never makes a scan find more than was asked for:
// the window refuses, says why, and keeps the last scan as it stands.
TEST_F(ScanTest, SlipsThatWouldWidenAScanAreRefused) {
    struct Case {
        const char* name;
        std::function<void(QListWidget*)> slip;
        const char* said;
    };
    const Case cases[] = {
        {"search path emptied", [this](QListWidget*) { SetSearchPath(QString()); }, "The search path is empty"},
        {"search path of blanks", [this](QListWidget*) { SetSearchPath(QStringLiteral("  \t ")); },
         "The search path is empty"},
        {"no pattern list selected", [](QListWidget* list) { list->currentItem()->setSelected(false); },
         "No pattern list is selected"},
        {"Ctrl+click on the selected entry",
         [this](QListWidget* list) {
             form->show();
             form->ShowPage(Form1::kSettingsPage);
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               list->visualItemRect(list->currentItem()).center());
             ASSERT_TRUE(list->selectedItems().isEmpty());
         },
         "No pattern list is selected"},
        {"an empty pattern list",
         [](QListWidget* list) {
             list->addItem(QString());
             list->setCurrentRow(list->count() - 1);
         },
         "The selected pattern list is empty"},
        {"a pattern list of bars only",
         [](QListWidget* list) {
             list->addItem(QStringLiteral("||"));
             list->setCurrentRow(list->count() - 1);
         },
         "The selected pattern list is empty"},
    };
    MakeFile(Path("a.tmp"), 10);
    MakeFile(Path("normal.txt"), 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        SetSearchPath(Path(""));
        settings.values.clear();
        boxes.shown.clear();
        Scan();
        ASSERT_EQ(List("ListView1")->rowCount(), 1);
        const QString statusBefore = Panel(2);
        c.slip(Find<QListWidget>("List1"));
        Scan();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, "QUORVANE SOFTWARE");
        EXPECT_EQ(boxes.shown[0].icon, cMessageBoxes::Icon::Warning);
        EXPECT_TRUE(boxes.shown[0].text.startsWith(QLatin1String(c.said))) << boxes.shown[0].text.toStdString();
        EXPECT_FALSE(boxes.shown[0].informative.isEmpty()) << "says what to do";
        // Idle, and the last scan as it was.
        EXPECT_EQ(Button("Command8")->text(), "Sca&n");
        EXPECT_FALSE(Button("Command9")->isEnabled());
        EXPECT_TRUE(Button("Command10")->isEnabled());
        EXPECT_EQ(List("ListView1")->rowCount(), 1);
        EXPECT_EQ(List("ListView2")->rowCount(), 1);
        EXPECT_EQ(Text("NUMFILES"), "1");
        EXPECT_EQ(Text("FindPath"), "Scan Completed ...");
        EXPECT_EQ(Panel(2), statusBefore);
        EXPECT_EQ(settings.values["TotalScan/TS"], " 1") << "the refused scan is not counted";
    }
}

// Where the search path does not matter, an empty one is no slip; and a list
// that is asked for every file still finds every file.
TEST_F(ScanTest, WhatIsAskedForIsNotRefused) {
    MakeFile(Path("a.tmp"), 10);
    MakeFile(Path("normal.txt"), 10);
    Find<QCheckBox>("Check3")->setCheckState(Qt::Checked);
    SetSearchPath(QString());
    ScanNoRealDrives();
    EXPECT_TRUE(boxes.shown.empty()) << "all drives by type take no search path";
    EXPECT_TRUE(form->Scanner().ScanDrives());

    Find<QCheckBox>("Check3")->setCheckState(Qt::Unchecked);
    SetSearchPath(Path(""));
    auto* list = Find<QListWidget>("List1");
    list->addItem(QStringLiteral("*"));
    list->setCurrentRow(list->count() - 1);
    Scan();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(List("ListView1")->rowCount(), 2) << "every file, as asked";
}

TEST_F(ScanTest, ATildeNamesTheHomeFolder) {
    MakeFile(Path("a.tmp"), 10);
    MakeFile(Path("sub/b.tmp"), 10);
    const ScopedEnv home("HOME", QFile::encodeName(dir.filePath("tree")).constData());
    struct Case {
        QString typed;
        QString scanned;
        int found;
    };
    std::vector<Case> cases = {
        {"~", QDir::toNativeSeparators(QDir::homePath()), 2},
        {"~/sub", QDir::toNativeSeparators(QDir::homePath()) + "/sub", 1},
    };
    if (OnWindows()) {
        // The home folder is the account's profile, which no variable moves: the
        // tree is reached below it, and "~" alone, the whole profile, is not walked.
        const QString tree = QDir(QDir::homePath()).relativeFilePath(dir.filePath("tree"));
        if (tree.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(tree))
            GTEST_SKIP() << "the test's folder does not lie in the home folder, which no variable moves on Windows";
        const QString home = QDir::toNativeSeparators(QDir::homePath());
        cases = {
            {"~/" + tree, QDir::toNativeSeparators(home + "/" + tree), 2},
            {"~/" + tree + "/sub", QDir::toNativeSeparators(home + "/" + tree + "/sub"), 1},
        };
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        SetSearchPath(c.typed);
        Scan();
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(form->Scanner().StartPath(), QFile::encodeName(c.scanned).toStdString());
        EXPECT_EQ(List("ListView1")->rowCount(), c.found);
    }
}

TEST_F(ScanTest, AMissingSearchPathIsSaidOnTheScanPageInPlaceOfTheLastScansEnd) {
    MakeFile(Path("a.tmp"), 10);
    Scan();
    ASSERT_EQ(Text("FindPath"), "Scan Completed ...");
    SetSearchPath(Path("not-there"));
    Scan();
    EXPECT_EQ(Text("FindPath"), "Path not found: " + QDir::toNativeSeparators(Path("not-there")));
    EXPECT_EQ(Panel(1), "Path not found");
}

TEST_F(ScanTest, RowsSwitchedOffOnlyCount) {
    struct Case {
        const char* name;
        bool history, files;
    };
    const Case cases[] = {{"no history", false, true}, {"no files", true, false}};
    MakeFile(Path("a.tmp"), 100);
    MakeFile(Path("b.tmp"), 0);
    for (const auto& c : cases) {
        ScanSettings fixed = form->FixedScanSettings();
        fixed.listHistory = c.history;
        fixed.listFiles = c.files;
        form->SetFixedScanSettings(fixed);
        Scan();
        EXPECT_EQ(List("ListView1")->rowCount(), 0) << c.name;
        EXPECT_EQ(List("ListView2")->rowCount(), 0) << c.name;
        EXPECT_EQ(Text("NUMFILES"), "2") << c.name;
        EXPECT_EQ(form->BytesFound(), 100) << c.name;
        boxes.shown.clear();
        Find<QPushButton>("Command3")->click();
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].text, "No Results found in the Last Scan...") << c.name;
    }
}

TEST_F(ScanTest, AFileThatSeveralPatternsMatchIsOneFoundFile) {
    // "*._mp" stands twice in the default list, and "~b.tmp" matches both
    // "~*.*" and "*.tmp": the scanner reports each twice, one report right after
    // the other.
    MakeFile(Path("x._mp"), 1000);
    MakeFile(Path("~b.tmp"), 1000);
    for (int i = 0; i < 3; ++i)
        MakeFile(Path(QStringLiteral("f%1.tmp").arg(i)), 1000);
    Scan();
    EXPECT_EQ(form->Scanner().TotalFiles(), 7) << "the scanner's own count is per report";
    EXPECT_EQ(List("ListView1")->rowCount(), 5);
    EXPECT_EQ(List("ListView2")->rowCount(), 5);
    EXPECT_EQ(form->BytesFound(), 5000);
    EXPECT_EQ(Text("NUMFILES"), "5");
    EXPECT_EQ(Panel(1), "Total Found: 5");
    EXPECT_EQ(Panel(2), "Scan Complete: 5000 Bytes [0.00 MB] Found in5 Files");
    EXPECT_EQ(settings.values["ObjFound/OF"], " 5");
    EXPECT_EQ(List("ListView1")->index(0, 0).data().toString(), "1,000");

    // Every row can be removed, and nothing is left that could not.
    Find<QPushButton>("Command11")->click();
    form->SetRemovalLogFile(dir.filePath("Fernwick.Log"));
    Find<QPushButton>("Command12")->click();
    EXPECT_EQ(List("ListView1")->rowCount(), 0);
    EXPECT_EQ(Panel(2), "Total Space Recovered : 5000 Bytes [0.00 MB] Found in5 Files");
    EXPECT_EQ(boxes.shown.size(), 1u) << "no failure message";
}

TEST_F(ScanTest, StatisticsThatCannotBeSavedAreReportedOnceAndCountedInMemory) {
    MakeFile(Path("a.tmp"), 1);
    settings.values = {{"TotalScan/TS", " 4"}, {"ObjFound/OF", " 10"}};
    Build();
    SetSearchPath(Path(""));
    settings.failWrites = QStringLiteral("it is a link, which is not followed");
    Scan();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains("/home/someone/.config/@RQ.ini")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains("it is a link")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].title, "QUORVANE SOFTWARE");
    EXPECT_EQ(Text("Label10"), " 5");
    EXPECT_EQ(Text("Label8"), " 11");
    Scan();
    EXPECT_EQ(boxes.shown.size(), 1u) << "said once";
    EXPECT_EQ(Text("Label10"), " 6") << "counted on in memory";
    EXPECT_EQ(Text("Label8"), " 12");
    EXPECT_EQ(settings.values["TotalScan/TS"], " 4") << "nothing reached the store";
}

// Stands in front of the window's found-file listener, as a handler short of
// memory would: the files before the `at`th reach the window, that one throws.
class ShortOfMemory : public cFoundFileEvents {
public:
    ShortOfMemory(cFoundFileEvents& window, int at, std::function<void()> fail)
        : window_(window), at_(at), fail_(std::move(fail)) {}
    void FoundFile(const std::string& File, const std::string& Path, bool& Delete) override {
        if (++seen_ == at_)
            fail_();
        window_.FoundFile(File, Path, Delete);
    }

private:
    cFoundFileEvents& window_;
    int at_;
    int seen_ = 0;
    std::function<void()> fail_;
};

// Out of memory in a handler stops the scan where it was: what was found until
// then stays listed and counted, the user is told, the window is ready for the
// next scan, and the scan counts in no statistics.
TEST_F(ScanTest, OutOfMemoryStopsTheScanAndKeepsWhatWasFound) {
    for (int i = 0; i < 5; ++i)
        MakeFile(Path(QStringLiteral("d%1/f.tmp").arg(i)), 10);
    const QString scansBefore = settings.values["TotalScan/TS"];
    ShortOfMemory shortOfMemory(form->FoundFileListener(), 4, [] { throw std::bad_alloc(); });
    form->Scanner().SetFoundFileListener(&shortOfMemory);
    Scan();

    EXPECT_EQ(List("ListView1")->rowCount(), 3);
    EXPECT_EQ(List("ListView2")->rowCount(), 3);
    EXPECT_EQ(Text("NUMFILES"), "3");
    EXPECT_EQ(form->BytesFound(), 30);
    EXPECT_EQ(form->Found().Size(), 3u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Out of memory: the scan was stopped.");
    EXPECT_EQ(boxes.shown[0].icon, cMessageBoxes::Icon::Warning);
    EXPECT_EQ(boxes.shown[0].informative, "The files found until then are listed.");
    EXPECT_EQ(Text("FindPath"), "Out of memory: the scan was stopped.");
    EXPECT_EQ(Panel(1), "Out of memory");
    EXPECT_EQ(Panel(2), "30 Bytes [0.00 MB] Found in3 Files");
    EXPECT_EQ(Button("Command8")->text(), "Sca&n");
    EXPECT_FALSE(Button("Command9")->isEnabled());
    EXPECT_TRUE(Button("Command10")->isEnabled());
    EXPECT_FALSE(form->Scanner().Scanning());
    EXPECT_EQ(settings.values["TotalScan/TS"], scansBefore) << "a scan that did not end counts in no statistics";

    // The next scan runs whole.
    form->Scanner().SetFoundFileListener(&form->FoundFileListener());
    Scan();
    EXPECT_EQ(List("ListView1")->rowCount(), 5);
    EXPECT_EQ(Text("NUMFILES"), "5");
    EXPECT_EQ(Panel(1), "Total Found: 5");
}

// Any other exception of a handler is a fault of the program: the window does
// not hide it.
TEST_F(ScanTest, AnyOtherExceptionOfAHandlerIsNotSwallowed) {
#if defined(__SANITIZE_ADDRESS__)
    // Qt is built without exceptions: the button's own guard (a QPointer in
    // QAbstractButton::click) is never let go when the exception unwinds its
    // frame, and LeakSanitizer reports its count at exit.
    GTEST_SKIP() << "an exception through Qt's frames leaks what they hold";
#endif
    MakeFile(Path("a.tmp"), 10);
    ShortOfMemory faulty(form->FoundFileListener(), 1, [] { throw std::logic_error("a fault"); });
    form->Scanner().SetFoundFileListener(&faulty);
    EXPECT_THROW(Button("Command8")->click(), std::logic_error);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(form->Scanner().Scanning());
}

} // namespace
} // namespace fernwick::testing

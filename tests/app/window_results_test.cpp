// The Result page: "Select All", "Remove Selected" with its log, "Finish",
// "&Results" and "Open List"; and removal when the tree changed after the scan.
#include "window_support.h"

#include "RemovalLog.h"
#include "RemovalValues.h"
#include "ScanSettings.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <fstream>

namespace fernwick::testing {
namespace {

namespace fs = std::filesystem;

class ResultsTest : public WindowTest {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The Trash and the journal of the last removal are this test's own,
        // from start-up on.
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
    // A window whose clock moves 20 ms at every reading: every chance to let
    // events run during a removal is taken.
    void BuildWithHurriedClock() {
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        Form1Services services{boxes, folders, documents, settings, places, saving};
        services.clock = [now] { return *now += std::chrono::milliseconds(20); };
        form = std::make_unique<Form1>(services);
        UsePlainDefaultList();
        if (!journal.empty())
            form->SetJournalFile(journal);
        form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
        form->show();
    }
    fs::path Trash(const std::string& rel) const {
        return fs::path(QFile::encodeName(dir.filePath("data/Trash")).toStdString()) / rel;
    }

    fs::path Make(const std::string& rel, std::size_t size = 0) {
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
        return p;
    }
    void ScanTree() {
        Find<QComboBox>("Combo1")->setEditText(PathText(root));
        Find<QPushButton>("Command8")->click();
    }
    QAbstractItemModel* Results() const { return Find<QTableView>("ListView1")->model(); }
    QAbstractItemModel* ScanList() const { return Find<QTableView>("ListView2")->model(); }
    int RowOf(const QString& name) const {
        for (int r = 0; r < Results()->rowCount(); ++r)
            if (Results()->index(r, 1).data().toString() == name)
                return r;
        return -1;
    }
    void Tick(const QString& name) {
        ASSERT_GE(RowOf(name), 0) << name.toStdString();
        Results()->setData(Results()->index(RowOf(name), 0), Qt::Checked, Qt::CheckStateRole);
    }
    bool Ticked(const QString& name) const {
        return Results()->index(RowOf(name), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < Results()->rowCount(); ++r)
            names << Results()->index(r, 1).data().toString();
        names.sort();
        return names;
    }
    void Remove() { Find<QPushButton>("Command12")->click(); }
    QString Panel2() const { return Find<cStatusBar>("StatusBar1")->PanelText(2); }
    std::vector<std::string> LogLines() const {
        std::ifstream in(QFile::encodeName(form->RemovalLogFile()).toStdString(), std::ios::binary);
        std::vector<std::string> lines;
        // A log created on Windows begins with the UTF-8 mark.
        if (OnWindows() && in) {
            std::string mark(3, '\0');
            in.read(mark.data(), 3);
            EXPECT_EQ(mark, "\xEF\xBB\xBF");
        }
        // Each line ends as the system's lines do: "\r\n" on Windows.
        for (std::string line; std::getline(in, line);) {
            if (OnWindows() && line.ends_with('\r'))
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    bool LogExists() const { return QFileInfo::exists(form->RemovalLogFile()); }

    QTemporaryDir dir;
    std::optional<DataHomeAt> dataHome;
    fs::path root;
};

const QString kNothing = "Total Space Recovered : 0 Bytes [0.00 MB] Found in0 Files";

TEST_F(ResultsTest, AnEmptyListAsksNothingButCreatesTheLog) {
    ScanTree();
    Remove();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(LogExists());
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(Panel2(), kNothing);
}

TEST_F(ResultsTest, NoOrNothingTickedRemovesNothing) {
    Make("a.tmp", 10);
    Make("b.tmp", 10);
    ScanTree();
    Tick("a.tmp");
    boxes.answer = FakeBoxes::Answer::No;
    Remove();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Do you wan to delete all files?");
    EXPECT_EQ(boxes.shown[0].title, "Confirmation to delete");
    EXPECT_EQ(boxes.shown[0].icon, cMessageBoxes::Icon::Question);
    EXPECT_EQ(boxes.shown[0].buttons, cMessageBoxes::Buttons::YesNo);
    EXPECT_EQ(Panel2(), kNothing);
    EXPECT_TRUE(fs::exists(root / "a.tmp"));
    EXPECT_TRUE(Ticked("a.tmp"));
    EXPECT_TRUE(LogLines().empty());

    Results()->setData(Results()->index(RowOf("a.tmp"), 0), Qt::Unchecked, Qt::CheckStateRole);
    boxes.answer = FakeBoxes::Answer::Yes;
    Remove();
    EXPECT_EQ(boxes.shown.size(), 2u) << "asked although nothing is ticked";
    EXPECT_EQ(Panel2(), kNothing);
    EXPECT_EQ(Names(), QStringList({"a.tmp", "b.tmp"}));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ResultsTest, RemovesTheTickedFilesReportsAndLogsThem) {
    Make("one.tmp", 1048576);
    Make("two.tmp", 524288);
    Make("kept.tmp", 3);
    ScanTree();
    const double before = form->BytesFound();
    Tick("one.tmp");
    Tick("two.tmp");
    Remove();
    EXPECT_EQ(Panel2(), "Total Space Recovered : 1572864 Bytes [1.50 MB] Found in2 Files");
    EXPECT_EQ(form->BytesFound(), before - 1572864);
    EXPECT_EQ(Names(), QStringList({"kept.tmp"}));
    EXPECT_FALSE(fs::exists(root / "one.tmp"));
    EXPECT_FALSE(fs::exists(root / "two.tmp"));
    EXPECT_TRUE(fs::exists(root / "kept.tmp"));
    EXPECT_EQ(ScanList()->rowCount(), 3) << "the Scan page's list is not touched";
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    // Name, folder, date, time: each of the first three padded to a 14-column
    // zone. The folder is written as the log writes every text (on POSIX a
    // backslash doubled; on Windows, where it is the separator, as it is).
    const std::string folder = LogText(QDir::toNativeSeparators(PathText(root)).toStdString());
    for (const auto& line : lines) {
        EXPECT_TRUE(line.rfind("one.tmp       " + folder, 0) == 0 || line.rfind("two.tmp       " + folder, 0) == 0)
            << line;
        EXPECT_EQ(line.find(folder) % 14, 0u);
    }
    EXPECT_EQ(boxes.shown.size(), 1u) << "no failure message";
}

TEST_F(ResultsTest, AdjacentTickedRowsAreAllRemoved) {
    for (const char* n : {"a.tmp", "b.tmp", "c.tmp", "d.tmp"})
        Make(n);
    ScanTree();
    Find<QPushButton>("Command11")->click(); // Select All
    for (const char* n : {"a.tmp", "b.tmp", "c.tmp", "d.tmp"})
        EXPECT_TRUE(Ticked(n)) << n;
    Remove();
    EXPECT_EQ(Results()->rowCount(), 0);
    EXPECT_EQ(Panel2(), "Total Space Recovered : 0 Bytes [0.00 MB] Found in4 Files");
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(ResultsTest, AFileThatCannotBeRemovedKeepsItsRowAndIsNotCounted) {
    Make("a.tmp", 100);
    Make("locked.tmp", 1000);
    Make("c.tmp", 10);
    MakeReadOnly(root / "locked.tmp");
    ScanTree();
    const double before = form->BytesFound();
    Find<QPushButton>("Command11")->click();
    Remove();
    EXPECT_EQ(Panel2(), "Total Space Recovered : 110 Bytes [0.00 MB] Found in2 Files");
    EXPECT_EQ(Names(), QStringList({"locked.tmp"}));
    EXPECT_TRUE(Ticked("locked.tmp"));
    EXPECT_TRUE(fs::exists(root / "locked.tmp"));
    EXPECT_EQ(form->BytesFound(), before - 110);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "[ 1] Files not Removed...");
    EXPECT_EQ(boxes.shown[1].title, "QUORVANE SOFTWARE");
    EXPECT_EQ(boxes.shown[1].icon, cMessageBoxes::Icon::None);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 4u) << "three records and one line saying which was not removed";
    int notRemoved = 0;
    for (const auto& line : lines)
        if (line.find("NOT REMOVED") != std::string::npos) {
            ++notRemoved;
            EXPECT_EQ(line.rfind("locked.tmp", 0), 0u) << line;
            EXPECT_NE(line.find("read-only"), std::string::npos) << line;
        }
    EXPECT_EQ(notRemoved, 1);
}

TEST_F(ResultsTest, FinishDropsTheResultsAndDeletesNothing) {
    Make("a.tmp");
    ScanTree();
    Find<QPushButton>("Command11")->click();
    Find<QPushButton>("Command13")->click();
    EXPECT_EQ(Results()->rowCount(), 0);
    EXPECT_EQ(ScanList()->rowCount(), 1);
    EXPECT_TRUE(fs::exists(root / "a.tmp"));
    EXPECT_FALSE(LogExists());
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kStatusPage});

    Find<QPushButton>("Command3")->click(); // "&Results"
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "No Results found in the Last Scan...");
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kStatusPage});

    ScanTree();
    Find<QPushButton>("Command3")->click();
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kResultPage});
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ResultsTest, SelectAllOnAnEmptyListDoesNothing) {
    ScanTree();
    Find<QPushButton>("Command11")->click();
    EXPECT_EQ(Results()->rowCount(), 0);
}

TEST_F(ResultsTest, OpenListOpensTheLogWhereRemovalWritesIt) {
    Find<cLinkLabel>("Label15")->clicked();
    ASSERT_EQ(documents.opened.size(), 1u);
    EXPECT_EQ(documents.opened[0], form->RemovalLogFile());
    EXPECT_FALSE(LogExists()) << "opening the list does not create the log";
}

TEST_F(ResultsTest, OpenListWithoutAProgramSaysWhereTheLogIs) {
    documents.canOpen = false;
    Find<cLinkLabel>("Label15")->clicked();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "QUORVANE SOFTWARE");
    EXPECT_TRUE(boxes.shown[0].text.startsWith("No program could be started")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(QDir::toNativeSeparators(form->RemovalLogFile())));
}

// Delete acts on the ticks: with none it asks nothing and says so, while the
// button still asks whenever the list has rows.
TEST_F(ResultsTest, DeleteWithNothingTickedAsksNothing) {
    Make("a.tmp", 10);
    Make("b.tmp", 10);
    ScanTree();
    form->ShowPage(Form1::kResultPage);
    auto* view = Find<QTableView>("ListView1");
    view->selectRow(0);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Results()->rowCount(), 2);
    EXPECT_FALSE(LogExists()) << "nothing was begun";
    EXPECT_EQ(Panel2(), "No file is ticked: nothing to remove.");

    boxes.answer = cMessageBoxes::Answer::No;
    Remove();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Confirmation to delete");

    Tick("a.tmp");
    boxes.answer = cMessageBoxes::Answer::Yes;
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(boxes.shown.size(), 2u) << "with a tick, Delete asks as the button does";
    EXPECT_EQ(Names(), QStringList{"b.tmp"});
}

TEST_F(ResultsTest, OddNamesAreRemovedAndLoggedOnOneLine) {
    if (OnWindows())
        GTEST_SKIP() << "a Windows file name is UTF-16 text and holds no line feed: there are no such bytes to log";
    Make("bad\xff\xfe.tmp");
    Make("new\nline.tmp");
    ScanTree();
    ASSERT_EQ(Results()->rowCount(), 2);
    Find<QPushButton>("Command11")->click();
    Remove();
    EXPECT_EQ(Results()->rowCount(), 0);
    EXPECT_FALSE(fs::exists(root / "bad\xff\xfe.tmp"));
    EXPECT_FALSE(fs::exists(root / "new\nline.tmp"));
    auto lines = LogLines();
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("bad\xff\xfe.tmp", 0), 0u);
    EXPECT_EQ(lines[1].rfind("new\\x0Aline.tmp", 0), 0u);
}

// The tree changes between the scan and "Remove Selected".
TEST_F(ResultsTest, WhatChangedSinceTheScanIsNotRemoved) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root, const fs::path& outside)> change;
    };
    const std::vector<Case> cases = {
        {"folder swapped for a link",
         [](const fs::path& r, const fs::path& outside) {
             fs::remove_all(r / "sub");
             MakeLink(outside, r / "sub");
         }},
        {"file replaced by another",
         [](const fs::path& r, const fs::path&) {
             fs::remove(r / "sub/victim.tmp");
             std::ofstream(r / "sub/victim.tmp") << "new";
         }},
        // A program wrote real work into it: it is no longer the junk that
        // was listed, and nothing is recovered.
        {"file grew since the scan",
         [](const fs::path& r, const fs::path&) {
             std::ofstream(r / "sub/victim.tmp", std::ios::app) << " and real work written since";
         }},
        {"file rewritten with as many bytes",
         [](const fs::path& r, const fs::path&) {
             const auto before = fs::last_write_time(r / "sub/victim.tmp");
             std::ofstream(r / "sub/victim.tmp", std::ios::binary | std::ios::in) << "REWORK!";
             fs::last_write_time(r / "sub/victim.tmp", before + std::chrono::seconds(2));
         }},
        // Last: a link to a file is what Wine's tree removal cannot take away.
        {"file replaced by a link",
         [](const fs::path& r, const fs::path& outside) {
             fs::remove(r / "sub/victim.tmp");
             MakeLink(outside / "victim.tmp", r / "sub/victim.tmp");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
        boxes.shown.clear();
        RemoveTree(root);
        const fs::path outside = fs::path(QFile::encodeName(dir.path()).toStdString()) / "outside";
        RemoveTree(outside);
        fs::create_directories(outside);
        std::ofstream(outside / "victim.tmp") << "precious";
        Make("sub/victim.tmp", 7);
        ScanTree();
        c.change(root, outside);
        Find<QPushButton>("Command11")->click();
        Remove();
        EXPECT_EQ(Panel2(), kNothing);
        EXPECT_EQ(Names(), QStringList({"victim.tmp"}));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "[ 1] Files not Removed...");
        std::ifstream in(outside / "victim.tmp");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
        EXPECT_TRUE(fs::exists(fs::symlink_status(root / "sub/victim.tmp"))) << "whatever stands there stays";
    }
}

TEST_F(ResultsTest, AFileAlreadyGoneLeavesTheListAndCountsNowhere) {
    Make("gone.tmp", 100);
    Make("here.tmp", 10);
    ScanTree();
    const double before = form->BytesFound();
    fs::remove(root / "gone.tmp"); // someone else removed it meanwhile
    Find<QPushButton>("Command11")->click();
    Remove();
    EXPECT_EQ(Results()->rowCount(), 0);
    EXPECT_EQ(Panel2(), "Total Space Recovered : 10 Bytes [0.00 MB] Found in1 Files");
    EXPECT_EQ(form->BytesFound(), before - 110) << "both rows left the list";
    EXPECT_EQ(boxes.shown.size(), 1u) << "not a failure";
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("NOT REMOVED: the file is gone") != l.npos; }),
              1);

    // The next press has nothing left to report.
    Remove();
    EXPECT_EQ(Panel2(), kNothing);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// A record that cannot be written is never passed over: the user is asked once,
// with the reason, before the first file without one goes.
TEST_F(ResultsTest, ALogThatCannotBeWrittenAsksOnceWhetherToGoOn) {
    const fs::path target = fs::path(QFile::encodeName(dir.path()).toStdString()) / "target";
    struct Case {
        const char* name;
        std::function<QString()> logPath;
    };
    std::vector<Case> places = {
        {"a link at the log's name",
         [&] {
             std::ofstream(target) << "keep";
             const fs::path link = fs::path(QFile::encodeName(dir.path()).toStdString()) / "link.log";
             fs::remove(link);
             MakeLink(target, link);
             return dir.filePath("link.log");
         }},
        {"a file where the log's folder should be",
         [&] {
             std::ofstream(QFile::encodeName(dir.filePath("blocker")).toStdString()) << "";
             return dir.filePath("blocker/Fernwick.Log");
         }},
    };
    // Wine shows a Unix link to a file as that file, never as a link.
    if (UnderWine())
        places.erase(places.begin());
    for (const auto& place : places) {
        for (const bool goOn : {true, false}) {
            SCOPED_TRACE(std::string(place.name) + (goOn ? ", go on" : ", stop"));
            Build();
            boxes.shown.clear();
            boxes.answers = {FakeBoxes::Answer::Yes, goOn ? FakeBoxes::Answer::Yes : FakeBoxes::Answer::No};
            form->SetRemovalLogFile(place.logPath());
            Make("a.tmp");
            Make("b.tmp");
            ScanTree();
            Find<QPushButton>("Command11")->click();
            Remove();
            ASSERT_GE(boxes.shown.size(), 2u);
            const auto& question = boxes.shown[1];
            EXPECT_EQ(question.buttons, cMessageBoxes::Buttons::YesNo);
            EXPECT_TRUE(question.text.startsWith("The removal log could not be written"))
                << question.text.toStdString();
            EXPECT_TRUE(question.text.contains(QDir::toNativeSeparators(form->RemovalLogFile())));
            // The system's own words say why.
            const QString why = question.text.section(QLatin1Char('\n'), 2, 2);
            EXPECT_FALSE(why.isEmpty()) << question.text.toStdString();
            if (goOn) {
                EXPECT_EQ(Results()->rowCount(), 0);
                EXPECT_FALSE(fs::exists(root / "a.tmp"));
                EXPECT_FALSE(fs::exists(root / "b.tmp"));
                ASSERT_EQ(boxes.shown.size(), 3u) << "asked once, then told how many went without a record";
                EXPECT_TRUE(boxes.shown[2].text.startsWith("2 files have no record"))
                    << boxes.shown[2].text.toStdString();
                EXPECT_EQ(Panel2(), "Total Space Recovered : 0 Bytes [0.00 MB] Found in2 Files");
            } else {
                EXPECT_EQ(Results()->rowCount(), 2) << "nothing removed";
                EXPECT_TRUE(fs::exists(root / "a.tmp"));
                EXPECT_TRUE(fs::exists(root / "b.tmp"));
                EXPECT_EQ(boxes.shown.size(), 2u);
                EXPECT_EQ(Panel2(), kNothing);
            }
        }
    }
    if (UnderWine())
        GTEST_SKIP() << "the log's folder was checked; a link at the log's name cannot be: Wine shows a Unix link to "
                        "a file as that file, never as a link";
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

TEST_F(ResultsTest, ALogThatCannotBeOpenedIsReportedWithItsReasonAlsoWhenNothingIsRemoved) {
    std::ofstream(QFile::encodeName(dir.filePath("blocker")).toStdString()) << "";
    form->SetRemovalLogFile(dir.filePath("blocker/Fernwick.Log"));
    ScanTree();
    Remove();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("The removal log could not be written"));
    EXPECT_GE(boxes.shown[0].text.count(QLatin1Char('\n')), 2) << "the path, then the reason";
}

// The window's events run while files are removed: it repaints, shows how far
// the removal has come, and takes no other action until the removal is over.
TEST_F(ResultsTest, TheWindowStaysLiveButTakesNoActionDuringARemoval) {
    BuildWithHurriedClock();
    for (int i = 0; i < 20; ++i)
        Make("f" + std::to_string(i) + ".tmp");
    Make("kept.tmp");
    ScanTree();
    form->ShowPage(Form1::kResultPage);
    for (int i = 0; i < 20; ++i)
        Tick(QString::fromStdString("f" + std::to_string(i) + ".tmp"));

    struct Seen {
        QString panel;
        std::size_t left;
        bool finishEnabled;
    };
    std::vector<Seen> seen;
    bool closedDuring = false;
    boxes.whileOpen = [&] {
        if (boxes.shown.size() != 1)
            return;
        QTimer::singleShot(0, form.get(), [&] {
            std::size_t left = 0;
            for (const auto& e : fs::directory_iterator(root))
                left += e.is_regular_file() && e.path().filename() != "kept.tmp";
            seen.push_back({Panel2(), left, Find<QPushButton>("Command13")->isEnabled()});
            Find<QPushButton>("Command13")->click(); // "Finish": must not act now
            form->close();
            closedDuring = form->isVisible();
        });
    };
    Remove();
    ASSERT_EQ(seen.size(), 1u) << "the window's events ran during the removal";
    EXPECT_TRUE(seen[0].panel.startsWith("Removing files ... ")) << seen[0].panel.toStdString();
    EXPECT_TRUE(seen[0].panel.endsWith(" of 20")) << seen[0].panel.toStdString();
    EXPECT_GT(seen[0].left, 0u) << "the removal was still going";
    EXPECT_FALSE(seen[0].finishEnabled);
    EXPECT_TRUE(closedDuring) << "a close waits for the removal to end";
    EXPECT_EQ(Panel2(), "Total Space Recovered : 0 Bytes [0.00 MB] Found in20 Files");
    EXPECT_TRUE(Find<QPushButton>("Command13")->isEnabled());
    EXPECT_EQ(Names(), QStringList({"kept.tmp"})) << "Finish was not carried out";
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kResultPage});
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); })) << "the close comes once the removal is over";
}

// Files in protected places are found and listed like any other, but nothing
// offers them for removal: no tick box, "Select All" passes them by.
TEST_F(ResultsTest, FilesInProtectedPlacesAreListedButNeverOffered) {
    Make("system/lib.chk", 5);
    Make("system/tmp/old.tmp", 6);
    Make("mine/a.tmp", 7);
    const QString system = QFileInfo(PathText(root / "system")).canonicalFilePath();
    settings.values["ProtectedPlaces/List"] = system + "\n!" + system + "/tmp\n";
    ScanTree();
    ASSERT_EQ(Names(), QStringList({"a.tmp", "lib.chk", "old.tmp"}));
    const QModelIndex locked = Results()->index(RowOf("lib.chk"), 0);
    EXPECT_FALSE(locked.data(Qt::CheckStateRole).isValid()) << "no tick box";
    EXPECT_FALSE(Results()->flags(locked) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(Results()->setData(locked, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(Results()->index(RowOf("lib.chk"), 2).data(Qt::ToolTipRole).toString().contains("protected"));

    Find<QPushButton>("Command11")->click(); // Select All
    EXPECT_TRUE(Ticked("a.tmp"));
    EXPECT_TRUE(Ticked("old.tmp")) << "taken out of the protected place";
    EXPECT_FALSE(locked.data(Qt::CheckStateRole).isValid());
    Remove();
    EXPECT_EQ(Names(), QStringList({"lib.chk"}));
    EXPECT_TRUE(fs::exists(root / "system/lib.chk"));
    EXPECT_EQ(Panel2(), "Total Space Recovered : 13 Bytes [0.00 MB] Found in2 Files");
    EXPECT_EQ(boxes.shown.size(), 1u) << "nothing ticked failed";
}

// A place named through a link is the folder the link leads to, whatever
// path the scan reaches it by: the scan tells the window so by its identity.
TEST_F(ResultsTest, APlaceNamedThroughALinkIsNeverOffered) {
    Make("system/lib.chk", 5);
    Make("mine/a.tmp", 7);
    ASSERT_NO_THROW(MakeLink(root / "system", root.parent_path() / "alias"));
    settings.values["ProtectedPlaces/List"] = PathText(root.parent_path() / "alias");
    ScanTree();
    ASSERT_EQ(Names(), QStringList({"a.tmp", "lib.chk"}));
    EXPECT_FALSE(Results()->index(RowOf("lib.chk"), 0).data(Qt::CheckStateRole).isValid()) << "no tick box";
    EXPECT_TRUE(Results()->index(RowOf("a.tmp"), 0).data(Qt::CheckStateRole).isValid());
}

TEST_F(ResultsTest, TheSystemsOwnFoldersAreProtectedUntilTheUserStoresAListOfTheirOwn) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
        bool systemProtected;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, true},
        {"a list of the user's own", QStringLiteral("/srv\n"), false},
        {"a list the user emptied", QStringLiteral("\n"), false},
    };
    // A folder of the system's own: in the Windows folder on Windows.
    const std::string system =
        OnWindows() ? QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot") + "/System32").toStdString()
                    : std::string("/usr/lib");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettings store;
        if (c.stored)
            store.values["ProtectedPlaces/List"] = *c.stored;
        EXPECT_EQ(LoadProtectedPlaces(store).Covers(system), c.systemProtected) << system;
    }
    FakeSettings store;
    QString problem;
    ASSERT_TRUE(SaveProtectedPlaces(store, ProtectedPlaces(), problem));
    EXPECT_TRUE(LoadProtectedPlaces(store).Entries().empty()) << "an emptied list stays empty";
}

// With "Move removed files to the Trash" ticked (as it is at first) the files go
// to the Trash, each record says so, and "Undo Last Removal" brings them back to
// their places and their rows back to the list, after a restart too.
// Each press keeps its own journal: Undo brings the last press back, stays
// offered, and the next Undo brings the press before it.
TEST_F(ResultsTest, UndoAfterUndoBringsBackEveryPressTheLastOneFirst) {
    Make("first.tmp", 1);
    Make("second.tmp", 2);
    ScanTree();
    Tick("first.tmp");
    Remove();
    Tick("second.tmp");
    Remove();
    EXPECT_TRUE(Names().isEmpty());
    Find<QPushButton>("UndoButton")->click();
    EXPECT_EQ(Names(), QStringList({"second.tmp"}));
    EXPECT_FALSE(fs::exists(root / "first.tmp"));
    EXPECT_TRUE(Find<QPushButton>("UndoButton")->isEnabled()) << "the first press is still in the Trash";
    Find<QPushButton>("UndoButton")->click();
    EXPECT_EQ(Names(), QStringList({"first.tmp", "second.tmp"}));
    EXPECT_EQ(fs::file_size(root / "first.tmp"), 1u);
    EXPECT_FALSE(Find<QPushButton>("UndoButton")->isEnabled());
}

TEST_F(ResultsTest, TrashedFilesComeBackWithUndoAfterARestart) {
    Make("a.tmp", 10);
    Make("sub/b.tmp", 20);
    Make("kept.tmp", 3);
    ScanTree();
    EXPECT_TRUE(Find<QCheckBox>("MoveToTrashCheck")->isChecked());
    EXPECT_FALSE(Find<QPushButton>("UndoButton")->isEnabled());
    Tick("a.tmp");
    Tick("b.tmp");
    Remove();
    EXPECT_EQ(Panel2(), "Total Space Recovered : 30 Bytes [0.00 MB] Found in2 Files");
    EXPECT_EQ(Names(), QStringList({"kept.tmp"}));
    EXPECT_FALSE(fs::exists(root / "a.tmp"));
    EXPECT_EQ(fs::file_size(Trash("files/a.tmp")), 10u);
    EXPECT_EQ(fs::file_size(Trash("files/b.tmp")), 20u);
    EXPECT_TRUE(fs::exists(Trash("info/b.tmp.trashinfo")));
    for (const auto& line : LogLines())
        EXPECT_TRUE(line.ends_with(WithTrashName("MOVING TO THE TRASH"))) << line;
    EXPECT_TRUE(Find<QPushButton>("UndoButton")->isEnabled());

    Build(); // a new run of the program
    form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
    ScanTree();
    ASSERT_TRUE(Find<QPushButton>("UndoButton")->isEnabled());
    const double before = form->BytesFound();
    Find<QPushButton>("UndoButton")->click();
    EXPECT_EQ(fs::file_size(root / "a.tmp"), 10u);
    EXPECT_EQ(fs::file_size(root / "sub/b.tmp"), 20u);
    EXPECT_FALSE(fs::exists(Trash("files/a.tmp")));
    EXPECT_FALSE(fs::exists(Trash("info/b.tmp.trashinfo")));
    EXPECT_EQ(Names(), QStringList({"a.tmp", "b.tmp", "kept.tmp"}));
    EXPECT_FALSE(Ticked("a.tmp"));
    EXPECT_EQ(form->BytesFound(), before + 30);
    EXPECT_EQ(Panel2(), QString::fromStdString(WithTrashName("Restored from the Trash : 2 Files")));
    EXPECT_FALSE(Find<QPushButton>("UndoButton")->isEnabled());
    int restored = 0;
    for (const auto& line : LogLines())
        restored += line.ends_with(WithTrashName("RESTORED FROM THE TRASH"));
    EXPECT_EQ(restored, 2);
    EXPECT_EQ(boxes.shown.size(), 1u) << "only the confirmation";

    // The restored rows can go again.
    Tick("a.tmp");
    Remove();
    EXPECT_FALSE(fs::exists(root / "a.tmp"));
    EXPECT_TRUE(fs::exists(Trash("files/a.tmp")));
}

// A file whose place was taken stays in the Trash and is reported; the undo
// can be tried again once its place is free. A deletion leaves nothing to
// undo. The choice is kept from one run to the next.
TEST_F(ResultsTest, UndoNeverRestoresOverAFileAndADeletionCannotBeUndone) {
    Make("a.tmp", 10);
    Make("b.tmp", 10);
    ScanTree();
    Tick("a.tmp");
    Remove();
    Make("a.tmp", 99); // someone else's file now stands at its place
    boxes.shown.clear();
    Find<QPushButton>("UndoButton")->click();
    EXPECT_EQ(fs::file_size(root / "a.tmp"), 99u);
    EXPECT_EQ(fs::file_size(Trash("files/a.tmp")), 10u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("[ 1] Files not Restored...")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains("another file stands at its place")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(Find<QPushButton>("UndoButton")->isEnabled()) << "it waits in the Trash for another try";
    fs::remove(root / "a.tmp");
    Find<QPushButton>("UndoButton")->click();
    EXPECT_EQ(fs::file_size(root / "a.tmp"), 10u);

    Find<QCheckBox>("MoveToTrashCheck")->click();
    EXPECT_EQ(settings.values["Removal/MoveToTrash"], "0");
    Build();
    form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
    EXPECT_FALSE(Find<QCheckBox>("MoveToTrashCheck")->isChecked());
    ScanTree();
    Tick("b.tmp");
    Remove();
    EXPECT_FALSE(fs::exists(root / "b.tmp"));
    EXPECT_FALSE(fs::exists(Trash("files/b.tmp")));
    for (const auto& line : LogLines()) {
        if (line.starts_with("b.tmp")) {
            EXPECT_FALSE(line.ends_with(WithTrashName("MOVING TO THE TRASH"))) << line;
        }
    }
    EXPECT_FALSE(Find<QPushButton>("UndoButton")->isEnabled());
}

// A journal of the last removal that cannot be kept is told in a box, as a
// removal log that cannot be written is: after a removal to the Trash Undo
// cannot bring the files back, after a deletion it may offer an earlier
// removal's. The files go all the same.
TEST_F(ResultsTest, AJournalThatCannotBeKeptIsToldWhicheverWayTheFilesWent) {
    // A deletion keeps no journal: nothing to tell then.
    struct Case {
        const char* name;
        bool trash;
        const char* told;
    };
    const Case cases[] = {
        {"to the Trash", true, "The record of the last removal could not be kept:"},
        {"deleted", false, nullptr},
    };
    std::ofstream(QFile::encodeName(dir.filePath("blocker")).toStdString()) << "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
        // A file where the journals' folder should be.
        form->SetJournalFile(QFile::encodeName(dir.filePath("blocker/journals")).toStdString());
        Find<QCheckBox>("MoveToTrashCheck")->setChecked(c.trash);
        Make("a.tmp", 10);
        ScanTree();
        Tick("a.tmp");
        boxes.shown.clear();
        Remove();
        EXPECT_FALSE(fs::exists(root / "a.tmp"));
        if (!c.told) {
            EXPECT_EQ(boxes.shown.size(), 1u) << "the confirmation only";
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 2u) << "the confirmation and the journal's trouble";
        const QString& told = boxes.shown[1].text;
        EXPECT_TRUE(told.startsWith(QLatin1String(c.told))) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(dir.filePath("blocker")))) << told.toStdString();
        EXPECT_FALSE(Find<QPushButton>("UndoButton")->isEnabled());
    }
}

// A file whose Trash cannot be used keeps its row and its tick, counts among
// the files not removed, and its record says why.
TEST_F(ResultsTest, AFileWhoseTrashCannotBeUsedStaysTicked) {
    if (OnWindows())
        GTEST_SKIP() << "the Recycle Bin is the system's own, not a folder of the user's data that a link could take "
                        "the place of";
    Make("a.tmp", 10);
    ScanTree();
    fs::create_directories(QFile::encodeName(dir.filePath("data")).toStdString());
    MakeLink(root, QFile::encodeName(dir.filePath("data/Trash")).toStdString());
    Tick("a.tmp");
    Remove();
    EXPECT_TRUE(fs::exists(root / "a.tmp"));
    EXPECT_EQ(Names(), QStringList({"a.tmp"}));
    EXPECT_TRUE(Ticked("a.tmp"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "[ 1] Files not Removed...");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("NOT REMOVED: its Trash cannot be used: the Trash folder is a link"), std::string::npos)
        << lines[1];
    EXPECT_FALSE(fs::exists(root / "files")) << "nothing written through the link";
}

// The box that counts the files not removed names the first ten below the
// count, each with its reason, and how many more the log holds.
TEST_F(ResultsTest, TheFilesNotRemovedAreNamedWithWhy) {
    struct Case {
        const char* name;
        int locked;
        int named;
        const char* more; // the last line, or nullptr when every file is named
    };
    const Case cases[] = {
        {"one", 1, 1, nullptr},
        {"ten", 10, 10, nullptr},
        {"twelve", 12, 10, "... and 2 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
        boxes.shown.clear();
        RemoveTree(root);
        Make("went.tmp", 1);
        for (int i = 0; i < c.locked; ++i)
            MakeReadOnly(Make("locked" + std::to_string(i) + ".tmp", 1));
        ScanTree();
        Find<QPushButton>("Command11")->click();
        Remove();
        ASSERT_EQ(boxes.shown.size(), 2u);
        const auto& box = boxes.shown[1];
        EXPECT_EQ(box.text, QStringLiteral("[ %1] Files not Removed...").arg(c.locked));
        const QStringList lines = box.informative.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.named + (c.more ? 1 : 0)) << box.informative.toStdString();
        for (int i = 0; i < c.named; ++i) {
            const QString& line = lines[i];
            EXPECT_TRUE(line.startsWith(QDir::toNativeSeparators(PathText(root) + "/locked"))) << line.toStdString();
            EXPECT_TRUE(line.endsWith(".tmp: the file is read-only")) << line.toStdString();
        }
        if (c.more) {
            EXPECT_EQ(lines.back(), c.more);
        }
        EXPECT_FALSE(box.informative.contains("went.tmp"));
    }
}

// A record is written before its file is tried, so it says what is about to
// be done, never what came of it; a second line says so when the file stayed.
TEST_F(ResultsTest, ARecordNeverStatesAnOutcomeBeforeItHappened) {
    struct Case {
        const char* name;
        bool trash;
        bool readOnly;
        const char* record; // how the first line ends; nullptr: with the time of day
        const char* second; // the second line's outcome, or nullptr: no second line
    };
    const Case cases[] = {
        {"to the Trash", true, false, "MOVING TO THE TRASH", nullptr},
        {"to the Trash, read-only", true, true, "MOVING TO THE TRASH", "NOT REMOVED: the file is read-only"},
        {"deleted", false, false, nullptr, nullptr},
        {"deleted, read-only", false, true, nullptr, "NOT REMOVED: the file is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        const QString log = dir.filePath(QStringLiteral("log/%1.Log").arg(c.name));
        form->SetRemovalLogFile(log);
        RemoveTree(root);
        const fs::path file = Make("a.tmp", 1);
        if (c.readOnly)
            MakeReadOnly(file);
        Find<QCheckBox>("MoveToTrashCheck")->setChecked(c.trash);
        ScanTree();
        Tick("a.tmp");
        Remove();
        EXPECT_EQ(fs::exists(file), c.readOnly);
        const auto lines = LogLines();
        ASSERT_EQ(lines.size(), c.second ? 2u : 1u);
        const std::string folder = LogText(QDir::toNativeSeparators(PathText(root)).toStdString());
        ASSERT_EQ(lines[0].rfind("a.tmp         " + folder, 0), 0u) << lines[0];
        if (c.record) {
            EXPECT_TRUE(lines[0].ends_with(" " + WithTrashName(c.record))) << lines[0];
        } else {
            // Name, folder, date and time, the last written as the clock reads.
            EXPECT_TRUE(lines[0].ends_with(" AM") || lines[0].ends_with(" PM")) << lines[0];
        }
        for (const char* claim : {"MOVED", "REMOVED FROM", "DELETED"})
            EXPECT_EQ(lines[0].find(claim), std::string::npos) << lines[0];
        if (c.second) {
            EXPECT_TRUE(lines[1].ends_with(c.second)) << lines[1];
        }
    }
}

// "&Results" opens the Result page, with "Undo Last Removal" to press, as long
// as the journal names files, also when the list is empty; by mouse and by key.
TEST_F(ResultsTest, UndoIsReachableWheneverTheJournalNamesFiles) {
    struct Case {
        const char* name;
        std::function<void()> then; // what happens after the removal
        bool keyboard;
    };
    const std::vector<Case> cases = {
        {"after a restart",
         [&] {
             Build();
             form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
         },
         false},
        {"after Finish", [&] { Find<QPushButton>("Command13")->click(); }, true},
        {"after a scan that found nothing", [&] { ScanTree(); }, false},
        {"after a restart, by key",
         [&] {
             Build();
             form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
        RemoveTree(root);
        Make("a.tmp", 10);
        ScanTree();
        Tick("a.tmp");
        Remove();
        ASSERT_FALSE(fs::exists(root / "a.tmp"));
        c.then();
        ASSERT_EQ(Results()->rowCount(), 0);
        boxes.shown.clear();
        auto* undo = Find<QPushButton>("UndoButton");
        if (c.keyboard) {
            ShowAndActivate();
            QTest::keyClick(form.get(), Qt::Key_R, Qt::AltModifier);
            ASSERT_TRUE(WaitUntil([&] { return VisiblePages() == std::vector<int>{Form1::kResultPage}; }));
            EXPECT_TRUE(undo->isEnabled());
            QTest::keyClick(form.get(), Qt::Key_U, Qt::AltModifier);
            EXPECT_TRUE(WaitUntil([&] { return fs::exists(root / "a.tmp"); }));
        } else {
            Find<QPushButton>("Command3")->click();
            EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kResultPage});
            EXPECT_TRUE(undo->isEnabled());
            undo->click();
            EXPECT_TRUE(fs::exists(root / "a.tmp"));
        }
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(Names(), QStringList({"a.tmp"}));
        EXPECT_FALSE(undo->isEnabled()) << "nothing left to undo";
    }

    // With nothing to undo and no rows, "&Results" says so and stays.
    Build();
    boxes.shown.clear();
    Find<QPushButton>("Command3")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "No Results found in the Last Scan...");
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kStatusPage});
    EXPECT_FALSE(Find<QPushButton>("UndoButton")->isEnabled());
}

// Rows brought back take their places in the order the list was sorted by
// (after the rows they tie with); the Scan page's list shows each file once.
TEST_F(ResultsTest, RestoredRowsTakeTheirPlaceAndNoFileIsListedTwice) {
    struct Case {
        const char* name;
        int column;
        Qt::SortOrder order;
        QStringList removed;
        QStringList sorted;
        QStringList restored; // the order after the undo
    };
    const Case cases[] = {
        {"by size, descending",
         0,
         Qt::DescendingOrder,
         {"c.tmp", "D.tmp"},
         {"c.tmp", "a.tmp", "B.tmp", "D.tmp"},
         {"c.tmp", "a.tmp", "B.tmp", "D.tmp"}},
        {"by name, case ignored",
         1,
         Qt::AscendingOrder,
         {"B.tmp", "D.tmp"},
         {"a.tmp", "B.tmp", "c.tmp", "D.tmp"},
         {"a.tmp", "B.tmp", "c.tmp", "D.tmp"}},
        {"by name, descending",
         1,
         Qt::DescendingOrder,
         {"a.tmp"},
         {"D.tmp", "c.tmp", "B.tmp", "a.tmp"},
         {"D.tmp", "c.tmp", "B.tmp", "a.tmp"}},
        {"by size, after the rows it ties with",
         0,
         Qt::AscendingOrder,
         {"D.tmp"},
         {"D.tmp", "e.tmp", "B.tmp", "a.tmp", "c.tmp"},
         {"e.tmp", "D.tmp", "B.tmp", "a.tmp", "c.tmp"}},
    };
    const auto inView = [&] {
        QStringList names;
        for (int r = 0; r < Results()->rowCount(); ++r)
            names << Results()->index(r, 1).data().toString();
        return names;
    };
    const auto scanList = [&] {
        QStringList names;
        for (int r = 0; r < ScanList()->rowCount(); ++r)
            names << ScanList()->index(r, 0).data().toString();
        names.sort();
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        form->SetRemovalLogFile(dir.filePath("log/Fernwick.Log"));
        RemoveTree(root);
        Make("a.tmp", 30);
        Make("B.tmp", 20);
        Make("c.tmp", 40);
        Make("D.tmp", 10);
        if (c.sorted.contains("e.tmp"))
            Make("e.tmp", 10);
        ScanTree();
        const QStringList found = scanList();
        // By name first, so that rows of the same size stand in a known order.
        Find<QTableView>("ListView1")->sortByColumn(1, Qt::AscendingOrder);
        Find<QTableView>("ListView1")->sortByColumn(c.column, c.order);
        ASSERT_EQ(inView(), c.sorted);
        for (const QString& name : c.removed)
            Tick(name);
        Remove();
        ASSERT_EQ(Results()->rowCount(), c.sorted.size() - c.removed.size());
        Find<QPushButton>("UndoButton")->click();
        EXPECT_EQ(inView(), c.restored);
        EXPECT_EQ(scanList(), found);
        // Once more: each undo used to list the files on the Scan page again.
        for (const QString& name : c.removed)
            Tick(name);
        Remove();
        Find<QPushButton>("UndoButton")->click();
        EXPECT_EQ(scanList(), found);
    }
}

// "Undo Last Removal" waits while a removal runs and while a scan runs (files
// put back into a tree being walked would be found and listed twice).
TEST_F(ResultsTest, UndoWaitsWhileARemovalOrAScanRuns) {
    BuildWithHurriedClock();
    for (int i = 0; i < 20; ++i)
        Make("f" + std::to_string(i) + ".tmp");
    ScanTree();
    Tick("f0.tmp");
    Remove();
    auto* undo = Find<QPushButton>("UndoButton");
    ASSERT_TRUE(undo->isEnabled());

    std::vector<bool> enabled;
    const auto tryUndo = [&] {
        enabled.push_back(undo->isEnabled());
        undo->click();
    };
    boxes.whileOpen = [&] { QTimer::singleShot(0, form.get(), tryUndo); };
    for (int i = 1; i < 20; ++i)
        Tick(QString::fromStdString("f" + std::to_string(i) + ".tmp"));
    Remove();
    boxes.whileOpen = nullptr;
    ASSERT_EQ(enabled.size(), 1u) << "the window's events ran during the removal";
    EXPECT_FALSE(enabled[0]);
    EXPECT_FALSE(fs::exists(root / "f0.tmp")) << "no undo during the removal";
    EXPECT_TRUE(undo->isEnabled()) << "the removal's own files can be brought back";

    // The pump passes over pending events at most once every 15 ms; let that
    // interval run out so that its first pass comes during the walk.
    QTimer::singleShot(0, form.get(), tryUndo);
    QThread::msleep(20);
    ScanTree();
    ASSERT_EQ(enabled.size(), 2u) << "the window's events ran during the scan";
    EXPECT_FALSE(enabled[1]);
    EXPECT_FALSE(fs::exists(root / "f1.tmp")) << "no undo during the scan";
    EXPECT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_TRUE(fs::exists(root / "f1.tmp"));
}

TEST(RemovalLog, PlaceAndRecordForm) {
    QTemporaryDir program, data;
    EXPECT_EQ(RemovalLogPath(program.path(), data.path()), QDir::toNativeSeparators(program.filePath("Fernwick.Log")));
    EXPECT_EQ(RemovalLogPath(program.filePath("missing"), data.path()),
              QDir::toNativeSeparators(data.filePath("Fernwick.Log")));
    // Wine shows a Unix link to a file as that file, never as a link.
    if (!UnderWine()) {
        MakeLink(QFile::encodeName(data.filePath("elsewhere")).toStdString(),
                 QFile::encodeName(program.filePath("Fernwick.Log")).toStdString());
        EXPECT_EQ(RemovalLogPath(program.path(), data.path()), QDir::toNativeSeparators(data.filePath("Fernwick.Log")))
            << "a link at the log's name is not used";
    }

    // An installed program (its installation holds the metainfo, as `cmake
    // --install` lays it out: in ../share beside bin/ on POSIX, in share/ beside
    // the program on Windows) keeps its log per user, however writable its folder.
    const std::string share = OnWindows() ? "share/" : "../share/";
    const std::string otherShare = OnWindows() ? "../share/" : "share/";
    struct Case {
        std::optional<std::string> metainfo; // relative to the program's folder; none: none
        bool installed;
    } const cases[] = {
        {std::nullopt, false},
        {share + "metainfo/org.quorvane.Fernwick.metainfo.xml", true},
        {share + "metainfo/org.example.Other.metainfo.xml", false},
        {otherShare + "metainfo/org.quorvane.Fernwick.metainfo.xml", false},
        {share + "applications/org.quorvane.Fernwick.desktop", false},
    };
    for (const auto& c : cases) {
        QTemporaryDir prefix, home;
        const QString bin = prefix.filePath("bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        if (c.metainfo) {
            const QString file = QDir::cleanPath(QDir(bin).filePath(QString::fromStdString(*c.metainfo)));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            QFile marker(file);
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        const std::string what = c.metainfo.value_or("no metainfo");
        EXPECT_EQ(InstalledProgram(bin), c.installed) << what;
        EXPECT_EQ(RemovalLogPath(bin, home.path()),
                  QDir::toNativeSeparators(QDir(c.installed ? home.path() : bin).filePath("Fernwick.Log")))
            << what;
    }

    EXPECT_EQ(LogRecord({"a.tmp", "/f", "1/2/2026", "10:00:00 AM"}),
              "a.tmp         /f            1/2/2026      10:00:00 AM");
    EXPECT_EQ(LogRecord({"exactly14chars", "x"}), "exactly14chars              x");
    EXPECT_EQ(LogRecord({"caf\xc3\xa9", "x"}), "caf\xc3\xa9          x") << "four characters, five bytes";
    // Control characters as escapes; the backslash that would introduce one is
    // doubled on POSIX, and stays as it is on Windows, where it separates folders.
    EXPECT_EQ(LogText("a\tb\\c\x7f"), OnWindows() ? "a\\x09b\\c\\x7F" : "a\\x09b\\\\c\\x7F");
    EXPECT_EQ(LogText("C:\\Temp\\sub"), OnWindows() ? "C:\\Temp\\sub" : "C:\\\\Temp\\\\sub");
    if (UnderWine())
        GTEST_SKIP() << "all else was checked; a link at the log's name cannot be: Wine shows a Unix link to a file as "
                        "that file, never as a link";
}

} // namespace
} // namespace fernwick::testing

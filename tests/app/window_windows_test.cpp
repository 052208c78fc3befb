// What the window does on Windows in particular: names outside every ANSI code
// page through the wide API, the Recycle Bin and its undo, the place of the
// removal log, and an installed copy. The cases that need Windows skip
// elsewhere; the installed copy is told apart on every system.
#include "window_support.h"

#include "Collation.h"
#include "RemovalLog.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fernwick::testing {
namespace {

namespace fs = std::filesystem;

// Cyrillic, CJK and an emoji (outside the Basic Multilingual Plane: a pair of
// UTF-16 surrogates), in file and folder names.
const QString kFolder = QStringLiteral("Отчёты 写真");
const QStringList kNames = {QStringLiteral("черновик.tmp"), QStringLiteral("旅行メモ.tmp"),
                            QStringLiteral("party \U0001F389.tmp")};

fs::path PathOf(const QString& text) { return fs::path(text.toStdU16String()); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WindowsNamesTest : public WindowTest {
protected:
    void SetUp() override {
        if (!OnWindows())
            GTEST_SKIP() << "the wide API's names are Windows' own; Linux's byte names have tests of their own";
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        WindowTest::SetUp();
        tree = dir.filePath(kFolder);
        QDir().mkpath(tree);
        for (const QString& name : kNames) {
            std::ofstream(PathOf(tree + QLatin1Char('/') + name), std::ios::binary) << "junk";
        }
        form->SetRemovalLogFile(dir.filePath(QStringLiteral("log/Fernwick.Log")));
    }
    void TearDown() override {
        if (form)
            WindowTest::TearDown();
        QLocale::setDefault(QLocale::system());
    }

    QTableView* View() const { return Find<QTableView>("ListView1"); }
    QAbstractItemModel* Results() const { return View()->model(); }

    void Scan() {
        Find<QComboBox>("Combo1")->setEditText(tree);
        Find<QPushButton>("Command8")->click();
    }
    QStringList Shown() const {
        QStringList names;
        for (int r = 0; r < Results()->rowCount(); ++r)
            names << Results()->index(r, 1).data().toString();
        names.sort();
        return names;
    }
    QStringList Folders() const {
        QStringList folders;
        for (int r = 0; r < Results()->rowCount(); ++r)
            folders << Results()->index(r, 2).data().toString();
        return folders;
    }
    void TickAll() { Find<QPushButton>("Command11")->click(); }
    void Remove(bool trash) {
        Find<QCheckBox>("MoveToTrashCheck")->setChecked(trash);
        TickAll();
        Find<QPushButton>("Command12")->click();
    }
    bool Exists(const QString& name) const { return fs::exists(PathOf(tree + QLatin1Char('/') + name)); }
    QStringList LogLines() const {
        QByteArray bytes = ReadAll(form->RemovalLogFile());
        // A log the program has created begins with the UTF-8 mark, for
        // Notepads that would take it for the ANSI code page otherwise.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.left(16).toHex().toStdString();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            EXPECT_TRUE(line.endsWith(QLatin1Char('\r'))) << "Windows ends a line with CR LF";
        for (QString& line : lines)
            line.chop(1);
        return lines;
    }

    QTemporaryDir dir;
    QString tree;
};

TEST_F(WindowsNamesTest, AreShownWithTheirFolderAsWindowsWritesIt) {
    Scan();
    QStringList expected = kNames;
    expected.sort();
    EXPECT_EQ(Shown(), expected);
    for (const QString& folder : Folders())
        EXPECT_EQ(folder, QDir::toNativeSeparators(tree));
}

TEST_F(WindowsNamesTest, AreSavedAsUtf8InCsvAndJsonLines) {
    Scan();
    ShowAndActivate();
    form->ShowPage(Form1::kResultPage);
    for (const char* file : {"list.csv", "list.jsonl"}) {
        SCOPED_TRACE(file);
        const QString path = dir.filePath(QLatin1String(file));
        saving.answer = ListSaveChoice{path, false};
        QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
        const QByteArray saved = ReadAll(path);
        ASSERT_FALSE(saved.isEmpty());
        for (const QString& name : kNames)
            EXPECT_TRUE(saved.contains(name.toUtf8())) << name.toStdString();
        EXPECT_TRUE(saved.contains(QDir::toNativeSeparators(tree).toUtf8().replace("\\", "\\\\")) ||
                    saved.contains(QDir::toNativeSeparators(tree).toUtf8()));
        EXPECT_FALSE(saved.contains("path_bytes")) << "every name is whole UTF-8: no raw bytes are needed";
    }
}

TEST_F(WindowsNamesTest, AreDeletedAndLoggedInUtf8) {
    Scan();
    boxes.answer = FakeBoxes::Answer::Yes;
    Remove(false);
    for (const QString& name : kNames)
        EXPECT_FALSE(Exists(name)) << name.toStdString();
    EXPECT_EQ(Results()->rowCount(), 0);
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), kNames.size()) << "one record for each file";
    for (const QString& name : kNames) {
        const auto records = lines.filter(name);
        ASSERT_EQ(records.size(), 1) << name.toStdString();
        EXPECT_TRUE(records[0].startsWith(name)) << records[0].toStdString();
        EXPECT_TRUE(records[0].contains(QDir::toNativeSeparators(tree))) << "the folder as Windows writes it";
        EXPECT_FALSE(records[0].contains(QLatin1String("NOT REMOVED"))) << records[0].toStdString();
    }
}

// Wine keeps its Recycle Bin in the freedesktop.org Trash of its Unix side
// (ctest puts it on the prefix's drive C:, beside the tests' files).
TEST_F(WindowsNamesTest, GoToTheRecycleBinAndComeBackWithUndo) {
    Scan();
    boxes.answer = FakeBoxes::Answer::Yes;
    Remove(true);
    for (const QString& name : kNames)
        EXPECT_FALSE(Exists(name)) << name.toStdString();
    for (const QString& line : LogLines())
        EXPECT_FALSE(line.contains(QLatin1String("NOT REMOVED"))) << line.toStdString();
    QPushButton* undo = Find<QPushButton>("UndoButton");
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    ASSERT_TRUE(WaitUntil([&] { return Exists(kNames[0]) && Exists(kNames[1]) && Exists(kNames[2]); }));
    for (const QString& name : kNames)
        EXPECT_EQ(ReadAll(tree + QLatin1Char('/') + name), "junk") << name.toStdString();
    QStringList expected = kNames;
    expected.sort();
    EXPECT_EQ(Shown(), expected) << "restored files take their rows again";
    EXPECT_FALSE(undo->isEnabled());
}

// Every text of the window that names where removed files go says the Recycle
// Bin, as Windows calls it, never the Trash: the box and its tip, the Undo's
// tip, the confirmation either way, the log's records and the status after an
// undo.
TEST_F(WindowsNamesTest, SpeakOfTheRecycleBinNeverOfTheTrash) {
    QCheckBox* box = Find<QCheckBox>("MoveToTrashCheck");
    QPushButton* undo = Find<QPushButton>("UndoButton");
    EXPECT_EQ(box->text(), QStringLiteral("Move removed files to the Recycle Bin"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("Removed files go to the Recycle Bin, from where they can be restored"));
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Moves the files of the last removal back from the Recycle Bin"));
    QStringList texts = {box->text(), box->toolTip(), box->accessibleDescription(), undo->toolTip(),
                         undo->accessibleDescription()};
    Scan();
    TickAll();
    boxes.answer = FakeBoxes::Answer::No;
    const struct {
        bool trash;
        const char* fate;
    } confirmations[] = {{true, "They go to the Recycle Bin, from where they can be restored."},
                         {false, "They are deleted for good, not moved to the Recycle Bin."}};
    for (const auto& c : confirmations) {
        box->setChecked(c.trash);
        Find<QPushButton>("Command12")->click();
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_TRUE(boxes.shown.back().informative.contains(QLatin1String(c.fate)))
            << boxes.shown.back().informative.toStdString();
        texts << boxes.shown.back().informative;
        boxes.shown.clear();
    }
    for (const QString& name : kNames)
        ASSERT_TRUE(Exists(name)) << "nothing is removed when the answer is No";
    boxes.answer = FakeBoxes::Answer::Yes;
    box->setChecked(true);
    Find<QPushButton>("Command12")->click();
    QStringList records = LogLines();
    ASSERT_EQ(records.size(), kNames.size());
    for (const QString& line : records)
        EXPECT_TRUE(line.endsWith(QLatin1String(" MOVING TO THE RECYCLE BIN"))) << line.toStdString();
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    cStatusBar* status = Find<cStatusBar>("StatusBar1");
    ASSERT_TRUE(WaitUntil([&] { return status->PanelText(2).startsWith(QLatin1String("Restored")); }));
    EXPECT_EQ(status->PanelText(2), QStringLiteral("Restored from the Recycle Bin : 3 Files"));
    records = LogLines();
    EXPECT_EQ(records.filter(QLatin1String(" RESTORED FROM THE RECYCLE BIN")).size(), kNames.size());
    texts << records << status->PanelText(2);
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QLatin1String("Trash"), Qt::CaseInsensitive)) << text.toStdString();
}

// The names sort in the user's language, case ignored: through Windows' own
// collation there, through ICU on Linux; either way in QCollator's order.
TEST(NameCollation, OrdersAsTheLocaleDoesWithCaseIgnored) {
    const QStringList texts = {QStringLiteral("zebra"),    QStringLiteral("Äpfel"),    QStringLiteral("apfel"),
                               QStringLiteral("Zebra"),    QStringLiteral("ähre"),     QStringLiteral(""),
                               QStringLiteral("a10"),      QStringLiteral("a9"),       QStringLiteral("ZEBRA.tmp"),
                               QStringLiteral("черновик"), QStringLiteral("Черновик"), QStringLiteral("旅行")};
    const QLocale german(QLocale::German, QLocale::Germany);
    uint32_t ranks = 0;
    const auto rank = CollationRanks(
        german, static_cast<std::size_t>(texts.size()), [&](std::size_t i) { return texts[static_cast<qsizetype>(i)]; },
        ranks);
    // "", ähre, apfel, Äpfel: ä is a in German, the accent counts only after
    // the letters; zebra and Zebra are one: case is ignored.
    EXPECT_EQ(rank[5], 0u);
    EXPECT_LT(rank[4], rank[2]);
    EXPECT_LT(rank[2], rank[1]);
    EXPECT_LT(rank[1], rank[0]);
    EXPECT_EQ(rank[0], rank[3]);
    EXPECT_EQ(rank[9], rank[10]);
    QCollator collator(german);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const int expected = collator.compare(texts[i], texts[j]);
            const int got = rank[i] < rank[j] ? -1 : rank[i] > rank[j] ? 1 : 0;
            EXPECT_EQ(got, expected < 0   ? -1
                           : expected > 0 ? 1
                                          : 0)
                << texts[i].toStdString() << " against " << texts[j].toStdString();
        }
    }
}

// An installed copy keeps its log per user: on Linux one whose installation has
// the metainfo file, on Windows one the installer put there, with its
// uninstaller beside it (Windows tells Qt that Program Files can be written).
TEST(WindowsRemovalLog, AnInstalledCopyLogsInTheUsersOwnFolder) {
    QTemporaryDir program, data;
    EXPECT_EQ(RemovalLogPath(program.path(), data.path()),
              QDir::toNativeSeparators(QDir(program.path()).filePath(QStringLiteral("Fernwick.Log"))));
    QFile uninstaller(QDir(program.path()).filePath(QStringLiteral("Uninstall.exe")));
    ASSERT_TRUE(uninstaller.open(QIODevice::WriteOnly));
    uninstaller.close();
    EXPECT_TRUE(InstalledProgram(program.path()));
    EXPECT_EQ(RemovalLogPath(program.path(), data.path()),
              QDir::toNativeSeparators(QDir(data.path()).filePath(QStringLiteral("Fernwick.Log"))));
}

TEST(WindowsRemovalLog, LivesBesideTheProgramOrInLocalAppData) {
    if (!OnWindows())
        GTEST_SKIP() << "%LOCALAPPDATA% is Windows' own";
    // The tests' program folder is a build folder: writable, not installed.
    EXPECT_EQ(Form1::DefaultRemovalLogPath(),
              QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Fernwick.Log")));
    // Elsewhere the per-user data folder: %LOCALAPPDATA%\fernwick, where the
    // journal of the last removal lives too.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_TRUE(local.endsWith(QLatin1String("AppData/Local"), Qt::CaseInsensitive)) << local.toStdString();
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
              local + QStringLiteral("/") + QCoreApplication::applicationName());
}

} // namespace
} // namespace fernwick::testing

// What the window holds after start-up, before the user has done anything.
#include "window_support.h"

#include "ScanSettings.h"

#include "LockableComboBox.h"
#include "RunStep.h"
#include "SystemFacts.h"
#include "TestPlatform.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSysInfo>

#include <algorithm>
#include <stdexcept>

namespace fernwick::testing {
namespace {

using StartUpTest = WindowTest;

TEST_F(StartUpTest, UsageStatisticsAreBlankOnTheFirstRun) {
    for (const char* name : {"Label6_0", "Label8", "Label10"})
        EXPECT_EQ(Find<QLabel>(name)->text(), QString()) << name;
}

TEST_F(StartUpTest, UsageStatisticsAreShownExactlyAsStored) {
    // The fixture has already built a window from an empty store. The values must be in place
    // before Build() makes the one that reads them. The leading blank in " 4" and " 1" is part of
    // the stored text and must not be trimmed.
    settings.values = {{"LastScan/LS", "11/13/2012 , 10:30:00 PM"}, {"ObjFound/OF", " 4"}, {"TotalScan/TS", " 1"}};
    Build();
    EXPECT_EQ(Find<QLabel>("Label6_0")->text(), "11/13/2012 , 10:30:00 PM");
    EXPECT_EQ(Find<QLabel>("Label8")->text(), " 4");
    EXPECT_EQ(Find<QLabel>("Label10")->text(), " 1");
}

// What the warning output receives while it is installed.
class CapturedWarnings {
public:
    // The handler is one for the whole process. The previous one is kept and put back by the
    // destructor, so warnings of later tests go where they went before.
    CapturedWarnings() { previous_ = qInstallMessageHandler(&Capture); }
    ~CapturedWarnings() {
        qInstallMessageHandler(previous_);
        // The list outlives the object, so it is emptied here and the next capture starts from
        // nothing.
        Lines().clear();
    }
    // A copy would restore the handler and clear the list a second time, at the wrong moment.
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;
    // Static because a Qt message handler is a plain function with no object to write to. Two
    // captures alive at once would therefore share this list, and the first to end would empty it.
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }

private:
    // Messages of other kinds are dropped while the capture is installed.
    static void Capture(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            Lines() << text;
    }
    QtMessageHandler previous_;
};

TEST_F(StartUpTest, AnUnreadableStoreBlanksTheStatisticsAndStartUpGoesOn) {
    settings.failReads = true;
    // Installed before Build(), since the failing reads happen while the window is built.
    CapturedWarnings warnings;
    Build();
    for (const char* name : {"Label6_0", "Label8", "Label10"})
        EXPECT_EQ(Find<QLabel>(name)->text(), QString()) << name;
    // What went wrong reaches the warning output, with the exception's own text.
    const QStringList& lines = CapturedWarnings::Lines();
    // A search instead of an exact match: other warnings may come too, and the line may hold more
    // than the exception's text.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains("settings store unreadable");
    })) << lines.join('\n').toStdString();
    // These two have nothing to do with the store. Their usual values show that the failed reads
    // did not cut start-up short.
    EXPECT_EQ(Find<QListWidget>("List1")->count(), 19);
    EXPECT_EQ(Find<QCheckBox>("Check13")->checkState(), Qt::Checked);
}

// A step that fails (a std::exception, as a store's failure comes) is
// skipped with its reason on the warning output; anything else thrown is no
// failure of a step and goes on to the caller.
TEST(RunStep, SkipsAFailedStepAndPassesOnWhatIsNoFailure) {
    CapturedWarnings warnings;
    bool ran = false;
    RunStep([] { throw std::runtime_error("the store went away"); });
    RunStep([&] { ran = true; });
    EXPECT_TRUE(ran);
    // A reference to the live list, so the count at the end of the test also covers the RunStep
    // call made after this line.
    const QStringList& lines = CapturedWarnings::Lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("the store went away")) << lines[0].toStdString();
    // Not derived from std::exception, which is what sets it apart from the runtime_error above.
    struct NoFailure {};
    EXPECT_THROW(RunStep([] { throw NoFailure{}; }), NoFailure);
    EXPECT_EQ(lines.size(), 1) << "nothing was skipped";
}

TEST_F(StartUpTest, SystemFactsComeFromTheEnvironment) {
    // All five are set before Build(), because the labels are filled while the window is built,
    // and they stay in force until the test ends.
    ScopedEnv computer("COMPUTERNAME", "FERN-PC");
    ScopedEnv architecture("PROCESSOR_ARCHITECTURE", "AMD64");
    ScopedEnv identifier("PROCESSOR_IDENTIFIER", "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel");
    ScopedEnv os("OS", "Windows_NT");
    ScopedEnv user("USERNAME", "moss");
    Build();
    EXPECT_EQ(Find<QLabel>("Label24")->text(), "FERN-PC");
    EXPECT_EQ(Find<QLabel>("Label30")->text(), "AMD64");
    EXPECT_EQ(Find<QLabel>("Label31")->text(), "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel");
    EXPECT_EQ(Find<QLabel>("Label14")->text(), "Windows_NT");
    EXPECT_EQ(Find<QLabel>("Label12")->text(), "moss");
}

TEST_F(StartUpTest, UnsetSystemVariablesFallBackToWhatTheSystemSays) {
    // A null value unsets the variable, unlike an empty text, which leaves it set.
    ScopedEnv computer("COMPUTERNAME", nullptr);
    ScopedEnv architecture("PROCESSOR_ARCHITECTURE", nullptr);
    ScopedEnv identifier("PROCESSOR_IDENTIFIER", nullptr);
    ScopedEnv os("OS", nullptr);
    ScopedEnv username("USERNAME", nullptr);
    // With USERNAME gone, USER is the next source of the name. Setting it keeps the expected text
    // independent of who runs the test.
    ScopedEnv user("USER", "moss");
    Build();
    EXPECT_EQ(Find<QLabel>("Label24")->text(), QSysInfo::machineHostName());
    EXPECT_EQ(Find<QLabel>("Label30")->text(), QSysInfo::currentCpuArchitecture());
    EXPECT_EQ(Find<QLabel>("Label14")->text(), QSysInfo::prettyProductName());
    EXPECT_EQ(Find<QLabel>("Label12")->text(), "moss");
    // Checked only where this file can be opened. On other systems the processor label is left
    // unchecked.
    QFile cpuInfo(QString::fromLatin1(kCpuInfoPath));
    if (cpuInfo.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(Find<QLabel>("Label31")->text(), CpuModelName(cpuInfo.readAll()));
    }
}

TEST_F(StartUpTest, WithoutUserNameVariablesTheAccountNamesTheUser) {
    ScopedEnv username("USERNAME", nullptr);
    ScopedEnv user("USER", nullptr);
    Build();
    const std::string account = test::SystemAccountName();
    // Without this, an empty account name would match an empty label and the test would pass
    // having shown nothing.
    ASSERT_FALSE(account.empty()) << "this machine has no account for the test's user";
    EXPECT_EQ(Find<QLabel>("Label12")->text(), QString::fromStdString(account));
    EXPECT_FALSE(Find<QLabel>("Label12")->text().isEmpty());
}

TEST(SystemFacts, AVariableSetToEmptyTextStaysEmpty) {
    if (OnWindows())
        GTEST_SKIP() << "Windows has no empty environment variable: setting one to \"\" removes it";
    // An empty value is still a value: the host name that stands in for an unset COMPUTERNAME must
    // not replace it.
    ScopedEnv computer("COMPUTERNAME", "");
    EXPECT_EQ(SystemFact(QStringLiteral("COMPUTERNAME")), QString());
}

TEST(SystemFacts, AnUnknownVariableThatIsUnsetIsEmpty) {
    // A name with no fallback of its own, so nothing stands in for the missing value.
    ScopedEnv unknown("FERNWICK_NO_SUCH_VARIABLE", nullptr);
    EXPECT_EQ(SystemFact(QStringLiteral("FERNWICK_NO_SUCH_VARIABLE")), QString());
}

TEST(SystemFacts, ProcessorNameComesFromTheGivenCpuInfo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cpuinfo"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz\n");
    // Closing writes out what QFile still buffers, so the function under test finds the whole
    // text.
    file.close();
    // The variable comes before the file, so it has to be unset for the path to matter.
    ScopedEnv identifier("PROCESSOR_IDENTIFIER", nullptr);
    EXPECT_EQ(SystemFact(QStringLiteral("PROCESSOR_IDENTIFIER"), path), "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz");
    // A file that cannot be opened gives empty text, not an error.
    EXPECT_EQ(SystemFact(QStringLiteral("PROCESSOR_IDENTIFIER"), dir.filePath(QStringLiteral("missing"))), QString());
}

TEST(SystemFacts, CpuModelName) {
    struct Case {
        const char* name;
        QByteArray cpuInfo;
        QString model;
    };
    // The whole key has to match once its blanks are gone: "model\t\t: 158" is passed over and the
    // next line gives "Right One". The first match wins, so the second processor's "something
    // else" is never returned. Blanks around the value go too, while those inside it stay.
    const Case cases[] = {
        {"first of several processors",
         "processor\t: 0\nmodel name\t: AMD EPYC 7B13\n\nprocessor\t: 1\nmodel name\t: something else\n",
         "AMD EPYC 7B13"},
        {"no model line (as on many ARM boards)", "processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd08\n", ""},
        {"blanks around the value", "model name   :    Fern CPU   \n", "Fern CPU"},
        {"a similar key is not the model", "model\t\t: 158\nmodel name\t: Right One\n", "Right One"},
        {"empty text", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CpuModelName(c.cpuInfo), c.model) << c.name;
}

// The eighteen entries, then the leftover kinds of the catalogues: selected at
// first on Linux, where the default list finds nothing a user could remove;
// on Windows the default list stays the one selected.
TEST_F(StartUpTest, PatternListHoldsEighteenEntriesAndTheLeftoversWithTheSystemsDefaultSelected) {
    // Has to change before Build(), as the window the fixture made was built with the flag's
    // earlier value.
    plainDefaultList = false;
    Build();
    // Rows 0 to 16 are single patterns, row 17 joins thirteen of them with "|", and row 18 is the
    // leftovers. "*._mp" stands there three times, and the repeats must stay or the later rows
    // move up. The joined row leaves out "*.bak", "mscreate.dir" and "*.dmp".
    const QStringList expected = {
        "*.~*",
        "~*.*",
        "*.*~",
        "*.---",
        "*.tmp",
        "*._mp",
        "*._mp",
        "*.old",
        "*.bak",
        "*.syd",
        "*.chk",
        "*.gid",
        "*._mp",
        "mscreate.dir",
        "0???????.nch",
        "*.dmp",
        "*.pf",
        "*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf",
        "Leftovers, checked",
    };
    auto* list = Find<QListWidget>("List1");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(list->currentRow(), OnWindows() ? 17 : 18);
    // Qt keeps the current row and the selection apart, so one does not prove the other.
    EXPECT_TRUE(list->currentItem()->isSelected());
    // Sorting would reorder the entries and put other patterns at rows 17 and 18.
    EXPECT_FALSE(list->isSortingEnabled());
}

// What no control shows: a custom scan would walk the first special folder,
// the desktop of all users, and is off; found files are listed.
TEST_F(StartUpTest, FixedScanSettingsHoldTheirDefaults) {
    // The path number keeps its value even while the custom scan is off.
    const ScanSettings& fixed = form->FixedScanSettings();
    EXPECT_FALSE(fixed.customScan);
    EXPECT_EQ(fixed.customScanPath, 25);
    EXPECT_TRUE(fixed.listHistory);
    EXPECT_TRUE(fixed.listFiles);
    EXPECT_EQ(form->BytesFound(), 0);
}

TEST_F(StartUpTest, SettingsControlsHoldTheirDefaults) {
    // Taken from the window, so the colour check below follows the desktop's theme instead of a
    // fixed colour.
    const QPalette palette = form->palette();
    auto* combo1 = Find<cLockableComboBox>("Combo1");
    // The system drive on Windows, the home folder elsewhere.
    EXPECT_EQ(combo1->currentText(), OnWindows() ? QStringLiteral("C:") : QDir::toNativeSeparators(QDir::homePath()));
    // The start path is only text in the edit field; it is not an entry of the list.
    EXPECT_EQ(combo1->count(), 0);
    EXPECT_TRUE(combo1->isEditable());
    EXPECT_FALSE(combo1->Locked());
    EXPECT_EQ(combo1->BackColor(), palette.color(QPalette::Base));

    struct Box {
        const char* name;
        Qt::CheckState state;
        bool enabled;
    };
    // Hides the fixture's `boxes` within this test. Tick and enabled state are independent: Check4
    // is ticked although it is disabled.
    const Box boxes[] = {
        {"Check3", Qt::Unchecked, true},  {"Check4", Qt::Checked, false},   {"Check5", Qt::Unchecked, false},
        {"Check6", Qt::Unchecked, false}, {"Check7", Qt::Unchecked, false}, {"Check8", Qt::Unchecked, false},
        {"Check13", Qt::Checked, true},
    };
    for (const auto& b : boxes) {
        auto* box = Find<QCheckBox>(b.name);
        EXPECT_EQ(box->checkState(), b.state) << b.name;
        EXPECT_EQ(box->isEnabled(), b.enabled) << b.name;
    }
    // The depth counts: sub-folders are scanned.
    auto* combo7 = Find<cLockableComboBox>("Combo7");
    EXPECT_EQ(combo7->currentText(), "0");
    EXPECT_FALSE(combo7->Locked());
}

TEST_F(StartUpTest, ScanPageStartsIdle) {
    EXPECT_EQ(Find<QPushButton>("Command8")->text(), "Sca&n");
    EXPECT_TRUE(Find<QPushButton>("Command9")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("Command10")->isEnabled());
    EXPECT_EQ(Find<QLabel>("NUMFOLDERS")->text(), "0");
    EXPECT_EQ(Find<QLabel>("NUMFILES")->text(), "0");
    EXPECT_EQ(Find<QLabel>("FindPath")->text(), QString());
    // Builds the names StatusBar1_Panel1 to StatusBar1_Panel3. The temporary behind constData()
    // lives until the whole statement ends, so the pointer is valid throughout the lookup.
    for (int panel = 1; panel <= 3; ++panel)
        EXPECT_EQ(Find<QLabel>(QStringLiteral("StatusBar1_Panel%1").arg(panel).toLatin1().constData())->text(),
                  QString());
}

TEST_F(StartUpTest, OnlyTheStatusPageIsVisible) {
    // Compares the whole list, so a second visible page fails as surely as a missing one.
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kStatusPage});
    EXPECT_EQ(Tabs()->currentIndex(), Form1::kStatusPage);
    EXPECT_EQ(Tabs()->tabText(Form1::kStatusPage), "Status");
}

TEST_F(StartUpTest, ScannerKeepsItsClassDefaults) {
    // An untouched scanner supplies the expected values. The test thus shows that building the
    // window changes none of these settings, and it needs no edit when a class default changes.
    const cScanDirectories fresh;
    cScanDirectories& scanner = form->Scanner();
    EXPECT_FALSE(scanner.Scanning());
    EXPECT_EQ(scanner.Filter(), fresh.Filter());
    EXPECT_EQ(scanner.StartPath(), fresh.StartPath());
    EXPECT_EQ(scanner.ScanDeep(), fresh.ScanDeep());
    EXPECT_EQ(scanner.SubDirectories(), fresh.SubDirectories());
    EXPECT_EQ(scanner.ScanDrives(), fresh.ScanDrives());
    EXPECT_EQ(scanner.ScanDriveType(), fresh.ScanDriveType());
    EXPECT_EQ(scanner.CustomScan(), fresh.CustomScan());
    EXPECT_EQ(scanner.CustomScanPath(), fresh.CustomScanPath());
}

} // namespace
} // namespace fernwick::testing

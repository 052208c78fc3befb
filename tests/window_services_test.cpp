// The real settings store and the window's message pump.
#include "window_support.h"

#include "QtServices.h"
#include "WindowMessagePump.h"

#include <QSettings>
#include <QTimer>

namespace fernwick::testing {
namespace {

// Runs the settings store against a real INI file in a temporary folder, and the window's message
// pump against a clock moved by hand and against Qt's own event loop. Each store test has a folder
// to itself, as gtest builds the fixture afresh for each test. The pump tests queue events or
// timers first and then rely on the pump to run them.
class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir home;

    // setPath affects only the QSettings objects made after it, so it has to run before a test
    // creates its store.
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path()); }
};

TEST_F(SettingsStoreTest, ValuesReadBackUnchangedInALaterRun) {
    struct Case {
        const char* section;
        const char* key;
        QString value;
    };
    // These hold what an INI file spoils unless it is quoted or escaped: blanks at either end,
    // commas, quotes, backslashes and letters beyond Latin-1.
    const Case cases[] = {
        {"TotalScan", "TS", QStringLiteral(" 7")},
        {"ObjFound", "OF", QStringLiteral("-1.5E+20")},
        {"LastScan", "LS", QStringLiteral("11/13/2012 , 10:30:00 PM")},
        {"LastScan", "empty", QString()},
        {"Odd", "text", QStringLiteral("a=b; \"quoted\" [x] \\ back,slash, ü ✓  ")},
    };
    {
        QtSettingsStore store;
        for (const auto& c : cases)
            store.Write(QLatin1String(c.section), QLatin1String(c.key), c.value);
    }
    QtSettingsStore later;
    for (const auto& c : cases)
        EXPECT_EQ(later.Read(QLatin1String(c.section), QLatin1String(c.key)), c.value) << c.section << "/" << c.key;
}

TEST_F(SettingsStoreTest, AValueNeverWrittenReadsEmpty) {
    QtSettingsStore store;
    EXPECT_EQ(store.Read(QStringLiteral("TotalScan"), QStringLiteral("TS")), QString());
}

TEST_F(SettingsStoreTest, ValuesLiveInThePerUserIniFileOfRQ) {
    QtSettingsStore store;
    store.Write(QStringLiteral("TotalScan"), QStringLiteral("TS"), QStringLiteral(" 3"));
    const QString file = home.filePath(QStringLiteral("@RQ.ini"));
    // The store is still alive here, so the value must have reached the disk without waiting for
    // its destructor.
    ASSERT_TRUE(QFile::exists(file));
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("TotalScan/TS")).toString(), " 3");
}

// A clock the test moves by hand.
struct SteppedClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    cWindowMessagePump::Clock Get() {
        // The lambda keeps a pointer to this clock, so the clock has to outlive the pump; the test
        // declares it first.
        return [this] { return now; };
    }
};

TEST(WindowMessagePump, RunsPendingEventsOnlyOnceTheIntervalHasPassed) {
    using std::chrono::milliseconds;
    SteppedClock clock;
    cWindowMessagePump pump(clock.Get());
    QObject receiver;
    int ran = 0;
    const auto post = [&] { QMetaObject::invokeMethod(&receiver, [&] { ++ran; }, Qt::QueuedConnection); };

    post();
    pump.RunPending(); // the first pass runs at once
    EXPECT_EQ(ran, 1);

    post();
    clock.now += milliseconds(5);
    pump.RunPending();
    clock.now += milliseconds(9);
    pump.RunPending();
    EXPECT_EQ(ran, 1) << "14 ms after the last pass";

    clock.now += milliseconds(1);
    pump.RunPending();
    EXPECT_EQ(ran, 2) << "15 ms after the last pass";

    post();
    // Passes ran at 0 and 15 ms and it is now 25: 10 after the last pass, though 25 after the
    // first. At 30 the event is due.
    clock.now += milliseconds(10);
    pump.RunPending();
    EXPECT_EQ(ran, 2) << "the interval counts from the last pass";
    clock.now += milliseconds(5);
    pump.RunPending();
    EXPECT_EQ(ran, 3);
}

TEST(WindowMessagePump, WaitForMoreBlocksUntilAnEventHasRun) {
    cWindowMessagePump pump;
    bool fired = false;
    QTimer::singleShot(30, [&] { fired = true; });
    while (!fired)
        pump.WaitForMore();
    EXPECT_TRUE(fired);
}

TEST(WindowMessagePump, APausedScanWaitsForTheWindowAndThenFinishes) {
    const Tree tree(40);
    cWindowMessagePump pump;
    cScanDirectories scanner;
    scanner.SetMessagePump(&pump);
    scanner.SetStartPath(tree.Root());
    scanner.SetFilter("*.tmp");
    bool pausedSeen = false;
    QTimer::singleShot(0, [&] { scanner.PauseScanning(); });
    // BeginScanning holds this thread until the scan ends, so the timers fire only because the
    // scanner runs the pump; without this one the scan would stay paused.
    QTimer::singleShot(40, [&] {
        pausedSeen = scanner.Paused();
        scanner.ResumeScanning();
    });
    scanner.BeginScanning();
    EXPECT_TRUE(pausedSeen);
    EXPECT_EQ(scanner.TotalFolders(), 41);
    EXPECT_EQ(scanner.TotalFiles(), 40);
}

} // namespace
} // namespace fernwick::testing

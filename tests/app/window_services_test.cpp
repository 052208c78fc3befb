// The real settings store, message boxes and the window's message pump.
#include "window_support.h"

#include "QtServices.h"
#include "Translations.h"
#include "WindowMessagePump.h"

#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QStyle>
#include <QTranslator>
#include <QTimer>

namespace fernwick::testing {
namespace {

// On Linux the store is an INI file, here put in a folder of the test's own. On
// Windows it is the registry, which has no such place: what the tests' user
// had there is kept aside and put back afterwards.
class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::vector<std::pair<QString, QVariant>> kept;

    static QSettings Registry() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("@RQ"));
    }

    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        if (OnWindows()) {
            QSettings registry = Registry();
            for (const QString& key : registry.allKeys())
                kept.emplace_back(key, registry.value(key));
            registry.clear();
        }
    }
    void TearDown() override {
        if (OnWindows()) {
            QSettings registry = Registry();
            registry.clear();
            for (const auto& [key, value] : kept)
                registry.setValue(key, value);
        }
    }
};

// Whether this process writes a file that has no write permission (root on
// POSIX does).
bool WritesReadOnlyFiles() {
    QTemporaryDir place;
    const QString path = place.filePath(QStringLiteral("probe"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    MakeReadOnly(path.toStdU16String());
    const bool writes = file.open(QIODevice::Append);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return writes;
}

TEST_F(SettingsStoreTest, ValuesReadBackUnchangedInALaterRun) {
    struct Case {
        const char* section;
        const char* key;
        QString value;
    };
    const Case cases[] = {
        {"TotalScan", "TS", QStringLiteral(" 7")},
        {"ObjFound", "OF", QStringLiteral("-1.5E+20")},
        {"LastScan", "LS", QStringLiteral("11/13/2012 , 10:30:00 PM")},
        {"LastScan", "empty", QString()},
        {"Odd", "text", QStringLiteral("a=b; \"quoted\" [x] \\ back,slash, ü ✓  ")},
    };
    {
        QtSettingsStore store;
        QString problem;
        for (const auto& c : cases)
            ASSERT_TRUE(store.Write(QLatin1String(c.section), QLatin1String(c.key), c.value, problem))
                << problem.toStdString();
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
    if (OnWindows())
        GTEST_SKIP() << "on Windows the store is the registry (ValuesLiveInTheRegistryKeyOfRQ)";
    QtSettingsStore store;
    QString problem;
    store.Write(QStringLiteral("TotalScan"), QStringLiteral("TS"), QStringLiteral(" 3"), problem);
    const QString file = home.filePath(QStringLiteral("@RQ.ini"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(store.Location(), QDir::toNativeSeparators(file));
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("TotalScan/TS")).toString(), " 3");
}

// The registry under HKEY_CURRENT_USER\Software\@RQ, as Windows programs keep
// their settings; no INI file is made.
TEST_F(SettingsStoreTest, ValuesLiveInTheRegistryKeyOfRQ) {
    if (!OnWindows())
        GTEST_SKIP() << "only Windows keeps the settings in the registry";
    QtSettingsStore store;
    QString problem;
    ASSERT_TRUE(store.Write(QStringLiteral("TotalScan"), QStringLiteral("TS"), QStringLiteral(" 3"), problem))
        << problem.toStdString();
    EXPECT_TRUE(store.Location().startsWith(QLatin1String("\\HKEY_CURRENT_USER\\Software\\@RQ")))
        << store.Location().toStdString();
    EXPECT_EQ(Registry().value(QStringLiteral("TotalScan/TS")).toString(), " 3");
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("@RQ.ini"))));
}

// Whoever can plant a link at the store's place must not get another file
// overwritten, least of all when the program runs as root with their home.
TEST_F(SettingsStoreTest, NothingIsWrittenThroughALinkIntoAFolderOrAnUnwritableFile) {
    if (OnWindows())
        GTEST_SKIP() << "on Windows the store is the registry, which has no file to plant a link at";
    struct Case {
        const char* name;
        std::function<void(const QString& store, const QString& other)> plant;
        const char* problem;
    };
    const Case cases[] = {
        {"a link to another file",
         [](const QString& store, const QString& other) { ASSERT_TRUE(QFile::link(other, store)); }, "link"},
        {"a link to nothing",
         [](const QString& store, const QString& other) {
             QFile::remove(other);
             ASSERT_TRUE(QFile::link(other, store));
         },
         "link"},
        {"a folder", [](const QString& store, const QString&) { ASSERT_TRUE(QDir().mkpath(store)); }, "folder"},
        {"a file that cannot be written",
         [](const QString& store, const QString&) {
             QFile file(store);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[TotalScan]\nTS=\" 1\"\n");
             file.close();
             file.setPermissions(QFileDevice::ReadOwner);
         },
         "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "a file that cannot be written" && WritesReadOnlyFiles())
            continue; // root writes it all the same
        QTemporaryDir place;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, place.path());
        const QString store = place.filePath(QStringLiteral("@RQ.ini"));
        const QString other = place.filePath(QStringLiteral("precious"));
        {
            QFile file(other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious");
        }
        c.plant(store, other);
        QtSettingsStore settings;
        QString problem;
        EXPECT_FALSE(settings.Write(QStringLiteral("TotalScan"), QStringLiteral("TS"), QStringLiteral(" 2"), problem));
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        QFile file(other);
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(file.readAll(), "precious");
        } else {
            EXPECT_FALSE(QFileInfo::exists(other)) << "nothing was created where the link points";
        }
        if (std::string(c.name).rfind("a link", 0) == 0) {
            EXPECT_TRUE(QFileInfo(store).isSymLink());
        }
    }
}

// A clock the test moves by hand.
struct SteppedClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    cWindowMessagePump::Clock Get() {
        return [this] { return now; };
    }
};

// A box's texts carry file names, which are anyone's: each is shown as it is
// spelt, never read as markup (nor as a link to follow).
TEST(MessageBoxes, TextAndDetailAreShownAsTyped) {
    const QString name = QStringLiteral("<a href=\"file:///etc\">x</a>.tmp");
    QString text, detail;
    Qt::TextFormat textFormat = Qt::AutoText, detailFormat = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == name + QStringLiteral(": why")) {
                detail = label->text();
                detailFormat = label->textFormat();
            } else if (label->text() == name) {
                text = label->text();
                textFormat = label->textFormat();
            }
        }
        box->accept();
    });
    QtMessageBoxes boxes;
    boxes.Show(nullptr, name, QStringLiteral("title"), cMessageBoxes::Icon::None, cMessageBoxes::Buttons::Ok,
               name + QStringLiteral(": why"));
    EXPECT_EQ(text, name);
    EXPECT_EQ(textFormat, Qt::PlainText);
    EXPECT_EQ(detail, name + QStringLiteral(": why"));
    EXPECT_EQ(detailFormat, Qt::PlainText);
}

TEST(WindowMessagePump, RunsPendingEventsOnlyOnceTheIntervalHasPassed) {
    using std::chrono::milliseconds;
    SteppedClock clock;
    cWindowMessagePump pump(clock.Get());
    QObject receiver;
    int ran = 0;
    const auto post = [&] {
        QMetaObject::invokeMethod(
            &receiver, [&] { ++ran; }, Qt::QueuedConnection);
    };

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
    // Under Wine the event of a precise timer wakes the wait but runs only once
    // another event comes, and the next wait sleeps past it; a coarse timer's
    // message runs in the wait it wakes.
    QTimer::singleShot(30, UnderWine() ? Qt::CoarseTimer : Qt::PreciseTimer, [&] { fired = true; });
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
    // A coarse timer under Wine, as in WaitForMoreBlocksUntilAnEventHasRun.
    QTimer::singleShot(40, UnderWine() ? Qt::CoarseTimer : Qt::PreciseTimer, [&] {
        pausedSeen = scanner.Paused();
        scanner.ResumeScanning();
    });
    scanner.BeginScanning();
    EXPECT_TRUE(pausedSeen);
    EXPECT_EQ(scanner.TotalFolders(), 41);
    EXPECT_EQ(scanner.TotalFiles(), 40);
}

// A box as wide as its text would elide its own title ("QUO... WARE"): a
// title bar shows the title in bold beside the box's icon and its buttons.
TEST(MessageBoxes, AreWideEnoughForTheirWholeTitle) {
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("fernwick"), QStringLiteral("_"),
                            QLatin1String(kCatalogueFolder)));
    const QString title = QLatin1String(kMessageBoxTitle);
    for (const bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        if (inGerman) {
            ASSERT_TRUE(QCoreApplication::installTranslator(&german));
        }
        // The shortest text the window shows in such a box.
        const QString text = QCoreApplication::translate("fernwick::Form1", "[ %1] Files not Removed...").arg(1);
        int width = 0;
        QString shownTitle;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                width = box->width();
                shownTitle = box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        });
        QtMessageBoxes().Show(nullptr, text, title, cMessageBoxes::Icon::None, cMessageBoxes::Buttons::Ok, QString());
        QCoreApplication::removeTranslator(&german);
        ASSERT_EQ(shownTitle, title);
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        EXPECT_GE(width, QFontMetrics(font).horizontalAdvance(title) + 3 * bar) << text.toStdString();
    }
}

} // namespace
} // namespace fernwick::testing

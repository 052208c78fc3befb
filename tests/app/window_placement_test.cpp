// Windows stay inside the screen: on a small screen at twice the scale, where
// the main window at its designed size does not fit, it shrinks to the
// available area and its controls scroll above the status bar; the About window
// and message boxes keep inside it. The screen is the offscreen platform's,
// made small and drawn with window frames.
#include "WindowPlacement.h"

#include "QtServices.h"
#include "WindowStyle.h"
#include "window_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace fernwick::testing {
namespace {

TEST(PlaceInside, MovesInAsLittleAsItTakesAndShowsTheTopLeftOfWhatIsTooBig) {
    const QRect area(10, 20, 640, 400);
    const struct {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {{100, 100, 300, 200}, {100, 100}}, // inside: stays
        {{-50, 100, 300, 200}, {10, 100}},  // beyond the left edge
        {{500, 100, 300, 200}, {350, 100}}, // beyond the right edge
        {{100, 300, 300, 200}, {100, 220}}, // beyond the bottom
        {{100, -5, 300, 200}, {100, 20}},   // above the top: the title bar
        {{-5, -5, 650, 403}, {10, 20}},     // wider and taller: its top-left
        {{300, 100, 700, 200}, {10, 100}},  // only wider
        {{100, 300, 300, 450}, {100, 20}},  // only taller
        {{10, 20, 640, 400}, {10, 20}},     // exactly the area
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceInside(c.frame, area), c.expected) << c.frame.x() << "," << c.frame.y();
}

TEST(SizeInside, CutsEachSideToTheRoomThereIs) {
    const QRect area(10, 20, 640, 400);
    const QMargins frame(2, 30, 2, 2);
    const QSize least(100, 80);
    const struct {
        const char* name;
        QSize wanted, expected;
    } cases[] = {
        {"fits", {300, 200}, {300, 200}},
        {"fits exactly with its frame", {636, 368}, {636, 368}},
        {"too wide", {650, 200}, {636, 200}},
        {"too tall", {300, 403}, {300, 368}},
        {"too big both ways", {650, 403}, {636, 368}},
        {"never below the least", {2000, 2000}, {636, 368}},
        {"smaller than the least stays as it is", {50, 40}, {50, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeInside(c.wanted, frame, area, least), c.expected) << c.name;
    EXPECT_EQ(SizeInside({650, 403}, frame, QRect(0, 0, 50, 50), least), least) << "an absurdly small area";
}

using SmallScreenTest = WindowTest;

QRect Area(const QWidget* w) { return w->screen()->availableGeometry(); }

constexpr QSize kDesigned(9750 / 15, 6045 / 15);

TEST_F(SmallScreenTest, TheScreenIsSmallAndDrawsFrames) {
    ASSERT_EQ(QApplication::primaryScreen()->devicePixelRatio(), 2.0);
    form->show();
    EXPECT_NE(form->frameGeometry(), form->geometry()) << "windows have frames";
    const int frameWidth = form->frameGeometry().width() - form->width();
    ASSERT_LT(Area(form.get()).width(), kDesigned.width() + frameWidth) << "the designed window must not fit";
}

TEST_F(SmallScreenTest, AWindowThatDoesNotFitShowsItsTitleBarAndTopLeft) {
    form->show();
    EXPECT_EQ(form->frameGeometry().topLeft(), Area(form.get()).topLeft());
}

// The close box and the status bar are on the screen: the window shrinks to the
// available area, its frame included, and keeps a fixed size.
TEST_F(SmallScreenTest, TheWholeWindowWithItsFrameIsOnTheScreen) {
    form->show();
    const QRect area = Area(form.get()), frame = form->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(frame.size(), area.size()) << "as large as the screen allows";
}

TEST_F(SmallScreenTest, TheStatusBarStaysInSightAtTheFootWhereverTheFormIsScrolled) {
    form->show();
    auto* scroller = Find<QScrollArea>("Scroller");
    QWidget* bar = Find("StatusBar1");
    for (const int to : {0, 1000}) {
        scroller->verticalScrollBar()->setValue(to);
        scroller->horizontalScrollBar()->setValue(to);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->geometry(), QRect(0, form->height() - 255 / 15, form->width(), 255 / 15)) << to;
        EXPECT_FALSE(scroller->geometry().intersects(bar->geometry()));
    }
    // Its last panel ends at the narrower window's edge instead of beyond it.
    QWidget* last = Find("StatusBar1_Panel3");
    EXPECT_EQ(last->geometry().right(), bar->rect().right());
    EXPECT_GT(last->width(), 100);
}

// Moved to a screen that holds it, the window takes its designed size and
// scrolls no more; moved back, it shrinks again.
TEST_F(SmallScreenTest, TheWindowFitsItselfAgainOnAnotherScreen) {
    form->show();
    QScreen* small = form->screen();
    QScreen* large = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String("large"))
            large = screen;
    ASSERT_NE(large, nullptr);
    auto* scroller = Find<QScrollArea>("Scroller");

    form->windowHandle()->setScreen(large);
    const auto scrolls = [&] {
        return scroller->verticalScrollBar()->isVisible() || scroller->horizontalScrollBar()->isVisible();
    };
    // The scroll bars follow the new size once the window's events have run.
    EXPECT_TRUE(WaitUntil([&] { return form->size() == kDesigned && !scrolls(); }, 1000))
        << form->width() << "x" << form->height();
    EXPECT_TRUE(Area(form.get()).contains(form->frameGeometry()));

    form->windowHandle()->setScreen(small);
    EXPECT_TRUE(WaitUntil([&] { return form->size() != kDesigned && scrolls(); }, 1000));
    EXPECT_TRUE(Area(form.get()).contains(form->frameGeometry()));
}

// The kinds of control a person reads or works.
bool IsControl(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// Whether the whole of `w` is in the scroller's sight.
bool InSight(const QScrollArea* scroller, const QWidget* w) {
    const QRect at(w->mapTo(scroller->viewport(), QPoint(0, 0)), w->size());
    return scroller->viewport()->rect().contains(at);
}

TEST_F(SmallScreenTest, EveryControlOfEveryPageScrollsIntoSight) {
    form->show();
    auto* scroller = Find<QScrollArea>("Scroller");
    ASSERT_TRUE(scroller->verticalScrollBar()->isVisible());
    ASSERT_TRUE(scroller->horizontalScrollBar()->isVisible());
    int controls = 0;
    // The pages a person can reach; Help and About never show.
    for (const int page : {Form1::kStatusPage, Form1::kScanPage, Form1::kResultPage, Form1::kSettingsPage}) {
        form->ShowPage(page);
        for (QWidget* w : Find("Canvas")->findChildren<QWidget*>()) {
            if (!w->isVisible() || !IsControl(w))
                continue;
            scroller->ensureWidgetVisible(w, 0, 0);
            EXPECT_TRUE(InSight(scroller, w)) << "page " << page << ": " << w->objectName().toStdString() << " "
                                              << w->property("text").toString().toStdString();
            ++controls;
        }
    }
    EXPECT_GT(controls, 60);
}

// A keyboard user reaches every control: the one that takes the focus, by Tab
// or by its access key, is scrolled into sight.
TEST_F(SmallScreenTest, TheControlWithTheFocusIsScrolledIntoSight) {
    ShowAndActivate();
    auto* scroller = Find<QScrollArea>("Scroller");
    for (const int page : {Form1::kScanPage, Form1::kResultPage, Form1::kSettingsPage}) {
        form->ShowPage(page);
        Find("Command1")->setFocus();
        for (int press = 0; press < 30; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(InSight(scroller, focus)) << "page " << page << ": " << focus->objectName().toStdString();
        }
    }
    // The Finish button, in the far corner, by its access key.
    form->ShowPage(Form1::kResultPage);
    scroller->verticalScrollBar()->setValue(0);
    scroller->horizontalScrollBar()->setValue(0);
    QWidget* finish = Find("Command13");
    ASSERT_FALSE(InSight(scroller, finish));
    finish->setFocus(Qt::ShortcutFocusReason);
    EXPECT_TRUE(InSight(scroller, finish));
}

TEST_F(SmallScreenTest, TheAboutWindowKeepsInside) {
    form->show();
    Find<QPushButton>("Command6")->click();
    QWidget* about = form->AboutWindow();
    ASSERT_NE(about, nullptr);
    const QRect area = Area(about), frame = about->frameGeometry();
    // Too big on both sides here: its top-left corner is in reach.
    EXPECT_EQ(frame.topLeft(), area.topLeft());
    about->close();
}

TEST_F(SmallScreenTest, MessageBoxesKeepInside) {
    form->show();
    // Over its owner, but inside the screen, with the frame known from the
    // owner's.
    QRect shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->frameGeometry();
            box->done(QMessageBox::Ok);
        }
    });
    QtMessageBoxes boxes;
    boxes.Show(form.get(), QString(40, QLatin1Char('x')) + QStringLiteral(" a message long enough to be wide"),
               QStringLiteral("Title"), cMessageBoxes::Icon::Information, cMessageBoxes::Buttons::Ok, QString());
    ASSERT_FALSE(shown.isNull()) << "the box was not shown";
    EXPECT_TRUE(Area(form.get()).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

} // namespace
} // namespace fernwick::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // A 1280 by 800 screen at twice the scale: 640 by 400 for the window; and
    // beside it a large one, to move the window to.
    // The file is named relative to the working folder: the platform's
    // parameters are parted at colons, as in a Windows path's "C:".
    QTemporaryFile file(QStringLiteral("window-screens-XXXXXX.json"));
    if (!file.open())
        return 2;
    const QString config = QDir::current().relativeFilePath(file.fileName());
    file.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": true,
                  "screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                               "logicalDpi": 96, "logicalBaseDpi": 96},
                              {"name": "large", "x": 1280, "y": 0, "width": 3840, "height": 2160,
                               "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    file.flush();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    fernwick::testing::UseTestFonts(argv[0]);
    // The system's scale, as a desktop set to 200% gives it.
    qputenv("QT_SCALE_FACTOR", "2");
    QTemporaryDir data;
    if (!fernwick::testing::OnWindows())
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    else
        qputenv("LOCALAPPDATA", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    fernwick::UseWindowStyle();
    return RUN_ALL_TESTS();
}

// Windows stay inside the screen: on a small screen at twice the scale, where
// the main window does not fit, its frame starts at the top-left corner of the
// available area; the About window and message boxes keep inside it. The
// screen is the offscreen platform's, made small and drawn with window frames.
#include "WindowPlacement.h"

#include "QtServices.h"
#include "WindowStyle.h"
#include "window_support.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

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

using SmallScreenTest = WindowTest;

QRect Area(const QWidget* w) { return w->screen()->availableGeometry(); }

TEST_F(SmallScreenTest, TheScreenIsSmallAndDrawsFrames) {
    ASSERT_EQ(QApplication::primaryScreen()->devicePixelRatio(), 2.0);
    form->show();
    ASSERT_LT(Area(form.get()).width(), form->frameGeometry().width()) << "the window must not fit";
    EXPECT_NE(form->frameGeometry(), form->geometry()) << "windows have frames";
}

TEST_F(SmallScreenTest, AWindowThatDoesNotFitShowsItsTitleBarAndTopLeft) {
    form->show();
    EXPECT_EQ(form->frameGeometry().topLeft(), Area(form.get()).topLeft());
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
    // A 1280 by 800 screen at twice the scale: 640 by 400 for the window.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": true,
                  "screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                               "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    // The system's scale, as a desktop set to 200% gives it.
    qputenv("QT_SCALE_FACTOR", "2");
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    fernwick::UseWindowStyle();
    return RUN_ALL_TESTS();
}

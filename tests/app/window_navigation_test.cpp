// Pages, the navigation panel, its access keys and tab order, and the About
// window.
#include "window_support.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QWheelEvent>

namespace fernwick::testing {
namespace {

using NavigationTest = WindowTest;

// Counting the application's top-level widgets, rather than asking form->AboutWindow(), also finds
// a second window the form has lost track of. A closed window that still exists is left out,
// because it is no longer visible.
int AboutWindowsOpen() {
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("About") && window->isVisible())
            ++open;
    return open;
}

// Each ordered pair of pages is tried, a page to itself included, so a switch that works only from
// a certain page, or only on a real change, shows up here.
TEST_F(NavigationTest, PageSwitchLeavesExactlyTheChosenPageShown) {
    form->show();
    for (int from = 0; from < Form1::kPageCount; ++from) {
        for (int to = 0; to < Form1::kPageCount; ++to) {
            form->ShowPage(from);
            form->ShowPage(to);
            EXPECT_EQ(VisiblePages(), std::vector<int>{to}) << from << " -> " << to;
            EXPECT_EQ(Tabs()->currentIndex(), to) << from << " -> " << to;
            EXPECT_TRUE(Tabs()->widget(to)->isVisible()) << from << " -> " << to;
        }
    }
}

TEST_F(NavigationTest, PageSwitchNeverLeavesThePageControlWithoutAPage) {
    form->show();
    // Whenever a page goes, another one must still be there to show.
    struct Watch : QObject {
        QTabWidget* tabs;
        bool emptied = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            // HideToParent reaches a page when it is itself hidden within its parent, so the
            // filter looks at the tabs in the middle of a switch, which a check after ShowPage()
            // could not do.
            if (event->type() == QEvent::HideToParent) {
                bool any = false;
                // The page being hidden does not count, even if its tab is still marked visible.
                // If tab 0 is the only visible one and its page hides, `any` stays false and
                // `emptied` is set for good.
                for (int i = 0; i < tabs->count(); ++i)
                    any = any || (tabs->isTabVisible(i) && tabs->widget(i) != watched);
                emptied = emptied || !any;
            }
            // False lets the event go on to the page, so watching does not change the switch.
            return false;
        }
    } watch;
    // The pointer has no initial value and eventFilter() follows it, so it must be set before the
    // filter is installed on the first page.
    watch.tabs = Tabs();
    for (int i = 0; i < Tabs()->count(); ++i)
        Tabs()->widget(i)->installEventFilter(&watch);
    // The route goes forwards and backwards, and asks for page 1 twice running to cover a switch
    // to the page already shown.
    for (int to : {1, 3, 0, 3, 1, 1, 0})
        form->ShowPage(to);
    EXPECT_FALSE(watch.emptied);
}

TEST_F(NavigationTest, NavigationButtonsShowTheirPages) {
    form->show();
    struct Case {
        const char* button;
        int page;
    };
    // Command4 and Command1 come twice in a row: a second press must keep the page, not toggle it.
    const Case cases[] = {
        {"Command2", Form1::kScanPage},   {"Command4", Form1::kSettingsPage}, {"Command4", Form1::kSettingsPage},
        {"Command1", Form1::kStatusPage}, {"Command1", Form1::kStatusPage},   {"Command2", Form1::kScanPage},
    };
    for (const auto& c : cases) {
        auto* button = Find<QPushButton>(c.button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(VisiblePages(), std::vector<int>{c.page}) << c.button;
    }
}

TEST_F(NavigationTest, ScanButtonStartsNoScan) {
    form->show();
    Find<QPushButton>("Command2")->click();
    EXPECT_FALSE(form->Scanner().Scanning());
    EXPECT_EQ(Find<QPushButton>("Command8")->text(), "Sca&n");
    // A scan that had started and ended within the click would leave Scanning() false, but it
    // would have counted folders.
    EXPECT_EQ(form->Scanner().TotalFolders(), 0);
}

TEST_F(NavigationTest, AccessKeysPressTheNavigationButtons) {
    // Qt gives access keys only to the active window, so showing the form is not enough.
    ShowAndActivate();
    struct Case {
        Qt::Key key;
        int page;
    };
    const Case cases[] = {
        {Qt::Key_C, Form1::kScanPage},
        {Qt::Key_T, Form1::kSettingsPage},
        {Qt::Key_S, Form1::kStatusPage},
    };
    // An access key presses its button the way a click does, with the button
    // shown down for a moment: the click lands a little later.
    for (const auto& c : cases) {
        QTest::keyClick(form.get(), c.key, Qt::AltModifier);
        EXPECT_TRUE(WaitUntil([&] { return VisiblePages() == std::vector<int>{c.page}; }))
            << QKeySequence(c.key).toString().toStdString();
    }

    QTest::keyClick(form.get(), Qt::Key_R, Qt::AltModifier);
    // Waiting for exactly one box also shows that the three page keys before it raised none.
    ASSERT_TRUE(WaitUntil([&] { return boxes.shown.size() == 1; }));
    EXPECT_EQ(boxes.shown[0].text, "No Results found in the Last Scan...");

    QTest::keyClick(form.get(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return form->AboutWindow() != nullptr; }));
    form->AboutWindow()->close();
    // About may have taken the activation, and Alt+X would not reach the form's button without it.
    form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == form.get(); }));

    QTest::keyClick(form.get(), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
    EXPECT_EQ(boxes.shown.size(), 1u) << "E&xit says no farewell";
}

TEST_F(NavigationTest, ResultsWithoutRowsSaysSoAndStaysOnThePage) {
    form->show();
    // Starting from a page other than the one the form opens on tells staying put apart from
    // falling back to the first page.
    form->ShowPage(Form1::kScanPage);
    Find<QPushButton>("Command3")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "No Results found in the Last Scan...");
    EXPECT_EQ(boxes.shown[0].title, "QUORVANE SOFTWARE");
    EXPECT_EQ(boxes.shown[0].icon, cMessageBoxes::Icon::Information);
    EXPECT_EQ(boxes.shown[0].buttons, cMessageBoxes::Buttons::Ok);
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kScanPage});
}

TEST_F(NavigationTest, ResultsWithRowsShowsTheResultPage) {
    form->show();
    auto* results = Find<QTableView>("ListView1");
    // One empty row is enough, and no scan has run: what the view holds decides whether Command3
    // opens the page. The view is the model's parent and so deletes it, as setModel() takes no
    // ownership.
    auto* rows = new QStandardItemModel(1, 3, results);
    results->setModel(rows);
    Find<QPushButton>("Command3")->click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kResultPage});
}

TEST_F(NavigationTest, TabOrderFollowsTheNavigationPanel) {
    ShowAndActivate();
    Find<QPushButton>("Command1")->setFocus();
    for (const char* next : {"Command2", "Command3", "Command4", "Command6", "Command7"}) {
        // Each Tab goes to whichever widget has the focus by then, so the loop walks the chain one
        // step at a time, and one wrong stop fails at that name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
}

TEST_F(NavigationTest, HiddenPagesCannotBeReachedThroughThePageControl) {
    ShowAndActivate();
    Tabs()->setFocus();
    QTest::keyClick(Tabs(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(Tabs(), Qt::Key_Right);
    QTest::keyClick(Tabs()->tabBar(), Qt::Key_Right);
    // An angle delta of -120 is one wheel notch towards the user, which would move an ordinary tab
    // bar to its next tab.
    QWheelEvent wheel(QPointF(5, 5), Tabs()->tabBar()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Tabs()->tabBar(), &wheel);
    EXPECT_EQ(VisiblePages(), std::vector<int>{Form1::kStatusPage});
    EXPECT_EQ(Tabs()->currentIndex(), Form1::kStatusPage);
}

TEST_F(NavigationTest, AboutOpensOneWindowHoweverOftenItIsAskedFor) {
    form->show();
    auto* about = Find<QPushButton>("Command6");
    about->click();
    QWidget* first = form->AboutWindow();
    ASSERT_NE(first, nullptr);
    about->click();
    about->click();
    EXPECT_EQ(form->AboutWindow(), first);
    EXPECT_EQ(AboutWindowsOpen(), 1);

    first->close();
    Settle();
    // From here `first` must not be used again. The next click has to open a new window.
    EXPECT_EQ(form->AboutWindow(), nullptr);
    EXPECT_EQ(AboutWindowsOpen(), 0);
    about->click();
    EXPECT_EQ(AboutWindowsOpen(), 1);
}

TEST_F(NavigationTest, AboutIsAToolWindowOfItsOwn) {
    Find<QPushButton>("Command6")->click();
    QWidget* about = form->AboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About");
    // With a parent, the window would go when the main window does. The last test here relies on
    // its outliving that window.
    EXPECT_EQ(about->parentWidget(), nullptr);
    EXPECT_EQ(about->windowType(), Qt::Tool);
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The divisions are exact and give 671 by 456.
    EXPECT_EQ(about->size(), QSize(10065 / 15, 6840 / 15));
    EXPECT_TRUE(about->findChildren<QWidget*>().isEmpty()) << "no controls";
    // It is placed at its spot, or moved in so that it stays on the screen.
    EXPECT_TRUE(about->screen()->availableGeometry().contains(about->frameGeometry()));
}

// By default Qt does not let a tool window hold back the quit that follows the last window's
// closing, so this behaviour has to be arranged and can easily be lost.
TEST_F(NavigationTest, AboutStaysOpenAndKeepsTheProgramRunningAfterTheMainWindowCloses) {
    form->show();
    bool runningAfterClose = false;
    bool aboutStillOpen = false;
    // The zero timer puts the clicks inside exec(), where closing a window can end the loop.
    QTimer::singleShot(0, form.get(), [&] {
        Find<QPushButton>("Command6")->click();
        form->close();
        // If closing the form ended the loop, exec() would return before these 200 ms are up and
        // both flags would stay false. Otherwise, closing About here is what lets exec() return 0.
        QTimer::singleShot(200, [&] {
            runningAfterClose = true;
            aboutStillOpen = AboutWindowsOpen() == 1;
            if (QWidget* about = form->AboutWindow())
                about->close();
        });
    });
    QTimer guard;
    guard.setSingleShot(true);
    // If nothing ends the loop, exit code 2 after ten seconds fails the check for 0 instead of
    // hanging the run.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(runningAfterClose);
    EXPECT_TRUE(aboutStillOpen);
    // Closing the form this way brings up one message, unlike E&xit, which adds none.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

} // namespace
} // namespace fernwick::testing

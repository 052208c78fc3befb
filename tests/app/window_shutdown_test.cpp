// Closing the window: the farewell once, "E&xit" without it, Esc from anywhere,
// and a close that arrives while a scan runs.
#include "window_support.h"

#include "LockableComboBox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTableView>

namespace fernwick::testing {
namespace {

using ShutDownTest = WindowTest;

// Looks at one recorded box only. How many boxes were shown is for the caller to check, and it
// must do so with ASSERT before it passes `shown[0]`, because an empty record has no first entry.
void ExpectFarewell(const FakeBoxes::Shown& shown) {
    EXPECT_EQ(shown.text, "Thank You for Using Marrowdale - Fernwick 2.0");
    EXPECT_EQ(shown.title, "QUORVANE SOFTWARE");
    EXPECT_EQ(shown.icon, cMessageBoxes::Icon::Information);
    EXPECT_EQ(shown.buttons, cMessageBoxes::Buttons::Ok);
}

// Runs the application's main loop from `start` until it ends; false when it did
// not end within ten seconds.
bool RunProgram(const std::function<void()>& start) {
    // A zero timer runs `start` from inside the loop below. Called directly, an exit that `start`
    // causes would come before exec() and have no loop to end.
    QTimer::singleShot(0, start);
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 2 marks the timeout, so exec() returns 2 and the comparison with 0 gives false.
    // The guard is a local, so it dies with this call and cannot stop the loop of a later test.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(10000);
    return QApplication::exec() == 0;
}

TEST_F(ShutDownTest, ClosingSaysGoodbyeOnce) {
    form->show();
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    ExpectFarewell(boxes.shown[0]);
    // Closing a window that is already hidden must leave the record at one box.
    form->close();
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ShutDownTest, ASecondCloseWhileTheFarewellIsOpenSaysNothingMore) {
    form->show();
    // This close() is nested in the outer one, which is still on the stack. The hook has to be set
    // before the outer call.
    boxes.whileOpen = [&] { form->close(); };
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ShutDownTest, ClosingEndsTheProgram) {
    EXPECT_TRUE(RunProgram([&] {
        form->show();
        form->close();
    }));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ShutDownTest, ExitEndsTheProgramWithoutAFarewell) {
    EXPECT_TRUE(RunProgram([&] {
        form->show();
        // The about window is asked for first, so that the exit has more than the main window to
        // take down.
        Find<QPushButton>("Command6")->click();
        Find<QPushButton>("Command7")->click();
    }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(form->isVisible());
    // The pointer may be null. No about window and a hidden one both count as gone.
    EXPECT_EQ(form->AboutWindow() ? form->AboutWindow()->isVisible() : false, false);
}

// Esc reaches the window from whichever control holds the focus.
TEST_F(ShutDownTest, EscClosesTheWindowWhereverTheFocusIs) {
    struct Case {
        const char* control;
        int page;
    };
    const Case cases[] = {
        {"Command1", Form1::kStatusPage}, {"Command7", Form1::kStatusPage},  {"Command8", Form1::kScanPage},
        {"ListView2", Form1::kScanPage},  {"ListView1", Form1::kResultPage}, {"Combo1", Form1::kSettingsPage},
        {"List1", Form1::kSettingsPage},  {"Check3", Form1::kSettingsPage},  {"Combo7", Form1::kSettingsPage},
        {"SSTab1", Form1::kStatusPage},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        // The previous case closed its window, so each case starts on a fresh one, with the box
        // record emptied to keep the count of one per control.
        Build();
        ShowAndActivate();
        // The page comes first: a control on a hidden page cannot take the focus.
        form->ShowPage(c.page);
        Find(c.control)->setFocus();
        // Focus arrives through the event loop, hence the wait. ASSERT, because the key click
        // below needs a widget to go to.
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; })) << c.control;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible()) << c.control;
        EXPECT_EQ(boxes.shown.size(), 1u) << c.control;
    }
}

TEST_F(ShutDownTest, EscInAnOpenListClosesOnlyTheList) {
    // Combo1 starts without entries, and a QComboBox with none opens no popup. The two answers
    // serve the two clicks that follow.
    folders.answers = {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")};
    Find<QPushButton>("Command14")->click();
    Find<QPushButton>("Command14")->click();
    ShowAndActivate();
    form->ShowPage(Form1::kSettingsPage);
    auto* path = Find<cLockableComboBox>("Combo1");
    path->setFocus();
    path->showPopup();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    // The popup has to be gone before the second Esc, or that key would not show what Esc does
    // with the list closed.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(boxes.shown.empty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ShutDownTest, OtherKeysDoNotClose) {
    ShowAndActivate();
    // The keys go to the window itself and without modifiers, so F4 here is not Alt+F4, and Return
    // and Space press no focused button.
    for (Qt::Key key : {Qt::Key_Q, Qt::Key_Return, Qt::Key_Space, Qt::Key_F4})
        QTest::keyClick(form.get(), key);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(boxes.shown.empty());
}

// A close that arrives during a scan: the walk is cancelled, the window stays
// until the walk has left the stack, then closes and says goodbye once.
TEST_F(ShutDownTest, ClosingDuringAScanCancelsItAndClosesOnceTheWalkHasUnwound) {
    // Also the yardstick for cancellation: a walk that ran to its end would have counted all 300
    // folders, so a total below that shows it was cut short.
    constexpr int kFolders = 300;
    const Tree tree(kFolders);
    struct Case {
        const char* name;
        bool paused;
        bool byEsc;
    };
    const Case cases[] = {
        {"close box while running", false, false},
        {"Esc while running", false, true},
        {"close box while paused", true, false},
        {"Esc while paused", true, true},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        Build();
        ShowAndActivate();
        cScanDirectories& scanner = form->Scanner();
        scanner.SetStartPath(tree.Root());
        // Captures the loop's `c` by reference, which holds because the scan and the waits of a
        // case end within its iteration.
        const auto closeIt = [&] {
            if (c.byEsc)
                QTest::keyClick(form.get(), Qt::Key_Escape);
            else
                form->close();
        };
        if (c.paused) {
            // The pause is queued for the first chance and the close 50 ms later, so the close
            // meets a walk that is already paused.
            QTimer::singleShot(0, [&] { scanner.PauseScanning(); });
            QTimer::singleShot(50, closeIt);
        } else {
            QTimer::singleShot(0, closeIt);
        }
        // Returns only when the walk is over, so the timers must be queued before it. They fire
        // from the events handled while it runs.
        scanner.BeginScanning();

        EXPECT_LT(scanner.TotalFolders(), kFolders) << c.name << ": the walk was cancelled";
        EXPECT_FALSE(scanner.Scanning() || scanner.Paused()) << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name << ": no farewell while the walk is on the stack";
        // The close is finished from the event loop after the walk has returned, so it shows only
        // once events are handled again.
        EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); })) << c.name;
        EXPECT_EQ(boxes.shown.size(), 1u) << c.name;
        // Another 100 ms of events gives anything still queued the chance to show the window
        // again.
        Settle(100);
        EXPECT_FALSE(form->isVisible()) << c.name << ": the window does not come back";
    }
}

TEST_F(ShutDownTest, ClosingDuringAScanEndsTheProgram) {
    const Tree tree(300);
    cScanDirectories& scanner = form->Scanner();
    scanner.SetStartPath(tree.Root());
    bool walkReturned = false;
    EXPECT_TRUE(RunProgram([&] {
        form->show();
        QTimer::singleShot(0, [&] { form->close(); });
        scanner.BeginScanning();
        // Reached only if the scan returns normally to its caller, so the flag tells an unwound
        // walk from a program that merely ended.
        walkReturned = true;
    }));
    EXPECT_TRUE(walkReturned);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ShutDownTest, ExitDuringAScanEndsTheProgramWithoutAFarewell) {
    const Tree tree(300);
    cScanDirectories& scanner = form->Scanner();
    scanner.SetStartPath(tree.Root());
    EXPECT_TRUE(RunProgram([&] {
        form->show();
        // Queued before the scan starts, so the click lands in the middle of the walk.
        QTimer::singleShot(0, [&] { Find<QPushButton>("Command7")->click(); });
        scanner.BeginScanning();
    }));
    EXPECT_LT(scanner.TotalFolders(), 300);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(settings.values.empty()) << "the aborted scan is not counted";
}

} // namespace
} // namespace fernwick::testing

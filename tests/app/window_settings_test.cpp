// The rules of the Settings page, "Browse ...", and "Include Subdirectories"
// with the "Scan Deepness:" it unlocks.
#include "window_support.h"

#include "LockableComboBox.h"
#include "ScanSettings.h"
#include "Translations.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <map>
#include <string>

namespace fernwick::testing {
namespace {

using SettingsTest = WindowTest;

// Window stands for the palette's Base role, not its Window role, and ButtonFace for Button. White
// is a fixed white whatever the palette. The test's colourOf makes this translation, so a new
// value needs a case there.
enum class Colour { Window, ButtonFace, White };

// Lock and colour are kept together because the rules change both at once: a box that locks also
// turns button-face grey. A box that locked but kept its old colour would fail on the second half.
struct ComboState {
    bool locked;
    Colour colour;
};

// A box of the page set to a value, or (box null) the custom scan, which no
// control shows, turned on or off.
struct Step {
    // The object name of a QCheckBox on the page, or null (kCustomScan) for the custom scan.
    const char* box;
    // Boxes take all three states. For the custom scan just Qt::Checked turns it on, and the other
    // two turn it off.
    Qt::CheckState value;
};
constexpr const char* kCustomScan = nullptr;

// What the rules decide, for the controls they touch.
struct Expected {
    // The defaults are the start-up state: both combos open, Combo7 in plain white, the drive
    // boxes disabled. A case that expects Expected{} therefore says that its steps lead back to
    // the start.
    ComboState combo1{false, Colour::Window};
    ComboState combo7{false, Colour::White};
    bool drivesEnabled = false;
};

// One row of the table: the steps run in their order on a fresh window, and the expectation is
// checked once, after the last of them. The name goes into the failure message.
struct RuleCase {
    const char* name;
    std::vector<Step> steps;
    Expected expected;
};

// Starts from the start-up state and lets the caller change it, so a case names just what differs.
// For example, setting combo7 to {true, ButtonFace} still expects Combo1 open and the drive boxes
// disabled.
Expected With(const std::function<void(Expected&)>& change) {
    Expected e;
    change(e);
    return e;
}

// Two conditions lock Combo1, all drives and a custom scan, and it opens when neither holds. The
// cases that set both and then drop one catch a rule that unlocks without looking at the other.
// Combo7 depends on Check13 alone, and the drive boxes on Check3 alone.
const std::vector<RuleCase>& RuleCases() {
    static const std::vector<RuleCase> cases = {
        {"start-up state", {}, Expected{}},
        {"all drives by type enables the drive boxes and locks the search path",
         {{"Check3", Qt::Checked}},
         With([](Expected& e) {
             e.drivesEnabled = true;
             e.combo1 = {true, Colour::ButtonFace};
         })},
        {"unticking all drives gives the search path back",
         {{"Check3", Qt::Checked}, {"Check3", Qt::Unchecked}},
         Expected{}},
        {"a greyed all-drives box counts as not ticked", {{"Check3", Qt::PartiallyChecked}}, Expected{}},
        {"a custom scan locks the search path", {{kCustomScan, Qt::Checked}}, With([](Expected& e) {
             e.combo1 = {true, Colour::ButtonFace};
         })},
        {"unticking all drives keeps the search path locked for a custom scan",
         {{kCustomScan, Qt::Checked}, {"Check3", Qt::Checked}, {"Check3", Qt::Unchecked}},
         With([](Expected& e) {
             e.combo1 = {true, Colour::ButtonFace};
         })},
        {"all drives keeps the search path locked without a custom scan",
         {{"Check3", Qt::Checked}, {kCustomScan, Qt::Checked}, {kCustomScan, Qt::Unchecked}},
         With([](Expected& e) {
             e.drivesEnabled = true;
             e.combo1 = {true, Colour::ButtonFace};
         })},
        {"no custom scan gives the search path back",
         {{kCustomScan, Qt::Checked}, {kCustomScan, Qt::Unchecked}},
         Expected{}},
        {"no subdirectories locks the depth", {{"Check13", Qt::Unchecked}}, With([](Expected& e) {
             e.combo7 = {true, Colour::ButtonFace};
         })},
        {"a greyed subdirectories box counts as not ticked", {{"Check13", Qt::PartiallyChecked}}, With([](Expected& e) {
             e.combo7 = {true, Colour::ButtonFace};
         })},
        {"subdirectories again unlocks the depth in white",
         {{"Check13", Qt::Unchecked}, {"Check13", Qt::Checked}},
         Expected{}},
    };
    return cases;
}

TEST_F(SettingsTest, RulesKeepTheControlsConsistent) {
    // A copy, since Build() puts a new window in place of this form while colourOf goes on using
    // the palette for the whole loop.
    const QPalette palette = form->palette();
    const auto colourOf = [&](Colour c) {
        switch (c) {
        case Colour::Window: return palette.color(QPalette::Base);
        case Colour::ButtonFace: return palette.color(QPalette::Button);
        // White leaves the switch for the return below it, which also gives the lambda a result on
        // the path after the switch.
        case Colour::White: break;
        }
        return QColor(Qt::white);
    };
    // Looks the box up by name at each call, because the window differs from case to case. EXPECT
    // rather than ASSERT lets one run report each combo and rule that is wrong.
    const auto expectCombo = [&](const char* name, ComboState state, const char* rule) {
        auto* combo = Find<cLockableComboBox>(name);
        EXPECT_EQ(combo->Locked(), state.locked) << rule << ": " << name;
        EXPECT_EQ(combo->BackColor(), colourOf(state.colour)) << rule << ": " << name;
    };
    for (const auto& c : RuleCases()) {
        // A new window for each case, so that no ticks or locks carry over from the case before.
        Build();
        for (const auto& step : c.steps) {
            if (step.box) {
                Find<QCheckBox>(step.box)->setCheckState(step.value);
                continue;
            }
            // The custom scan has no control to click. The whole settings are read, one field is
            // changed and they are set again, so the other fields keep their values while the rule
            // runs.
            ScanSettings fixed = form->FixedScanSettings();
            fixed.customScan = step.value == Qt::Checked;
            form->SetFixedScanSettings(fixed);
        }
        const Expected& e = c.expected;
        expectCombo("Combo1", e.combo1, c.name);
        expectCombo("Combo7", e.combo7, c.name);
        // The five drive boxes must agree with each other. One that the rule forgot fails here
        // under its own name.
        for (const char* drive : {"Check4", "Check5", "Check6", "Check7", "Check8"})
            EXPECT_EQ(Find<QCheckBox>(drive)->isEnabled(), e.drivesEnabled) << c.name << ": " << drive;
    }
}

// Disabling must not clear a choice: ticks made while the boxes were enabled are there again when
// all drives is ticked the next time. Check5 is ticked by the test, while Check4 is ticked from
// the start, so a tick of either origin has to survive.
TEST_F(SettingsTest, DriveBoxesKeepTheirTicksWhileDisabled) {
    auto* all = Find<QCheckBox>("Check3");
    auto* removable = Find<QCheckBox>("Check5");
    all->setCheckState(Qt::Checked);
    removable->setCheckState(Qt::Checked);
    all->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(removable->isEnabled());
    EXPECT_EQ(removable->checkState(), Qt::Checked);
    EXPECT_EQ(Find<QCheckBox>("Check4")->checkState(), Qt::Checked);
}

// The rule table sets states from the program. This goes through a real mouse click on the shown
// page, and checks one drive box and the lock as a sign that the rule ran.
TEST_F(SettingsTest, ClickingAllDrivesRunsItsRule) {
    form->show();
    form->ShowPage(Form1::kSettingsPage);
    auto* all = Find<QCheckBox>("Check3");
    QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_TRUE(Find<QCheckBox>("Check8")->isEnabled());
    EXPECT_TRUE(Find<cLockableComboBox>("Combo1")->Locked());
}

// Letters, the minus and the point are refused one by one as they are typed, so the text stays at
// 12 and negative or fractional depths cannot be entered. The window has to be active for the box
// to get the focus.
TEST_F(SettingsTest, TheDepthBoxTakesWholeNumbersOnly) {
    ShowAndActivate();
    form->ShowPage(Form1::kSettingsPage);
    auto* depth = Find<cLockableComboBox>("Combo7");
    depth->setFocus();
    // Selecting the old text makes the typed digits replace it. Otherwise "12" would be added to
    // the depth that is already there.
    depth->lineEdit()->selectAll();
    QTest::keyClicks(depth, QStringLiteral("12"));
    EXPECT_EQ(depth->currentText(), "12");
    QTest::keyClicks(depth, QStringLiteral("x-."));
    EXPECT_EQ(depth->currentText(), "12");
}

TEST_F(SettingsTest, UntickingSubdirectoriesLocksTheDepth) {
    ShowAndActivate();
    form->ShowPage(Form1::kSettingsPage);
    auto* box = Find<QCheckBox>("Check13");
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    auto* depth = Find<cLockableComboBox>("Combo7");
    depth->setFocus();
    depth->lineEdit()->selectAll();
    // A digit is something the open box would take, so if the text stays at "0" it is the lock
    // that refused it and not the rule about whole numbers.
    QTest::keyClicks(depth, QStringLiteral("7"));
    EXPECT_EQ(depth->currentText(), "0");
}

struct BrowseCase {
    const char* name;
    QString answer;
};

// The answer must arrive whole, both as the current text and as a list entry, whatever its length
// or letters. The lengths are 1 + 258 = 259 and 1 + 700 = 701 characters, one on each side of 260,
// so a cut at that length would show.
TEST_F(SettingsTest, BrowsePutsTheAnswerIntoTheSearchPathAndItsList) {
    const BrowseCase cases[] = {
        {"a folder", QStringLiteral("/srv/data")},
        {"259 characters", QStringLiteral("/") + QString(258, QLatin1Char('a'))},
        {"longer than 260 characters", QStringLiteral("/") + QString(700, QLatin1Char('b'))},
        {"not ASCII", QStringLiteral("/home/moss/Übersicht Ĳssel")},
    };
    for (const auto& c : cases) {
        // Answers gather in the list of a window, so the count of 1 below holds just for a new
        // one.
        Build();
        folders.answers = {c.answer};
        // The recorded titles belong to the fixture and outlive the window, so they are emptied
        // before each case.
        folders.titles.clear();
        Find<QPushButton>("Command14")->click();
        auto* path = Find<cLockableComboBox>("Combo1");
        EXPECT_EQ(path->currentText(), c.answer) << c.name;
        ASSERT_EQ(path->count(), 1) << c.name;
        EXPECT_EQ(path->itemText(0), c.answer) << c.name;
        EXPECT_EQ(folders.titles, std::vector<QString>{"Select Directory"}) << c.name;
    }
}

TEST_F(SettingsTest, ACancelledBrowseLeavesTheSearchPathAsItWas) {
    // An empty search path scans the whole file system: a dialog the user
    // backed out of must not widen the next scan to that.
    auto* path = Find<cLockableComboBox>("Combo1");
    // The path must not be empty at the start, or the comparison after the click could not tell
    // "left alone" from "cleared".
    const QString before = path->currentText();
    ASSERT_FALSE(before.isEmpty());
    // A null string is how the dialog reports that the user cancelled.
    folders.answers = {QString()};
    Find<QPushButton>("Command14")->click();
    EXPECT_EQ(path->currentText(), before);
    EXPECT_EQ(path->count(), 0);
}

// The list is a plain record of the answers: a repeated folder is added again and not merged with
// the entry that is there.
TEST_F(SettingsTest, BrowsingTheSameFolderTwiceListsItTwice) {
    folders.answers = {QStringLiteral("/srv/data"), QStringLiteral("/srv/data")};
    auto* browse = Find<QPushButton>("Command14");
    browse->click();
    browse->click();
    auto* path = Find<cLockableComboBox>("Combo1");
    EXPECT_EQ(path->currentText(), "/srv/data");
    ASSERT_EQ(path->count(), 2);
    EXPECT_EQ(path->itemText(0), "/srv/data");
    EXPECT_EQ(path->itemText(1), "/srv/data");
}

TEST_F(SettingsTest, BrowseListKeepsEveryAnswerInOrder) {
    // One answer per dialog, taken in order: a folder, a cancel, a folder. The cancel in the
    // middle must neither add an entry nor stop the third answer from coming after the first.
    folders.answers = {QStringLiteral("/a"), QString(), QStringLiteral("/b")};
    auto* browse = Find<QPushButton>("Command14");
    for (int i = 0; i < 3; ++i)
        browse->click();
    auto* path = Find<cLockableComboBox>("Combo1");
    EXPECT_EQ(path->currentText(), "/b");
    ASSERT_EQ(path->count(), 2) << "the cancelled dialog adds nothing";
    EXPECT_EQ(path->itemText(0), "/a");
    EXPECT_EQ(path->itemText(1), "/b");
}

// The text in the box decides where the dialog opens. A leading ~ is expanded to the home folder,
// so with this HOME on a Unix system "~/Downloads" becomes /home/moss/Downloads, and an empty box
// passes on an empty start.
TEST_F(SettingsTest, BrowseOpensAtTheSearchPath) {
    const ScopedEnv home("HOME", "/home/moss");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/srv/data"), QDir::toNativeSeparators(QStringLiteral("/srv/data"))},
        {QStringLiteral("~/Downloads"), QDir::toNativeSeparators(QDir::homePath() + "/Downloads")},
        {QString(), QString()},
    };
    for (const auto& [typed, start] : cases) {
        Find<cLockableComboBox>("Combo1")->setEditText(typed);
        // One window serves the three cases, so the recorded starts are emptied to leave just the
        // one of this click.
        folders.starts.clear();
        Find<QPushButton>("Command14")->click();
        EXPECT_EQ(folders.starts, std::vector<QString>{start}) << typed.toStdString();
    }
}

// The lock keeps the user from typing and picking, while text set by the program goes through.
// Browse relies on that, and the box must still be locked afterwards.
TEST_F(SettingsTest, BrowseChangesTheSearchPathEvenWhileItIsLocked) {
    Find<QCheckBox>("Check3")->setCheckState(Qt::Checked);
    folders.answers = {QStringLiteral("/mnt/usb")};
    Find<QPushButton>("Command14")->click();
    auto* path = Find<cLockableComboBox>("Combo1");
    EXPECT_EQ(path->currentText(), "/mnt/usb");
    EXPECT_TRUE(path->Locked());
}

// The lock itself, on boxes of both kinds.
TEST(LockableComboBox, LockedEditableBoxRefusesTypingAndItsListButTakesTheProgramsText) {
    cLockableComboBox box;
    box.setEditable(true);
    box.addItems({QStringLiteral("one"), QStringLiteral("two")});
    box.show();
    box.SetLocked(true);
    box.setFocus();
    box.lineEdit()->selectAll();
    QTest::keyClicks(&box, QStringLiteral("typed"));
    // The first item became current when the items were added, so "one" is what the refused typing
    // must leave.
    EXPECT_EQ(box.currentText(), "one");
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.currentIndex(), 0);
    // Opened from the program, since this is the call that the arrow button and the keys end in. A
    // locked box must ignore it.
    box.showPopup();
    EXPECT_FALSE(box.view()->isVisible());
    box.setEditText(QStringLiteral("set by the program"));
    EXPECT_EQ(box.currentText(), "set by the program");

    // After unlocking the same keys must work, which also shows that they reached the box before
    // and that the lock was what held them back.
    box.SetLocked(false);
    box.lineEdit()->selectAll();
    QTest::keyClicks(&box, QStringLiteral("typed"));
    EXPECT_EQ(box.currentText(), "typed");
}

// A box that is not editable can be changed by keys alone: Down would pick index 1, "g" would find
// gamma at 2 and End would go to 2. All three have to leave index 0.
TEST(LockableComboBox, LockedListRefusesKeysThatPick) {
    cLockableComboBox box;
    box.addItems({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    box.show();
    box.SetLocked(true);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    QTest::keyClicks(&box, QStringLiteral("g"));
    QTest::keyClick(&box, Qt::Key_End);
    EXPECT_EQ(box.currentIndex(), 0);
    box.showPopup();
    EXPECT_FALSE(box.view()->isVisible());

    box.SetLocked(false);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.currentIndex(), 1);
}

} // namespace
} // namespace fernwick::testing

namespace fernwick::testing {
namespace {

class ProtectedPlacesTest : public WindowTest {};

// One test in three rounds that build on each other: cancel, edit, empty. Having no answer and
// having an empty answer differ: the first stores nothing and keeps the defaults, the second
// stores a list without entries.
TEST_F(ProtectedPlacesTest, TheListIsShownEditedAndKeptPerUser) {
    const std::string defaults = ProtectedPlaces::SystemDefaults().Text();
    auto* button = Find<QPushButton>("ProtectedPlacesButton");
    ASSERT_NE(button, nullptr);

    // Cancelled: nothing is stored, the system's own folders stay.
    button->click();
    ASSERT_EQ(places.asked.size(), 1u);
    EXPECT_EQ(places.asked[0].text.toStdString(), defaults) << "nothing stored yet: the system's own folders";
    EXPECT_EQ(places.asked[0].defaults.toStdString(), defaults);
    EXPECT_EQ(settings.writes, 0);

    // Edited: kept, and shown so the next time.
    places.answer = QStringLiteral("/usr\n  /srv/keep \n\n!/usr/local\n");
    button->click();
    EXPECT_EQ(settings.values["ProtectedPlaces/List"], "/usr\n/srv/keep\n!/usr/local\n");
    button->click();
    EXPECT_EQ(places.asked.back().text, "/usr\n/srv/keep\n!/usr/local\n");

    // Emptied: nothing is protected, and it stays so.
    places.answer = QString();
    button->click();
    // Read back through the loader and not from the raw value, because the loader is what must
    // tell an emptied list from one that was never stored.
    EXPECT_TRUE(LoadProtectedPlaces(settings).Entries().empty());
    EXPECT_TRUE(boxes.shown.empty());
}

// The message has to carry the reason that the settings gave for the failed write, and it is shown
// once.
TEST_F(ProtectedPlacesTest, AListThatCannotBeKeptIsReported) {
    settings.failWrites = QStringLiteral("it is a link, which is not followed");
    places.answer = QStringLiteral("/usr\n");
    Find<QPushButton>("ProtectedPlacesButton")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("The protected places could not be saved"));
    EXPECT_TRUE(boxes.shown[0].text.contains("it is a link"));
}

} // namespace
} // namespace fernwick::testing

namespace fernwick::testing {
namespace {

// The tests below build a second window on the fixture's same settings, which is how they act out
// a restart.
class RememberedSettingsTest : public WindowTest {};

// Every choice of the page, changed, survives closing the window and opening
// it again.
TEST_F(RememberedSettingsTest, ThePageComesBackAsTheUserLeftIt) {
    // change and holds look their controls up at each call. They run on two different windows, and
    // a pointer kept from the first would dangle after Build().
    struct Choice {
        const char* what;
        std::function<void()> change;
        std::function<bool()> holds;
    };
    const Choice choices[] = {
        {"search path", [&] { Find<QComboBox>("Combo1")->setEditText("/srv/data, \"old\""); },
         [&] { return Find<QComboBox>("Combo1")->currentText() == "/srv/data, \"old\""; }},
        {"pattern list entry", [&] { Find<QListWidget>("List1")->setCurrentRow(4); },
         [&] { return Find<QListWidget>("List1")->currentRow() == 4; }},
        {"drive kinds",
         [&] {
             Find<QCheckBox>("Check4")->setChecked(false);
             Find<QCheckBox>("Check7")->setChecked(true);
         },
         [&] { return !Find<QCheckBox>("Check4")->isChecked() && Find<QCheckBox>("Check7")->isChecked(); }},
        {"sub-folders", [&] { Find<QCheckBox>("Check13")->setChecked(false); },
         [&] { return !Find<QCheckBox>("Check13")->isChecked(); }},
        {"depth", [&] { Find<QComboBox>("Combo7")->setEditText("3"); },
         [&] { return Find<QComboBox>("Combo7")->currentText() == "3"; }},
        {"days", [&] { Find<QSpinBox>("KeepDaysBox")->setValue(14); },
         [&] { return Find<QSpinBox>("KeepDaysBox")->value() == 14; }},
        {"threads", [&] { Find<QComboBox>("ThreadsBox")->setCurrentIndex(6); },
         [&] { return Find<QComboBox>("ThreadsBox")->currentText() == "6"; }},
    };
    // Each choice must be false before it is changed. A value that equals the default would pass
    // after the restart even if it had never been stored.
    for (const auto& c : choices) {
        EXPECT_FALSE(c.holds()) << c.what << " already holds at start-up";
        c.change();
    }
    form->close();
    Build();
    for (const auto& c : choices)
        EXPECT_TRUE(c.holds()) << c.what;
}

TEST_F(RememberedSettingsTest, ExcludedFoldersAndDaysReachTheScanner) {
    QTemporaryDir dir;
    // One excluded folder exists and the other does not. Both must reach the scanner, so a folder
    // that is missing at the moment is not dropped from the list.
    QDir(dir.path()).mkpath("keep/out");
    places.answer = QStringLiteral("  %1/keep/out \n\n/never/there\n").arg(dir.path());
    Find<QPushButton>("ExcludedFoldersButton")->click();
    ASSERT_EQ(places.asked.size(), 1u);
    EXPECT_EQ(places.asked[0].list, cPlacesEditor::List::Excluded);
    EXPECT_TRUE(places.asked[0].text.isEmpty()) << "none until the user stores some";
    Find<QSpinBox>("KeepDaysBox")->setValue(30);
    // The search path is set to the small temporary folder before Command8 starts the scan, which
    // keeps the scan short.
    Find<QComboBox>("Combo1")->setEditText(dir.path());
    Find<QPushButton>("Command8")->click();
    // The scanner holds paths as encoded bytes and not as QString, so the expectation is encoded
    // in the same way.
    const std::vector<std::string> excluded = {QFile::encodeName(dir.path() + "/keep/out").toStdString(),
                                               "/never/there"};
    EXPECT_EQ(form->Scanner().ExcludedFolders(), excluded);
    EXPECT_EQ(form->Scanner().KeepRecentDays(), 30);

    // Kept for the next run, and shown for editing again.
    Build();
    Find<QPushButton>("ExcludedFoldersButton")->click();
    EXPECT_EQ(places.asked.back().text, QStringLiteral("%1/keep/out\n/never/there\n").arg(dir.path()));
}

// Filters remembered from an earlier run act visibly: a line at the foot of
// the Scan and the Result page's list says which are in force, and goes with
// the last of them.
TEST_F(RememberedSettingsTest, FiltersInForceAreNamedOnTheScanAndResultPages) {
    // No trees that a tool manages: the user emptied their list.
    settings.values = {{"Scan/ManagedTrees", "\n"}};
    Build();
    const char* const pages[][2] = {{"ScanFilterNotice", "ListView2"}, {"ResultFilterNotice", "ListView1"}};
    // The geometry of each list while no filter is in force, to compare with once the last filter
    // has gone.
    std::map<std::string, QRect> whole;
    for (const auto& [notice, list] : pages) {
        EXPECT_TRUE(Find<QLabel>(notice)->isHidden()) << "no filter at first";
        whole[list] = Find(list)->geometry();
    }
    // Checks both pages for the same line. An empty line means a hidden label and a list back at
    // its full size. isHidden() is used because the window is not shown here, so isVisible() would
    // be false in either case.
    const auto says = [&](const QString& line) {
        for (const auto& [notice, list] : pages) {
            SCOPED_TRACE(notice);
            auto* label = Find<QLabel>(notice);
            EXPECT_EQ(label->isHidden(), line.isEmpty());
            if (line.isEmpty()) {
                EXPECT_EQ(Find(list)->geometry(), whole[list]) << "the list whole again";
                continue;
            }
            EXPECT_EQ(label->text(), line);
            EXPECT_EQ(label->accessibleName(), "Filters in force");
            EXPECT_EQ(label->accessibleDescription(), line);
        }
    };

    // Stored values are read when a window is built, so they are set first. The emptied managed
    // list is stored again, or its defaults would add a part to the line.
    settings.values = {
        {"Scan/ExcludedFolders", "/srv/a\n/srv/b\n"}, {"Scan/KeepRecentDays", "7"}, {"Scan/ManagedTrees", "\n"}};
    Build();
    says("Left out: 2 excluded folders, files changed in the last 7 days");
    // The wording follows the count: 7 gives "the last 7 days", 1 gives "the last day", and 0
    // turns the filter off and takes its part out of the line.
    Find<QSpinBox>("KeepDaysBox")->setValue(1);
    says("Left out: 2 excluded folders, files changed in the last day");
    Find<QSpinBox>("KeepDaysBox")->setValue(0);
    says("Left out: 2 excluded folders");
    places.answer = QStringLiteral("/srv/a\n");
    Find<QPushButton>("ExcludedFoldersButton")->click();
    says("Left out: 1 excluded folder");
    places.answer = QString();
    Find<QPushButton>("ExcludedFoldersButton")->click();
    says(QString());
    Find<QSpinBox>("KeepDaysBox")->setValue(30);
    says("Left out: files changed in the last 30 days");
}

// "Managed Folders ...": the trees that a tool manages, the defaults until the
// user changes them, stored as the other lists are, with the defaults to go
// back to; they reach the scanner and the line under the lists names them.
TEST_F(RememberedSettingsTest, ManagedTreesAreEditedStoredAndNamedUnderTheLists) {
    const ManagedTrees defaults = ManagedTrees::Defaults();
    const QString defaultText = QString::fromStdString(defaults.Text());
    // Looked up at each use, since the label belongs to the window and Build() replaces that twice
    // below.
    const auto notice = [&] { return Find<QLabel>("ScanFilterNotice"); };
    // A longer list is shown as its size and the first three entries, then "...". The short lists
    // further down are named in full, with "a tool" for a single entry.
    const QString many =
        QStringLiteral("Left out: %1 folders managed by tools (%2, %3, %4, ...)")
            .arg(defaults.Entries().size())
            .arg(QString::fromStdString(defaults.Entries()[0]), QString::fromStdString(defaults.Entries()[1]),
                 QString::fromStdString(defaults.Entries()[2]));
    EXPECT_EQ(notice()->text(), many) << "the defaults at first";
    EXPECT_EQ(Find<QLabel>("ResultFilterNotice")->text(), many);
    Find<QPushButton>("Command8")->click();
    EXPECT_EQ(form->Scanner().ManagedTreesLeftOut(), defaults);

    // No value stands for Cancel, while the empty string used further down means a list that the
    // user emptied.
    places.answer = std::nullopt;
    Find<QPushButton>("ManagedTreesButton")->click();
    ASSERT_EQ(places.asked.size(), 1u);
    EXPECT_EQ(places.asked[0].list, cPlacesEditor::List::Managed);
    EXPECT_EQ(places.asked[0].text, defaultText);
    EXPECT_EQ(places.asked[0].defaults, defaultText) << "Restore Defaults";
    EXPECT_TRUE(settings.values.find("Scan/ManagedTrees") == settings.values.end()) << "cancelled: nothing stored";

    places.answer = QStringLiteral(" node_modules \n\n~/.m2\n");
    Find<QPushButton>("ManagedTreesButton")->click();
    EXPECT_EQ(notice()->text(), "Left out: 2 folders managed by tools (node_modules, ~/.m2)");
    Find<QPushButton>("Command8")->click();
    EXPECT_EQ(form->Scanner().ManagedTreesLeftOut(), ManagedTrees({"node_modules", "~/.m2"}));
    places.answer = QStringLiteral(".git\n");
    Find<QPushButton>("ManagedTreesButton")->click();
    EXPECT_EQ(notice()->text(), "Left out: 1 folder managed by a tool (.git)");

    // Kept for the next run; an emptied list stays empty.
    Build();
    Find<QPushButton>("ManagedTreesButton")->click();
    EXPECT_EQ(places.asked.back().text, QStringLiteral(".git\n"));
    places.answer = QString();
    Find<QPushButton>("ManagedTreesButton")->click();
    EXPECT_TRUE(notice()->isHidden());
    Build();
    EXPECT_TRUE(notice()->isHidden());
    Find<QPushButton>("Command8")->click();
    EXPECT_TRUE(form->Scanner().ManagedTreesLeftOut().Empty());
    // And the defaults come back as the editor's "Restore Defaults" gives them.
    places.answer = places.asked.back().defaults;
    Find<QPushButton>("ManagedTreesButton")->click();
    EXPECT_EQ(notice()->text(), many);
}

// The line sits in the list's place, on one line that shows whole, in both
// languages, and covers no other control of its page.
TEST_F(RememberedSettingsTest, TheFilterLineFitsItsPage) {
    // Twelve folders and four-digit days make the line long, and the managed trees add their
    // defaults because nothing is stored for them.
    std::string folders;
    for (int i = 0; i < 12; ++i)
        folders += "/srv/f" + std::to_string(i) + "\n";
    settings.values = {{"Scan/ExcludedFolders", QString::fromStdString(folders)}, {"Scan/KeepRecentDays", "9999"}};
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("fernwick"), QStringLiteral("_"),
                            QLatin1String(kCatalogueFolder)));
    // English goes first, because the translator stays installed from the second pass until the
    // end of the test.
    for (const bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        if (inGerman) {
            ASSERT_TRUE(QCoreApplication::installTranslator(&german));
        }
        Build();
        form->show();
        for (const auto& [page, name] :
             {std::pair{Form1::kScanPage, "ScanFilterNotice"}, std::pair{Form1::kResultPage, "ResultFilterNotice"}}) {
            form->ShowPage(page);
            auto* notice = Find<QLabel>(name);
            ASSERT_TRUE(notice->isVisible()) << name;
            // A label smaller than its size hint would cut its text off.
            EXPECT_LE(notice->sizeHint().width(), notice->width()) << notice->text().toStdString();
            EXPECT_LE(notice->sizeHint().height(), notice->height()) << notice->text().toStdString();
            QWidget* container = notice->parentWidget();
            EXPECT_TRUE(container->rect().contains(notice->geometry())) << name;
            // Only direct children are compared: their geometry is measured in the same container
            // as the notice's, so the rectangles can be tested against each other. Hidden ones
            // take up no room.
            for (QWidget* other : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != notice && !other->isHidden()) {
                    EXPECT_FALSE(other->geometry().intersects(notice->geometry()))
                        << name << " covers " << other->objectName().toStdString();
                }
            }
        }
        form->close();
    }
    // The translator is a local object and the application is shared, so it is taken out before
    // later tests build their windows in English.
    QCoreApplication::removeTranslator(&german);
}

TEST_F(RememberedSettingsTest, StoredValuesThatMakeNoSenseLeaveTheDefaults) {
    // Each value is wrong in its own way: an entry the list lacks, a stray letter after a digit,
    // words for a yes or no and for a number, a negative depth, and 17 threads. Each setting falls
    // back by itself to its default.
    settings.values = {{"Scan/PatternEntry", "*.nothing-like-it"},
                       {"Scan/DriveKinds", "1x"},
                       {"Scan/Subfolders", "maybe"},
                       {"Scan/Depth", "-4"},
                       {"Scan/KeepRecentDays", "many"},
                       {"Scan/Threads", "17"}};
    Build();
    auto* list = Find<QListWidget>("List1");
    // The default entry depends on the system: row 17 on Windows, the last row elsewhere.
    EXPECT_EQ(list->currentRow(), OnWindows() ? 17 : list->count() - 1) << "the system's default entry";
    EXPECT_TRUE(Find<QCheckBox>("Check4")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("Check13")->isChecked());
    EXPECT_EQ(Find<QComboBox>("Combo7")->currentText(), "0");
    EXPECT_EQ(Find<QSpinBox>("KeepDaysBox")->value(), 0);
    EXPECT_EQ(Find<QComboBox>("ThreadsBox")->currentText(), "Automatic");
}

// The number of threads chosen is the scanner's at the next scan, stored in
// the section of the scan settings, and again the scanner's after a restart.
TEST_F(RememberedSettingsTest, TheThreadsChosenReachTheScanner) {
    QTemporaryDir dir;
    struct Case {
        int entry;
        const char* stored;
        int32_t threads;
    };
    // Entry, stored text and thread count agree because entry 0 is Automatic and entry n stands
    // for n threads. Zero comes last, so that going back to Automatic has to overwrite the stored
    // 16.
    const Case cases[] = {{1, "1", 1}, {4, "4", 4}, {16, "16", 16}, {0, "0", 0}};
    for (const auto& c : cases) {
        Find<QComboBox>("ThreadsBox")->setCurrentIndex(c.entry);
        Find<QComboBox>("Combo1")->setEditText(dir.path());
        Find<QPushButton>("Command8")->click();
        EXPECT_EQ(form->Scanner().Threads(), c.threads) << c.stored;
        EXPECT_EQ(settings.values["Scan/Threads"], c.stored);

        // A new window's scanner starts at Automatic until the page says more.
        form->close();
        Build();
        // The new scanner must not know the number yet. Otherwise the check after the scan could
        // not show that it came from the stored choice by way of the page.
        ASSERT_EQ(form->Scanner().Threads(), 0);
        Find<QComboBox>("Combo1")->setEditText(dir.path());
        Find<QPushButton>("Command8")->click();
        EXPECT_EQ(form->Scanner().Threads(), c.threads) << c.stored << " after a restart";
    }
}

// Alt+H goes to the threads' box, where the arrow keys choose.
TEST_F(RememberedSettingsTest, TheThreadsAreChosenWithTheKeyboard) {
    ShowAndActivate();
    form->ShowPage(Form1::kSettingsPage);
    QTest::keyClick(form.get(), Qt::Key_H, Qt::AltModifier);
    auto* threads = Find<QComboBox>("ThreadsBox");
    // The focus may arrive after the key event has returned, so the test waits for it before it
    // sends the arrows.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == threads; }));
    QTest::keyClick(threads, Qt::Key_Down);
    QTest::keyClick(threads, Qt::Key_Down);
    // Two steps down from Automatic, entry 0, give entry 2.
    EXPECT_EQ(threads->currentText(), "2");
    Find<QPushButton>("Command8")->click();
    EXPECT_EQ(form->Scanner().Threads(), 2);
}

} // namespace
} // namespace fernwick::testing

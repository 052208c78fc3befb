// The window as the user sees it: every named control in its place with its
// caption, nothing cut off, nothing on top of anything else, and the hidden
// settings never drawn.
#include "window_support.h"

#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QTableView>

namespace fernwick::testing {
namespace {

using LayoutTest = WindowTest;

// Holds the window that the fixture builds to tables of expected names, captions, columns and
// places, and to rules for whatever controls a page shows. Places are in twips, 15 to a pixel at
// 96 dpi; integer division turns them into pixels here, so a value that is no multiple of 15 loses
// its fraction. The rule tests show the form before they go from page to page, since Qt calls a
// control visible only when its whole chain of parents is shown.
QRect Twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

// Exactly one hit among all descendants is asked for, so a missing control and a name used twice
// both fail. The kind is tested with inherits, which accepts subclasses: a cPicture passes as a
// QWidget.
TEST_F(LayoutTest, EveryNamedControlExistsWithItsKind) {
    struct Case {
        const char* name;
        const char* kind;
    };
    const Case cases[] = {
        {"Picture1", "QWidget"},      {"Picture2", "QWidget"},       {"Label1", "QLabel"},
        {"Label2_0", "QLabel"},       {"SSTab1", "QTabWidget"},      {"StatusBar1", "QWidget"},
        {"Command1", "QPushButton"},  {"Command2", "QPushButton"},   {"Command3", "QPushButton"},
        {"Command4", "QPushButton"},  {"Command6", "QPushButton"},   {"Command7", "QPushButton"},
        {"Command8", "QPushButton"},  {"Command9", "QPushButton"},   {"Command10", "QPushButton"},
        {"Command11", "QPushButton"}, {"Command12", "QPushButton"},  {"Command13", "QPushButton"},
        {"Command14", "QPushButton"}, {"UndoButton", "QPushButton"}, {"MoveToTrashCheck", "QCheckBox"},
        {"Label6_0", "QLabel"},       {"Label8", "QLabel"},          {"Label10", "QLabel"},
        {"Label15", "QLabel"},        {"Label24", "QLabel"},         {"Label30", "QLabel"},
        {"Label31", "QLabel"},        {"Label14", "QLabel"},         {"Label12", "QLabel"},
        {"ListView1", "QTableView"},  {"ListView2", "QTableView"},   {"FindPath", "QLabel"},
        {"NUMFOLDERS", "QLabel"},     {"NUMFILES", "QLabel"},        {"Combo1", "QComboBox"},
        {"List1", "QListWidget"},     {"Check3", "QCheckBox"},       {"Check4", "QCheckBox"},
        {"Check5", "QCheckBox"},      {"Check6", "QCheckBox"},       {"Check7", "QCheckBox"},
        {"Check8", "QCheckBox"},      {"Check13", "QCheckBox"},      {"Combo7", "QComboBox"},
        {"Text3", "QPlainTextEdit"},  {"ThreadsBox", "QComboBox"},
    };
    for (const auto& c : cases) {
        const QList<QWidget*> found = form->findChildren<QWidget*>(QLatin1String(c.name));
        // An assertion, not an expectation, because the next line takes found[0], which an empty
        // list does not have.
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_TRUE(found[0]->inherits(c.kind)) << c.name << " is a " << found[0]->metaObject()->className();
    }
    EXPECT_EQ(form->objectName(), "Form1");
}

TEST_F(LayoutTest, CaptionsAndToolTips) {
    struct Case {
        const char* name;
        const char* caption;
        const char* toolTip;
    };
    // An empty tool tip is a demand too: a control that gains one fails until its row is changed.
    // Captions are compared with their ampersands, which fixes the access key along with the
    // wording.
    const Case cases[] = {
        {"Command1", "&Status", "Show Status"},
        {"Command2", "S&can", "Start Scan Now"},
        {"Command3", "&Results", "View Results"},
        {"Command4", "Se&ttings", "Settings"},
        {"Command6", "&About", "About Fernwick"},
        {"Command7", "E&xit", "Exit to Windows"},
        {"Command8", "Sca&n", ""},
        {"Command9", "St&op", ""},
        {"Command10", "N&ext", ""},
        {"Command11", "Se&lect All", ""},
        {"Command12", "Re&move Selected", ""},
        {"Command13", "&Finish", ""},
        {"Command14", "Browse ...", ""},
        {"UndoButton", "&Undo Last Removal", "Moves the files of the last removal back from the Trash"},
        {"ExcludedFoldersButton", "Excluded Folders ...", "Folders a scan never enters"},
        {"MoveToTrashCheck", "Move removed files to the Trash",
         "Removed files go to the Trash, from where they can be restored"},
        {"Check3", "Scan All Drives by Type", ""},
        {"Check4", "Include Hard Disk Drives", ""},
        {"Check5", "Include Removable Drives", ""},
        {"Check6", "Include CD-Rom Drives", ""},
        {"Check7", "Include Network Drives", ""},
        {"Check8", "Include RAM-Disk Drives", ""},
        {"Check13", "Include Subdirectories", ""},
        {"Label1", "QUORVANE SOFTWARE", ""},
        {"Label2_0", "Fernwick 2.0", ""},
        {"Label15", "Open List", "Open Objects Removed List"},
    };
    for (const auto& c : cases) {
        QWidget* control = Find(c.name);
        ASSERT_NE(control, nullptr);
        // Labels and buttons share no base class with a text(), but both have a text property, so
        // one loop reads them all through the meta-object.
        const QString caption = control->property("text").toString();
        EXPECT_EQ(caption, c.caption) << c.name;
        EXPECT_EQ(control->toolTip(), c.toolTip) << c.name;
    }
    EXPECT_EQ(form->windowTitle(), "Quorvane Software - Fernwick 2.0");
}

// The threads' box is labelled like the other settings, with an access key
// that no other control shown with it takes.
TEST_F(LayoutTest, TheThreadsBoxHasACaptionAndAnAccessKeyOfItsOwn) {
    auto* threads = Find<QComboBox>("ThreadsBox");
    EXPECT_EQ(
        threads->toolTip(),
        "Threads that read folders ahead of the scan; Automatic picks by the number of cores and the kind of disk");
    QLabel* caption = nullptr;
    // The label is found by its buddy, not by a name: the buddy is what lets the access key in a
    // label move the focus to the box.
    for (QLabel* label : form->findChildren<QLabel*>())
        if (label->buddy() == threads)
            caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "T&hreads:");
    // One row for Automatic and one for each number from 1 to kMaxThreads. Row and item data are
    // equal, so the data 0 stands for Automatic.
    ASSERT_EQ(threads->count(), cScanDirectories::kMaxThreads + 1);
    EXPECT_EQ(threads->itemText(0), "Automatic");
    for (int i = 0; i < threads->count(); ++i) {
        EXPECT_EQ(threads->itemData(i).toInt(), i);
        if (i > 0) {
            EXPECT_EQ(threads->itemText(i), QString::number(i));
        }
    }
    EXPECT_EQ(threads->currentIndex(), 0) << "Automatic until the user picks a number";
}

// On every page the keys of the controls shown (buttons, boxes, the captions
// of fields) are all different, so that each reaches one control.
TEST_F(LayoutTest, NoTwoControlsShownTogetherShareAnAccessKey) {
    form->show();
    for (int page = 0; page < Form1::kPageCount; ++page) {
        form->ShowPage(page);
        // A new map for each page, since two pages are not shown together and may use the same
        // key. Controls that stay visible from page to page are entered anew, and so are checked
        // against each page's own.
        std::map<QChar, QString> taken;
        for (QWidget* control : form->findChildren<QWidget*>()) {
            if (!control->isVisible())
                continue;
            // Stays empty for a widget that is neither a button nor a label with a buddy; a label
            // without one has no control to lead to.
            QString caption;
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                caption = button->text();
            else if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
                caption = label->text();
            const QChar key = AccessKey(caption);
            if (key.isNull())
                continue;
            // When the key is taken, emplace keeps the first entry and points at it, so the
            // message can name both captions. "S&can" and "Sca&n" may share a page, as their keys
            // are c and n.
            const auto [at, added] = taken.emplace(key, caption);
            EXPECT_TRUE(added) << "page " << page << ": " << caption.toStdString() << " and "
                               << at->second.toStdString();
        }
    }
}

TEST_F(LayoutTest, ListColumns) {
    struct Case {
        const char* view;
        QStringList headers;
        std::vector<int> widthsTwips;
    };
    const Case cases[] = {
        {"ListView1", {"Size[b]", "File Name", "Path", "Pattern"}, {1500, 3000, 6000, 1500}},
        {"ListView2", {"File Name", "Size (b)", "Path"}, {3000, 1500, 6000}},
    };
    for (const auto& c : cases) {
        auto* view = Find<QTableView>(c.view);
        ASSERT_EQ(view->model()->columnCount(), c.headers.size()) << c.view;
        for (int i = 0; i < c.headers.size(); ++i) {
            EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal).toString(), c.headers[i]) << c.view;
            // The table's twips become pixels here: 1500, 3000 and 6000 give 100, 200 and 400.
            EXPECT_EQ(view->columnWidth(i), c.widthsTwips[static_cast<std::size_t>(i)] / 15) << c.view;
        }
    }
    const auto sizeAlignment =
        Find<QTableView>("ListView2")->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole);
    EXPECT_TRUE(sizeAlignment.value<Qt::Alignment>() & Qt::AlignRight);
}

TEST_F(LayoutTest, WindowIsFixedInSizeWithAMinimiseButtonOnly) {
    // 9750 by 6045 twips make 650 by 403 pixels. Equal minimum and maximum sizes are what keeps
    // the user from resizing the window.
    EXPECT_EQ(form->size(), QSize(9750 / 15, 6045 / 15));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowIcon().isNull());
    form->show();
    const QRect screen = form->screen()->availableGeometry();
    // The centres are whole pixels, so odd and even sizes can differ by rounding; a distance of 2
    // allows one pixel each in x and y.
    EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2) << "centred";
    // On a screen that holds it the form does not scroll: it shows whole, as
    // designed.
    auto* scroller = Find<QScrollArea>("Scroller");
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    // A viewport as large as the canvas leaves nothing to scroll to. The status bar lies below the
    // scroller: of the 403 pixels of height the scroller has 386 and the bar 17.
    EXPECT_EQ(scroller->viewport()->size(), Find("Canvas")->size());
    EXPECT_EQ(scroller->geometry(), Twips(0, 0, 9750, 6045 - 255));
}

// Places given in twips, relative to the control that holds them (the page
// control for page contents), as the window was designed.
TEST_F(LayoutTest, ControlsSitWhereTheyWereDesigned) {
    form->show();
    struct Case {
        const char* name;
        QRect place;
        const char* relativeTo;
    };
    // Sums are left unreduced: 3000 and 1200 are the page control's own corner, tested after the
    // loop, and the other terms lead on to the control inside it. Check4 comes to 6975 by 2205
    // twips, which is 465 by 147 pixels, and Check8, four rows of 300 lower, to 227 down. List1
    // runs from 280 down to 339, short of MoveToTrashCheck at 348.
    const Case cases[] = {
        {"Picture2", Twips(-120, 0, 11175, 975), "Form1"},
        {"Picture1", Twips(120, 1080, 2595, 4575), "Form1"},
        {"Label2_0", Twips(720, 360, 3855, 495), "Picture2"},
        {"Command1", Twips(75, 120, 2415, 375), "Picture1"},
        {"Command2", Twips(75, 645, 2415, 375), "Picture1"},
        {"Command3", Twips(75, 1170, 2415, 375), "Picture1"},
        {"Command4", Twips(75, 1695, 2415, 375), "Picture1"},
        {"Command6", Twips(75, 2295, 2415, 375), "Picture1"},
        {"Command7", Twips(75, 2835, 2415, 375), "Picture1"},
        {"StatusBar1", Twips(0, 6045 - 255, 9750, 255), "Form1"},
        {"ListView2", Twips(120, 480, 6405, 2445), "SSTab1"},
        {"Command8", Twips(120, 4080, 1815, 375), "SSTab1"},
        {"Command9", Twips(2040, 4080, 1815, 375), "SSTab1"},
        {"Command10", Twips(4680, 4080, 1815, 375), "SSTab1"},
        {"ListView1", Twips(120, 480, 6405, 3525), "SSTab1"},
        {"Command11", Twips(120, 4080, 1575, 375), "SSTab1"},
        {"Command12", Twips(1800, 4080, 1575, 375), "SSTab1"},
        {"Command13", Twips(5160, 4080, 1335, 375), "SSTab1"},
        {"Text3", Twips(120, 480, 6375, 3975), "SSTab1"},
        {"Label24", Twips(3000 + 120 + 2520, 1200 + 2400 + 240, 3615, 255), "Form1"},
        {"Label12", Twips(3000 + 120 + 2520, 1200 + 2400 + 1680, 3615, 255), "Form1"},
        {"Label15", Twips(3000 + 120 + 3360, 1200 + 480 + 1440, 0, 255), "Form1"},
        // Shortened to make room for "Move removed files to the Trash" below,
        // and moved down for "Excluded Folders ..." and the days to keep files.
        {"List1", Twips(3000 + 120 + 120 + 120, 1200 + 480 + 240 + 2280, 3255, 3165 - 2280), "Form1"},
        {"ExcludedFoldersButton", Twips(3000 + 120 + 120 + 120, 1200 + 480 + 240 + 1260, 2025, 360), "Form1"},
        {"MoveToTrashCheck", Twips(3000 + 120 + 240, 1200 + 480 + 3540, 3255, 255), "Form1"},
        {"UndoButton", Twips(3480, 4080, 1575, 375), "SSTab1"},
        {"Check4", Twips(3000 + 120 + 3720 + 135, 1200 + 480 + 240 + 285, 2280, 255), "Form1"},
        // Scan Options moved up by 135 twips, the room the drive boxes gave
        // when they came closer together, for a row of threads at its foot.
        {"Check3", Twips(3000 + 120 + 3720 + 240, 1200 + 480 + 2145 + 240, 2175, 300), "Form1"},
        {"Check8", Twips(3000 + 120 + 3720 + 135, 1200 + 480 + 240 + 285 + 4 * 300, 2280, 255), "Form1"},
        {"Combo7", Twips(3000 + 120 + 3720 + 1560, 1200 + 480 + 2145 + 885, 900, 315), "Form1"},
        {"ThreadsBox", Twips(3000 + 120 + 3720 + 1260, 1200 + 480 + 2145 + 1260, 1200, 315), "Form1"},
    };
    for (const auto& c : cases) {
        QWidget* control = Find(c.name);
        // The std::string makes this compare characters; two const char pointers would compare
        // addresses, which need not match for equal text.
        QWidget* origin = c.relativeTo == std::string("Form1") ? form.get() : Find(c.relativeTo);
        const QRect actual(control->mapTo(origin, QPoint(0, 0)), control->size());
        EXPECT_EQ(actual.topLeft(), c.place.topLeft()) << c.name;
        // Label15 is listed with a width of 0, which leaves its size out; only its corner is
        // compared.
        if (c.place.width() > 0) {
            EXPECT_EQ(actual.size(), c.place.size()) << c.name;
        }
    }
    // The places given relative to SSTab1 would still match if the page control itself had moved,
    // so its own corner, 200 by 80 pixels, is pinned here.
    EXPECT_EQ(Find("SSTab1")->pos(), Twips(3000, 1200, 0, 0).topLeft());
    EXPECT_EQ(Find("SSTab1")->width(), 6645 / 15);
}

// Every caption drawn in full: the text fits its control's width and height.
TEST_F(LayoutTest, NoCaptionIsCutOff) {
    form->show();
    // Value labels cut off long values by design; they start empty or short.
    const QStringList values = {"Label6_0", "Label8",  "Label10", "Label24", "Label30",
                                "Label31",  "Label14", "Label12", "FindPath"};
    for (int page = 0; page < Form1::kPageCount; ++page) {
        form->ShowPage(page);
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            const QFontMetrics metrics(button->font());
            // The ampersand that marks the access key is not drawn, so the text from Plain is
            // measured. With 8 pixels kept free, a button of 2415 twips, 161 pixels wide, has room
            // for 153 pixels of text.
            EXPECT_LE(metrics.horizontalAdvance(Plain(button->text())) + 8, button->width())
                << button->text().toStdString();
            EXPECT_LE(metrics.height() + 4, button->height()) << button->text().toStdString();
        }
        for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
            if (!box->isVisible())
                continue;
            QStyleOptionButton option;
            // initFrom copies the box's state, rectangle and font metrics into the option but not
            // its caption, which has to be set by hand. The style then gives the part left for the
            // text beside the indicator, and only that counts as room.
            option.initFrom(box);
            option.text = box->text();
            const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            const QFontMetrics metrics(box->font());
            EXPECT_LE(metrics.horizontalAdvance(box->text()), text.width()) << box->text().toStdString();
            EXPECT_LE(metrics.height(), box->height()) << box->text().toStdString();
        }
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (!label->isVisible() || values.contains(label->objectName()) || label->text().isEmpty())
                continue;
            const QFontMetrics metrics(label->font());
            // contentsRect leaves out the label's frame and margins. The raw text is measured, so
            // a label with an access key is asked for a little more room than it draws.
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
            EXPECT_LE(metrics.height(), label->contentsRect().height()) << label->text().toStdString();
        }
        for (QGroupBox* frame : form->findChildren<QGroupBox*>()) {
            if (!frame->isVisible() || frame->title().isEmpty())
                continue;
            const QFontMetrics metrics(frame->font());
            EXPECT_LE(metrics.horizontalAdvance(Plain(frame->title())) + 12, frame->width())
                << frame->title().toStdString();
        }
    }
}

// The ink of a label's text, in its parent's coordinates.
QRect Ink(const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const QRect box = QStyle::alignedRect(label->layoutDirection(), label->alignment(), metrics.size(0, label->text()),
                                          label->contentsRect());
    // The tight rectangle is measured from the baseline, so its top is usually negative; adding
    // the ascent counts it from the top of the text box, and the label's position takes it to the
    // parent. With a label at 10,20, its text at the top left, an ascent of 12 and a glyph
    // rectangle starting at 1,-9, the ink starts at 11,23.
    return metrics.tightBoundingRect(label->text())
        .translated(box.left(), box.top() + metrics.ascent())
        .translated(label->pos());
}

// Chooses the widgets whose direct children are compared. Tab pages are known by their parent, the
// stack that QTabWidget creates under that name. Views and combo boxes are left out, and with them
// their inner parts. The test for a null parent has to stay ahead of the last one, which reads the
// parent's name.
bool IsContainer(const QWidget* widget) {
    // The canvas, which holds all but the status bar, is a picture too.
    return qobject_cast<const QGroupBox*>(widget) || qobject_cast<const cPicture*>(widget) ||
           widget->parentWidget() == nullptr ||
           widget->parent()->objectName() == QLatin1String("qt_tabwidget_stackedwidget");
}

// Within every container (the window, the pictures, each page, each frame) the
// controls lie inside it and apart from each other; two labels may share a box
// as long as their letters do not touch.
TEST_F(LayoutTest, NothingOverlapsAndNothingSticksOut) {
    form->show();
    for (int page = 0; page < Form1::kPageCount; ++page) {
        form->ShowPage(page);
        std::vector<QWidget*> containers = {form.get()};
        for (QWidget* widget : form->findChildren<QWidget*>())
            if (IsContainer(widget) && widget->isVisible())
                containers.push_back(widget);
        for (QWidget* container : containers) {
            std::vector<QWidget*> children;
            // Inside a visible container a child that is not hidden is one that shows. Child
            // windows are passed over because their geometry is in screen coordinates, not in the
            // container's.
            for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isHidden() && !child->isWindow())
                    children.push_back(child);
            const QString where =
                container->objectName().isEmpty() ? container->metaObject()->className() : container->objectName();
            for (QWidget* child : children) {
                // The banner starts 8 pixels left of the window and is 745 wide against the
                // window's 650. It still takes part in the overlap test below.
                if (child == Find("Picture2"))
                    continue; // the banner runs past both edges on purpose
                EXPECT_TRUE(container->rect().contains(child->geometry()))
                    << child->objectName().toStdString() << " sticks out of " << where.toStdString();
            }
            for (std::size_t i = 0; i < children.size(); ++i) {
                for (std::size_t j = i + 1; j < children.size(); ++j) {
                    auto* a = qobject_cast<QLabel*>(children[i]);
                    auto* b = qobject_cast<QLabel*>(children[j]);
                    // Ink counts only between two labels; a label beside a button counts with its
                    // whole rectangle. Rectangles that merely touch do not intersect, and an empty
                    // label has no ink to meet.
                    const bool overlap = (a && b) ? Ink(a).intersects(Ink(b))
                                                  : children[i]->geometry().intersects(children[j]->geometry());
                    EXPECT_FALSE(overlap) << children[i]->objectName().toStdString() << " / "
                                          << children[j]->objectName().toStdString() << " in " << where.toStdString();
                }
            }
        }
    }
}

// The settings that no control shows are values (Form1::FixedScanSettings),
// not controls out of sight: the keyboard reaches only what is drawn.
TEST_F(LayoutTest, TheKeyboardReachesOnlyControlsInSight) {
    ShowAndActivate();
    // The focus is set once, in a window that must be active for Qt to have a focus widget at all.
    // Each later page goes on from where the last one left it.
    Find("Command1")->setFocus();
    for (int page = 0; page < Form1::kPageCount; ++page) {
        form->ShowPage(page);
        for (int press = 0; press < 40; ++press) {
            // The focus widget is asked for anew at each press, since the Tab before may have
            // moved it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString() << " on page " << page;
            // isVisible stays true for a control placed beyond the window's edge or scrolled away,
            // so its rectangle, taken to the form's coordinates, has to meet the form's as well.
            EXPECT_TRUE(form->rect().intersects(QRect(focus->mapTo(form.get(), QPoint()), focus->size())))
                << focus->objectName().toStdString() << " on page " << page;
        }
    }
}

} // namespace
} // namespace fernwick::testing

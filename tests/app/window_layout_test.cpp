// The window as the user sees it: every named control in its place with its
// caption, nothing cut off, nothing on top of anything else, and the hidden
// settings never drawn.
#include "window_support.h"

#include "RemovalValues.h"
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

#include <optional>
#include <string>

namespace fernwick::testing {
namespace {

using LayoutTest = WindowTest;

QRect Twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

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
        {"ManagedTreesButton", "&Managed Folders ...",
         "Folders whose contents belong to a tool (node_modules, .git, ...), left out of a scan"},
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
        const QString caption = control->property("text").toString();
        // The texts that name the Trash say the system's own word for it.
        EXPECT_EQ(caption, QString::fromStdString(WithTrashName(c.caption))) << c.name;
        EXPECT_EQ(control->toolTip(), QString::fromStdString(WithTrashName(c.toolTip))) << c.name;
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
    for (QLabel* label : form->findChildren<QLabel*>())
        if (label->buddy() == threads)
            caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "T&hreads:");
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
        std::map<QChar, QString> taken;
        for (QWidget* control : form->findChildren<QWidget*>()) {
            if (!control->isVisible())
                continue;
            QString caption;
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                caption = button->text();
            else if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
                caption = label->text();
            const QChar key = AccessKey(caption);
            if (key.isNull())
                continue;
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
        {"ListView1", {"Size[b]", "File Name", "Path", "Pattern", "Reason"}, {1500, 3000, 6000, 1500, 4500}},
        {"ListView2", {"File Name", "Size (b)", "Path"}, {3000, 1500, 6000}},
    };
    // The reasons are hidden until a scan of leftover kinds gives some.
    auto* results = Find<QTableView>("ListView1");
    EXPECT_TRUE(results->isColumnHidden(FoundFilesModel::kReasonColumn));
    results->setColumnHidden(FoundFilesModel::kReasonColumn, false);
    for (const auto& c : cases) {
        auto* view = Find<QTableView>(c.view);
        ASSERT_EQ(view->model()->columnCount(), c.headers.size()) << c.view;
        for (int i = 0; i < c.headers.size(); ++i) {
            EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal).toString(), c.headers[i]) << c.view;
            EXPECT_EQ(view->columnWidth(i), c.widthsTwips[static_cast<std::size_t>(i)] / 15) << c.view;
        }
    }
    const auto sizeAlignment =
        Find<QTableView>("ListView2")->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole);
    EXPECT_TRUE(sizeAlignment.value<Qt::Alignment>() & Qt::AlignRight);
}

TEST_F(LayoutTest, WindowIsFixedInSizeWithAMinimiseButtonOnly) {
    EXPECT_EQ(form->size(), QSize(9750 / 15, 6045 / 15));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowIcon().isNull());
    form->show();
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2) << "centred";
    // On a screen that holds it the form does not scroll: it shows whole, as
    // designed.
    auto* scroller = Find<QScrollArea>("Scroller");
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    EXPECT_EQ(scroller->viewport()->size(), Find("Canvas")->size());
    EXPECT_EQ(scroller->geometry(), Twips(0, 0, 9750, 6045 - 255));
}

// Where each control was designed to sit: left, top, width and height in
// twips, 15 to the pixel, from the top-left corner of the control that holds
// it (the page control for whatever lies on a page; a frame for what lies in
// it, the frame named by its caption). 0 where the design gives no size.
// Where the window deliberately sits otherwise, `now` says where, and the
// comment says why.
struct DesignedPlace {
    const char* control;
    const char* in;
    QRect designed;
    std::optional<QRect> now = std::nullopt;
};

QRect T(int left, int top, int width, int height) { return QRect(left, top, width, height); }

const DesignedPlace kDesignedPlaces[] = {
    {"Picture2", "Form1", T(-120, 0, 11175, 975)},
    // The serif capitals are wider than their box in every font Fernwick
    // uses: the box grows to the right, over the empty banner (width 0: the
    // caption's own).
    {"Label1", "Picture2", T(360, 0, 3735, 495), T(360, 0, 0, 495)},
    {"Label2_0", "Picture2", T(720, 360, 3855, 495)},
    {"Picture1", "Form1", T(120, 1080, 2595, 4575)},
    {"Command1", "Picture1", T(75, 120, 2415, 375)},
    {"Command2", "Picture1", T(75, 645, 2415, 375)},
    {"Command3", "Picture1", T(75, 1170, 2415, 375)},
    {"Command4", "Picture1", T(75, 1695, 2415, 375)},
    {"Command6", "Picture1", T(75, 2295, 2415, 375)},
    {"Command7", "Picture1", T(75, 2835, 2415, 375)},
    // The pages' own border needs a few pixels below where their contents end.
    {"SSTab1", "Form1", T(3000, 1200, 6645, 4455), T(3000, 1200, 6645, 4455 + 60)},
    {"StatusBar1", "Form1", T(0, 6045 - 255, 9750, 255)},

    // Page 0, Status
    {"frame:Usage Statistics", "SSTab1", T(120, 480, 6375, 1815)},
    {"Label6_0", "frame:Usage Statistics", T(3360, 360, 0, 255)},
    {"Label8", "frame:Usage Statistics", T(3360, 720, 0, 255)},
    {"Label10", "frame:Usage Statistics", T(3360, 1080, 0, 255)},
    {"Label15", "frame:Usage Statistics", T(3360, 1440, 0, 255)},
    {"frame:System Information", "SSTab1", T(120, 2400, 6375, 2055)},
    {"Label24", "frame:System Information", T(2520, 240, 3615, 255)},
    {"Label30", "frame:System Information", T(2520, 600, 3615, 255)},
    {"Label31", "frame:System Information", T(2520, 960, 3615, 255)},
    {"Label14", "frame:System Information", T(2520, 1320, 3615, 255)},
    {"Label12", "frame:System Information", T(2520, 1680, 3615, 255)},

    // Page 1, Scan
    {"ListView2", "SSTab1", T(120, 480, 6405, 2445)},
    // One pixel shorter: it ends where the counters' frame begins.
    {"FindPath", "SSTab1", T(120, 3000, 6375, 375), T(120, 3000, 6375, 360)},
    {"NUMFOLDERS", "NUMFOLDERS's frame", T(1920, 240, 0, 0)},
    {"NUMFILES", "NUMFILES's frame", T(5640, 240, 0, 0)},
    {"Command8", "SSTab1", T(120, 4080, 1815, 375)},
    {"Command9", "SSTab1", T(2040, 4080, 1815, 375)},
    {"Command10", "SSTab1", T(4680, 4080, 1815, 375)},

    // Page 2, Result
    {"ListView1", "SSTab1", T(120, 480, 6405, 3525)},
    {"Command11", "SSTab1", T(120, 4080, 1575, 375)},
    {"Command12", "SSTab1", T(1800, 4080, 1575, 375)},
    {"Command13", "SSTab1", T(5160, 4080, 1335, 375)},

    // Page 3, Settings
    {"frame:More Scanning Options", "SSTab1", T(120, 480, 6420, 3915)},
    // 285 twips shorter: the room below holds "Move removed files to the Trash".
    {"frame:Path && Attributes", "frame:More Scanning Options", T(120, 240, 3495, 3540), T(120, 240, 3495, 3540 - 285)},
    {"Combo1", "frame:Path && Attributes", T(120, 480, 3255, 0)},
    // Widened to the left: the designed 855 twips leave no margin around the
    // caption; its right edge stays in line with the search path.
    {"Command14", "frame:Path && Attributes", T(2520, 840, 855, 375), T(2220, 840, 1155, 375)},
    // Moved down and shortened: "Protected Places ...", "Excluded Folders ..."
    // and the days to keep recent files stand above it now.
    {"List1", "frame:Path && Attributes", T(120, 1440, 3255, 2010), T(120, 2490, 3255, 3210 - 2490)},
    // 135 twips shorter, its boxes 300 twips apart instead of 315 to 330: the
    // room goes to the scan options below, for a row of threads.
    {"frame:Drive Type", "frame:More Scanning Options", T(3720, 240, 2595, 1995), T(3720, 240, 2595, 1860)},
    {"Check4", "frame:Drive Type", T(135, 285, 2280, 255)},
    {"Check5", "frame:Drive Type", T(135, 615, 2280, 255), T(135, 585, 2280, 255)},
    {"Check6", "frame:Drive Type", T(135, 945, 2280, 255), T(135, 885, 2280, 255)},
    {"Check7", "frame:Drive Type", T(135, 1260, 2280, 255), T(135, 1185, 2280, 255)},
    {"Check8", "frame:Drive Type", T(135, 1575, 2280, 255), T(135, 1485, 2280, 255)},
    // Up by the room the drive boxes gave, and 180 twips taller: a row of its
    // own for the threads.
    {"frame:Scan Options:", "frame:More Scanning Options", T(3720, 2280, 2565, 1500), T(3720, 2145, 2565, 1680)},
    {"Check3", "frame:Scan Options:", T(240, 240, 2175, 300)},
    // 255 twips high like the other boxes: 195 would cut the box; its rows
    // closer together.
    {"Check13", "frame:Scan Options:", T(240, 600, 1995, 195), T(240, 570, 1995, 255)},
    // Wider than 390 twips, which leave no room to type beside the arrow,
    // and in the row of its caption.
    {"Combo7", "frame:Scan Options:", T(1680, 1080, 390, 0), T(1560, 885, 900, 315)},

    // Page 4, Help
    {"Text3", "SSTab1", T(120, 480, 6375, 3975)},
};

// Controls the window has beyond the design, where they sit.
const DesignedPlace kAddedPlaces[] = {
    {"UndoButton", "SSTab1", T(3480, 4080, 1575, 375)},
    {"ProtectedPlacesButton", "frame:Path && Attributes", T(120, 840, 2025, 360)},
    {"ExcludedFoldersButton", "frame:Path && Attributes", T(120, 1245, 2025, 330)},
    {"ManagedTreesButton", "frame:Path && Attributes", T(120, 1590, 2025, 330)},
    {"MoveToTrashCheck", "frame:More Scanning Options", T(240, 3540, 3255, 255)},
    {"ThreadsBox", "frame:Scan Options:", T(1260, 1260, 1200, 315)},
};

TEST_F(LayoutTest, ControlsSitWhereTheyWereDesigned) {
    // The lists' designed heights are those without the line of the filters
    // in force under them, which the trees that a tool manages bring by
    // default: none here.
    settings.values[QStringLiteral("Scan/ManagedTrees")] = QStringLiteral("\n");
    Build();
    form->show();
    const auto find = [&](const std::string& name) -> QWidget* {
        if (name == "Form1")
            return form.get();
        if (name.starts_with("frame:")) {
            for (QGroupBox* frame : form->findChildren<QGroupBox*>())
                if (frame->title() == QString::fromStdString(name.substr(6)))
                    return frame;
            return nullptr;
        }
        if (name.ends_with("'s frame"))
            return Find(name.substr(0, name.size() - 8).c_str())->parentWidget();
        return Find(name.c_str());
    };
    const auto check = [&](const DesignedPlace& p) {
        QWidget* control = find(p.control);
        QWidget* container = find(p.in);
        ASSERT_NE(control, nullptr) << p.control;
        ASSERT_NE(container, nullptr) << p.in;
        ASSERT_TRUE(container->isAncestorOf(control)) << p.control << " in " << p.in;
        const QRect twips = p.now.value_or(p.designed);
        const QRect actual(control->mapTo(container, QPoint(0, 0)), control->size());
        EXPECT_EQ(actual.topLeft(), QPoint(twips.left() / 15, twips.top() / 15)) << p.control;
        if (twips.width() > 0) {
            EXPECT_EQ(actual.width(), twips.width() / 15) << p.control;
        }
        if (twips.height() > 0) {
            EXPECT_EQ(actual.height(), twips.height() / 15) << p.control;
        }
    };
    for (const auto& p : kDesignedPlaces)
        check(p);
    for (const auto& p : kAddedPlaces)
        check(p);
    // Grown, never shrunk.
    EXPECT_GE(Find("Label1")->width(), 3735 / 15);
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
            EXPECT_LE(metrics.horizontalAdvance(Plain(button->text())) + 8, button->width())
                << button->text().toStdString();
            EXPECT_LE(metrics.height() + 4, button->height()) << button->text().toStdString();
        }
        for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
            if (!box->isVisible())
                continue;
            QStyleOptionButton option;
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
    return metrics.tightBoundingRect(label->text())
        .translated(box.left(), box.top() + metrics.ascent())
        .translated(label->pos());
}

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
            for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isHidden() && !child->isWindow())
                    children.push_back(child);
            const QString where =
                container->objectName().isEmpty() ? container->metaObject()->className() : container->objectName();
            for (QWidget* child : children) {
                if (child == Find("Picture2"))
                    continue; // the banner runs past both edges on purpose
                EXPECT_TRUE(container->rect().contains(child->geometry()))
                    << child->objectName().toStdString() << " sticks out of " << where.toStdString();
            }
            for (std::size_t i = 0; i < children.size(); ++i) {
                for (std::size_t j = i + 1; j < children.size(); ++j) {
                    auto* a = qobject_cast<QLabel*>(children[i]);
                    auto* b = qobject_cast<QLabel*>(children[j]);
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
    Find("Command1")->setFocus();
    for (int page = 0; page < Form1::kPageCount; ++page) {
        form->ShowPage(page);
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString() << " on page " << page;
            EXPECT_TRUE(form->rect().intersects(QRect(focus->mapTo(form.get(), QPoint()), focus->size())))
                << focus->objectName().toStdString() << " on page " << page;
        }
    }
}

} // namespace
} // namespace fernwick::testing

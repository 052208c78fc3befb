// What assistive tools see of the window: every control has a name (its caption,
// or what it does), a control with a tooltip has it as its description, and Tab
// walks each page in the order of its layout.
#include "window_support.h"

#include "Translations.h"

#include <QAccessible>
#include <QTableView>
#include <QTranslator>

#include <algorithm>
#include <set>

namespace fernwick::testing {
namespace {

using AccessibilityTest = WindowTest;

// A control Tab stops at: it takes focus by Tab, is shown with `page`, and is
// not part of another control (the line edit of a combo box, a table's header).
bool IsControl(QWidget* w, QWidget* page) {
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(page))
        return false;
    for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
        if (p->focusPolicy() & Qt::TabFocus)
            return false;
    return true;
}

// The controls in the order of the layout: top to bottom, then left to right,
// a frame's contents together in the frame's place.
void InLayoutOrder(QWidget* container, QWidget* page, std::vector<QWidget*>& order) {
    QList<QWidget*> children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::stable_sort(children.begin(), children.end(),
                     [](QWidget* a, QWidget* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    for (QWidget* child : children) {
        if (!child->isVisibleTo(page))
            continue;
        if (IsControl(child, page))
            order.push_back(child);
        else
            InLayoutOrder(child, page, order);
    }
}

std::vector<QWidget*> Controls(QWidget* page) {
    std::vector<QWidget*> order;
    InLayoutOrder(page, page, order);
    return order;
}

std::string Describe(QWidget* w) {
    return (w->metaObject()->className() + QStringLiteral(" ") + w->objectName()).toStdString();
}

// The navigation panel and the pages.
std::vector<QWidget*> Pages(Form1& form, QTabWidget* tabs) {
    std::vector<QWidget*> pages{form.findChild<QWidget*>(QStringLiteral("Picture1"))};
    for (int i = 0; i < tabs->count(); ++i)
        pages.push_back(tabs->widget(i));
    return pages;
}

TEST_F(AccessibilityTest, EveryControlHasANameAndItsTooltipAsDescription) {
    std::size_t controls = 0;
    for (QWidget* page : Pages(*form, Tabs())) {
        for (QWidget* w : Controls(page)) {
            ++controls;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(accessible, nullptr) << Describe(w);
            EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty()) << Describe(w);
        }
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (w->toolTip().isEmpty() || !w->isVisibleTo(page))
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(accessible, nullptr) << Describe(w);
            EXPECT_EQ(accessible->text(QAccessible::Description), w->toolTip()) << Describe(w);
            EXPECT_EQ(w->accessibleDescription(), w->toolTip()) << Describe(w);
        }
    }
    // Six navigation buttons, four on the Scan page and five on the Result
    // page, the Settings page's and the help text at least.
    EXPECT_GT(controls, 25u);
}

TEST_F(AccessibilityTest, UnlabelledControlsAreNamedForWhatTheyDo) {
    const std::pair<const char*, const char*> names[] = {
        {"ListView2", "Files found so far"}, {"ListView1", "Found files"},
        {"Combo1", "Search path"},           {"KeepDaysBox", "Days to keep recently changed files"},
        {"List1", "File attributes"},        {"Combo7", "Scan depth"},
        {"ThreadsBox", "Threads"},           {"Text3", "Help"},
    };
    for (const auto& [object, name] : names) {
        QWidget* w = Find(object);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->accessibleName(), QLatin1String(name)) << object;
        // On Linux a combo box reports its text as its name, and its caption
        // through the label relation; elsewhere, and for the others, the name.
        if (!w->inherits("QComboBox")) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), QLatin1String(name)) << object;
        }
    }
    // A button is named by its caption, without the access key's mark.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Find("Command12"))->text(QAccessible::Name),
              QStringLiteral("Remove Selected"));
}

TEST_F(AccessibilityTest, NamesFollowTheCatalogue) {
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("fernwick"), QStringLiteral("_"),
                            QLatin1String(kCatalogueFolder)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    Build();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Find("ListView1"))->text(QAccessible::Name),
              QStringLiteral("Gefundene Dateien"));
    EXPECT_EQ(Find("Combo1")->accessibleName(), QStringLiteral("Suchpfad"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Find("ExcludedFoldersButton"))->text(QAccessible::Description),
              QStringLiteral("Ordner, die eine Suche nie betritt"));
    QCoreApplication::removeTranslator(&german);
}

TEST_F(AccessibilityTest, TabFollowsTheLayoutOfEachPage) {
    for (QWidget* page : Pages(*form, Tabs())) {
        const std::vector<QWidget*> expected = Controls(page);
        if (expected.empty())
            continue;
        const std::set<QWidget*> controls(expected.begin(), expected.end());
        std::vector<QWidget*> chain{expected.front()};
        const auto everything = form->findChildren<QWidget*>().size();
        QWidget* w = expected.front()->nextInFocusChain();
        for (qsizetype steps = 0; w != expected.front() && steps <= everything; ++steps, w = w->nextInFocusChain())
            if (controls.count(w))
                chain.push_back(w);
        std::vector<std::string> want, got;
        for (QWidget* c : expected)
            want.push_back(Describe(c));
        for (QWidget* c : chain)
            got.push_back(Describe(c));
        EXPECT_EQ(got, want) << "page " << Describe(page);
    }
}

TEST_F(AccessibilityTest, TheSettingsPageIsWalkedFrameByFrame) {
    const std::vector<QWidget*> order = Controls(Tabs()->widget(Form1::kSettingsPage));
    std::vector<QString> names;
    for (QWidget* w : order)
        names.push_back(w->objectName());
    const std::vector<QString> want = {"Combo1",
                                       "ProtectedPlacesButton",
                                       "Command14",
                                       "ExcludedFoldersButton",
                                       "ManagedTreesButton",
                                       "KeepDaysBox",
                                       "List1",
                                       "Check4",
                                       "Check5",
                                       "Check6",
                                       "Check7",
                                       "Check8",
                                       "Check3",
                                       "Check13",
                                       "Combo7",
                                       "ThreadsBox",
                                       "MoveToTrashCheck"};
    EXPECT_EQ(names, want);
}

} // namespace
} // namespace fernwick::testing

/*
 * Implements the window's services with Qt: message boxes, folder and save dialogs, the list
 * editor, opening files, and the settings store. The dialogs are modal: each lives on the stack of
 * its call, runs its own event loop and hands back the answer, with an empty optional or string
 * when the user cancels. The settings store keeps no object between calls; reads, writes and the
 * location each open it anew through one helper, so they address the same place.
 */
#include "QtServices.h"

#include "WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QSettings>
#include <QUrl>

namespace fernwick {

namespace {

QMessageBox::Icon ToQt(cMessageBoxes::Icon icon) {
    // There is no default case, so a compiler that checks enum switches can point out an icon
    // added later.
    switch (icon) {
    case cMessageBoxes::Icon::Information: return QMessageBox::Information;
    case cMessageBoxes::Icon::Question: return QMessageBox::Question;
    case cMessageBoxes::Icon::Warning: return QMessageBox::Warning;
    case cMessageBoxes::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// How wide a message box must be for its title bar to show `title` whole.
int MessageBoxTitleWidth(const QString& title, const QStyle* style) {
    // Title bars are drawn in bold by most window managers, and besides the
    // title they hold the box's icon and up to three buttons.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = style->pixelMetric(QStyle::PM_TitleBarHeight);
    // Four bar heights make room for the icon and three buttons, each taken as a square as high as
    // the bar. A title of 120 pixels with a bar of 24 and a margin of 9 needs 120 + 96 + 18 = 234.
    return QFontMetrics(font).horizontalAdvance(title) + 4 * bar + 2 * style->pixelMetric(QStyle::PM_LayoutLeftMargin);
}

// A box sizes itself by its text; with a short text its title bar is narrower
// than the title, which the window manager then elides ("QUO... WARE"). A
// spacer across the box's grid makes the box at least as wide as the title
// needs, which QMessageBox takes into account when it fixes its own size.
void KeepTitleWhole(QMessageBox& box) {
    // Relies on QMessageBox laying itself out in a grid. With another layout the box keeps its
    // normal width and the title may be cut short.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = MessageBoxTitleWidth(box.windowTitle(), box.style());
    // The spacer has no height and goes in a new row below the others, across all columns, so it
    // widens the box without moving anything. The grid takes ownership of it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

bool OnWindows() { return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows; }

// An INI file per user (~/.config/@RQ.ini); on Windows the registry, where such
// values have always lived.
QSettings Store() {
    const auto format = OnWindows() ? QSettings::NativeFormat : QSettings::IniFormat;
    // A QSettings can be neither copied nor moved; returning it by value works because C++17
    // builds it directly in the caller's variable.
    return QSettings(format, QSettings::UserScope, QStringLiteral("@RQ"));
}

// QSettings reads the slash as a group separator, so "Removal" and "MoveToTrash" become the key
// MoveToTrash in the INI group [Removal].
QString Address(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

} // namespace

// Builds the box in a fixed order: texts first, then the minimum width, then size and position,
// because each step depends on the one before. Blocks until the user answers.
cMessageBoxes::Answer QtMessageBoxes::Show(QWidget* owner, const QString& text, const QString& title, Icon icon,
                                           Buttons buttons, const QString& informative) {
    const bool yesNo = buttons == Buttons::YesNo;
    QMessageBox box(ToQt(icon), title, text, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    // Texts carry file names, which must never be read as markup or links. The
    // box's text format is not passed on to the label of its detail.
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty()) {
        box.setInformativeText(informative);
        // QMessageBox gives no access to the label of its informative text, so it is found by its
        // content. The label exists only once setInformativeText has run.
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == informative)
                label->setTextFormat(Qt::PlainText);
    }
    // Must come before adjustSize, or the box would be centred by a width it does not keep.
    KeepTitleWhole(box);
    // Over its owner, as Qt would put it, but never beyond the screen's edge.
    box.adjustSize();
    // Without an owner the box is centred on its own screen. The available geometry leaves out
    // task bars and docks.
    if (const QScreen* screen = owner ? owner->screen() : box.screen()) {
        if (owner)
            CentreWindowOn(&box, owner->window(), screen->availableGeometry());
        else
            CentreWindow(&box, screen->availableGeometry());
    }
    // With a single button there is nothing to tell apart: closing the box by Escape or its title
    // bar counts as Ok too.
    if (!yesNo) {
        box.exec();
        return Answer::Ok;
    }
    // Enter answers Yes; Escape and closing the window answer No, so dismissing a question never
    // agrees to it.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtFolderPicker::ChooseFolder(QWidget* owner, const QString& title, const QString& start) {
    // Returns an empty string when the user cancels, and the conversion below leaves that empty.
    const QString folder = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    return QDir::toNativeSeparators(folder);
}

namespace {

// What the editor of each list is called and says.
struct ListEditorTexts {
    // Object names, fixed and untranslated, by which the dialog and its list can be found whatever
    // the language. They point to string literals, so nothing has to free them.
    const char* dialogName;
    const char* listName;
    QString title, explanation;
};

// The texts are looked up at each call, not kept in a static table, so they follow the translation
// installed at that moment.
ListEditorTexts TextsOf(cPlacesEditor::List which) {
    switch (which) {
    case cPlacesEditor::List::Excluded:
        return {"ExcludedFoldersDialog", "ExcludedFoldersList",
                QCoreApplication::translate("fernwick::QtServices", "Excluded Folders"),
                QCoreApplication::translate("fernwick::QtServices",
                                            "A scan never enters these folders nor anything below them.\nOne folder a "
                                            "line.\nThe list applies from the next scan.")};
    case cPlacesEditor::List::Managed:
        return {"ManagedTreesDialog", "ManagedTreesList",
                QCoreApplication::translate("fernwick::QtServices", "Managed Folders"),
                QCoreApplication::translate(
                    "fernwick::QtServices",
                    "A scan leaves out these folders, whose contents belong to a tool that removes them itself.\n"
                    "One a line: a name (node_modules) for every folder of that name, */NAME for every folder\n"
                    "that holds a file NAME (*/pyvenv.cfg), or a folder's path (~/.m2, $GOMODCACHE).\n"
                    "The list applies from the next scan.")};
    // Leaves the switch for the return below, which also gives the function a result on every
    // path.
    case cPlacesEditor::List::Protected: break;
    }
    return {"ProtectedPlacesDialog", "ProtectedPlacesList",
            QCoreApplication::translate("fernwick::QtServices", "Protected Places"),
            QCoreApplication::translate("fernwick::QtServices",
                                        "Files in these folders and below them are found and listed, but never "
                                        "removed.\nOne folder a line; a line that starts with ! takes a folder "
                                        "out again.\nThe list applies from the next scan.")};
}

} // namespace

// Returns the edited text as typed, without checking or storing it. An empty string means that the
// user cleared the list and pressed OK, while nullopt means cancelled; callers must keep the two
// apart.
std::optional<QString> QtPlacesEditor::Edit(QWidget* owner, List which, const QString& text, const QString& defaults) {
    const ListEditorTexts texts = TextsOf(which);
    QDialog dialog(owner);
    dialog.setObjectName(QLatin1String(texts.dialogName));
    dialog.setWindowTitle(texts.title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* explanation = new QLabel(texts.explanation, &dialog);
    layout->addWidget(explanation);
    auto* list = new QPlainTextEdit(text, &dialog);
    list->setObjectName(QLatin1String(texts.listName));
    // Each line is one entry, so a long path must not look like two.
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the buttons instead of putting a tab character into an entry.
    list->setTabChangesFocus(true);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Only refills the editor and leaves the dialog open: the defaults count once OK is pressed,
    // and Cancel still drops them. The lambda holds its own copy of the text, and the connection
    // ends with the list.
    QObject::connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, list,
                     [list, defaults] { list->setPlainText(defaults); });
    layout->addWidget(buttons);
    dialog.resize(520, 360);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return list->toPlainText();
}

// The result says whether the program was started or the request was accepted, not whether the
// file was in fact shown.
bool QtDocumentOpener::Open(const QString& path) {
    // Windows has its plain-text editor under a known name; elsewhere the desktop
    // knows which program opens the file. Neither goes through a shell.
    if (OnWindows())
        return QProcess::startDetached(QStringLiteral("notepad"), {QDir::toNativeSeparators(path)});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDocumentOpener::OpenFolder(const QString& path) {
    if (OnWindows())
        return QProcess::startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(path)});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Asks in two steps, first which rows and then which file; cancelling either gives nullopt. The
// format is not part of the answer as such: it follows from the ending of the chosen name, as the
// label tells the user.
std::optional<ListSaveChoice> QtListSaveDialog::Choose(QWidget* owner, std::size_t rows, std::size_t ticked) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("SaveListDialog"));
    dialog.setWindowTitle(QCoreApplication::translate("fernwick::QtServices", "Save List"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* all =
        new QRadioButton(QCoreApplication::translate("fernwick::QtServices", "&All rows (%1)").arg(rows), &dialog);
    auto* tickedOnly = new QRadioButton(
        QCoreApplication::translate("fernwick::QtServices", "Only the &ticked rows (%1)").arg(ticked), &dialog);
    // Radio buttons with the same parent exclude each other, so ticking one clears the other, and
    // one is set from the start.
    all->setChecked(true);
    layout->addWidget(all);
    layout->addWidget(tickedOnly);
    layout->addWidget(
        new QLabel(QCoreApplication::translate("fernwick::QtServices",
                                               "A name ending in .csv saves CSV; .jsonl or .json, JSON Lines."),
                   &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QFileDialog files(owner, QCoreApplication::translate("fernwick::QtServices", "Save List"));
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setNameFilters({QCoreApplication::translate("fernwick::QtServices", "CSV (*.csv)"),
                          QCoreApplication::translate("fernwick::QtServices", "JSON Lines (*.jsonl *.json)")});
    // Added only to a name without an ending: "found" becomes "found.csv", "found.jsonl" stays as
    // typed.
    files.setDefaultSuffix(QStringLiteral("csv"));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return std::nullopt;
    // The first dialog is closed but still alive on the stack, so its radio button can be read
    // here.
    return ListSaveChoice{files.selectedFiles().front(), tickedOnly->isChecked()};
}

// A key never stored gives an invalid QVariant, which turns into an empty string. The loading
// functions take that as "never stored", so a missing key is not reported as an error.
QString QtSettingsStore::Read(const QString& section, const QString& key) {
    return Store().value(Address(section, key)).toString();
}

// Returns the reason why the file must not be written, as the second half of a sentence, or an
// empty string when none of the checks objects.
QString UnsafeSettingsFile(const QString& path) {
    const QFileInfo file(path);
    // Has to come first: QFileInfo::exists follows links, so a link to a missing target would
    // otherwise pass as a file not yet created.
    if (file.isSymLink())
        return QCoreApplication::translate("fernwick::QtServices", "it is a link, which is not followed");
    // A missing file is fine, since QSettings creates it on the first write.
    if (!file.exists())
        return {};
    if (file.isDir())
        return QCoreApplication::translate("fernwick::QtServices", "it is a folder");
    // Holds back devices, pipes and the like, which exist but are neither folders nor regular
    // files.
    if (!file.isFile())
        return QCoreApplication::translate("fernwick::QtServices", "it is not a plain file");
    if (!file.isWritable())
        return QCoreApplication::translate("fernwick::QtServices", "it cannot be written");
    return {};
}

bool QtSettingsStore::Write(const QString& section, const QString& key, const QString& value, QString& problem) {
    QSettings store = Store();
    // Only the INI format has a file to check; in the registry fileName is a key path, not a file.
    // On that branch `problem` is touched only if the write fails.
    if (store.format() == QSettings::IniFormat) {
        problem = UnsafeSettingsFile(store.fileName());
        if (!problem.isEmpty())
            return false;
    }
    store.setValue(Address(section, key), value);
    // setValue only changes the copy in memory. Without sync the data would be written later, and
    // status could not yet tell of a failed write.
    store.sync();
    if (store.status() != QSettings::NoError) {
        problem = QCoreApplication::translate("fernwick::QtServices", "it cannot be written");
        return false;
    }
    return true;
}

// The path of the INI file, or on Windows the registry key.
QString QtSettingsStore::Location() const { return QDir::toNativeSeparators(Store().fileName()); }

} // namespace fernwick

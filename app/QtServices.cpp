/*
 * Carries out the window's dealings with the desktop through Qt: message boxes, the folder choice,
 * the editor for the protected places, opening a document and keeping settings. The dialogs block
 * until the user answers and turn Qt's result into a plain value. Settings are text values
 * addressed by section and key, and each access builds its own QSettings, so no state is kept here
 * between calls. A write looks at the INI file first and reports success only after the value has
 * been synced.
 */
#include "QtServices.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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
    switch (icon) {
    case cMessageBoxes::Icon::Information: return QMessageBox::Information;
    case cMessageBoxes::Icon::Question: return QMessageBox::Question;
    case cMessageBoxes::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

bool OnWindows() { return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows; }

// An INI file per user (~/.config/@RQ.ini); on Windows the registry, where such
// values have always lived.
QSettings Store() {
    const auto format = OnWindows() ? QSettings::NativeFormat : QSettings::IniFormat;
    return QSettings(format, QSettings::UserScope, QStringLiteral("@RQ"));
}

// QSettings takes the part before the slash as a group: section "Removal" and key "MoveToTrash"
// give "Removal/MoveToTrash".
QString Address(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

} // namespace

cMessageBoxes::Answer QtMessageBoxes::Show(QWidget* owner, const QString& text, const QString& title, Icon icon,
                                           Buttons buttons) {
    const bool yesNo = buttons == Buttons::YesNo;
    QMessageBox box(ToQt(icon), title, text, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    // By default Qt guesses whether a text is rich text; as plain text, a file name such as
    // <b>x</b> is shown as it is spelled.
    box.setTextFormat(Qt::PlainText);
    if (!yesNo) {
        box.exec();
        return Answer::Ok;
    }
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box with Escape counts as No, while Enter takes the default button, Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// A cancelled dialog gives an empty string, which passes through the separator change still empty.
QString QtFolderPicker::ChooseFolder(QWidget* owner, const QString& title) {
    const QString folder = QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
    return QDir::toNativeSeparators(folder);
}

// Returns nothing when the dialog is cancelled, which differs from an empty text: that one means
// the user accepted an emptied list.
std::optional<QString> QtPlacesEditor::Edit(QWidget* owner, const QString& text, const QString& defaults) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("ProtectedPlacesDialog"));
    dialog.setWindowTitle(QStringLiteral("Protected Places"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* explanation =
        new QLabel(QStringLiteral("Files in these folders and below them are found and listed, but never "
                                  "removed.\nOne folder a line; a line that starts with ! takes a folder "
                                  "out again.\nThe list applies from the next scan."),
                   &dialog);
    layout->addWidget(explanation);
    auto* list = new QPlainTextEdit(text, &dialog);
    list->setObjectName(QStringLiteral("ProtectedPlacesList"));
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the buttons instead of putting a tab character into a folder line.
    list->setTabChangesFocus(true);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Only replaces the text in the editor. The dialog stays open, so Cancel still drops the
    // defaults and OK is needed to accept them.
    QObject::connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, list,
                     [list, defaults] { list->setPlainText(defaults); });
    layout->addWidget(buttons);
    dialog.resize(520, 360);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return list->toPlainText();
}

bool QtDocumentOpener::Open(const QString& path) {
    // Windows has its plain-text editor under a known name; elsewhere the desktop
    // knows which program opens the file. Neither goes through a shell.
    if (OnWindows())
        return QProcess::startDetached(QStringLiteral("notepad"), {QDir::toNativeSeparators(path)});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtSettingsStore::Read(const QString& section, const QString& key) {
    return Store().value(Address(section, key)).toString();
}

// Returns the reason why the file must not be written, or an empty string when nothing stands
// against it. A file that does not exist yet passes.
QString UnsafeSettingsFile(const QString& path) {
    const QFileInfo file(path);
    // Must come before exists(), which follows links: a link to a missing target would otherwise
    // count as no file at all and pass.
    if (file.isSymLink())
        return QStringLiteral("it is a link, which is not followed");
    if (!file.exists())
        return {};
    if (file.isDir())
        return QStringLiteral("it is a folder");
    if (!file.isFile())
        return QStringLiteral("it is not a plain file");
    if (!file.isWritable())
        return QStringLiteral("it cannot be written");
    return {};
}

bool QtSettingsStore::Write(const QString& section, const QString& key, const QString& value, QString& problem) {
    QSettings store = Store();
    // Only the INI format is backed by a file to look at; the registry has none.
    if (store.format() == QSettings::IniFormat) {
        problem = UnsafeSettingsFile(store.fileName());
        if (!problem.isEmpty())
            return false;
    }
    store.setValue(Address(section, key), value);
    // setValue only changes the value in memory. The sync writes it out now, so that status() can
    // tell whether that worked.
    store.sync();
    if (store.status() != QSettings::NoError) {
        problem = QStringLiteral("it cannot be written");
        return false;
    }
    return true;
}

QString QtSettingsStore::Location() const { return QDir::toNativeSeparators(Store().fileName()); }

} // namespace fernwick

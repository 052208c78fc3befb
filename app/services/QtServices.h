// The real answers to Services.h: QMessageBox, QFileDialog, QDesktopServices and
// QSettings.
#pragma once

#include "Services.h"

namespace fernwick {

class QtMessageBoxes final : public cMessageBoxes {
public:
    Answer Show(QWidget* owner, const QString& text, const QString& title, Icon icon, Buttons buttons,
                const QString& informative) override;
};

class QtFolderPicker final : public cFolderPicker {
public:
    QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) override;
};

// A dialog with the list in a text box, OK, Cancel and "Restore Defaults".
class QtPlacesEditor final : public cPlacesEditor {
public:
    std::optional<QString> Edit(QWidget* owner, List list, const QString& text, const QString& defaults) override;
};

// A small dialog (all rows or only the ticked ones), then the file dialog.
class QtListSaveDialog final : public cListSaveDialog {
public:
    std::optional<ListSaveChoice> Choose(QWidget* owner, std::size_t rows, std::size_t ticked) override;
};

// The desktop's handler for the file (QDesktopServices); on Windows, notepad.
class QtDocumentOpener final : public cDocumentOpener {
public:
    bool Open(const QString& path) override;
    bool OpenFolder(const QString& path) override;
};

// QSettings, user scope, organisation "@RQ": an INI file (on Linux
// ~/.config/@RQ.ini), on Windows the registry; a section is a group.
//
// The INI file is written only when a plain file (or nothing) stands at its
// place. QSettings would write through a link to whatever it points at, and a
// home folder can be someone else's to plant links in.
class QtSettingsStore final : public cSettingsStore {
public:
    QString Read(const QString& section, const QString& key) override;
    bool Write(const QString& section, const QString& key, const QString& value, QString& problem) override;
    QString Location() const override;
};

// Why the settings file at `path` must not be written (a link, a folder, a file
// that cannot be written), or empty text when it may.
QString UnsafeSettingsFile(const QString& path);

} // namespace fernwick

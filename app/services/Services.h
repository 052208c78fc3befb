// What the window asks of the world outside it: message boxes, the folder dialog,
// the desktop's handler for a document and the per-user settings store. The
// program's main hands the window the real ones (QtServices.h); tests hand it
// fakes that answer without a person.
#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

class QWidget;

namespace fernwick {

// The title of the program's own message boxes.
inline constexpr const char* kMessageBoxTitle = "QUORVANE SOFTWARE";

class cMessageBoxes {
public:
    enum class Icon { None, Information, Question, Warning };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    virtual ~cMessageBoxes() = default;
    // Modal to `owner`; returns the button the user pressed (closing a Yes/No box
    // without choosing answers No). `informative`, when given, is a second line
    // of detail below the text.
    virtual Answer Show(QWidget* owner, const QString& text, const QString& title, Icon icon, Buttons buttons,
                        const QString& informative = QString()) = 0;
};

class cFolderPicker {
public:
    virtual ~cFolderPicker() = default;
    // Modal to `owner`, opened at `start` (where the dialog pleases when that is
    // empty or no folder); the chosen folder's path with the platform's
    // separators, or empty text when the user cancels.
    virtual QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) = 0;
};

class cPlacesEditor {
public:
    // Which list is edited: the protected places, the folders a scan never
    // enters, or the trees that a tool manages, which a scan leaves out.
    enum class List { Protected, Excluded, Managed };

    virtual ~cPlacesEditor() = default;
    // Modal to `owner`: lets the user edit `text`, a list of folders one a line;
    // "Restore Defaults" puts `defaults` in. The edited text, or nothing when
    // the user cancels.
    virtual std::optional<QString> Edit(QWidget* owner, List list, const QString& text, const QString& defaults) = 0;
};

// Where the Result list is saved, and which of its rows.
struct ListSaveChoice {
    QString path; // its ending decides the format: .csv, .jsonl or .json
    bool tickedOnly = false;
};

class cListSaveDialog {
public:
    virtual ~cListSaveDialog() = default;
    // Modal to `owner`: asks for all `rows` or only the `ticked` ones, then for
    // the file. Nothing when the user cancels.
    virtual std::optional<ListSaveChoice> Choose(QWidget* owner, std::size_t rows, std::size_t ticked) = 0;
};

class cDocumentOpener {
public:
    virtual ~cDocumentOpener() = default;
    // Hands a file to the desktop's handler for its kind, without a shell. False
    // when no handler could be started.
    virtual bool Open(const QString& path) = 0;
    // Shows a folder in the desktop's file manager, without a shell. False when
    // none could be started.
    virtual bool OpenFolder(const QString& path) = 0;
};

// Text values addressed by section and key, kept per user between runs.
// A store that cannot be read or written may say so by throwing a
// std::exception; the window then goes on without the value (RunStep.h).
class cSettingsStore {
public:
    virtual ~cSettingsStore() = default;
    // Empty text for a value never written.
    virtual QString Read(const QString& section, const QString& key) = 0;
    // False when the value could not be kept, with the reason in `problem`.
    virtual bool Write(const QString& section, const QString& key, const QString& value, QString& problem) = 0;
    // Where the values are kept, as the user would look for it (a file, a
    // registry key).
    virtual QString Location() const = 0;
};

// Not owned by the window; each must outlive it.
struct Form1Services {
    cMessageBoxes& boxes;
    cFolderPicker& folders;
    cDocumentOpener& documents;
    cSettingsStore& settings;
    cPlacesEditor& places;
    cListSaveDialog& saving;
    // The clock that paces the window's event passes during a scan or a
    // removal; tests step it by hand.
    std::function<std::chrono::steady_clock::time_point()> clock = &std::chrono::steady_clock::now;
};

} // namespace fernwick

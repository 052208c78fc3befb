// Fakes for what the window asks of the outside world, and a fixture that builds
// a Form1 with them.
#pragma once

#include "DefaultPatterns.h"
#include "Form1.h"
#include "Services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QOperatingSystemVersion>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Failing expectations show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace fernwick::testing {

inline bool OnWindows() { return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows; }

// The offscreen platform of Windows reads its fonts from one folder of font
// files, QT_QPA_FONTDIR (Wine's own fonts it does not see): the build puts the
// fonts the tests have on Linux in fonts/ beside the test program. Elsewhere
// the system's fonts serve.
inline void UseTestFonts(const char* program) {
    const QString fonts = QFileInfo(QString::fromLocal8Bit(program)).absolutePath() + QStringLiteral("/fonts");
    if (OnWindows() && !qEnvironmentVariableIsSet("QT_QPA_FONTDIR") && QFileInfo(fonts).isDir())
        qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
}

// A path of the tests' own, as the window shows it: its bytes decoded as file
// names are on POSIX, its UTF-16 as it is on Windows.
inline QString PathText(const std::string& native) { return QFile::decodeName(native.c_str()); }
inline QString PathText(const std::wstring& native) { return QString::fromStdWString(native); }
inline QString PathText(const std::filesystem::path& path) { return PathText(path.native()); }

// A file nobody may write: no write bit on POSIX, the read-only attribute on Windows.
inline void MakeReadOnly(const std::filesystem::path& file) {
    using std::filesystem::perms;
    std::filesystem::permissions(file, perms::owner_read | perms::group_read | perms::others_read);
}

class FakeBoxes : public cMessageBoxes {
public:
    struct Shown {
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
        QString informative;
    };
    std::vector<Shown> shown;
    // Yes/No boxes take these answers in turn, then `answer`.
    std::deque<Answer> answers;
    Answer answer = Answer::Yes;
    // Runs while the box is "open", as a person's clicks would.
    std::function<void()> whileOpen;

    Answer Show(QWidget*, const QString& text, const QString& title, Icon icon, Buttons buttons,
                const QString& informative) override {
        shown.push_back({text, title, icon, buttons, informative});
        if (whileOpen)
            whileOpen();
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (answers.empty())
            return answer;
        const Answer next = answers.front();
        answers.pop_front();
        return next;
    }
};

class FakeFolders : public cFolderPicker {
public:
    std::deque<QString> answers;
    std::vector<QString> titles;
    std::vector<QString> starts;

    QString ChooseFolder(QWidget*, const QString& title, const QString& start) override {
        titles.push_back(title);
        starts.push_back(start);
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FakeDocuments : public cDocumentOpener {
public:
    std::vector<QString> opened;
    std::vector<QString> folders;
    // False: no program can open a file.
    bool canOpen = true;
    bool Open(const QString& path) override {
        opened.push_back(path);
        return canOpen;
    }
    bool OpenFolder(const QString& path) override {
        folders.push_back(path);
        return true;
    }
};

class FakeSettings : public cSettingsStore {
public:
    std::map<QString, QString> values; // "section/key" -> value
    bool failReads = false;
    QString failWrites; // the reason every write fails with, when not empty
    int writes = 0;

    QString Read(const QString& section, const QString& key) override {
        if (failReads)
            throw std::runtime_error("settings store unreadable");
        const auto it = values.find(section + QLatin1Char('/') + key);
        return it == values.end() ? QString() : it->second;
    }
    bool Write(const QString& section, const QString& key, const QString& value, QString& problem) override {
        ++writes;
        if (!failWrites.isEmpty()) {
            problem = failWrites;
            return false;
        }
        values[section + QLatin1Char('/') + key] = value;
        return true;
    }
    QString Location() const override { return QStringLiteral("/home/someone/.config/@RQ.ini"); }
};

class FakePlaces : public cPlacesEditor {
public:
    struct Asked {
        List list;
        QString text, defaults;
    };
    std::vector<Asked> asked;
    std::optional<QString> answer; // nothing: the user cancels

    std::optional<QString> Edit(QWidget*, List list, const QString& text, const QString& defaults) override {
        asked.push_back({list, text, defaults});
        return answer;
    }
};

class FakeSaving : public cListSaveDialog {
public:
    struct Asked {
        std::size_t rows, ticked;
    };
    std::vector<Asked> asked;
    std::optional<ListSaveChoice> answer; // nothing: the user cancels

    std::optional<ListSaveChoice> Choose(QWidget*, std::size_t rows, std::size_t ticked) override {
        asked.push_back({rows, ticked});
        return answer;
    }
};

// Spins the event loop until `done` holds or `ms` milliseconds have passed.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Lets queued work run (deferred deletes included) for a short while.
inline void Settle(int ms = 50) {
    WaitUntil([] { return false; }, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sets an environment variable, or unsets it, for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        if (had_)
            old_ = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A folder tree of `folders` subfolders, each holding one file, in a temporary
// folder made for the test.
class Tree {
public:
    explicit Tree(int folders) {
        for (int i = 0; i < folders; ++i) {
            const QString folder = dir_.filePath(QStringLiteral("d%1").arg(i));
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/f.tmp"));
            file.open(QIODevice::WriteOnly);
        }
    }
    std::string Root() const { return QFile::encodeName(dir_.path()).toStdString(); }

private:
    QTemporaryDir dir_;
};

// Points the user's data folder, and with it the journal of the last removal
// and the Trash, at `folder` while it lives, and puts back what was there.
// On POSIX that is XDG_DATA_HOME. On Windows the window keeps its journal in
// the known folder of local application data, which no variable moves: the
// journal in `folder` is handed to each window (WindowTest::journal). Under
// Wine, whose Recycle Bin is the freedesktop.org Trash in the XDG_DATA_HOME of
// its Unix side, that variable is set too, to `folder` as a Unix path, so that
// the Recycle Bin lies in `folder` as the Trash does on POSIX. Wine reads it
// once, at its first use of the Recycle Bin in the process: a test that looks
// into `folder`'s Trash is the only test of its program run (as ctest runs them).
class DataHomeAt {
public:
    explicit DataHomeAt(const QString& folder);
    ~DataHomeAt();
    DataHomeAt(const DataHomeAt&) = delete;
    DataHomeAt& operator=(const DataHomeAt&) = delete;

    // The journal a window on Windows is to be given; empty on POSIX, where
    // the window finds it in `folder` by itself.
    const std::string& JournalFile() const { return journal_; }

private:
    QByteArray saved_;
    std::string journal_;
};

// Makes `link` a symbolic link to `target` (a file or a folder), as
// std::filesystem::create_symlink does on POSIX; throws when it cannot. On
// Windows, a symbolic link of the system's (which needs the right to make one,
// or the developer mode); under Wine, which makes none, a link of its Unix side
// made with the system's ln, which Wine shows as a reparse point.
void MakeLink(const std::filesystem::path& target, const std::filesystem::path& link);

// Removes `path` and all it holds, as std::filesystem::remove_all does on
// POSIX: a link without what it leads to. On Windows (where remove_all
// follows a link to a folder) read-only files too, which the system refuses
// to delete.
void RemoveTree(const std::filesystem::path& path);

// The journal of the last removal the windows of this run of the tests are
// given (WindowTest::journal): the one in the run's own data folder on
// Windows (main() names it), empty on POSIX.
std::string& RunJournal();

// Whether the tests run under Wine.
bool UnderWine();
// The Unix path Wine gives a Windows path; empty elsewhere.
QByteArray WineUnixPath(const QString& path);
// The Windows path Wine gives a Unix path; empty elsewhere.
QString WineDosPath(const QByteArray& unixPath);
// Wine makes its Recycle Bin in $XDG_DATA_HOME of its Unix side (ctest names
// a folder on the prefix's drive C:), but not that folder itself: without it,
// Wine has no Recycle Bin and its Shell deletes what it is asked to recycle.
// Makes it; does nothing elsewhere.
void MakeWineDataHome();

// The access key of a caption ("Se&ttings": t), or none.
inline QChar AccessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

// A caption as drawn: "&x" shows x underlined, "&&" shows one ampersand.
inline QString Plain(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

class WindowTest : public ::testing::Test {
protected:
    FakeBoxes boxes;
    FakeFolders folders;
    FakeDocuments documents;
    FakeSettings settings;
    FakePlaces places;
    FakeSaving saving;
    std::unique_ptr<Form1> form;

    void SetUp() override { Build(); }

    void TearDown() override {
        form.reset();
        Settle(0);
    }

    // The journal of the last removal each window is given when not empty
    // (DataHomeAt::JournalFile); else the window's own.
    std::string journal = RunJournal();

    // The tests scan their trees of "*.tmp" files with the default pattern
    // list, which is selected at start-up on Windows only (elsewhere the
    // leftover kinds are): a window built with this set and no remembered
    // entry has that list selected. Tests of what start-up selects clear it.
    bool plainDefaultList = true;

    // Builds the window afresh (start-up runs in the constructor).
    void Build() {
        form.reset();
        form = std::make_unique<Form1>(Form1Services{boxes, folders, documents, settings, places, saving});
        if (!journal.empty())
            form->SetJournalFile(journal);
        UsePlainDefaultList();
    }

    // Selects the default pattern list in a window just built, as plainDefaultList says.
    void UsePlainDefaultList() {
        if (plainDefaultList && !settings.values.count(QStringLiteral("Scan/PatternEntry")))
            SelectPatternEntry(QLatin1String(kDefaultPatternList));
    }

    // Selects the entry of the pattern list whose text is `text`.
    void SelectPatternEntry(const QString& text) {
        auto* list = form->findChild<QListWidget*>(QStringLiteral("List1"));
        ASSERT_NE(list, nullptr);
        const auto entries = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(entries.size(), 1) << text.toStdString();
        list->setCurrentItem(entries.front());
    }

    void ShowAndActivate() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == form.get(); }));
    }

    template <typename T = QWidget>
    T* Find(const char* name) const {
        T* control = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QTabWidget* Tabs() const { return Find<QTabWidget>("SSTab1"); }

    std::vector<int> VisiblePages() const {
        std::vector<int> pages;
        for (int i = 0; i < Tabs()->count(); ++i)
            if (Tabs()->isTabVisible(i))
                pages.push_back(i);
        return pages;
    }
};

} // namespace fernwick::testing

// What the window tests ask of the system beyond Qt: links and the removal of
// trees with them on both systems, the user's data folder, and under Wine the
// Unix side's paths and the folder its Recycle Bin lies in.
#include "window_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <system_error>

#ifdef Q_OS_WIN
#include "WineSupport.h"
#endif

namespace fernwick::testing {

#ifdef Q_OS_WIN
bool UnderWine() { return test::UnderWine(); }

QByteArray WineUnixPath(const QString& path) {
    const auto unix = test::UnixPath(QDir::toNativeSeparators(path).toStdWString());
    return unix ? QByteArray::fromStdString(*unix) : QByteArray();
}

QString WineDosPath(const QByteArray& unixPath) {
    const auto dos = test::WineDosPath(unixPath.toStdString());
    return dos ? QString::fromStdWString(*dos) : QString();
}
#else
bool UnderWine() { return false; }
QByteArray WineUnixPath(const QString&) { return {}; }
QString WineDosPath(const QByteArray&) { return {}; }
#endif

void MakeLink(const std::filesystem::path& target, const std::filesystem::path& link) {
    if (!OnWindows()) {
        std::filesystem::create_symlink(target, link);
        return;
    }
#ifdef Q_OS_WIN
    const auto fail = [&](const char* why) {
        throw std::filesystem::filesystem_error(why, target, link,
                                                std::make_error_code(std::errc::operation_not_permitted));
    };
    if (!UnderWine()) {
        const DWORD kind = std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
        if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            fail("cannot make a symbolic link");
        return;
    }
    const QString linkText = PathText(link);
    const QByteArray unixTarget = WineUnixPath(PathText(target));
    const QByteArray unixParent = WineUnixPath(QFileInfo(linkText).absolutePath());
    const QString ln = WineDosPath("/bin/ln");
    if (unixTarget.isEmpty() || unixParent.isEmpty() || ln.isEmpty())
        fail("no Unix path for a link");
    const QString unixLink = QString::fromLocal8Bit(unixParent) + QLatin1Char('/') + QFileInfo(linkText).fileName();
    if (!QProcess::startDetached(ln, {QStringLiteral("-s"), QString::fromLocal8Bit(unixTarget), unixLink}))
        fail("cannot start ln");
    // Wine gives no handle to wait on for a Unix program: the link itself tells.
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(10))
        if (::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES)
            return;
    fail("ln made no link");
#endif
}

#ifdef Q_OS_WIN
namespace {

// Removes what `path` names: a folder with all it holds, a link (to a folder
// too) without what it leads to, a file even when read-only.
void RemoveEntry(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..")
                    RemoveEntry(path + L'\\' + name);
            } while (::FindNextFileW(find, &entry));
            ::FindClose(find);
        }
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && UnderWine()) {
        // A link of the Unix side, which Wine does not remove: the system's rm does.
        const QByteArray unixPath = WineUnixPath(QString::fromStdWString(path));
        const QString rm = WineDosPath("/bin/rm");
        if (!unixPath.isEmpty() && !rm.isEmpty() &&
            QProcess::startDetached(rm, {QStringLiteral("-f"), QString::fromLocal8Bit(unixPath)}))
            for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(10))
                if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                    return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY ? ::RemoveDirectoryW(path.c_str()) || ::DeleteFileW(path.c_str())
                                              : ::DeleteFileW(path.c_str()))
        return;
    throw std::filesystem::filesystem_error(
        "cannot remove", std::filesystem::path(path),
        std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
}

} // namespace
#endif

void RemoveTree(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    // std::filesystem follows a link to a folder here, into the folder.
    RemoveEntry(std::filesystem::absolute(path).make_preferred().wstring());
#else
    std::filesystem::remove_all(path);
#endif
}

std::string& RunJournal() {
    static std::string journal;
    return journal;
}

void MakeWineDataHome() {
    if (const QString folder = WineDosPath(qgetenv("XDG_DATA_HOME")); !folder.isEmpty())
        QDir().mkpath(folder);
}

DataHomeAt::DataHomeAt(const QString& folder) : saved_(qgetenv("XDG_DATA_HOME")) {
    if (!OnWindows()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
        return;
    }
    journal_ = QDir::toNativeSeparators(folder + QStringLiteral("/fernwick/journals")).toStdString();
    if (UnderWine()) {
        QDir().mkpath(folder);
        if (const QByteArray unix = WineUnixPath(folder); !unix.isEmpty())
            qputenv("XDG_DATA_HOME", unix);
    }
}

DataHomeAt::~DataHomeAt() { qputenv("XDG_DATA_HOME", saved_); }

} // namespace fernwick::testing

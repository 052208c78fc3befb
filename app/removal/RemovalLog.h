// The removal log "Fernwick.Log": one line per file that "Remove Selected" tries
// to delete, written before the deletion, and a second line for a file that was
// not removed, saying why.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace fernwick {

// Whether the program in programFolder is an installed copy: its installation
// holds the window's metainfo file, at the same place relative to the program's
// folder as `cmake --install` puts it (../share/metainfo/ for bin/), or, as the
// Windows installer leaves it, its uninstaller beside the program. (Windows
// reports Program Files as writable to everyone who asks Qt, while only an
// administrator may write there.)
bool InstalledProgram(const QString& programFolder);

// Where the log lives: the program's folder when the program is not installed
// (a build tree, an unpacked copy) and a file can be created or appended there;
// otherwise the per-user data folder.
QString RemovalLogPath(const QString& programFolder, const QString& dataFolder);

// A name or folder as it goes into a log line: the original bytes, with control
// characters (and, on POSIX, the backslash that introduces an escape) written
// as escapes, so that every record stays one line. On Windows the backslash is
// the separator and stays as it is.
std::string LogText(std::string_view bytes);

// A record's values, each padded with blanks to the next multiple of 14
// characters (at least one blank; a UTF-8 character counts once), the last one
// as it is.
std::string LogRecord(std::initializer_list<std::string_view> values);

} // namespace fernwick

/*
 * Picks the path of the removal log and builds the text of its lines, without opening or writing
 * the log itself. The path choice looks at the file system at each call and keeps no state.
 * LogRecord neither escapes its values nor ends the line, so names and folders have to pass
 * through LogText first.
 */
#include "RemovalLog.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace fernwick {

bool InstalledProgram(const QString& programFolder) {
    const QString metainfo = QStringLiteral(FERNWICK_METAINFO_FROM_PROGRAM "/" FERNWICK_APP_ID ".metainfo.xml");
    const QDir folder(programFolder);
    return QFileInfo(folder.filePath(metainfo)).isFile() ||
           QFileInfo(folder.filePath(QStringLiteral("Uninstall.exe"))).isFile();
}

QString RemovalLogPath(const QString& programFolder, const QString& dataFolder) {
    const QString name = QStringLiteral("Fernwick.Log");
    const QFileInfo folder(programFolder);
    const QFileInfo log(QDir(programFolder).filePath(name));
    // exists() follows links and is false for a dangling one, hence the separate isSymLink(): a
    // link of either kind sends the log to dataFolder.
    const bool writable = log.exists() || log.isSymLink() ? (log.isFile() && !log.isSymLink() && log.isWritable())
                                                          : (folder.isDir() && folder.isWritable());
    const bool usable = writable && !InstalledProgram(programFolder);
    return QDir::toNativeSeparators(QDir(usable ? programFolder : dataFolder).filePath(name));
}

std::string LogText(std::string_view bytes) {
    // Where the backslash separates folders (Windows, whose names hold no
    // control characters) it is written as it is: a path reads as a path.
    const bool separator = QDir::separator() == QLatin1Char('\\');
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters below.
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\' && !separator) {
            out += "\\\\";
        } else if (b < 0x20 || b == 0x7F) {
            // Four characters and the terminating zero: a newline becomes \x0A.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string LogRecord(std::initializer_list<std::string_view> values) {
    constexpr std::size_t kZone = 14;
    std::string line;
    std::size_t column = 0; // in characters: a UTF-8 sequence takes one column
    std::size_t i = 0;
    for (const auto value : values) {
        line += value;
        for (const char c : value)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++column;
        if (++i == values.size())
            break;
        // Padding at least once keeps a value that ends on a stop apart from the next: 5
        // characters pad to column 14, 14 to 28.
        do {
            line += ' ';
            ++column;
        } while (column % kZone != 0);
    }
    return line;
}

} // namespace fernwick

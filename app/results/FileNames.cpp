#include "FileNames.h"

#include <QFile>
#include <QOperatingSystemVersion>

namespace fernwick {
namespace {

// The Windows layer speaks UTF-8 whatever the ANSI code page is; elsewhere the
// locale's encoding of file names applies (bytes that do not decode are kept
// by Qt's own round trip).
bool Utf8Names() {
    static const bool windows = QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
    return windows;
}

} // namespace

QString FileNameText(std::string_view bytes) {
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return Utf8Names() ? QString::fromUtf8(raw) : QFile::decodeName(raw);
}

std::string FileNameBytes(const QString& text) {
    return (Utf8Names() ? text.toUtf8() : QFile::encodeName(text)).toStdString();
}

} // namespace fernwick

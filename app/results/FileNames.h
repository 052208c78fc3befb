// File names and paths between the scanner and the window. The scanner hands
// them on as bytes: on Windows UTF-8, elsewhere whatever bytes the file system
// holds. The window decodes them only to show them and keeps the bytes for
// everything else (the log, removal); these two functions are the only place
// that converts.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace fernwick {

// The text to show for a name or path from the scanner.
QString FileNameText(std::string_view bytes);

// A path the user typed or picked, as the bytes the scanner takes.
std::string FileNameBytes(const QString& text);

} // namespace fernwick

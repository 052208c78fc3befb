// The window's texts in the user's language.
#pragma once

#include <QLocale>

class QObject;

namespace fernwick {

// Where the window's catalogues are built into the program.
inline constexpr const char* kCatalogueFolder = ":/i18n";

// Installs the window's catalogue for `locale` (fernwick_<lang>.qm, built into
// the program) and Qt's own (qtbase_<lang>.qm from Qt's translations folder), for
// the texts of the standard dialogs. The translators belong to `owner` and leave
// the application with it. Returns how many were found; English needs none.
int InstallTranslations(QObject* owner, const QLocale& locale);

} // namespace fernwick

/*
 * Loads up to two message catalogues for a locale and hands them to the application, counting the
 * ones that worked; a missing catalogue does not stop the other.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace fernwick {

namespace {

bool Install(QObject* owner, const QLocale& locale, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(owner);
    // load() falls back to less specific names, so de_AT can end up with fernwick_de.qm.
    if (translator->load(locale, name, QStringLiteral("_"), folder) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

int InstallTranslations(QObject* owner, const QLocale& locale) {
    int found = 0;
    if (Install(owner, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        ++found;
    // Installed last, so that it is asked first.
    if (Install(owner, locale, QStringLiteral("fernwick"), QLatin1String(kCatalogueFolder)))
        ++found;
    return found;
}

} // namespace fernwick

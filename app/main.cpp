// fernwick: the window. It takes nothing from its command line.
#include "Form1.h"
#include "QtServices.h"
#include "Translations.h"
#include "WindowStyle.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The desktop entry this window belongs to (the app id under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral(FERNWICK_APP_ID));
    // The window speaks the system's language where it has a catalogue for it.
    fernwick::InstallTranslations(&app, QLocale::system());
    fernwick::UseWindowStyle();

    fernwick::QtMessageBoxes boxes;
    fernwick::QtFolderPicker folders;
    fernwick::QtDocumentOpener documents;
    fernwick::QtSettingsStore settings;
    fernwick::QtPlacesEditor places;
    fernwick::QtListSaveDialog saving;
    fernwick::Form1 window(fernwick::Form1Services{boxes, folders, documents, settings, places, saving});
    window.show();
    return QApplication::exec();
}

// fernwick: the window. Its command line holds only --help, --version and Qt's
// own options.
#include "CommandLine.h"
#include "Form1.h"
#include "QtServices.h"
#include "Translations.h"
#include "WindowStyle.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    // Answered before QApplication exists: it aborts without a display.
    const auto line = fernwick::ReadWindowCommandLine({argv + std::min(argc, 1), argv + argc});
    switch (line.action) {
    case fernwick::WindowCommandLine::Action::Help: std::fputs(fernwick::WindowUsage().c_str(), stdout); return 0;
    case fernwick::WindowCommandLine::Action::Version: std::printf("fernwick %s\n", FERNWICK_VERSION); return 0;
    case fernwick::WindowCommandLine::Action::BadUsage:
        std::fprintf(stderr, "fernwick: %s\nTry 'fernwick --help' for more information.\n", line.error.c_str());
        return 2;
    case fernwick::WindowCommandLine::Action::Run: break;
    }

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

// fernwick: the window. Its command line holds only --help, --version and Qt's
// own options.
#include "CommandLine.h"
#include "ConsoleText.h"
#include "Form1.h"
#include "QtServices.h"
#include "Translations.h"
#include "WindowStyle.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // Answered before QApplication exists: it aborts without a display.
    const auto line = fernwick::ReadWindowCommandLine({argv + std::min(argc, 1), argv + argc});
    // Typed at a Windows console prompt, the window program has no standard
    // output of its own: the answer goes into that console.
    if (line.action != fernwick::WindowCommandLine::Action::Run)
        fernwick::UseParentConsoleForOutput();
    switch (line.action) {
    case fernwick::WindowCommandLine::Action::Help: fernwick::WriteText(stdout, fernwick::WindowUsage()); return 0;
    case fernwick::WindowCommandLine::Action::Version:
        fernwick::WriteText(stdout, std::string("fernwick ") + FERNWICK_VERSION + "\n");
        return 0;
    case fernwick::WindowCommandLine::Action::BadUsage:
        fernwick::WriteText(stderr, "fernwick: " + line.error + "\nTry 'fernwick --help' for more information.\n");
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

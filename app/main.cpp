// fernwick: the window. Its command line holds only --help, --version and Qt's
// own options. One window per account and session: a later start brings the
// first window to the front and ends.
#include "CommandLine.h"
#include "ConsoleText.h"
#include "Form1.h"
#include "QtServices.h"
#include "SingleInstance.h"
#include "Translations.h"
#include "WindowStyle.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <string>

// What the single-instance channel does, in Qt's log, off unless asked for
// (QT_LOGGING_RULES="fernwick.instance.info=true").
Q_LOGGING_CATEGORY(lcInstance, "fernwick.instance", QtWarningMsg)

namespace {

// The window as the user asked for it again: shown, not minimized, on top and
// active (as far as the window manager lets a program have the focus).
void BringToFront(QWidget& window) {
    if (window.isMinimized())
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    qCInfo(lcInstance, "brought to the front by another start");
}

} // namespace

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

    // Before the window opens, and without a display: a later start only
    // hands its request over. Without a channel (no runtime folder to hold
    // it) the window opens on its own.
    fernwick::cInstanceChannel channel;
    const auto role = channel.Claim();
    if (role == fernwick::cInstanceChannel::Role::Handed) {
        qCInfo(lcInstance, "handed over to the window at %s", channel.Name().c_str());
        return 0;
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
    if (role == fernwick::cInstanceChannel::Role::First) {
        QPointer<QWidget> shown(&window);
        channel.Listen([shown] {
            QMetaObject::invokeMethod(qApp, [shown] {
                if (shown)
                    BringToFront(*shown);
            });
        });
        qCInfo(lcInstance, "listening at %s", channel.Name().c_str());
    } else {
        qCInfo(lcInstance, "no channel to be had: a window of its own");
    }
    const int status = QApplication::exec();
    // Before the window goes: no request of a later start reaches it any more.
    channel.Stop();
    return status;
}

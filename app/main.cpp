// fernwick: the window. It takes nothing from its command line.
#include "Form1.h"
#include "QtServices.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window is laid out to the pixel; Fusion draws its controls the same on
    // every desktop, so what fits here fits there.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    fernwick::QtMessageBoxes boxes;
    fernwick::QtFolderPicker folders;
    fernwick::QtDocumentOpener documents;
    fernwick::QtSettingsStore settings;
    fernwick::Form1 window(fernwick::Form1Services{boxes, folders, documents, settings});
    window.show();
    return QApplication::exec();
}

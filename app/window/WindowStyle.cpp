/*
 * Switches the application to Fusion, keeping the current style if creation fails.
 */
#include "WindowStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace fernwick {

void UseWindowStyle() {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
}

} // namespace fernwick

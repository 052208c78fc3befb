/*
 * Maps a picture name to its SVG resource and rasterises it into an icon of seven square pixmaps.
 */
#include "Artwork.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace fernwick {

QString ArtworkPath(const QString& name) { return QStringLiteral(":/art/%1.svg").arg(name); }

QIcon ArtworkIcon(const QString& name) {
    QSvgRenderer renderer(ArtworkPath(name));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // A new QPixmap has undefined contents, so it is cleared before the SVG is painted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace fernwick

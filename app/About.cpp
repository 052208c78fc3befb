#include "About.h"

#include "Artwork.h"
#include "Form1.h"

#include <QPainter>

namespace fernwick {

About::About() : QWidget(nullptr, Qt::Tool), picture_(ArtworkPath(QStringLiteral("about"))) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(tr("About"));
    // A tool window has no minimise or maximise button and stays off the task
    // bar; it still counts as a window of the program, so that the program runs
    // on while it is open.
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(kWidthTwips / Form1::kTwipsPerPixel, kHeightTwips / Form1::kTwipsPerPixel);
}

void About::PlaceOn(const QRect& screenArea) {
    QRect place(screenArea.topLeft() + QPoint(kLeftTwips, kTopTwips) / Form1::kTwipsPerPixel, size());
    if (place.right() > screenArea.right())
        place.moveRight(screenArea.right());
    if (place.bottom() > screenArea.bottom())
        place.moveBottom(screenArea.bottom());
    place.moveTopLeft(QPoint(std::max(place.left(), screenArea.left()), std::max(place.top(), screenArea.top())));
    setGeometry(place);
}

void About::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x17, 0x2b, 0x1f));
    // The window can be resized: the picture keeps its proportions and is centred.
    QSizeF size = picture_.defaultSize();
    size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(QRectF(rect()).center());
    picture_.render(&painter, target);
}

} // namespace fernwick

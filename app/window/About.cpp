#include "About.h"

#include "Form1.h"
#include "WindowPlacement.h"

#include <QPainter>
#include <QScreen>
#include <QShowEvent>

namespace fernwick {

About::About() : QWidget(nullptr, Qt::Tool), picture_(QStringLiteral("about")) {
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
    PlaceWindow(this, screenArea.topLeft() + QPoint(kLeftTwips, kTopTwips) / Form1::kTwipsPerPixel, screenArea);
}

void About::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placedWithFrame_ || event->spontaneous())
        return;
    placedWithFrame_ = true;
    if (const QScreen* screen = this->screen())
        PlaceWindow(this, frameGeometry().topLeft(), screen->availableGeometry());
}

void About::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x17, 0x2b, 0x1f));
    // The window can be resized: the picture keeps its proportions and is centred.
    QSizeF size = picture_.DefaultSize();
    size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(QRectF(rect()).center());
    picture_.Render(painter, target);
}

} // namespace fernwick

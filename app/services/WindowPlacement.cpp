/*
 * Computes positions and sizes that fit window frames into a screen area, and moves windows there.
 * CentreWindow and CentreWindowOn build a frame rectangle from the client size plus margins,
 * centre it, and pass its corner to PlaceWindow, which corrects it through PlaceInside.
 * FrameMargins supplies the margins, borrowed from another visible window while this one is
 * hidden.
 */
#include "WindowPlacement.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace fernwick {

QPoint PlaceInside(const QRect& frame, const QRect& area) {
    QPoint at = frame.topLeft();
    // With this case out of the way, the clamp's upper bound is above its lower one, as std::clamp
    // requires. A frame 400 wide in an area from 0 to 1920 has x limited to 0..1520, so a wish for
    // 1700 becomes 1520.
    if (frame.width() >= area.width())
        at.setX(area.left());
    else
        at.setX(std::clamp(at.x(), area.left(), area.left() + area.width() - frame.width()));
    if (frame.height() >= area.height())
        at.setY(area.top());
    else
        at.setY(std::clamp(at.y(), area.top(), area.top() + area.height() - frame.height()));
    return at;
}

QSize SizeInside(const QSize& wanted, const QMargins& frame, const QRect& area, const QSize& least) {
    const QSize room = area.size().shrunkBy(frame);
    // With 800x600 wanted, room for 500x700 and a least of 600x200, the result is 600x600: the
    // least size wins over the room, but is itself cut to what was wanted.
    return wanted.boundedTo(room).expandedTo(least.boundedTo(wanted));
}

namespace {

QMargins Margins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

} // namespace

QMargins FrameMargins(const QWidget* window) {
    if (window->isVisible())
        return Margins(window);
    // Not shown yet: the frame of a window that is, which the same window
    // system draws.
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !Margins(other).isNull())
            return Margins(other);
    return {};
}

namespace {

QSize FrameSize(const QWidget* window) {
    const QMargins m = FrameMargins(window);
    return window->size().grownBy(m);
}

} // namespace

void PlaceWindow(QWidget* window, QPoint frameTopLeft, const QRect& area) {
    // A top-level window's position is its frame's.
    window->move(PlaceInside(QRect(frameTopLeft, FrameSize(window)), area));
}

void CentreWindow(QWidget* window, const QRect& area) {
    QRect frame(QPoint(), FrameSize(window));
    frame.moveCenter(area.center());
    PlaceWindow(window, frame.topLeft(), area);
}

void CentreWindowOn(QWidget* window, const QWidget* owner, const QRect& area) {
    QRect frame(QPoint(), FrameSize(window));
    frame.moveCenter(owner->frameGeometry().center());
    PlaceWindow(window, frame.topLeft(), area);
}

} // namespace fernwick

// Where top-level windows go: always inside the screen's available area, and
// where one is too big for it, with its title bar and top-left corner in reach.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace fernwick {

// The top-left corner for a window frame of `frame`'s size that would like to
// stand at `frame`'s place: moved into `area` as far as it takes; on a side
// where it is bigger than the area, at the area's left or top edge.
QPoint PlaceInside(const QRect& frame, const QRect& area);

// The client size a window that would like to be `wanted` can have so that,
// with `frame` around it, it fits in `area`: `wanted` where it fits, else cut
// to the room there is, on each side on its own. Never below `least`, so that
// a window on an absurdly small area keeps something to scroll.
QSize SizeInside(const QSize& wanted, const QMargins& frame, const QRect& area, const QSize& least);

// The window's frame around its contents: as the window system reports it once
// the window is shown; before, that of another window shown, or none.
QMargins FrameMargins(const QWidget* window);

// Moves `window` so that its frame stands at `frameTopLeft` taken into `area`
// (PlaceInside).
void PlaceWindow(QWidget* window, QPoint frameTopLeft, const QRect& area);
// Centres `window`'s frame on `area`, or puts it at its top-left corner where
// it does not fit.
void CentreWindow(QWidget* window, const QRect& area);
// Centres `window`'s frame on `owner`'s frame, inside `area`.
void CentreWindowOn(QWidget* window, const QWidget* owner, const QRect& area);

} // namespace fernwick

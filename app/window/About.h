// The About window: one picture, no controls and no behaviour of its own. It is a
// window of its own (closing the main window leaves it open, and it keeps the
// program running until it is closed too).
#pragma once

#include "Artwork.h"

#include <QWidget>

namespace fernwick {

class About : public QWidget {
    Q_OBJECT
public:
    // Client area in twips, and where its top-left corner goes on the screen.
    static constexpr int kWidthTwips = 10065;
    static constexpr int kHeightTwips = 6840;
    static constexpr int kLeftTwips = 4860;
    static constexpr int kTopTwips = 2505;

    About();

    // Puts the window at its place on `screenArea` (the screen's available area),
    // moved inwards where it would stick out.
    void PlaceOn(const QRect& screenArea);

protected:
    // Shown the first time: kept inside the screen now that its frame is known.
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool placedWithFrame_ = false;
    cArtwork picture_;
};

} // namespace fernwick

// Small widgets of the main window that Qt has no ready-made match for.
#pragma once

#include "Artwork.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include <array>

namespace fernwick {

// A picture area: draws one of the program's pictures (Artwork.h) stretched over
// its whole area; child controls sit on top of it.
class cPicture : public QWidget {
    Q_OBJECT
public:
    cPicture(const QString& artwork, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    cArtwork artwork_;
};

// A frame with a caption on its border line, as the window was drawn: contents
// placed 240 twips (16 pixels) down clear both the caption and the line. A
// filled frame is drawn on the window colour (white on most desktops).
class cFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit cFrame(const QString& caption, QWidget* parent = nullptr);

    void SetFilled(bool filled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool filled_ = false;
};

// A label that acts as a link: drawn in the highlight colour with a hand pointer,
// it reports a click of the left button.
class cLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit cLinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The status bar: three sunken text panels of fixed widths, numbered from 1;
// on a bar narrower than the three, the panels end at its right edge.
class cStatusBar : public QFrame {
    Q_OBJECT
public:
    cStatusBar(const std::array<int, 3>& widths, QWidget* parent = nullptr);

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    QLabel* Panel(int panel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<QLabel*, 3> panels_{};
    std::array<int, 3> widths_{};
};

// The page control: a QTabWidget that can say, before it is first shown, where
// its pages' client area begins, so that page contents can be placed relative to
// the control itself.
class cTabControl : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

    // The client area of the pages, in the control's own coordinates.
    QRect PageArea() const;

    // Shows or hides a page with its heading. A hidden page cannot be reached
    // through the control either (Ctrl+Tab, arrow keys, the mouse wheel): Qt's
    // own page stepping skips disabled headings, but not hidden ones.
    void SetPageShown(int index, bool shown);
};

} // namespace fernwick

/*
 * Adapts a few Qt widgets: the picture and the frame paint themselves completely, while the others
 * lean on their Qt base class and add a signal, a panel layout or page switching. The status bar
 * keeps its labels and their full widths in parallel arrays; its constructor fixes the left edges,
 * and resizeEvent derives the sizes from them.
 */
#include "Widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <algorithm>

namespace fernwick {

cPicture::cPicture(const QString& artwork, QWidget* parent) : QWidget(parent), artwork_(artwork) {}

void cPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    artwork_.Render(painter, QRectF(rect()));
}

cFrame::cFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void cFrame::SetFilled(bool filled) {
    filled_ = filled;
    update();
}

void cFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    if (filled_)
        painter.fillRect(rect(), palette().base());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Mid));
    // Integer division: a text height of 15 gives 7, so the top border runs at y 7.5, through the
    // middle of the caption. The half pixels centre the one-pixel pen on whole pixels.
    const qreal line = metrics.height() / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, line + 0.5, -0.5, -0.5), 3, 3);
    if (title().isEmpty())
        return;
    // "&&" in a caption shows one ampersand.
    const QString shown = QString(title()).replace(QLatin1String("&&"), QLatin1String("&"));
    const QRect caption(6, 0, metrics.horizontalAdvance(shown) + 6, metrics.height());
    // Painted over the border just drawn, so that the line breaks behind the caption.
    painter.fillRect(caption, filled_ ? palette().base() : palette().window());
    // Takes the raw title, not the shortened copy, because TextShowMnemonic resolves the
    // ampersands itself.
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), title(),
                          QPalette::WindowText);
}

cLinkLabel::cLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setForegroundRole(QPalette::Highlight);
}

void cLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even with the pointer outside it, so
    // dragging off the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

cStatusBar::cStatusBar(const std::array<int, 3>& widths, QWidget* parent) : QFrame(parent), widths_(widths) {
    int left = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(3);
        panel->setGeometry(left, 0, widths[i], 0);
        left += widths[i];
        panels_[i] = panel;
    }
}

void cStatusBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    for (std::size_t i = 0; i < panels_.size(); ++i)
        panels_[i]->resize(std::clamp(width() - panels_[i]->x(), 0, widths_[i]), height());
}

QLabel* cStatusBar::Panel(int panel) const {
    // For a number outside 1 to 3 the null result makes PanelText return an empty string and
    // SetPanelText do nothing.
    if (panel < 1 || panel > static_cast<int>(panels_.size()))
        return nullptr;
    return panels_[static_cast<std::size_t>(panel - 1)];
}

QString cStatusBar::PanelText(int panel) const {
    const QLabel* label = Panel(panel);
    return label ? label->text() : QString();
}

void cStatusBar::SetPanelText(int panel, const QString& text) {
    if (QLabel* label = Panel(panel))
        label->setText(text);
}

void cTabControl::SetPageShown(int index, bool shown) {
    // Only the heading is disabled, not the page: the controls on a hidden page
    // keep their own enabled state.
    if (shown) {
        tabBar()->setTabEnabled(index, true);
        setTabVisible(index, true);
        return;
    }
    setTabVisible(index, false);
    tabBar()->setTabEnabled(index, false);
}

QRect cTabControl::PageArea() const {
    // The same rectangle QTabWidget gives its page stack when it lays itself out,
    // which it does only once shown.
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
}

} // namespace fernwick

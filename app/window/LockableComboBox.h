// A combo box that can be locked: it keeps showing its text, and the program can
// still set that text, but the user can neither type into it nor pick from its
// list. Its background colour is a property of its own, because the Settings
// page tells locked from unlocked boxes by colour.
#pragma once

#include <QColor>
#include <QComboBox>

namespace fernwick {

class cLockableComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit cLockableComboBox(QWidget* parent = nullptr);

    bool Locked() const { return locked_; }
    void SetLocked(bool locked);

    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& color);

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool locked_ = false;
    QColor backColor_;
};

} // namespace fernwick

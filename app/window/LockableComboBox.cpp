#include "LockableComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace fernwick {

cLockableComboBox::cLockableComboBox(QWidget* parent)
    : QComboBox(parent), backColor_(palette().color(QPalette::Base)) {}

void cLockableComboBox::SetLocked(bool locked) {
    locked_ = locked;
    if (lineEdit())
        lineEdit()->setReadOnly(locked);
}

void cLockableComboBox::SetBackColor(const QColor& color) {
    backColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    if (!isEditable())
        p.setColor(QPalette::Button, color); // a drop-down list draws its face in the button colour
    setPalette(p);
}

void cLockableComboBox::showPopup() {
    if (!locked_)
        QComboBox::showPopup();
}

void cLockableComboBox::keyPressEvent(QKeyEvent* event) {
    if (!locked_) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Locked: the keys that would move the selection or open the list do nothing;
    // in an editable box the rest goes to its read-only line, which still lets
    // the user move the cursor and copy.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F4:
    case Qt::Key_Space: event->ignore(); return;
    default: break;
    }
    if (!lineEdit()) {
        // A drop-down list would search its entries by the typed letters.
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void cLockableComboBox::wheelEvent(QWheelEvent* event) {
    if (locked_) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace fernwick

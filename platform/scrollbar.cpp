/*
 * Makes a horizontal scroll bar's arrow keys move it the way they point; other keys, modifiers and
 * orientations keep Qt's handling.
 */
#include "platform/scrollbar.h"

#include <QKeyEvent>

namespace hexlife {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void ScrollBar::keyPressEvent(QKeyEvent* event) {
    const bool leftOrRight = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (orientation() == Qt::Horizontal && leftOrRight && event->modifiers() == Qt::NoModifier) {
        // In a right-to-left layout the direction flips: Right there gives SliderSingleStepSub.
        const bool forward = (event->key() == Qt::Key_Right) != isRightToLeft();
        triggerAction(forward ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    }
    QScrollBar::keyPressEvent(event);
}

}  // namespace hexlife

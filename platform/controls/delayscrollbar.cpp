/*
 * Moves a horizontal scroll bar one step the way an unmodified Left or Right key points, leaving
 * every other key to QScrollBar, and draws the style's focus frame over the bar while it has the
 * focus.
 */
#include "platform/controls/delayscrollbar.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace hexlife {

DelayScrollBar::DelayScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void DelayScrollBar::keyPressEvent(QKeyEvent* event) {
    const bool leftOrRight = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (orientation() == Qt::Horizontal && leftOrRight && event->modifiers() == Qt::NoModifier) {
        // Right counts as forward left to right; a right-to-left layout flips it, so there Left
        // adds a step.
        const bool forward = (event->key() == Qt::Key_Right) != isRightToLeft();
        triggerAction(forward ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    }
    QScrollBar::keyPressEvent(event);
}

void DelayScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // Inside the bar's own frame, round its arrows and groove.
    focus.rect = rect().adjusted(1, 1, -1, -1);
    focus.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

}  // namespace hexlife

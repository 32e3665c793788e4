#include "platform/controls/buttonaccelerator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace hexlife {

ButtonAccelerator::ButtonAccelerator(QWidget* window, QAbstractButton* button)
    : QObject(window), window_(window), button_(button) {
    window_->installEventFilter(this);
}

bool ButtonAccelerator::IsAccelerator(const QEvent* event) const {
    const QKeySequence accelerator = QKeySequence::mnemonic(button_->text());
    return !accelerator.isEmpty() &&
           static_cast<const QKeyEvent*>(event)->keyCombination() == accelerator[0];
}

// Qt first offers a key to the focused control as a shortcut override; a control that does not
// want it passes it on to its parents, up to the window, which is where it is taken here, before
// Qt looks for a shortcut. The button is pressed on the key press that follows, not on the
// override: a key press can be offered more than once (Qt's accessibility bridge holds each press
// for the assistive client and posts a copy back, which Qt offers as a shortcut again), but it is
// delivered once, or not at all when the client keeps it. That press goes to the control the
// override was offered to; which one that was the override does not say, so from then until that
// press the application's events are watched, for a key press in this window.
bool ButtonAccelerator::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watchingPress_ && type == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != window_) return false;
        StopWatchingPress();
        if (!IsAccelerator(event)) return false;
        if (button_->isVisible() && button_->isEnabled()) button_->click();
        return true;
    }
    if (watched != window_ || type != QEvent::ShortcutOverride) return false;
    if (!IsAccelerator(event) || !button_->isVisible() || !button_->isEnabled()) return false;
    event->accept();
    if (!watchingPress_) {
        watchingPress_ = true;
        qApp->installEventFilter(this);
    }
    return true;
}

void ButtonAccelerator::StopWatchingPress() {
    qApp->removeEventFilter(this);
    watchingPress_ = false;
}

}  // namespace hexlife

#include "platform/field/framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

// Qt repaints a window and hands it to the window system once per update request; a window whose
// contents change faster than the display shows them (the field and the generation label while
// running at 1 ms) would be painted and sent a thousand times a second, for frames nobody sees.

namespace hexlife {

FramePacer::FramePacer(QWidget* window) : QObject(window), window_(window) {
    frameEnd_.setSingleShot(true);
    frameEnd_.setTimerType(Qt::PreciseTimer);
    connect(&frameEnd_, &QTimer::timeout, this, &FramePacer::ShowNow);
    window_->installEventFilter(this);
}

std::chrono::nanoseconds FramePacer::FramePeriod() const {
    const QScreen* screen = window_->screen();
    const double rate = screen != nullptr ? screen->refreshRate() : 0.0;
    // A screen that reports no rate, or an absurd one, is taken as the common 60 Hz.
    const double hertz = rate >= 20.0 && rate <= 1000.0 ? rate : 60.0;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / hertz));
}

// Qt posts one update request for all that becomes dirty until the window is repainted, and
// posts none while one is outstanding; a held request is therefore answered by ShowNow at the
// frame's end.
bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::UpdateRequest || sendingOwnRequest_) {
        return false;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = lastRepaint_ + FramePeriod();
    if (now >= due && !frameEnd_.isActive()) {
        lastRepaint_ = now;
        emit Repainting();
        return false;
    }
    if (!frameEnd_.isActive()) {
        // The timer counts whole milliseconds: to the nearest one, so that a change waits a
        // frame at most, give or take half a millisecond, rather than up to a whole one more.
        frameEnd_.start(std::max(std::chrono::milliseconds(0),
                                 std::chrono::round<std::chrono::milliseconds>(due - now)));
    }
    return true;
}

void FramePacer::ShowNow() {
    frameEnd_.stop();
    lastRepaint_ = Clock::now();
    emit Repainting();
    sendingOwnRequest_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    sendingOwnRequest_ = false;
}

}  // namespace hexlife

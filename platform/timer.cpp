#include "platform/timer.h"

#include <algorithm>

namespace hexlife {

namespace {
// Ticks that are this far behind their grid are given up rather than delivered in a burst
// (after the machine stalled, for instance).
constexpr std::chrono::milliseconds MaxLag{100};
}  // namespace

Timer::Timer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Fire);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) {
        due_ = Clock::now() + std::chrono::milliseconds(interval_);
        Arm();
    } else {
        timer_.stop();
    }
}

void Timer::SetInterval(int milliseconds) {
    interval_ = std::max(1, milliseconds);
    if (enabled_) {
        due_ = Clock::now() + std::chrono::milliseconds(interval_);
        Arm();
    }
}

void Timer::Arm() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now());
    // Whole milliseconds, rounded down: the rest of the wait is made up in Fire.
    timer_.start(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void Timer::Fire() {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now < due_) {
        Arm();
        return;
    }
    const std::chrono::milliseconds interval(interval_);
    due_ += interval;
    if (now - due_ > MaxLag) due_ = now + interval;
    Arm();
    if (OnTimer) OnTimer();
}

}  // namespace hexlife

#include "platform/timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace hexlife {

namespace {
// Ticks that are this far behind their grid are given up rather than delivered in a burst
// (after the machine stalled, for instance).
constexpr std::chrono::milliseconds MaxLag{100};

// steady_clock is CLOCK_MONOTONIC on Linux, the clock the descriptor is made on.
timespec ToTimespec(std::chrono::steady_clock::time_point time) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}
}  // namespace

Timer::Timer(QObject* parent) : QObject(parent) {
    catchUp_.setSingleShot(true);
    connect(&catchUp_, &QTimer::timeout, this, &Timer::DeliverOwed);
    descriptor_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &Timer::DescriptorReady);
    } else {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Timer::Fire);
    }
}

Timer::~Timer() {
    notifier_.reset();
    if (descriptor_ >= 0) close(descriptor_);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    owed_ = 0;
    catchUp_.stop();
    if (enabled_) {
        due_ = Clock::now() + std::chrono::milliseconds(interval_);
        Arm();
    } else {
        Disarm();
    }
}

void Timer::SetInterval(int milliseconds) {
    interval_ = std::max(1, milliseconds);
    owed_ = 0;
    catchUp_.stop();
    if (enabled_) {
        due_ = Clock::now() + std::chrono::milliseconds(interval_);
        Arm();
    }
}

void Timer::Arm() {
    if (descriptor_ >= 0) {
        // Setting the descriptor also clears an expiry not yet read.
        const itimerspec setting{{interval_ / 1000, static_cast<long>(interval_ % 1000) * 1000000},
                                 ToTimespec(due_)};
        timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &setting, nullptr);
        return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now());
    // Whole milliseconds, rounded down: the rest of the wait is made up in Fire.
    timer_.start(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void Timer::Disarm() {
    if (descriptor_ >= 0) {
        const itimerspec setting{{0, 0}, {0, 0}};
        timerfd_settime(descriptor_, 0, &setting, nullptr);
    } else {
        timer_.stop();
    }
}

void Timer::DescriptorReady() {
    std::uint64_t expiries = 0;
    // Nothing to read: the expiry was cleared by a new setting after the loop saw it.
    if (read(descriptor_, &expiries, sizeof expiries) != sizeof expiries) return;
    if (!enabled_) return;
    owed_ += expiries;
    // Far behind (the machine stalled): the missed ticks are given up, not delivered in a burst.
    const auto mostOwed = static_cast<std::uint64_t>(MaxLag / std::chrono::milliseconds(interval_));
    if (owed_ > mostOwed + 1) owed_ = 1;
    DeliverOwed();
}

void Timer::DeliverOwed() {
    if (!enabled_ || owed_ == 0) return;
    --owed_;
    if (owed_ > 0) catchUp_.start(0);
    if (OnTimer) OnTimer();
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

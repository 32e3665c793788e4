#include "platform/timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

// QTimer alone drifts (a tick that comes late pushes all later ones back) and the event loop
// waits in whole milliseconds, so the ticks come from a repeating Linux timer descriptor with
// nanosecond precision, which keeps its own fixed grid and wakes the event loop like any other
// input: one read a tick, no re-arming.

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
    // Fails only when the process or the system is out of descriptors or memory.
    if (descriptor_ < 0) qFatal("hexlife: no timer descriptor: %s", std::strerror(errno));
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &Timer::DescriptorReady);
}

Timer::~Timer() {
    notifier_.reset();
    close(descriptor_);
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

// The first expiry at due_, then one every interval on the same grid.
void Timer::Arm() {
    // Setting the descriptor also clears an expiry not yet read.
    const itimerspec setting{{interval_ / 1000, static_cast<long>(interval_ % 1000) * 1000000},
                             ToTimespec(due_)};
    timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &setting, nullptr);
}

void Timer::Disarm() {
    const itimerspec setting{{0, 0}, {0, 0}};
    timerfd_settime(descriptor_, 0, &setting, nullptr);
}

void Timer::DescriptorReady() {
    std::uint64_t expiries = 0;
    // Nothing to read: the expiry was cleared by a new setting after the loop saw it.
    if (read(descriptor_, &expiries, sizeof expiries) != sizeof expiries) return;
    if (!enabled_) return;
    owed_ += expiries;
    const std::chrono::milliseconds interval(interval_);
    if (static_cast<std::int64_t>(owed_ - 1) * interval > MaxLag) {
        // Far behind (the machine stalled): this tick comes, the missed ones are given up, and
        // the grid starts again a whole interval from now.
        owed_ = 1;
        due_ = Clock::now() + interval;
        Arm();
    }
    DeliverOwed();
}

void Timer::DeliverOwed() {
    if (!enabled_ || owed_ == 0) return;
    --owed_;
    if (owed_ > 0) catchUp_.start(0);
    emit Tick();
}

}  // namespace hexlife

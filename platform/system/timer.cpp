#include "platform/system/timer.h"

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

int Timer::TicksPerWake() const {
    return std::max(1, static_cast<int>(WakeWindow.count()) / interval_);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    ++setting_;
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
    ++setting_;
    owed_ = 0;
    catchUp_.stop();
    if (enabled_) {
        due_ = Clock::now() + std::chrono::milliseconds(interval_);
        Arm();
    }
}

// The first expiry at due_, the first tick's time; then one for every TicksPerWake ticks, on the
// grid of the ticks, when the last of them is due.
void Timer::Arm() {
    // Setting the descriptor also clears an expiry not yet read.
    const std::int64_t period = std::int64_t{interval_} * TicksPerWake();
    const itimerspec setting{
        {static_cast<time_t>(period / 1000), static_cast<long>(period % 1000) * 1000000},
        ToTimespec(due_)};
    timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &setting, nullptr);
    firstExpiry_ = true;
}

void Timer::Disarm() {
    const itimerspec setting{{0, 0}, {0, 0}};
    timerfd_settime(descriptor_, 0, &setting, nullptr);
}

void Timer::DescriptorReady() {
    std::uint64_t expiries = 0;
    // Nothing to read: the expiry was cleared by a new setting after the loop saw it.
    if (read(descriptor_, &expiries, sizeof expiries) != sizeof expiries) return;
    if (!enabled_ || expiries == 0) return;
    const auto perWake = static_cast<std::uint64_t>(TicksPerWake());
    owed_ += firstExpiry_ ? 1 + (expiries - 1) * perWake : expiries * perWake;
    firstExpiry_ = false;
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

// One wake-up's worth of ticks in this pass of the event loop; more that are owed come in the
// passes that follow.
void Timer::DeliverOwed() {
    const std::uint64_t setting = setting_;
    for (int n = TicksPerWake(); n > 0 && owed_ > 0; --n) {
        // A tick that disabled the timer or set an interval has ended the batch.
        if (!enabled_ || setting_ != setting) return;
        --owed_;
        emit Tick();
    }
    if (owed_ > 0 && enabled_ && setting_ == setting) catchUp_.start(0);
}

}  // namespace hexlife

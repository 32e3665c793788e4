#pragma once

#include <QObject>
#include <chrono>
#include <memory>

class QSocketNotifier;

namespace hexlife {

// A repeating timer with the behaviour the run control relies on: the first tick comes one
// interval after it is enabled, a new interval restarts the wait, and the ticks keep the
// interval's cadence on average even at 1 ms. QTimer alone drifts (a tick that comes late
// pushes all later ones back) and the event loop waits in whole milliseconds, so the due times
// here are kept on a fixed grid and each one is set on a Linux timer descriptor with nanosecond
// precision, which wakes the event loop like any other input.
class Timer : public QObject {
    Q_OBJECT

  public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);

  signals:
    void Tick();

  private:
    using Clock = std::chrono::steady_clock;

    void Arm();
    void Disarm();
    void Fire();
    void DescriptorReady();

    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool enabled_ = false;
    int interval_ = 1000;
    Clock::time_point due_;
};

}  // namespace hexlife

#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace hexlife {

// A repeating timer with the behaviour the run control relies on: the first tick comes one
// interval after it is enabled, a new interval restarts the wait, and the ticks keep the
// interval's cadence on average even at 1 ms. QTimer alone drifts (a tick that comes late
// pushes all later ones back), so the due times here are kept on a fixed grid and each tick is
// scheduled for what is left to its due time.
class Timer : public QObject {
    Q_OBJECT

public:
    explicit Timer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);

    std::function<void()> OnTimer;

private:
    using Clock = std::chrono::steady_clock;

    void Arm();
    void Fire();

    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 1000;
    Clock::time_point due_;
};

}  // namespace hexlife

#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace hexlife {

// A repeating timer with the behaviour the run control relies on: the first tick comes one
// interval after it is enabled, a new interval restarts the wait, and the ticks keep the
// interval's cadence on average even at 1 ms. Ticks that a late wake-up missed are delivered
// one per pass of the event loop until the timer has caught up.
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
    void DescriptorReady();
    void DeliverOwed();

    int descriptor_ = -1;
    QTimer catchUp_;  // a zero timer for ticks still owed
    std::uint64_t owed_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool enabled_ = false;
    int interval_ = 1000;
    Clock::time_point due_;
};

}  // namespace hexlife

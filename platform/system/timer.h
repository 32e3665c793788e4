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
// interval's cadence on average even at 1 ms. No tick comes before its time. Ticks closer together
// than WakeWindow are delivered a few at a time, all that have come due, in one wake-up every
// WakeWindow or so; a tick that disables the timer or sets an interval ends such a batch. Ticks
// that a late wake-up missed are delivered a wake-up's worth per pass of the event loop until the
// timer has caught up.
class Timer : public QObject {
    Q_OBJECT

  public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);

    // Half a frame of a 60 Hz screen: ticks delivered this much late show on the same frame, or
    // the next, as if they had come on time.
    static constexpr std::chrono::milliseconds WakeWindow{8};
    // How many ticks of the current interval one wake-up delivers.
    int TicksPerWake() const;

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
    bool firstExpiry_ = false;   // the next expiry is the first tick's alone
    std::uint64_t setting_ = 0;  // counts the enables, disables and intervals set
    std::unique_ptr<QSocketNotifier> notifier_;
    bool enabled_ = false;
    int interval_ = 1000;
    Clock::time_point due_;
};

}  // namespace hexlife

// The run timer's promises: the first tick one interval after enabling, a new interval restarts
// the wait, no tick while disabled, also when an expiry is already due, no burst of ticks after
// a stall, and at short intervals several ticks a wake-up, none before its time. Its cadence is
// measured by bench/run_rate, not here.
#include "platform/system/timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace hexlife {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QObject::connect(&timer, &Timer::Tick, [this] {
            ticks.push_back(Clock::now());
            if (onTick) onTick();
        });
    }

    void Spin(std::chrono::milliseconds time) { QTest::qWait(static_cast<int>(time.count())); }

    Timer timer;
    std::vector<Clock::time_point> ticks;
    std::function<void()> onTick;
};

TEST_F(TimerTest, FirstTickComesOneIntervalAfterEnablingAndNewIntervalsRestartTheWait) {
    struct Case {
        const char* name;
        int interval;
        std::chrono::milliseconds restartAfter;  // 0: no new interval
    };
    const Case cases[] = {
        {"1 ms", 1, 0ms},
        {"30 ms", 30, 0ms},
        {"new 40 ms interval 25 ms into a 40 ms wait", 40, 25ms},
        {"new 5 ms interval 3 ms into the wait", 5, 3ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ticks.clear();
        timer.SetInterval(c.interval);
        Clock::time_point from = Clock::now();
        timer.SetEnabled(true);
        if (c.restartAfter > 0ms) {
            Spin(c.restartAfter);
            ASSERT_TRUE(ticks.empty());
            from = Clock::now();
            timer.SetInterval(c.interval);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ticks.empty(); }, 2000));
        timer.SetEnabled(false);
        EXPECT_GE(ticks.front() - from, std::chrono::milliseconds(c.interval));
    }
}

TEST_F(TimerTest, NoTickWhileDisabledEvenWithAnExpiryAlreadyDue) {
    timer.SetInterval(1);
    timer.SetEnabled(true);
    // The wait runs out while the thread is busy; the timer is switched off before the event
    // loop sees the expiry.
    std::this_thread::sleep_for(10ms);
    timer.SetEnabled(false);
    Spin(30ms);
    EXPECT_TRUE(ticks.empty());

    // Enabled again after a due expiry: the wait starts anew, there is no early tick.
    timer.SetInterval(20);
    timer.SetEnabled(true);
    std::this_thread::sleep_for(25ms);
    timer.SetEnabled(false);
    const Clock::time_point reenabled = Clock::now();
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticks.empty(); }, 2000));
    timer.SetEnabled(false);
    EXPECT_EQ(ticks.size(), 1u);
    EXPECT_GE(ticks.front() - reenabled, 20ms);
}

// After a stall the ticks that fell far behind are given up: the late tick comes once, and the
// next one a whole interval after it, not a burst of all the ticks that were missed.
TEST_F(TimerTest, TicksFarBehindAreGivenUpRatherThanDeliveredInABurst) {
    timer.SetInterval(10);
    timer.SetEnabled(true);
    std::this_thread::sleep_for(300ms);  // 29 ticks' worth, far more than 100 ms behind
    // A plain event loop, which waits for the next event rather than polling now and then.
    QEventLoop loop;
    onTick = [&] {
        if (ticks.size() >= 2) loop.quit();
    };
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    timer.SetEnabled(false);
    ASSERT_GE(ticks.size(), 2u);
    // Later ticks keep the grid, so only this gap has a floor whatever the machine's load.
    EXPECT_GE(ticks[1] - ticks[0], 9ms) << "a burst followed the late tick";
}

TEST_F(TimerTest, ATickThatDisablesTheTimerAndWaitsInANestedLoopGetsNoFurtherTick) {
    // As the run control does before its modal warning box.
    onTick = [this] {
        timer.SetEnabled(false);
        QEventLoop nested;
        QTimer::singleShot(50, &nested, &QEventLoop::quit);
        nested.exec();
    };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticks.empty(); }, 2000));
    Spin(20ms);
    EXPECT_EQ(ticks.size(), 1u);
}

TEST(TimerBatch, TicksCloserThanTheWakeWindowComeSeveralAWakeUp) {
    const std::pair<int, int> cases[] = {{1, 8}, {2, 4}, {3, 2}, {4, 2}, {5, 1}, {8, 1}, {200, 1}};
    Timer timer;
    for (const auto& [interval, perWake] : cases) {
        timer.SetInterval(interval);
        EXPECT_EQ(timer.TicksPerWake(), perWake) << interval << " ms";
    }
}

TEST_F(TimerTest, NoTickComesBeforeItsTimeAndANewIntervalEndsABatch) {
    timer.SetInterval(1);
    Clock::time_point changed;
    onTick = [&] {
        // Within the first wake-ups' batches: the rest of the batch is not delivered.
        if (ticks.size() == 11) {
            timer.SetInterval(40);
            changed = Clock::now();
        }
    };
    const Clock::time_point from = Clock::now();
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 12; }, 3000));
    timer.SetEnabled(false);
    for (std::size_t k = 0; k < 11; ++k) {
        EXPECT_GE(ticks[k] - from, std::chrono::milliseconds(k + 1)) << "tick " << k + 1;
    }
    EXPECT_GE(ticks[11] - changed, 40ms) << "the batch went on after the new interval";
}

}  // namespace
}  // namespace hexlife

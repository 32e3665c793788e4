// Runs the real main window at several delays and measures how many generations per second it
// achieves against the 1000 / delay it should, and how long posted events wait while it runs.
//
// Usage: run_rate [--seconds S] [--windows N] [--delays 1,2,5,10,100]
// Each delay runs for a short lead-in and then N measuring windows of S seconds; every window
// prints one JSON line. The platform is Qt's (QT_QPA_PLATFORM; offscreen when unset).
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "core/step.h"
#include "platform/application.h"
#include "platform/timer.h"
#include "ui/tform1.h"
#include "ui/tform2.h"
#include "ui/tform3.h"

namespace hexlife {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 3.0;
    int windows = 3;
    std::vector<int> delays = {1, 2, 5, 10, 100};
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string name = argv[k];
        const char* value = argv[k + 1];
        if (name == "--seconds") {
            options.seconds = std::atof(value);
        } else if (name == "--windows") {
            options.windows = std::max(1, std::atoi(value));
        } else if (name == "--delays") {
            options.delays.clear();
            for (const char* p = value; *p != '\0';) {
                options.delays.push_back(std::atoi(p));
                p = std::strchr(p, ',');
                if (p == nullptr) break;
                ++p;
            }
        } else {
            std::fprintf(stderr, "run_rate: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

// A posted event that carries the time it was posted.
class StampedEvent : public QEvent {
  public:
    static QEvent::Type Kind() {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    explicit StampedEvent(Clock::time_point posted) : QEvent(Kind()), posted_(posted) {}
    Clock::time_point Posted() const { return posted_; }

  private:
    Clock::time_point posted_;
};

// Receives the stamped events on the user-interface thread and keeps their waits.
class LatencyProbe : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() != StampedEvent::Kind()) return QObject::event(event);
        const auto posted = static_cast<StampedEvent*>(event)->Posted();
        waits.push_back({posted, Clock::now() - posted});
        return true;
    }
    struct Wait {
        Clock::time_point posted;
        Clock::duration wait;
    };
    std::vector<Wait> waits;
};

// Posts a stamped event every few milliseconds from another thread, as the window system
// would deliver input at any moment.
class EventPoster {
  public:
    explicit EventPoster(QObject* receiver) : thread_([this, receiver] { Run(receiver); }) {}
    ~EventPoster() {
        stop_ = true;
        thread_.join();
    }

  private:
    void Run(QObject* receiver) {
        while (!stop_) {
            QCoreApplication::postEvent(receiver, new StampedEvent(Clock::now()));
            std::this_thread::sleep_for(std::chrono::microseconds(2900));
        }
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void Wait(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(p / 100.0 * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

// A random board that keeps changing under the default rules for at least `generations`
// steps, so that no run ends in the stop warning. Leaves it in Cells.
std::vector<std::uint8_t> FindLastingBoard(int generations) {
    std::vector<std::uint8_t> board(sizeof Cells);
    for (std::time_t seed = 1;; ++seed) {
        std::memcpy(Rules, DefaultRules, sizeof Rules);
        RandomFill(seed);
        std::memcpy(board.data(), Cells, board.size());
        int g = 0;
        while (g < generations) {
            NextGeneration();
            if (FieldStable) break;
            ++g;
        }
        if (g == generations) {
            std::memcpy(Cells, board.data(), board.size());
            return board;
        }
    }
}

const char* PlatformName() {
    static const std::string name = QGuiApplication::platformName().toStdString();
    return name.c_str();
}

int Run(const Options& options) {
    TForm1 form1;
    Form1 = &form1;
    TForm2 form2;
    Form2 = &form2;
    TForm3 form3;
    Form3 = &form3;
    form1.show();
    QElapsedTimer shown;
    shown.start();
    while ((form1.windowHandle() == nullptr || !form1.windowHandle()->isExposed()) &&
           shown.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    Wait(std::chrono::milliseconds(200));

    const auto leadIn = std::chrono::milliseconds(300);
    const auto window =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    const double runSeconds = 0.3 + options.seconds * options.windows + 0.5;
    const int minDelay = *std::min_element(options.delays.begin(), options.delays.end());
    const std::vector<std::uint8_t> board =
        FindLastingBoard(static_cast<int>(runSeconds * 1000.0 / std::max(1, minDelay) * 1.5) + 100);

    // Every tick of Timer1 goes on to the window's own handler; only its time is noted.
    std::vector<Clock::time_point> ticks;
    ticks.reserve(1 << 16);
    QObject::disconnect(form1.Timer1, &Timer::Tick, &form1, nullptr);
    QObject::connect(form1.Timer1, &Timer::Tick, &form1, [&ticks, &form1] {
        ticks.push_back(Clock::now());
        form1.Timer1Timer();
    });

    // No run may end in the modal stop warning; if one does, close it and say so.
    bool stopped = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&stopped] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            stopped = true;
            box->close();
        }
    });
    watchdog.start(100);

    LatencyProbe probe;
    for (int delay : options.delays) {
        std::memcpy(Cells, board.data(), board.size());
        Generation = 0;
        form1.ShowGeneration();
        form1.DrawAllCells();
        form1.ScrollBar1->setValue(delay);
        Wait(std::chrono::milliseconds(100));

        ticks.clear();
        probe.waits.clear();
        const double cpuBefore = CpuSeconds();
        const Clock::time_point start = Clock::now();
        {
            EventPoster poster(&probe);
            form1.ButtonStart1->click();
            Wait(std::chrono::duration_cast<std::chrono::milliseconds>(
                leadIn + window * options.windows + std::chrono::milliseconds(2 * delay)));
            form1.ButtonStart1->click();
        }
        QCoreApplication::processEvents();
        const double cpu = CpuSeconds() - cpuBefore;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

        // Windows start half a delay off the tick grid, so that jitter below half a delay does
        // not move a tick across a window's edge.
        const Clock::time_point first = start + leadIn + std::chrono::microseconds(delay * 500);
        for (int w = 0; w < options.windows; ++w) {
            const Clock::time_point from = first + w * window;
            const Clock::time_point to = from + window;
            const auto count = std::count_if(ticks.begin(), ticks.end(), [&](Clock::time_point t) {
                return t >= from && t < to;
            });
            const double expected = options.seconds * 1000.0 / delay;
            std::vector<double> waits;
            for (const LatencyProbe::Wait& wait : probe.waits) {
                if (wait.posted >= from && wait.posted < to) {
                    waits.push_back(std::chrono::duration<double, std::milli>(wait.wait).count());
                }
            }
            std::printf(
                "{\"platform\": \"%s\", \"delay_ms\": %d, \"window\": %d, \"seconds\": %.3f, "
                "\"generations\": %ld, \"expected\": %.1f, \"ratio\": %.4f, "
                "\"events\": %zu, \"latency_p50_ms\": %.3f, \"latency_p99_ms\": %.3f, "
                "\"latency_max_ms\": %.3f, \"cpu_share\": %.3f, \"stopped\": %s}\n",
                PlatformName(), delay, w, options.seconds, static_cast<long>(count), expected,
                static_cast<double>(count) / expected, waits.size(), Percentile(waits, 50),
                Percentile(waits, 99), Percentile(waits, 100), cpu / elapsed,
                stopped ? "true" : "false");
        }
        std::fflush(stdout);
    }
    return stopped ? 1 : 0;
}

}  // namespace
}  // namespace hexlife

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const hexlife::Options options = hexlife::ParseOptions(argc, argv);
    hexlife::Application app(argc, argv);
    return hexlife::Run(options);
}

// Runs the real main window at several delays and measures how many generations per second it
// achieves against the 1000 / delay it should, how long posted events wait while it runs, the
// CPU that the program and the X server spend on it, and how long a generation takes to reach
// the screen.
//
// Usage: run_rate [--seconds S] [--windows N] [--delays 1,2,5,10,100] [--load N]
//                 [--xserver-pid PID] [--board chaotic|blinking] [--idle-updates N]
//        run_rate --write-board FILE --generations N
// Each delay runs for a short lead-in and then N measuring windows of S seconds; every window
// prints one JSON line. The platform is Qt's (QT_QPA_PLATFORM; offscreen when unset), the device
// pixel ratio Qt's as well (QT_SCALE_FACTOR).
//
// The board is a random one under the default rules (chaotic), or one on which every cell
// changes in every generation (blinking). --load N starts N processes that keep a core busy each,
// for the whole measurement, and ends them by their ids. --xserver-pid names the X server whose CPU
// time is read from /proc. With
// --idle-updates N, N single steps, edits, clears and random fills are made one at a time on the
// idle window afterwards and timed to the screen, one JSON line each kind.
//
// On screen: on X11, every paint of the field notes the generation it shows; once the paint has
// been handed to the X server, a round trip on the program's own connection (GetInputFocus) comes
// back only after the server has carried out every request before it, so the picture is then in
// the server's frame buffer. A generation's time to the screen runs from its tick to the first
// such answer for a paint that shows it or a later one. Anything the display adds after that
// (a compositor, the scan-out) is outside the program.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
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
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/board.h"
#include "core/step.h"
#include "files/position.h"
#include "platform/desktop/application.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/field.h"
#include "platform/system/timer.h"
#include "ui/aboutwindow.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"

namespace hexlife {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 3.0;
    int windows = 3;
    std::vector<int> delays = {1, 2, 5, 10, 100};
    int load = 0;
    pid_t xserver = 0;
    int idleUpdates = 0;
    bool blinking = false;
    std::string writeBoard;  // where to write the chaotic board as a position, delay 1
    int generations = 12000;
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
        } else if (name == "--load") {
            options.load = std::max(0, std::atoi(value));
        } else if (name == "--xserver-pid") {
            options.xserver = static_cast<pid_t>(std::atoi(value));
        } else if (name == "--board") {
            options.blinking = std::string(value) == "blinking";
        } else if (name == "--write-board") {
            options.writeBoard = value;
        } else if (name == "--generations") {
            options.generations = std::max(1, std::atoi(value));
        } else if (name == "--idle-updates") {
            options.idleUpdates = std::max(0, std::atoi(value));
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

// User and system time from a /proc stat file; 0 if unreadable.
double CpuSecondsOf(const std::string& statFile) {
    std::ifstream in(statFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces; the fields after it are plain.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0.0;
    const char* p = text.c_str() + end + 1;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // Fields 3 to 13, then utime (14) and stime (15).
    if (std::sscanf(p, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) !=
        2) {
        return 0.0;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A process, all its threads.
double CpuSeconds(pid_t pid) { return CpuSecondsOf("/proc/" + std::to_string(pid) + "/stat"); }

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
    // The CPU time of the posting thread itself, which is the measurement's, not the program's.
    double CpuSeconds() const {
        return CpuSecondsOf("/proc/self/task/" + std::to_string(tid_.load()) + "/stat");
    }

  private:
    void Run(QObject* receiver) {
        tid_ = gettid();
        while (!stop_) {
            QCoreApplication::postEvent(receiver, new StampedEvent(Clock::now()));
            std::this_thread::sleep_for(std::chrono::microseconds(2900));
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<pid_t> tid_{0};
    std::thread thread_;
};

void Wait(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processes that keep one core busy each while they live, ended by their ids.
class BusyProcesses {
  public:
    explicit BusyProcesses(int count) {
        for (int k = 0; k < count; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);  // not outliving a measurement cut short
                volatile std::uint64_t spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

  private:
    std::vector<pid_t> pids_;
};

// When each paint of the field reached the X server's frame buffer, and the generation it
// showed. Without X11 the time is when the paint was handed to the window system.
class ScreenWatch : public QObject {
  public:
    struct Shown {
        std::uint64_t generation;
        Clock::time_point painted;
        Clock::time_point onScreen;
    };

    explicit ScreenWatch(QWidget* field) : field_(field) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            connection_ = x11->connection();
        }
        field_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && event->type() == QEvent::Paint) {
            pending_.push_back({Generation, Clock::now(), {}});
            // Runs after the repaint that this paint belongs to has been handed over.
            if (!confirmQueued_) {
                confirmQueued_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { Confirm(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

    std::vector<Shown> shown;

  private:
    void Confirm() {
        confirmQueued_ = false;
        if (connection_ != nullptr) {
            std::free(
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        }
        const Clock::time_point now = Clock::now();
        for (Shown& s : pending_) {
            s.onScreen = now;
            shown.push_back(s);
        }
        pending_.clear();
    }

    QWidget* field_;
    xcb_connection_t* connection_ = nullptr;
    std::vector<Shown> pending_;
    bool confirmQueued_ = false;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(p / 100.0 * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

// FNV-1a over the cells that a step reads and writes.
std::uint64_t BoardHash() {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::int32_t c = 0; c < ColumnCount + 1; ++c) {
        for (std::int32_t r = 0; r < RowCountWithHidden; ++r) {
            hash = (hash ^ Cells[c][r]) * 1099511628211ull;
        }
    }
    return hash;
}

// The board of the runs and the rules it runs under, left in Cells and Rules.
struct Workload {
    std::vector<std::uint8_t> board;
    std::int32_t rules[RuleCount];
};

// A random board that keeps changing under the default rules for at least `generations` steps,
// so that no run ends in the stop warning. Such boards settle into oscillators sooner or later;
// of the first few seeds, the one that takes longest to repeat itself is taken, the most
// chaotic stretch of drawing.
Workload ChaoticBoard(int generations) {
    Workload w{std::vector<std::uint8_t>(sizeof Cells), {}};
    std::memcpy(w.rules, DefaultRules, sizeof w.rules);
    int longest = -1;
    for (std::time_t seed = 1; seed <= 40 || longest < 0; ++seed) {
        std::memcpy(Rules, DefaultRules, sizeof Rules);
        RandomFill(seed);
        const std::vector<std::uint8_t> start(&Cells[0][0], &Cells[0][0] + sizeof Cells);
        // A board seen before repeats itself from then on and so never settles.
        std::unordered_set<std::uint64_t> seen;
        int g = 0;
        while (g < generations && seen.insert(BoardHash()).second) {
            NextGeneration();
            if (FieldStable) break;
            ++g;
        }
        if (FieldStable) continue;
        if (g > longest) {
            longest = g;
            w.board = start;
        }
    }
    return w;
}

// Every cell changes in every generation: a cell without live neighbours is born, any other
// dies, so the whole board blinks. The most drawing a generation can ask for.
Workload BlinkingBoard() {
    Workload w{std::vector<std::uint8_t>(sizeof Cells, 0),
               {RuleBirth, RuleDeath, RuleDeath, RuleDeath, RuleDeath, RuleDeath, RuleDeath}};
    return w;
}

void Apply(const Workload& w) {
    std::memcpy(Cells, w.board.data(), w.board.size());
    std::memcpy(Rules, w.rules, sizeof Rules);
}

const char* PlatformName() {
    static const std::string name = QGuiApplication::platformName().toStdString();
    return name.c_str();
}

// Times to the screen, in milliseconds, of the generations ticked in [from, to): from each
// tick to the first paint that shows its generation or a later one.
std::vector<double> ScreenLatencies(const std::vector<Clock::time_point>& ticks,
                                    std::uint64_t firstGeneration,
                                    const std::vector<ScreenWatch::Shown>& shown,
                                    Clock::time_point from, Clock::time_point to) {
    std::vector<double> latencies;
    std::size_t next = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        if (ticks[k] < from || ticks[k] >= to) continue;
        const std::uint64_t generation = firstGeneration + k;
        while (next < shown.size() &&
               (shown[next].generation < generation || shown[next].painted < ticks[k])) {
            ++next;
        }
        if (next == shown.size()) break;
        latencies.push_back(
            std::chrono::duration<double, std::milli>(shown[next].onScreen - ticks[k]).count());
    }
    return latencies;
}

// The count from outside: the board at the end, reached by stepping the start position. A
// board that has settled into an oscillator is reached again every period generations, so the
// count is the first match and the period (0 if the board does not come back within limit).
struct OutsideCount {
    long long first = -1;
    long long period = 0;
    bool Agrees(std::uint64_t counter) const {
        const auto c = static_cast<long long>(counter);
        if (first < 0 || c < first) return false;
        return c == first || (period > 0 && (c - first) % period == 0);
    }
};

OutsideCount CountFromOutside(const Workload& w, const std::vector<std::uint8_t>& end,
                              long long limit) {
    Apply(w);
    OutsideCount count;
    for (long long k = 0; k <= limit; ++k) {
        if (std::memcmp(Cells, end.data(), end.size()) == 0) {
            if (count.first >= 0) {
                count.period = k - count.first;
                break;
            }
            count.first = k;
        }
        NextGeneration();
    }
    return count;
}

// Single updates on the idle window, each after a pause of several frames: the time from the
// command to the first paint of the field after it on the screen.
void MeasureIdleUpdates(MainWindow& form, ScreenWatch& watch, int count) {
    struct Kind {
        const char* name;
        std::function<void()> command;
    };
    std::int32_t column = 0;  // even columns, whose cell of row 13 is centred at y = 272
    const Kind kinds[] = {
        {"step", [&form] { form.stepButton->click(); }},
        {"edit",
         [&form, &column] {
             // A click that changes a cell, with the pointer really there, as picking reads
             // it: the left button on a dead cell, the right one on a live cell.
             column = (column + 2) % 20;  // the left half: on the screen also at ratio 2
             const QPoint point(15 * column + 12, 20 * 13 + 12);
             const Qt::MouseButton button =
                 Cells[column][13] != 0 ? Qt::RightButton : Qt::LeftButton;
             const QPoint global = form.field->mapToGlobal(point);
             QCursor::setPos(global);
             // To the window, where the field takes its mouse events from.
             QWindow* window = form.windowHandle();
             const QPointF local(window->mapFromGlobal(global));
             QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), button, button,
                               Qt::NoModifier);
             QCoreApplication::sendEvent(window, &press);
             QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), button,
                                 Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(window, &release);
         }},
        {"clear", [&form] { form.clearButton->click(); }},
        {"random", [&form] { form.randomButton->click(); }},
    };
    for (const Kind& kind : kinds) {
        std::vector<double> latencies;
        for (int k = 0; k < count; ++k) {
            if (std::string(kind.name) == "clear") form.randomButton->click();
            if (std::string(kind.name) == "random") form.clearButton->click();
            Wait(std::chrono::milliseconds(100));
            const std::size_t before = watch.shown.size();
            const Clock::time_point start = Clock::now();
            kind.command();
            QElapsedTimer waited;
            waited.start();
            while (watch.shown.size() == before && waited.elapsed() < 1000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            if (watch.shown.size() > before) {
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(watch.shown[before].onScreen - start)
                        .count());
            }
        }
        std::printf(
            "{\"platform\": \"%s\", \"ratio\": %g, \"idle_update\": \"%s\", "
            "\"updates\": %d, \"shown\": %zu, \"latency_p50_ms\": %.3f, "
            "\"latency_max_ms\": %.3f, \"frame_ms\": %.3f}\n",
            PlatformName(), form.field->Ratio(), kind.name, count, latencies.size(),
            Percentile(latencies, 50), Percentile(latencies, 100),
            1000.0 / form.screen()->refreshRate());
        std::fflush(stdout);
    }
}

// The chaotic board of --generations steps as a position file with the delay 1, for measuring
// the program itself (bench/run_outside.py).
int WriteChaoticBoard(const Options& options) {
    const Workload work = ChaoticBoard(options.generations);
    std::memcpy(&Cells[0][0], work.board.data(), sizeof Cells);
    std::memcpy(Rules, work.rules, sizeof Rules);
    std::ofstream out(options.writeBoard, std::ios::binary);
    WritePosition(out, 1);
    out.close();
    return out ? 0 : 1;
}

int Run(const Options& options) {
    MainWindow form1;
    HelpWindow form2;
    AboutWindow form3;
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
    const long long mostGenerations =
        static_cast<long long>(runSeconds * 1000.0 / std::max(1, minDelay) * 1.5) + 100;
    const Workload work =
        options.blinking ? BlinkingBoard() : ChaoticBoard(static_cast<int>(mostGenerations));

    // Every tick of the run timer goes on to the window's own handler; only its time is noted.
    std::vector<Clock::time_point> ticks;
    ticks.reserve(1 << 16);
    QObject::disconnect(form1.runTimer, &Timer::Tick, &form1, nullptr);
    QObject::connect(form1.runTimer, &Timer::Tick, &form1, [&ticks, &form1] {
        ticks.push_back(Clock::now());
        form1.RunTick();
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
    ScreenWatch watch(form1.field);
    const double frameMs = 1000.0 / form1.screen()->refreshRate();
    bool counted = true;
    {
        const BusyProcesses load(options.load);
        for (int delay : options.delays) {
            Apply(work);
            Generation = 0;
            form1.ShowGeneration();
            form1.field->ShowBoard();
            form1.delayScrollBar->setValue(delay);
            Wait(std::chrono::milliseconds(100));

            ticks.clear();
            probe.waits.clear();
            watch.shown.clear();
            const double cpuBefore = CpuSeconds(getpid());
            const double xBefore = options.xserver > 0 ? CpuSeconds(options.xserver) : 0.0;
            const Clock::time_point start = Clock::now();
            double posterCpu = 0.0;
            {
                EventPoster poster(&probe);
                form1.startButton->click();
                Wait(std::chrono::duration_cast<std::chrono::milliseconds>(
                    leadIn + window * options.windows + std::chrono::milliseconds(2 * delay)));
                form1.startButton->click();
                posterCpu = poster.CpuSeconds();
            }
            Wait(std::chrono::milliseconds(50));  // the last generation to the screen
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = CpuSeconds(getpid()) - cpuBefore - posterCpu;
            const double xCpu = options.xserver > 0 ? CpuSeconds(options.xserver) - xBefore : 0.0;

            // The program's own counter against its ticks, and against a count from outside:
            // the board at the end, reached by stepping the start position.
            const std::uint64_t generations = Generation;
            const std::vector<std::uint8_t> end(&Cells[0][0], &Cells[0][0] + sizeof Cells);
            const OutsideCount outside = CountFromOutside(work, end, 2 * mostGenerations);
            std::memcpy(Cells, end.data(), end.size());
            counted = counted && outside.Agrees(generations) && ticks.size() == generations;

            // Windows start half a delay off the tick grid, so that jitter below half a delay
            // does not move a tick across a window's edge.
            const Clock::time_point first = start + leadIn + std::chrono::microseconds(delay * 500);
            for (int w = 0; w < options.windows; ++w) {
                const Clock::time_point from = first + w * window;
                const Clock::time_point to = from + window;
                const auto count =
                    std::count_if(ticks.begin(), ticks.end(),
                                  [&](Clock::time_point t) { return t >= from && t < to; });
                const double expected = options.seconds * 1000.0 / delay;
                std::vector<double> waits;
                for (const LatencyProbe::Wait& wait : probe.waits) {
                    if (wait.posted >= from && wait.posted < to) {
                        waits.push_back(
                            std::chrono::duration<double, std::milli>(wait.wait).count());
                    }
                }
                const std::vector<double> screen = ScreenLatencies(ticks, 1, watch.shown, from, to);
                std::printf(
                    "{\"platform\": \"%s\", \"ratio\": %g, \"load\": %d, "
                    "\"delay_ms\": %d, \"window\": %d, \"seconds\": %.3f, "
                    "\"generations\": %ld, \"expected\": %.1f, \"rate\": %.4f, "
                    "\"events\": %zu, \"latency_p50_ms\": %.3f, \"latency_p99_ms\": %.3f, "
                    "\"latency_max_ms\": %.3f, \"cpu_share\": %.4f, "
                    "\"xserver_cpu_share\": %.4f, \"frames\": %zu, \"frame_ms\": %.3f, "
                    "\"screen_p50_ms\": %.3f, \"screen_p99_ms\": %.3f, "
                    "\"screen_max_ms\": %.3f, \"counter\": %llu, \"ticks\": %zu, "
                    "\"outside_first\": %lld, \"outside_period\": %lld, \"board\": \"%s\", "
                    "\"run_seconds\": %.3f, "
                    "\"stopped\": %s}\n",
                    PlatformName(), form1.field->Ratio(), options.load, delay, w, options.seconds,
                    static_cast<long>(count), expected, static_cast<double>(count) / expected,
                    waits.size(), Percentile(waits, 50), Percentile(waits, 99),
                    Percentile(waits, 100), cpu / elapsed, xCpu / elapsed, watch.shown.size(),
                    frameMs, Percentile(screen, 50), Percentile(screen, 99),
                    Percentile(screen, 100), static_cast<unsigned long long>(generations),
                    ticks.size(), outside.first, outside.period,
                    options.blinking ? "blinking" : "chaotic", elapsed, stopped ? "true" : "false");
            }
            std::fflush(stdout);
        }
    }
    if (options.idleUpdates > 0) MeasureIdleUpdates(form1, watch, options.idleUpdates);
    if (!counted) std::fprintf(stderr, "run_rate: the generation counts disagree\n");
    return stopped || !counted ? 1 : 0;
}

}  // namespace
}  // namespace hexlife

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const hexlife::Options options = hexlife::ParseOptions(argc, argv);
    if (!options.writeBoard.empty()) return hexlife::WriteChaoticBoard(options);
    hexlife::Application app(argc, argv);
    return hexlife::Run(options);
}

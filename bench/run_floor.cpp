// The floor under a 1 ms run: a bare Qt window of the main window's size that wakes 1000 times a
// second (a repeating timer descriptor, as the run timer is) and repaints a few cells 60 times a
// second with QPainter. No program can show a 1 ms run for less; run_rate's figures are compared
// with this one's, measured on the same X server in the same run.
//
// Usage: run_floor [--seconds S] [--xserver-pid PID]
// Prints one JSON line: the process's CPU and the X server's (from /proc) as shares of one core.
// The platform and the device pixel ratio are Qt's (QT_QPA_PLATFORM, QT_SCALE_FACTOR).
#include <sys/timerfd.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPolygon>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// User and system time from /proc/PID/stat; 0 if unreadable.
double CpuSeconds(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0.0;
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (std::sscanf(text.c_str() + end + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                    &system) != 2) {
        return 0.0;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A window that shows a few hexagons, their colours turning at every repaint.
class FloorWindow : public QWidget {
  public:
    FloorWindow() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(792, 574);
    }
    void Next() {
        ++frame_;
        update(QRect(8, 0, 80, 60));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect().intersected(QRect(8, 0, 80, 60)), palette().button());
        painter.setPen(Qt::black);
        for (int k = 0; k < 4; ++k) {
            const int x = 10 + 15 * k;
            const int y = k % 2 == 0 ? 2 : 12;
            painter.setBrush((frame_ + k) % 2 == 0 ? QColor(0, 128, 0)
                                                   : palette().button().color());
            painter.drawPolygon(
                QPolygon({QPoint(x, y + 10), QPoint(x + 5, y), QPoint(x + 15, y),
                          QPoint(x + 20, y + 10), QPoint(x + 15, y + 20), QPoint(x + 5, y + 20)}));
        }
    }

  private:
    int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3.0;
    long xserver = 0;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--seconds") == 0) seconds = std::atof(argv[k + 1]);
        if (std::strcmp(argv[k], "--xserver-pid") == 0) xserver = std::atol(argv[k + 1]);
    }
    QApplication app(argc, argv);
    FloorWindow window;
    window.show();

    const int descriptor = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec period{};
    period.it_interval.tv_nsec = 1000000;
    period.it_value.tv_nsec = 1000000;
    timerfd_settime(descriptor, 0, &period, nullptr);
    QSocketNotifier notifier(descriptor, QSocketNotifier::Read);
    std::uint64_t ticks = 0;
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        std::uint64_t count = 0;
        if (read(descriptor, &count, sizeof count) == sizeof count) ticks += count;
        // About 60 repaints a second, as the program's frame pacing asks for.
        if (sinceFrame.nsecsElapsed() >= 16666667) {
            sinceFrame.restart();
            window.Next();
        }
    });

    // A lead-in, then the measurement.
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const std::uint64_t ticksBefore = ticks;
    const double cpuBefore = CpuSeconds(getpid());
    const double xBefore = xserver > 0 ? CpuSeconds(xserver) : 0.0;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds(getpid()) - cpuBefore;
    const double xCpu = xserver > 0 ? CpuSeconds(xserver) - xBefore : 0.0;
    std::printf(
        "{\"program\": \"floor\", \"platform\": \"%s\", \"ratio\": %g, \"seconds\": %.3f, "
        "\"wakeups_per_s\": %.1f, \"cpu_share\": %.4f, \"xserver_cpu_share\": %.4f}\n",
        QGuiApplication::platformName().toUtf8().constData(), window.devicePixelRatioF(), elapsed,
        static_cast<double>(ticks - ticksBefore) / elapsed, cpu / elapsed, xCpu / elapsed);
    close(descriptor);
    return 0;
}

#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QEvent;
class QWidget;

namespace hexlife {

// Holds a window's screen updates to the display's frame rate. The first request after an idle
// moment goes through at once; the requests that follow within a frame are held, and one
// repaint at the end of the frame shows all that changed meanwhile. Each repaint shows the
// window as it is between two events: never half of one step.
//
// The pacer alone handles the window's update request, and so owns each frame: just before it
// lets a repaint through, or makes its own, it says so (Repainting), for whatever is drawn
// lazily (the field's held-back cells) to be drawn then, once a frame.
class FramePacer : public QObject {
    Q_OBJECT

  public:
    // Paces the updates of window (a top-level widget), whose child it becomes.
    explicit FramePacer(QWidget* window);

    // Repaints what is pending in the window and hands it to the window system now, instead of
    // at the end of the frame: before a modal box opens over the window, for one. A synchronous
    // QWidget::repaint() of the window or one of its widgets does not do that: Qt turns it into
    // an update request to the window, which waits for the frame's end like any other.
    void ShowNow();

  signals:
    // The window is about to be repainted: what is still to be drawn for it is drawn now.
    void Repainting();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Clock = std::chrono::steady_clock;

    std::chrono::nanoseconds FramePeriod() const;

    QWidget* window_;
    QTimer frameEnd_;
    Clock::time_point lastRepaint_;
    // True while ShowNow sends its own update request through to the window.
    bool sendingOwnRequest_ = false;
};

}  // namespace hexlife

#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace hexlife {

// Keeps a window of one fixed size at that size when the window system maximises it all the
// same: Qt's own title bar on Wayland shows a maximise button whatever the window asks for.
// Installed on the application, it watches every top-level widget of fixed size.
//
// A maximised window takes the size it is given (weston ends the connection of a maximised
// window that keeps its own size) and asks to be normal again at once. Its own size comes back
// only once the window system has answered that request: Qt counts the window as normal as soon
// as it asks, and a window that shrinks before the answer is a maximised window of the wrong
// size to the window system (seen on GNOME with the Shell busy: mutter kept the maximised frame,
// or the maximised place, around the window's own picture). Each answer of the window system
// reaches the window as a spontaneous window-state event, also when the state it gives is the
// one Qt counted already; that event is what is waited for.
class FixedSizeKeeper : public QObject {
    Q_OBJECT

  public:
    explicit FixedSizeKeeper(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void StateChanged(Qt::WindowState state);

  private:
    void Queue(QWidget* widget, bool answered);
    void Follow(QWidget* widget, bool answered);
    void TellSize(QWidget* widget);
};

}  // namespace hexlife

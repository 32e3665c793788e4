#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace hexlife {

// Keeps a window of one fixed size at that size when the window system maximises it all the
// same: Qt's own title bar on Wayland shows a maximise button whatever the window asks for.
// The window takes the size it is given while it is maximised (weston ends the connection of a
// maximised window that keeps its own size), asks to be normal again at once, and takes its own
// size back once the window system has let it go. Installed on the application, it watches
// every top-level widget of fixed size.
class FixedSizeKeeper : public QObject {
    Q_OBJECT

  public:
    explicit FixedSizeKeeper(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void StateChanged(Qt::WindowState state);

  private:
    void Follow(QWidget* widget);
};

}  // namespace hexlife

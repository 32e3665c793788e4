#pragma once

#include <QApplication>

namespace hexlife {

// The program's application object: an exception that escapes an event handler is shown in an
// error box and the program goes on. A window of one fixed size keeps it (FixedSizeKeeper).
class Application : public QApplication {
    Q_OBJECT

  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Whether Qt's Wayland platform plugin is installed where Qt looks for plugins (the package
// qt6-wayland brings it).
bool WaylandPluginInstalled();

// Shows an exception as the application does: an error box with its message.
void ShowException(const std::exception_ptr& error);

}  // namespace hexlife

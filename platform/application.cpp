#include "platform/application.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <exception>

#include "platform/formstyle.h"
#include "platform/messagebox.h"

namespace hexlife {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Menus, message boxes and dialogs are windows of their own and take the application's
    // font, not the form's.
    setFont(FormFont(11));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        // Every window's state is watched from the moment it has a window-system surface.
        if (event->type() == QEvent::PlatformSurface && receiver->isWindowType()) {
            connect(static_cast<QWindow*>(receiver), &QWindow::windowStateChanged, this,
                    &Application::TurnBackMaximise, Qt::UniqueConnection);
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

namespace {

constexpr char FixedSizeProperty[] = "hexlifeFixedSize";

QWidget* WidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) return widget;
    }
    return nullptr;
}

}  // namespace

// A window of one fixed size has nothing to show in more room, but a compositor may maximise
// it all the same: Qt's own title bar on Wayland shows the maximise button whatever the window
// asks for. A maximised window must take the size the compositor gives it, or weston ends the
// connection. So the window lets go of its size for as long as it is maximised, asks at once to
// be normal again, and takes its own size back once it is.
void Application::TurnBackMaximise(Qt::WindowState state) {
    QWidget* widget = WidgetOf(qobject_cast<QWindow*>(sender()));
    if (widget == nullptr) return;
    const QVariant fixed = widget->property(FixedSizeProperty);
    if (state == Qt::WindowMaximized) {
        if (!fixed.isValid()) {
            if (widget->minimumSize() != widget->maximumSize()) return;
            widget->setProperty(FixedSizeProperty, widget->minimumSize());
            widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        QMetaObject::invokeMethod(
            widget,
            [widget = QPointer<QWidget>(widget)] {
                if (widget != nullptr && widget->isMaximized()) widget->showNormal();
            },
            Qt::QueuedConnection);
    } else if (state == Qt::WindowNoState && fixed.isValid()) {
        widget->setProperty(FixedSizeProperty, QVariant());
        widget->setFixedSize(fixed.toSize());
    }
}

void ShowException(const std::exception_ptr& error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Anything that is not a std::exception has no message to show.
    }
    ShowError(nullptr, text);
}

}  // namespace hexlife

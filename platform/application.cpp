#include "platform/application.h"

#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <exception>

#include "platform/formstyle.h"
#include "platform/measuredstyle.h"
#include "platform/messagebox.h"
#include "platform/qttranslation.h"

namespace hexlife {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Menus, message boxes and dialogs are windows of their own and take the application's
    // font, not the form's.
    setFont(FormFont(11));
    UseMeasuredStyle();
    LoadQtTranslation();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        // Every window's state is watched from the moment it has a window-system surface.
        if (event->type() == QEvent::PlatformSurface && receiver->isWindowType()) {
            connect(static_cast<QWindow*>(receiver), &QWindow::windowStateChanged, this,
                    &Application::TurnBackMaximise, Qt::UniqueConnection);
        }
        const bool handled = QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        if ((type == QEvent::Resize || type == QEvent::WindowStateChange) &&
            receiver->isWidgetType()) {
            FollowCompositorSize(static_cast<QWidget*>(receiver));
        }
        return handled;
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
// connection. So the window lets go of its size once it is to be maximised; when it has the
// compositor's size, it asks to be normal again; and it takes its own size back once the
// compositor has given that back. Its size is not restored any earlier: until the compositor
// answers, a commit at the window's own size would still answer the maximised state.
void Application::TurnBackMaximise(Qt::WindowState state) {
    QWidget* widget = WidgetOf(qobject_cast<QWindow*>(sender()));
    if (widget == nullptr) return;
    if (state == Qt::WindowMaximized && !widget->property(FixedSizeProperty).isValid()) {
        if (widget->minimumSize() != widget->maximumSize()) return;
        widget->setProperty(FixedSizeProperty, widget->minimumSize());
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (state == Qt::WindowNoState) {
        FollowCompositorSize(widget);
    }
}

void Application::FollowCompositorSize(QWidget* widget) {
    const QVariant fixed = widget->property(FixedSizeProperty);
    if (!fixed.isValid()) return;
    if (widget->isMaximized()) {
        if (widget->size() == fixed.toSize()) return;  // the compositor has not answered yet
        QMetaObject::invokeMethod(
            widget,
            [widget = QPointer<QWidget>(widget)] {
                if (widget != nullptr && widget->isMaximized()) widget->showNormal();
            },
            Qt::QueuedConnection);
    } else if (widget->size() == fixed.toSize()) {
        widget->setProperty(FixedSizeProperty, QVariant());
        widget->setFixedSize(fixed.toSize());
    }
}

bool WaylandPluginInstalled() {
    QStringList folders = {QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"};
    for (const QString& path :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts)) {
        folders << path + "/platforms";
    }
    folders << qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && !QDir(folder).entryList({"libqwayland*"}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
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

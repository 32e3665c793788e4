#include "platform/desktop/fixedsize.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace hexlife {

namespace {

// The window's own size while it is away from it; and whether it has asked to be normal.
constexpr char FixedSizeProperty[] = "hexlifeFixedSize";
constexpr char AskedNormalProperty[] = "hexlifeAskedNormal";
// Back at its own size, with the size still to be told to the window system.
constexpr char TellSizeProperty[] = "hexlifeTellSize";

QWidget* WidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) return widget;
    }
    return nullptr;
}

}  // namespace

FixedSizeKeeper::FixedSizeKeeper(QObject* parent) : QObject(parent) {}

bool FixedSizeKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::PlatformSurface && watched->isWindowType()) {
        // Every window's state is watched from the moment it has a window-system surface.
        connect(static_cast<QWindow*>(watched), &QWindow::windowStateChanged, this,
                &FixedSizeKeeper::StateChanged, Qt::UniqueConnection);
    } else if (type == QEvent::WindowStateChange && event->spontaneous() &&
               watched->isWindowType()) {
        // The window system's answer, with the state it gives now in the window.
        Queue(WidgetOf(static_cast<QWindow*>(watched)), true);
    } else if (type == QEvent::Expose && watched->isWindowType()) {
        Queue(WidgetOf(static_cast<QWindow*>(watched)), false);
    } else if (type == QEvent::Resize && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->isWindow()) {
        Queue(static_cast<QWidget*>(watched), false);
    }
    return false;
}

// Seen once the event has been handled: the widget's size and state are the new ones by then.
void FixedSizeKeeper::Queue(QWidget* widget, bool answered) {
    if (widget == nullptr) return;
    QMetaObject::invokeMethod(
        this,
        [this, answered, widget = QPointer<QWidget>(widget)] {
            if (widget != nullptr) Follow(widget, answered);
        },
        Qt::QueuedConnection);
}

// Qt's title bar asks for the maximised state, and Qt counts the window maximised, before the
// window system answers: the window lets go of its size then, so that it takes the size the
// answer brings.
void FixedSizeKeeper::StateChanged(Qt::WindowState state) {
    QWidget* widget = WidgetOf(qobject_cast<QWindow*>(sender()));
    if (widget == nullptr || state != Qt::WindowMaximized) return;
    if (widget->property(FixedSizeProperty).isValid()) return;
    if (widget->minimumSize() != widget->maximumSize()) return;
    widget->setProperty(FixedSizeProperty, widget->minimumSize());
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void FixedSizeKeeper::Follow(QWidget* widget, bool answered) {
    const QWindow* window = widget->windowHandle();
    if (window == nullptr) return;
    if (widget->property(TellSizeProperty).isValid()) {
        TellSize(widget);
        return;
    }
    const bool maximised = window->windowState() == Qt::WindowMaximized;
    const QVariant fixed = widget->property(FixedSizeProperty);
    if (!fixed.isValid()) return;
    const QSize size = fixed.toSize();
    const bool asked = widget->property(AskedNormalProperty).toBool();
    if (!asked) {
        // Maximised at the window system's size: asked to be normal again.
        if (!maximised || widget->size() == size) return;
        widget->setProperty(AskedNormalProperty, true);
        widget->showNormal();
        return;
    }
    if (!answered || window->windowState() != Qt::WindowNoState) return;
    widget->setProperty(FixedSizeProperty, QVariant());
    widget->setProperty(AskedNormalProperty, QVariant());
    widget->setFixedSize(size);
    widget->setProperty(TellSizeProperty, size);
    TellSize(widget);
}

// Qt tells the window system a window's size only when the size changes and only while the
// window is exposed, and on Wayland a window whose frame callback comes late counts as not
// exposed (a busy compositor): a size that changed meanwhile is never told, and mutter keeps
// the maximised frame around the window's picture. So once the window is exposed, a size one
// pixel off and back makes Qt tell it afresh.
void FixedSizeKeeper::TellSize(QWidget* widget) {
    if (!widget->windowHandle()->isExposed()) return;  // the next expose event comes back here
    const QSize size = widget->property(TellSizeProperty).toSize();
    widget->setProperty(TellSizeProperty, QVariant());
    widget->setFixedSize(size.width(), size.height() + 1);
    widget->setFixedSize(size);
}

}  // namespace hexlife

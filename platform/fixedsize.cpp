#include "platform/fixedsize.h"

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

constexpr char FixedSizeProperty[] = "hexlifeFixedSize";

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
    // Every window's state is watched from the moment it has a window-system surface.
    if (type == QEvent::PlatformSurface && watched->isWindowType()) {
        connect(static_cast<QWindow*>(watched), &QWindow::windowStateChanged, this,
                &FixedSizeKeeper::StateChanged, Qt::UniqueConnection);
    } else if ((type == QEvent::Resize || type == QEvent::WindowStateChange) &&
               watched->isWidgetType()) {
        // Seen after the widget has handled the event: its size is the new one by then.
        QWidget* widget = static_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(
            this,
            [this, widget = QPointer<QWidget>(widget)] {
                if (widget != nullptr) Follow(widget);
            },
            Qt::QueuedConnection);
    }
    return false;
}

// Its size is not taken back any earlier than the compositor lets the window go: until then, a
// commit at the window's own size would still answer the maximised state.
void FixedSizeKeeper::StateChanged(Qt::WindowState state) {
    QWidget* widget = WidgetOf(qobject_cast<QWindow*>(sender()));
    if (widget == nullptr) return;
    if (state == Qt::WindowMaximized && !widget->property(FixedSizeProperty).isValid()) {
        if (widget->minimumSize() != widget->maximumSize()) return;
        widget->setProperty(FixedSizeProperty, widget->minimumSize());
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (state == Qt::WindowNoState) {
        Follow(widget);
    }
}

void FixedSizeKeeper::Follow(QWidget* widget) {
    const QVariant fixed = widget->property(FixedSizeProperty);
    if (!fixed.isValid()) return;
    const QSize size = fixed.toSize();
    // The state the window system last gave the window, not the widget's own idea of it.
    const QWindow* window = widget->windowHandle();
    if (window == nullptr) return;
    if (window->windowState() == Qt::WindowMaximized) {
        if (widget->size() != size) widget->showNormal();  // the compositor has answered
        return;
    }
    if (window->windowState() != Qt::WindowNoState) return;
    if (widget->size() != size) {
        // Back to normal: the window's own size, which the window system is told afresh.
        // Qt tells it a window size only when that changes, and it may have acknowledged the
        // normal state with the maximised size still the last one it told (seen on GNOME with
        // the Shell busy: mutter then kept the maximised frame around the window's own picture,
        // and every later maximise went wrong from there).
        widget->setFixedSize(size);
        return;
    }
    widget->setProperty(FixedSizeProperty, QVariant());
    widget->setFixedSize(size.width(), size.height() + 1);
    widget->setFixedSize(size);
}

}  // namespace hexlife

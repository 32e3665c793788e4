#include "platform/field/fieldinput.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "platform/field/editgate.h"

namespace hexlife {

// Only the closing of a popup, whichever window it belongs to, needs the whole application: a
// popup that closes while a button is held was closed by that button's press.
class FieldInput::PopupWatch : public QObject {
  public:
    explicit PopupWatch(FieldInput* input) : QObject(input), input_(input) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->windowType() == Qt::Popup &&
            QGuiApplication::mouseButtons() != Qt::NoButton) {
            input_->popupClick_ = true;
        }
        return false;
    }

  private:
    FieldInput* input_;
};

FieldInput::FieldInput(QWidget* field, const EditGate& gate)
    : QObject(field), field_(field), gate_(gate) {
    // The field's own events: its showing (when its window exists) and the mouse events Qt
    // sends it.
    field_->installEventFilter(this);
    new PopupWatch(this);
    field_->setMouseTracking(true);
}

// The window's own mouse events, before Qt hands them to a widget: each one comes once, and
// whatever widget Qt would choose.
void FieldInput::WatchWindow() {
    QWindow* window = field_->window()->windowHandle();
    if (window == window_) return;
    if (window_ != nullptr) window_->removeEventFilter(this);
    window_ = window;
    if (window_ != nullptr) window_->installEventFilter(this);
}

bool FieldInput::UnderPointer(const QPointF& globalPosition) const {
    if (!field_->isVisible()) return false;
    const QPoint global = globalPosition.toPoint();
    if (!field_->rect().contains(field_->mapFromGlobal(global))) return false;
    // Not covered by another widget of the window.
    const QWidget* top = field_->window();
    const QWidget* under = top->childAt(top->mapFromGlobal(global));
    return under == field_ || field_->isAncestorOf(under);
}

bool FieldInput::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == field_) {
        if (type == QEvent::Show) WatchWindow();
        // What Qt sends the field itself came through its window already: it is taken here,
        // so that it goes no further.
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                           type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick;
        if (mouse) event->accept();
        return mouse;
    }
    if (watched != window_) return false;
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (PopupClick(type, mouse->buttons())) break;
            RouteMouse(*mouse, UnderPointer(mouse->globalPosition()));
            break;
        }
        case QEvent::Leave:
            // The pointer left the window; under a hold the window still gets its events.
            if (!holding_) LoseMouse();
            break;
        case QEvent::WindowBlocked:
            // A modal window takes the mouse, and with it every hold.
            holding_ = false;
            otherHolds_ = false;
            LoseMouse();
            break;
        default:
            break;
    }
    return false;
}

// A press that closes a menu or a selector's list does only that: neither it nor anything until
// every button is up edits the field. Where a popup grabs no pointer (Wayland) that press comes
// to this window while the popup is open, before Qt closes the popup; under X11 the popup's grab
// takes the press, the popup closes with the button held (seen by PopupWatch), and this window
// gets only the moves and the release.
bool FieldInput::PopupClick(QEvent::Type type, Qt::MouseButtons buttons) {
    if (type == QEvent::MouseButtonPress && QApplication::activePopupWidget() != nullptr) {
        popupClick_ = true;
    }
    if (!popupClick_) return false;
    if (buttons == Qt::NoButton) popupClick_ = false;
    holding_ = false;
    otherHolds_ = false;
    LoseMouse();
    return true;
}

namespace {
// Picking reads where the pointer is now, not where the event says it was. But Qt makes up mouse
// events from touch and from a stylus (and some moves of its own around them, with the mouse's
// device), and those move no pointer everywhere: on Wayland it stays where the last real mouse
// event left it. For them the point touched is the event's own.
bool FromMouse(const QMouseEvent& event) {
    const QPointingDevice* device = event.pointingDevice();
    return event.source() == Qt::MouseEventNotSynthesized &&
           (device == nullptr || device->type() == QInputDevice::DeviceType::Mouse ||
            device->type() == QInputDevice::DeviceType::TouchPad);
}
}  // namespace

void FieldInput::RouteMouse(const QMouseEvent& event, bool over) {
    const QEvent::Type type = event.type();
    const Qt::MouseButton button = event.button();
    const Qt::MouseButtons buttons = event.buttons();
    // A hold whose left release went somewhere else (a popup, another window) is over.
    const bool leftReleased = type == QEvent::MouseButtonRelease && button == Qt::LeftButton;
    if (!buttons.testFlag(Qt::LeftButton) && !leftReleased) {
        if (holding_) LoseMouse();
        holding_ = false;
        otherHolds_ = false;
    }
    const bool reaches = holding_ || (!otherHolds_ && over && gate_.TakesNewEdits());
    if (!reaches) {
        // A left press that the field does not take holds the mouse for whatever got it.
        if (type == QEvent::MouseButtonPress && button == Qt::LeftButton) otherHolds_ = true;
        if (leftReleased) otherHolds_ = false;
        LoseMouse();
        return;
    }
    lastEventReached_ = true;
    QPoint pointer;
    if (FromMouse(event)) {
        pointer = field_->mapFromGlobal(QCursor::pos());
    } else {
        // The field pixel the touched point lies in.
        const QPointF local = field_->mapFromGlobal(event.globalPosition());
        pointer = QPoint(static_cast<int>(std::floor(local.x())),
                         static_cast<int>(std::floor(local.y())));
    }
    switch (type) {
        case QEvent::MouseButtonPress:
            if (button == Qt::LeftButton) holding_ = true;
            emit MouseDown(pointer, buttons);
            break;
        case QEvent::MouseMove:
            emit MouseMove(pointer, buttons);
            break;
        default:
            if (leftReleased) holding_ = false;
            emit MouseUp(pointer, button, buttons);
            break;
    }
}

void FieldInput::LoseMouse() {
    if (!lastEventReached_) return;
    lastEventReached_ = false;
    emit MouseLeave();
}

}  // namespace hexlife

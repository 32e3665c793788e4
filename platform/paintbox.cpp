#include "platform/paintbox.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QRegion>
#include <QShowEvent>
#include <QTransform>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace hexlife {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    // The events of every object pass eventFilter: its window's mouse events, and the closing of
    // every popup, whichever window it belongs to.
    qApp->installEventFilter(this);
    // The picture is opaque and fully ours: no background erase before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

double PaintBox::Ratio() const { return devicePixelRatioF(); }

QPoint PaintBox::ImagePixel(QPoint point) const {
    const double ratio = Ratio();
    return {static_cast<int>(ToBuffer(point.x(), ratio)),
            static_cast<int>(ToBuffer(point.y(), ratio))};
}

void PaintBox::EnsureImage() {
    const double ratio = Ratio();
    // Whole image pixels over the box, the last ones perhaps only partly on it.
    const QSize wanted(static_cast<int>(std::ceil(std::max(1, width()) * ratio)),
                       static_cast<int>(std::ceil(std::max(1, height()) * ratio)));
    if (!image_.isNull() && image_.size() == wanted && image_.devicePixelRatio() == ratio) {
        return;
    }
    image_ = QImage(wanted, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    image_.fill(palette().color(QPalette::Active, QPalette::Button));
    canvas_.Attach(&image_);
    if (!painting_) {
        painting_ = true;
        emit Paint();
        painting_ = false;
    }
    MarkDirty(rect());
}

Canvas& PaintBox::GetCanvas() {
    EnsureImage();
    return canvas_;
}

const QImage& PaintBox::Image() {
    EnsureImage();
    canvas_.Flush();
    return image_;
}

void PaintBox::MarkDirty(const QRect& area) {
    dirty_ |= area;
    ScheduleUpdate();
}

// A posted call: it comes before the window's own update request,
// which Qt posts at a low priority, so that what the field draws in this event joins the
// repaint that the event's other changes (the generation label) start.
void PaintBox::ScheduleUpdate() {
    if (updatePending_ || sendingUpdate_) return;
    updatePending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { SendUpdate(); }, Qt::QueuedConnection);
}

void PaintBox::SendUpdate() {
    updatePending_ = false;
    sendingUpdate_ = true;
    const QRegion area = (canvas_.TakeDirtyRegion() + dirty_).intersected(rect());
    sendingUpdate_ = false;
    dirty_ = QRect();
    if (!area.isEmpty()) update(area);
}

// The window's update request comes once for all its widgets' updates; this box's own is asked
// for in the request itself (eventFilter), which Qt answers by painting what is dirty then.
void PaintBox::CellsPending(const QRect& cell) {
    if (cell.isEmpty()) {
        ScheduleUpdate();
    } else {
        update(cell);
    }
}

void PaintBox::paintEvent(QPaintEvent* event) {
    EnsureImage();
    // A paint that no update request started (a grab, an expose) shows the cells held back too;
    // what it does not cover comes with the next update.
    SendUpdate();
    QPainter painter(this);
    const double ratio = image_.devicePixelRatio();
    // The device pixel that shows the image's first pixel: the box's corner there, rounded to
    // the nearest pixel, halves down (a device pixel shows the image pixel its centre lies in).
    const QPointF corner = painter.deviceTransform().map(QPointF(0, 0));
    const QPoint at(static_cast<int>(std::ceil(corner.x() - 0.5)),
                    static_cast<int>(std::ceil(corner.y() - 0.5)));
    // The image goes there row by row, with the painter's scale to device pixels undone and
    // one rectangle of the area clipped at a time: under a scale, or a clip of several
    // rectangles, Qt's raster engine blends every pixel through its general path and splits a
    // tall area across its worker threads, whose wake-ups cost more than the copy itself. The
    // pixels are the same either way.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QTransform device = painter.deviceTransform();
    const QRegion area = painter.paintEngine()->systemClip();
    if (device.type() <= QTransform::TxTranslate && !area.isEmpty()) {
        // The image's pixels as a picture of ratio 1, sharing them (no copy is made).
        const QImage pixels(image_.constBits(), image_.width(), image_.height(),
                            image_.bytesPerLine(), image_.format());
        const QPointF toWorld(-device.dx(), -device.dy());
        for (const QRect& rect : area) {  // device pixels
            const QRect source = rect.translated(-at).intersected(image_.rect());
            if (source.isEmpty()) continue;
            const QRectF target = QRectF(source.translated(at)).translated(toWorld);
            painter.setClipRect(target, Qt::ReplaceClip);
            painter.drawImage(target.topLeft(), pixels, QRectF(source));
        }
        return;
    }
    painter.resetTransform();
    // The image pixels under each rectangle of the area, drawn one to one onto the device's:
    // the target is their own extent in box pixels, so nothing is stretched.
    for (const QRect& rect : event->region()) {
        const QRect source =
            QRect(QPoint(static_cast<int>(std::floor(rect.left() * ratio)),
                         static_cast<int>(std::floor(rect.top() * ratio))),
                  QPoint(static_cast<int>(std::ceil((rect.right() + 1) * ratio)) - 1,
                         static_cast<int>(std::ceil((rect.bottom() + 1) * ratio)) - 1))
                .intersected(image_.rect());
        if (source.isEmpty()) continue;
        const QRectF target(source.x() / ratio, source.y() / ratio, source.width() / ratio,
                            source.height() / ratio);
        painter.drawImage(target, image_, QRectF(source));
    }
}

void PaintBox::changeEvent(QEvent* event) {
    // A new palette changes the dead-cell colour: draw the picture anew.
    if (event->type() == QEvent::PaletteChange) {
        image_ = QImage();
        canvas_.Attach(nullptr);
        update();
    }
    QWidget::changeEvent(event);
}

// The box's mouse events come from its window (eventFilter); what Qt sends the widget itself is
// taken so that it goes no further.
void PaintBox::mousePressEvent(QMouseEvent* event) { event->accept(); }
void PaintBox::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void PaintBox::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void PaintBox::showEvent(QShowEvent* event) {
    WatchWindow();
    QWidget::showEvent(event);
}

// The window's own mouse events, before Qt hands them to a widget: each one comes once, and
// whatever widget Qt would choose. The application-wide filter (see the constructor) sees them.
// Qt's own routing is not the field's: it sends everything to the widget that got the first
// press, until all buttons are up, and a disabled widget nothing at all (which would cut off a
// drag under way); hence the box's own enabled state too.
void PaintBox::WatchWindow() { watched_ = this->window()->windowHandle(); }

bool PaintBox::UnderPointer(const QPointF& globalPosition) const {
    if (!isVisible()) return false;
    const QPoint global = globalPosition.toPoint();
    if (!rect().contains(mapFromGlobal(global))) return false;
    // Not covered by another widget of the window.
    const QWidget* top = window();
    const QWidget* under = top->childAt(top->mapFromGlobal(global));
    return under == this || isAncestorOf(under);
}

bool PaintBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) {
        // The window is about to be painted: the cells held back join the dirty area first.
        if (watched == window()) SendUpdate();
        return false;
    }
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        // A popup that closes while a button is held was closed by that button's press.
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->windowType() == Qt::Popup && QGuiApplication::mouseButtons() != Qt::NoButton) {
            popupClick_ = true;
        }
        return false;
    }
    if (watched != watched_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (PopupClick(event->type(), mouse->buttons())) break;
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
// takes the press, the popup closes with the button held (seen in eventFilter), and this window
// gets only the moves and the release.
bool PaintBox::PopupClick(QEvent::Type type, Qt::MouseButtons buttons) {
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

// Picking reads where the pointer is now, not where the event says it was. But Qt makes up mouse
// events from touch and from a stylus (and some moves of its own around them, with the mouse's
// device), and those move no pointer everywhere: on Wayland it stays where the last real mouse
// event left it. For them the point touched is the event's own.
QPoint PaintBox::PointerAt(const QMouseEvent& event) const {
    const QPointingDevice* device = event.pointingDevice();
    const bool fromMouse =
        event.source() == Qt::MouseEventNotSynthesized &&
        (device == nullptr || device->type() == QInputDevice::DeviceType::Mouse ||
         device->type() == QInputDevice::DeviceType::TouchPad);
    if (fromMouse) return mapFromGlobal(QCursor::pos());
    // The box pixel the touched point lies in.
    const QPointF local = mapFromGlobal(event.globalPosition());
    return {static_cast<int>(std::floor(local.x())), static_cast<int>(std::floor(local.y()))};
}

void PaintBox::RouteMouse(const QMouseEvent& event, bool over) {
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
    const bool reaches = holding_ || (!otherHolds_ && over && enabled_);
    if (!reaches) {
        // A left press that the box does not take holds the mouse for whatever got it.
        if (type == QEvent::MouseButtonPress && button == Qt::LeftButton) otherHolds_ = true;
        if (leftReleased) otherHolds_ = false;
        LoseMouse();
        return;
    }
    lastEventReached_ = true;
    switch (type) {
        case QEvent::MouseButtonPress:
            if (button == Qt::LeftButton) holding_ = true;
            emit MouseDown(buttons, PointerAt(event));
            break;
        case QEvent::MouseMove:
            emit MouseMove(buttons, PointerAt(event));
            break;
        default:
            if (leftReleased) holding_ = false;
            emit MouseUp(button, buttons, PointerAt(event));
            break;
    }
}

void PaintBox::LoseMouse() {
    if (!lastEventReached_) return;
    lastEventReached_ = false;
    emit MouseLeave();
}

}  // namespace hexlife

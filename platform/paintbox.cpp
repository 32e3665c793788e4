#include "platform/paintbox.h"

#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace hexlife {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    // The picture is opaque and fully ours: no background erase before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    canvas_.OnTouched = [this] { ScheduleUpdate(); };
}

std::int32_t PaintBox::Scale() const {
    return std::max(1, static_cast<std::int32_t>(std::lround(devicePixelRatioF())));
}

void PaintBox::EnsureImage() {
    const std::int32_t scale = Scale();
    const QSize wanted(std::max(1, width()) * scale, std::max(1, height()) * scale);
    if (!image_.isNull() && image_.size() == wanted &&
        static_cast<std::int32_t>(image_.devicePixelRatio()) == scale) {
        return;
    }
    image_ = QImage(wanted, QImage::Format_RGB32);
    image_.setDevicePixelRatio(scale);
    image_.fill(palette().color(QPalette::Button));
    canvas_.Attach(&image_, scale);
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
    return image_;
}

void PaintBox::Flush() { MarkDirty(rect()); }

void PaintBox::MarkDirty(const QRect& area) {
    dirty_ |= area;
    ScheduleUpdate();
}

void PaintBox::ScheduleUpdate() {
    if (updatePending_) return;
    updatePending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { SendUpdate(); }, Qt::QueuedConnection);
}

void PaintBox::SendUpdate() {
    updatePending_ = false;
    const QRect area = (dirty_ | canvas_.TakeTouched()).intersected(rect());
    dirty_ = QRect();
    if (!area.isEmpty()) update(area);
}

void PaintBox::paintEvent(QPaintEvent* event) {
    EnsureImage();
    QPainter painter(this);
    const QRect area = event->rect();
    const std::int32_t scale = Scale();
    painter.drawImage(
        area, image_,
        QRect(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale));
}

void PaintBox::changeEvent(QEvent* event) {
    // A new palette changes the dead-cell colour: draw the picture anew.
    if (event->type() == QEvent::PaletteChange) {
        image_ = QImage();
        canvas_.Attach(&image_, Scale());
        update();
    }
    QWidget::changeEvent(event);
}

void PaintBox::mousePressEvent(QMouseEvent* event) { emit MouseDown(event->buttons()); }

void PaintBox::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event->buttons()); }

void PaintBox::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(event->button(), event->buttons());
}

}  // namespace hexlife

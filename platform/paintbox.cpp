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
    imageCanvas_.Attach(&image_, scale);
    if (OnPaint && !painting_) {
        painting_ = true;
        OnPaint();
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
    if (area.isEmpty()) return;
    MarkDirty(area.left(), area.top(), area.right(), area.bottom());
}

void PaintBox::MarkDirty(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) {
    if (dirtyEmpty_) {
        dirtyLeft_ = left;
        dirtyTop_ = top;
        dirtyRight_ = right;
        dirtyBottom_ = bottom;
        dirtyEmpty_ = false;
    } else {
        dirtyLeft_ = std::min(dirtyLeft_, left);
        dirtyTop_ = std::min(dirtyTop_, top);
        dirtyRight_ = std::max(dirtyRight_, right);
        dirtyBottom_ = std::max(dirtyBottom_, bottom);
    }
    if (updatePending_) return;
    updatePending_ = true;
    // One update for everything drawn in the current event, however many cells that was.
    QMetaObject::invokeMethod(
        this, [this] { SendUpdate(); }, Qt::QueuedConnection);
}

void PaintBox::SendUpdate() {
    updatePending_ = false;
    if (dirtyEmpty_) return;
    dirtyEmpty_ = true;
    const QRect area =
        QRect(QPoint(dirtyLeft_, dirtyTop_), QPoint(dirtyRight_, dirtyBottom_)).intersected(rect());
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
        imageCanvas_.Attach(&image_, Scale());
        update();
    }
    QWidget::changeEvent(event);
}

void PaintBox::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) OnMouseDown(event->buttons());
}

void PaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(event->buttons());
}

void PaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(event->button(), event->buttons());
}

void PaintBox::FlushingCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    pen_ = {x, y};
    box_.imageCanvas_.MoveTo(x, y);
}

void PaintBox::FlushingCanvas::LineTo(std::int32_t x, std::int32_t y) {
    box_.MarkDirty(std::min(pen_.x, x), std::min(pen_.y, y), std::max(pen_.x, x),
                   std::max(pen_.y, y));
    pen_ = {x, y};
    box_.imageCanvas_.LineTo(x, y);
}

void PaintBox::FlushingCanvas::Polygon(std::span<const Point> points) {
    if (points.empty()) return;
    std::int32_t left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    box_.MarkDirty(left, top, right, bottom);
    pen_ = points.front();
    box_.imageCanvas_.Polygon(points);
}

void PaintBox::FlushingCanvas::SetBrushColor(const QColor& color) {
    box_.imageCanvas_.SetBrushColor(color);
}

}  // namespace hexlife

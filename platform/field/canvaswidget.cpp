#include "platform/field/canvaswidget.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace hexlife {

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    // The picture is opaque and fully ours: no background erase before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&canvas_, &ImageCanvas::PictureDirtied, this, &CanvasWidget::ScheduleUpdate);
    connect(&canvas_, &ImageCanvas::CellsHeldBack, this, &CanvasWidget::CellsHeldBack);
}

double CanvasWidget::Ratio() const { return devicePixelRatioF(); }

QPoint CanvasWidget::ImagePixel(QPoint point) const {
    const double ratio = Ratio();
    return {static_cast<int>(ToBuffer(point.x(), ratio)),
            static_cast<int>(ToBuffer(point.y(), ratio))};
}

void CanvasWidget::EnsureImage() {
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

Canvas& CanvasWidget::GetCanvas() {
    EnsureImage();
    return canvas_;
}

const QImage& CanvasWidget::Image() {
    EnsureImage();
    canvas_.Flush();
    return image_;
}

void CanvasWidget::MarkDirty(const QRect& area) {
    dirty_ |= area;
    ScheduleUpdate();
}

// A posted call: it comes before the window's own update request, which Qt posts at a low
// priority, so that what the field draws in this event joins the repaint that the event's other
// changes (the generation label) start.
void CanvasWidget::ScheduleUpdate() {
    if (updatePending_ || drawingPending_) return;
    updatePending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { DrawPending(); }, Qt::QueuedConnection);
}

void CanvasWidget::DrawPending() {
    updatePending_ = false;
    drawingPending_ = true;
    const bool held = canvas_.CellsHeld();
    const QRegion area = (canvas_.TakeDirtyRegion() + dirty_).intersected(rect());
    drawingPending_ = false;
    dirty_ = QRect();
    if (!area.isEmpty()) update(area);
    if (held) emit PendingDrawn();
}

// Asking for the cell's update makes the window ask for a repaint; the cell itself is drawn
// just before that repaint (DrawPending), which then paints what is dirty.
void CanvasWidget::CellsHeldBack(const QRect& cell) {
    if (cell.isEmpty()) {
        ScheduleUpdate();
    } else {
        update(cell);
    }
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    EnsureImage();
    // A paint that no frame pacer prepared (a window without one, a grab, an expose) shows the
    // cells held back too; what it does not cover comes with the next update.
    DrawPending();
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

void CanvasWidget::changeEvent(QEvent* event) {
    // A new palette changes the dead-cell colour: draw the picture anew.
    if (event->type() == QEvent::PaletteChange) {
        image_ = QImage();
        canvas_.Attach(nullptr);
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace hexlife

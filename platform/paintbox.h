#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "platform/canvas.h"

namespace hexlife {

// A widget whose picture is whatever was drawn on its canvas. Drawing outside a paint request
// shows too: the canvas is a backing image at the screen's resolution, and every draw marks
// what it touched for the next screen update. OnPaint draws the whole picture anew whenever the
// image has to be made (first show, a new size or device pixel ratio); other paint requests are
// answered from the image, which always holds the current picture.
class PaintBox : public QWidget {
    Q_OBJECT

  public:
    explicit PaintBox(QWidget* parent = nullptr);

    Canvas& GetCanvas();
    // The backing image (for reading pixels back); made on first use.
    const QImage& Image();
    // Whole device pixels per box pixel.
    std::int32_t Scale() const;

    // Marks the whole box for the next screen update (after drawing on the canvas).
    void Flush();

    std::function<void()> OnPaint;
    std::function<void(Qt::MouseButtons buttons)> OnMouseDown;
    std::function<void(Qt::MouseButtons buttons)> OnMouseMove;
    // The released button, and the buttons still held after the release.
    std::function<void(Qt::MouseButton button, Qt::MouseButtons held)> OnMouseUp;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Forwards to the image canvas and collects the touched area for one deferred update.
    class FlushingCanvas final : public Canvas {
      public:
        explicit FlushingCanvas(PaintBox& box) : box_(box) {}
        void MoveTo(std::int32_t x, std::int32_t y) override;
        void LineTo(std::int32_t x, std::int32_t y) override;
        void Polygon(std::span<const Point> points) override;
        void SetBrushColor(const QColor& color) override;

      private:
        PaintBox& box_;
        Point pen_{0, 0};
    };

    void EnsureImage();
    void MarkDirty(const QRect& rect);
    // The box pixels left..right x top..bottom, ends included; the area is clipped to the box
    // when the update is sent.
    void MarkDirty(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void SendUpdate();

    QImage image_;
    ImageCanvas imageCanvas_;
    FlushingCanvas canvas_{*this};
    // Kept as plain bounds: every cell of a step adds to it.
    bool dirtyEmpty_ = true;
    std::int32_t dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = 0, dirtyBottom_ = 0;
    bool updatePending_ = false;
    bool painting_ = false;
};

}  // namespace hexlife

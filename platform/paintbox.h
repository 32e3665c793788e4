#pragma once

#include <QImage>
#include <QWidget>

#include "platform/canvas.h"

namespace hexlife {

// A widget whose picture is whatever was drawn on its canvas. Drawing outside a paint request
// shows too: the canvas is a backing image at the screen's resolution, and every draw marks
// what it touched for the next screen update. Paint asks for the whole picture anew whenever the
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

  signals:
    // Draw the whole picture on the canvas: the image was made anew.
    void Paint();
    // The buttons held, the pressed one included.
    void MouseDown(Qt::MouseButtons buttons);
    void MouseMove(Qt::MouseButtons buttons);
    // The released button, and the buttons still held after the release.
    void MouseUp(Qt::MouseButton button, Qt::MouseButtons held);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void EnsureImage();
    void MarkDirty(const QRect& rect);
    // One deferred screen update for all that is drawn in the current event.
    void ScheduleUpdate();
    void SendUpdate();

    QImage image_;
    // Collects what it draws on; every cell of a step adds to that.
    ImageCanvas canvas_;
    QRect dirty_;  // marked by the box itself
    bool updatePending_ = false;
    bool painting_ = false;
};

}  // namespace hexlife

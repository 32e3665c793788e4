#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "platform/field/imagecanvas.h"

namespace hexlife {

// A widget whose picture is whatever was drawn on its canvas. Drawing outside a paint request
// shows too: the canvas is a backing image at the window's own device pixel ratio (whatever it
// is, never rounded), and every draw marks what it made dirty for the next screen update. Paint
// asks for the whole picture anew whenever the image has to be made (first show, a new size or
// device pixel ratio); other paint requests are answered from the image, which always holds the
// current picture.
//
// The cells' pictures the canvas holds back are drawn by DrawPending: where the window's frames
// are paced, its frame pacer calls for it just before each repaint it lets through, so that
// each frame draws a changed cell once, however many times it changed since the last. A paint
// (a window without a pacer, a grab) and reading the image draw them too.
class CanvasWidget : public QWidget {
    Q_OBJECT

  public:
    explicit CanvasWidget(QWidget* parent = nullptr);

    Canvas& GetCanvas();
    // The backing image (for reading pixels back), with every cell drawn; made on first use. A
    // copy of it shares its pixels until the next drawing.
    const QImage& Image();
    // The device pixel ratio the picture is drawn at.
    double Ratio() const;
    // The image pixel at which the box's pixel point is drawn (its top-left, pen included).
    QPoint ImagePixel(QPoint point) const;

    // Draws the cells held back and asks for the screen update of all that has been drawn now,
    // instead of after the current event.
    void DrawPending();

  signals:
    // Draw the whole picture on the canvas: the image was made anew.
    void Paint();
    // Cells held back were drawn into the image.
    void PendingDrawn();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void EnsureImage();
    void MarkDirty(const QRect& area);
    // One deferred screen update for all that is drawn in the current event.
    void ScheduleUpdate();
    void CellsHeldBack(const QRect& cell);

    QImage image_;
    // Collects what it makes dirty; every cell of a step adds to that.
    ImageCanvas canvas_;
    QRect dirty_;  // marked by the box itself
    bool updatePending_ = false;
    bool painting_ = false;
    bool drawingPending_ = false;  // DrawPending asks for the update itself
};

}  // namespace hexlife

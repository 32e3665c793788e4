#pragma once

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "platform/imagecanvas.h"

class QWindow;

namespace hexlife {

// A widget whose picture is whatever was drawn on its canvas. Drawing outside a paint request
// shows too: the canvas is a backing image at the window's own device pixel ratio (whatever it
// is, never rounded), and every draw marks what it made dirty for the next screen update. The
// cells' pictures the canvas holds back are drawn when the window is about to be painted (its
// update request), at a paint, and when the image is read: each frame draws a cell at most once,
// however many times it changed since the last. Paint
// asks for the whole picture anew whenever the image has to be made (first show, a new size or
// device pixel ratio); other paint requests are answered from the image, which always holds the
// current picture.
//
// Its mouse events come the way the field expects them, not the way Qt delivers them to a
// widget. A left press on the box holds the mouse for it until the left button is released:
// meanwhile every move and every release reaches it, wherever the pointer is, and also after the
// box was disabled. A right or middle press holds nothing, wherever it happened: without a left
// hold the box gets moves and releases only while the pointer is over it and it is enabled
// (Enabled, the box's own state, not QWidget's). A press that closes a menu or a selector's list,
// and everything after it until every button is up, never reaches the box.
class PaintBox : public QWidget {
    Q_OBJECT

  public:
    explicit PaintBox(QWidget* parent = nullptr);

    Canvas& GetCanvas();
    // The backing image (for reading pixels back), with every cell drawn; made on first use. A
    // copy of it shares its pixels until the next drawing.
    const QImage& Image();
    // The device pixel ratio the picture is drawn at.
    double Ratio() const;
    // The image pixel at which the box's pixel point is drawn (its top-left, pen included).
    QPoint ImagePixel(QPoint point) const;

    // Asks for the screen update of what has been drawn now instead of after the current event;
    // where the window's updates are paced, its frame pacer's ShowNow then puts it on the screen.
    void SendUpdate();

    // A disabled box gets no new mouse input; a left drag already under way goes on.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

  signals:
    // Draw the whole picture on the canvas: the image was made anew.
    void Paint();
    // Each mouse event comes with where the pointer is at it, in the box's pixels (PointerAt).
    // The buttons held, the pressed one included.
    void MouseDown(Qt::MouseButtons buttons, QPoint pointer);
    void MouseMove(Qt::MouseButtons buttons, QPoint pointer);
    // The released button, and the buttons still held after the release.
    void MouseUp(Qt::MouseButton button, Qt::MouseButtons held, QPoint pointer);
    // The box stopped getting the mouse's events: the pointer left it with no hold, a hold ended
    // out of its sight, or a window came in between. What comes next does not follow on.
    void MouseLeave();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class ImageCanvas;  // tells the box that some of the picture is dirty

    void EnsureImage();
    void MarkDirty(const QRect& rect);
    // One deferred screen update for all that is drawn in the current event.
    void ScheduleUpdate();
    // A cell's picture is held back: the window is to be painted, and the cell drawn just before.
    void CellsPending(const QRect& cell);
    void WatchWindow();
    bool UnderPointer(const QPointF& globalPosition) const;
    bool PopupClick(QEvent::Type type, Qt::MouseButtons buttons);
    QPoint PointerAt(const QMouseEvent& event) const;
    void RouteMouse(const QMouseEvent& event, bool over);
    void LoseMouse();

    QImage image_;
    // Collects what it makes dirty; every cell of a step adds to that.
    ImageCanvas canvas_{*this};
    QRect dirty_;  // marked by the box itself
    bool updatePending_ = false;
    bool painting_ = false;
    bool sendingUpdate_ = false;  // SendUpdate asks for the update itself

    QPointer<QWindow> watched_;  // the window whose mouse events are routed here
    bool enabled_ = true;
    bool holding_ = false;           // a left press on the box holds the mouse for it
    bool otherHolds_ = false;        // a left press elsewhere holds it for another control
    bool lastEventReached_ = false;  // the last mouse event reached the box: MouseLeave is owed
    bool popupClick_ = false;        // the buttons held were pressed to close a popup
};

}  // namespace hexlife

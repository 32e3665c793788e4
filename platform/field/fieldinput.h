#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;
class QWindow;

namespace hexlife {

class EditGate;

// The mouse events of a field widget, delivered the way the field expects them rather than the
// way Qt delivers them to a widget. A left press on the field holds the mouse for it until the
// left button is released: meanwhile every move and every release reaches it, wherever the
// pointer is, and also after the gate stopped taking new edits (a run). A right or middle
// press holds nothing, wherever it happened: without a left hold the field gets moves and
// releases only while the pointer is over it and it accepts new input. A press that closes a
// menu or a selector's list, and everything after it until every button is up, never reaches
// the field.
//
// Qt's own routing is not the field's: it sends everything to the widget that got the first
// press, until all buttons are up, and a disabled widget nothing at all (which would cut off a
// drag under way). So the events are taken from the field's window, before Qt hands them to a
// widget, and the field keeps Qt's enabled state (and with it focus and keys) throughout.
class FieldInput : public QObject {
    Q_OBJECT

  public:
    // Routes the mouse for field, whose child it becomes.
    // gate says when no new input reaches the field (a run: a left drag under way goes on). That
    // is not QWidget's enabled state, which stays on.
    FieldInput(QWidget* field, const EditGate& gate);

  signals:
    // pointer: where the pointer is now, in the field's pixels (picking reads where it is, not
    // where the event says it was); for an event that Qt made up from a touch or a stylus, the
    // point touched. buttons: those held, the pressed one included.
    void MouseDown(QPoint pointer, Qt::MouseButtons buttons);
    void MouseMove(QPoint pointer, Qt::MouseButtons buttons);
    // The released button, and the buttons still held after the release.
    void MouseUp(QPoint pointer, Qt::MouseButton button, Qt::MouseButtons held);
    // The field stopped getting the mouse's events: the pointer left it with no hold, a hold
    // ended out of its sight, or a window came in between. What comes next does not follow on.
    void MouseLeave();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class PopupWatch;

    void WatchWindow();
    bool UnderPointer(const QPointF& globalPosition) const;
    bool PopupClick(QEvent::Type type, Qt::MouseButtons buttons);
    void RouteMouse(const QMouseEvent& event, bool over);
    void LoseMouse();

    QWidget* field_;
    QPointer<QWindow> window_;  // the window whose mouse events are routed to the field
    const EditGate& gate_;
    bool holding_ = false;           // a left press on the field holds the mouse for it
    bool otherHolds_ = false;        // a left press elsewhere holds it for another control
    bool lastEventReached_ = false;  // the last mouse event reached the field: MouseLeave is owed
    bool popupClick_ = false;        // the buttons held were pressed to close a popup
};

}  // namespace hexlife

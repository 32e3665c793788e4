/*
 * Joins the field's parts: mouse signals from FieldInput pass the edit gate's pause check to
 * FieldMouse, which draws on the canvas and lists the cells it changed, and the keyboard cursor's
 * toggles pass the gate to ToggleCell. Each edit that changed cells is told to the reader and
 * emitted as CellsEdited; EditFinished follows once a gesture ends or a flip is made. Whenever the
 * canvas makes a new image, the whole field is painted again in colours taken from the palette.
 */
#include "platform/field/field.h"

#include <QEvent>

#include "core/board.h"
#include "platform/access/boardaccess.h"
#include "platform/field/editgate.h"
#include "platform/field/fieldinput.h"
#include "platform/field/framepacer.h"
#include "platform/field/keyboardcursor.h"
#include "platform/style/fieldpalette.h"
#include "view/boardcursor.h"
#include "view/fieldpaint.h"

namespace hexlife {

namespace {
// Only the left and right buttons count for mouse editing; a middle button is dropped here.
HeldButtons Held(Qt::MouseButtons buttons) {
    return {buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton)};
}
}  // namespace

Field::Field(QWidget* parent)
    : CanvasWidget(parent),
      colours_(FieldColoursOf(palette())),
      gate_(new EditGate(this)),
      input_(new FieldInput(this, *gate_)),
      // Before anything else reports a change to Qt, which may make the field's interface then.
      reader_(new BoardAccess(this, this)),
      cursor_(new KeyboardCursor(this)),
      // The window's frames: while running, the field and the generation label change every
      // millisecond or so.
      framePacer_(new FramePacer(window())) {
    // The cells held back are drawn once a frame, just before the window is repainted.
    connect(framePacer_, &FramePacer::Repainting, this, &CanvasWidget::DrawPending);
    // A newly made image holds only its fill colour, so the whole field is painted on it again.
    connect(this, &CanvasWidget::Paint, this, &Field::PaintPicture);
    connect(input_, &FieldInput::MouseDown, this, &Field::MouseDown);
    connect(input_, &FieldInput::MouseMove, this, &Field::MouseMove);
    connect(input_, &FieldInput::MouseUp, this, &Field::MouseUp);
    connect(input_, &FieldInput::MouseLeave, this, &Field::MouseLost);
    connect(cursor_, &KeyboardCursor::Moved, reader_, &BoardAccess::CursorMoved);
    connect(cursor_, &KeyboardCursor::ToggleWanted, this, &Field::Toggle);
}

Field::~Field() = default;

void Field::PaintPicture() { PaintField(GetCanvas(), width(), height(), colours_); }

void Field::ShowBoard() {
    DrawAllCells(GetCanvas(), colours_);
    reader_->BoardChanged();
}

void Field::ShowNow() { framePacer_->ShowNow(); }

void Field::changeEvent(QEvent* event) {
    // Colours are worked out before the base drops the image, so the picture remade at the next
    // paint uses them.
    if (event->type() == QEvent::PaletteChange) colours_ = FieldColoursOf(palette());
    CanvasWidget::changeEvent(event);
}

FieldMouse::Surface Field::Surface(std::vector<CellPlace>& changed) {
    return {GetCanvas(), colours_, &changed};
}

void Field::MouseDown(QPoint pointer, Qt::MouseButtons buttons) {
    // A paused field forgets the drag too: whatever it held was cut off.
    if (gate_->Paused()) return mouse_.Interrupt();
    mouse_.Press({pointer.x(), pointer.y()}, Held(buttons));
}

void Field::MouseMove(QPoint pointer, Qt::MouseButtons buttons) {
    if (gate_->Paused()) return mouse_.Interrupt();
    std::vector<CellPlace> changed;
    mouse_.Move({pointer.x(), pointer.y()}, Held(buttons), Surface(changed));
    Edited(changed);
}

void Field::MouseUp(QPoint pointer, Qt::MouseButton button, Qt::MouseButtons held) {
    if (gate_->Paused()) return mouse_.Interrupt();
    const MouseButton released = button == Qt::LeftButton    ? MouseButton::Left
                                 : button == Qt::RightButton ? MouseButton::Right
                                                             : MouseButton::Other;
    std::vector<CellPlace> changed;
    mouse_.Release({pointer.x(), pointer.y()}, released, Held(held), Surface(changed));
    Edited(changed);
    // The gesture ends only when neither left nor right is held; releasing one of two keeps it
    // going.
    if (!held.testFlag(Qt::LeftButton) && !held.testFlag(Qt::RightButton)) EndGesture();
}

void Field::MouseLost() {
    mouse_.Interrupt();
    EndGesture();
}

void Field::Edited(const std::vector<CellPlace>& cells) {
    // An event that changed nothing neither marks the gesture nor tells the reader.
    if (cells.empty()) return;
    gestureEdited_ = true;
    reader_->CellsChanged(cells);
    emit CellsEdited(cells);
}

void Field::EndGesture() {
    // A gesture that changed no cell ends without EditFinished.
    if (!gestureEdited_) return;
    gestureEdited_ = false;
    emit EditFinished(Edit::Gesture);
}

void Field::Toggle(CellPlace place) {
    // Closed while running or paused, unlike the mouse path, which a left drag already under way
    // still reaches during a run.
    if (!gate_->Open()) return;
    std::vector<CellPlace> changed;
    // ToggleCell may change nothing, and then nothing is told or emitted.
    if (!ToggleCell(place, Surface(changed))) return;
    reader_->CellToggled(place);
    emit CellsEdited(changed);
    emit EditFinished(Edit::Flip);
}

// Cells is indexed column first; any nonzero value is a live cell.
bool Field::CellLive(CellPlace place) const { return Cells[place.column][place.row] != 0; }

CellPlace Field::CursorPlace() const { return cursor_->Place(); }

bool Field::CursorShown() const { return cursor_->Shown(); }

void Field::ToggleFromReader(CellPlace place) {
    // The cursor moves to the cell first, even when the gate then refuses the flip.
    cursor_->SetPlace(place);
    Toggle(place);
}

}  // namespace hexlife

#pragma once

#include <vector>

#include "platform/access/boardsource.h"
#include "platform/field/canvaswidget.h"
#include "view/fieldcolours.h"
#include "view/mouseedit.h"

namespace hexlife {

class BoardAccess;
class EditGate;
class FieldInput;
class FramePacer;
class KeyboardCursor;

// The board the user touches, as one widget: its picture (a canvas widget), the frames of its
// window, its mouse, its keyboard cursor, its face to assistive technology and the one gate
// that says whether it takes edits now. A mouse edit or a key goes from its input to the board
// and the picture without leaving the field; the field then says which cells changed.
//
// Its colours follow its palette, worked out once per palette change.
class Field : public CanvasWidget, public BoardSource {
    Q_OBJECT

  public:
    // How an edit was made: a mouse gesture, or one cell flipped from the keyboard or a reader.
    enum class Edit { Gesture, Flip };

    // The field of a window (parent's), whose frames it paces.
    explicit Field(QWidget* parent);
    ~Field() override;

    const FieldColours& Colours() const { return colours_; }
    EditGate& Gate() { return *gate_; }
    KeyboardCursor& Cursor() { return *cursor_; }
    BoardAccess& Reader() { return *reader_; }

    // Draws every cell as the board holds it, and tells a reader the whole board changed.
    void ShowBoard();
    // Draws what is pending and hands the window to the window system now, instead of at the
    // end of the frame: before a modal box opens over it.
    void ShowNow();

    // BoardSource.
    bool CellLive(CellPlace place) const override;
    CellPlace CursorPlace() const override;
    bool CursorShown() const override;
    void ToggleFromReader(CellPlace place) override;

  signals:
    // Cells that an edit (the mouse, Space or a reader's action) changed, as they were written.
    void CellsEdited(const std::vector<CellPlace>& cells);
    // An edit that changed cells has ended: a mouse gesture, from its press until no editing
    // button is held or the field lost the mouse, or one flip from the keyboard or a reader.
    void EditFinished(Field::Edit edit);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void PaintPicture();
    FieldMouse::Surface Surface(std::vector<CellPlace>& changed);
    void MouseDown(QPoint pointer, Qt::MouseButtons buttons);
    void MouseMove(QPoint pointer, Qt::MouseButtons buttons);
    void MouseUp(QPoint pointer, Qt::MouseButton button, Qt::MouseButtons held);
    void MouseLost();
    void Toggle(CellPlace place);
    void Edited(const std::vector<CellPlace>& cells);
    void EndGesture();

    FieldColours colours_;
    EditGate* gate_;
    FieldInput* input_;
    BoardAccess* reader_;
    KeyboardCursor* cursor_;
    FramePacer* framePacer_;
    FieldMouse mouse_;
    bool gestureEdited_ = false;  // the mouse gesture under way changed cells
};

}  // namespace hexlife

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "view/canvas.h"
#include "view/fieldcolours.h"
#include "view/geometry.h"

namespace hexlife {

// The two buttons that edit, as an event reports them held.
struct HeldButtons {
    bool left = false;
    bool right = false;
};

// The button a release names; every button but these two edits nothing.
enum class MouseButton { Left, Right, Other };

// Editing the board with the mouse: from the pointer's position in the field's pixels and the
// buttons held, what is written to Cells and which cells are drawn. The left button makes cells
// live and the right button dead, on release and while dragging with one of the two held.
//
// The field reads the pointer once per event and hands its point here, with the canvas to draw
// the edited cells on, their colours and a list that gets every cell whose state changed.
// Whether the field takes edits at all is the field's to decide: while it does not, it calls
// Interrupt instead.
//
// Pointer events come far apart on a fast drag, so a drag paints every cell on the straight line
// between two positions it saw one after the other. Only positions of one unbroken stream are
// joined: after input was paused, or after the field stopped seeing the mouse (Interrupt), the
// first position paints just its own cell, as a plain move does.
class FieldMouse {
  public:
    // Where the field is drawn: the canvas and the colours it is painted in; changed (if given)
    // gets each cell whose state the edit changed, once per change.
    struct Surface {
        Canvas& canvas;
        FieldColours colours;
        std::vector<CellPlace>* changed = nullptr;
    };

    // A press changes nothing; it marks where a drag starts. held: the buttons held after it.
    void Press(Point pointer, HeldButtons held);
    // Sets the cell under the pointer live (left) or dead (right). held: after the release.
    void Release(Point pointer, MouseButton button, HeldButtons held, Surface surface);
    // With exactly one of left and right held, paints from the last position to this one.
    void Move(Point pointer, HeldButtons held, Surface surface);
    // The field lost sight of the mouse, or took no edits for a while: the next position is not
    // joined to the last one.
    void Interrupt();

  private:
    // Where the current one-button drag last was, and whether the cell there was painted.
    struct DragAnchor {
        Point point;
        std::uint8_t value;
        bool painted;
    };

    void PaintSegment(Point from, Point to, std::uint8_t value, bool fromPainted,
                      const Surface& surface);
    void SetDragAnchor(HeldButtons held, Point point, bool painted);

    std::optional<DragAnchor> drag_;
};

}  // namespace hexlife

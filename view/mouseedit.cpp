#include "view/mouseedit.h"

#include <utility>

#include "core/board.h"
#include "view/linewalk.h"

namespace hexlife {

bool FieldInputEnabled = true;

namespace {
bool SameCell(const LocatedCell& a, const LocatedCell& b) {
    return a.outside == b.outside && a.column == b.column && a.row == b.row;
}
}  // namespace

FieldMouse::FieldMouse(ReadPointer readPointer, DrawCellAt drawCell)
    : readPointer_(std::move(readPointer)), drawCell_(std::move(drawCell)) {}

LocatedCell FieldMouse::Locate() const {
    const Point point = readPointer_();
    return CellAtPoint(point.x, point.y);
}

void FieldMouse::SetCellAt(const LocatedCell& cell, std::uint8_t value) {
    if (!cell.outside) Cells[cell.column][cell.row] = value;
    drawCell_(cell.column, cell.row);
}

// Paints every cell on the line between two pointer positions, so that a fast drag leaves no
// gap. The cell at the start was painted by the previous event unless the drag only just began.
void FieldMouse::PaintSegment(Point from, Point to, std::uint8_t value, bool fromPainted) {
    const LocatedCell last = CellAtPoint(to.x, to.y);
    LocatedCell previous = CellAtPoint(from.x, from.y);
    if (!fromPainted && !SameCell(previous, last)) SetCellAt(previous, value);
    WalkLine(from.x, from.y, to.x, to.y, 0, [&](std::int64_t x, std::int64_t y) {
        const LocatedCell cell =
            CellAtPoint(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        if (!SameCell(cell, previous) && !SameCell(cell, last)) SetCellAt(cell, value);
        previous = cell;
    });
    // The cell under the pointer now is always written, as a plain move would.
    SetCellAt(last, value);
}

void FieldMouse::SetDragAnchor(HeldButtons held, Point point, bool painted) {
    if (held.left == held.right) {
        drag_.reset();
        return;
    }
    drag_ = DragAnchor{point, static_cast<std::uint8_t>(held.left ? 1 : 0), painted};
}

void FieldMouse::Interrupt() { drag_.reset(); }

void FieldMouse::Press(HeldButtons held) {
    // A paused field forgets the drag too: whatever it held was cut off.
    if (!FieldInputEnabled) {
        Interrupt();
        return;
    }
    SetDragAnchor(held, readPointer_(), false);
}

void FieldMouse::Release(MouseButton button, HeldButtons held) {
    if (!FieldInputEnabled) {
        Interrupt();
        return;
    }
    const Point point = readPointer_();
    const LocatedCell cell = CellAtPoint(point.x, point.y);
    if (button == MouseButton::Left) {
        SetCellAt(cell, 1);
    } else if (button == MouseButton::Right) {
        SetCellAt(cell, 0);
    }
    SetDragAnchor(held, point, true);
}

void FieldMouse::Move(HeldButtons held) {
    if (!FieldInputEnabled) {
        Interrupt();
        return;
    }
    const Point point = readPointer_();
    if (held.left != held.right) {
        const std::uint8_t value = held.left ? 1 : 0;
        if (drag_ && drag_->value == value) {
            PaintSegment(drag_->point, point, value, drag_->painted);
        } else {
            SetCellAt(CellAtPoint(point.x, point.y), value);
        }
    }
    SetDragAnchor(held, point, true);
}

}  // namespace hexlife

#include "view/mouseedit.h"

#include "core/board.h"
#include "view/fieldpaint.h"
#include "view/linewalk.h"

namespace hexlife {

namespace {
bool SameCell(const LocatedCell& a, const LocatedCell& b) {
    return a.outside == b.outside && a.column == b.column && a.row == b.row;
}

// Writes the cell unless it is outside, and draws it all the same (DrawCell then draws nothing).
void SetCellAt(const LocatedCell& cell, std::uint8_t value, const FieldMouse::Surface& surface) {
    if (!cell.outside) {
        std::uint8_t& state = Cells[cell.column][cell.row];
        if (state != value && surface.changed != nullptr) {
            surface.changed->push_back({cell.column, cell.row});
        }
        state = value;
    }
    DrawCell(surface.canvas, cell.column, cell.row, surface.colours);
}
}  // namespace

// Paints every cell on the line between two pointer positions, so that a fast drag leaves no
// gap. The cell at the start was painted by the previous event unless the drag only just began.
void FieldMouse::PaintSegment(Point from, Point to, std::uint8_t value, bool fromPainted,
                              const Surface& surface) {
    const LocatedCell last = CellAtPoint(to.x, to.y);
    LocatedCell previous = CellAtPoint(from.x, from.y);
    if (!fromPainted && !SameCell(previous, last)) SetCellAt(previous, value, surface);
    WalkLine(from.x, from.y, to.x, to.y, 0, [&](std::int64_t x, std::int64_t y) {
        const LocatedCell cell =
            CellAtPoint(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        if (!SameCell(cell, previous) && !SameCell(cell, last)) SetCellAt(cell, value, surface);
        previous = cell;
    });
    // The cell under the pointer now is always written, as a plain move would.
    SetCellAt(last, value, surface);
}

void FieldMouse::SetDragAnchor(HeldButtons held, Point point, bool painted) {
    if (held.left == held.right) {
        drag_.reset();
        return;
    }
    drag_ = DragAnchor{point, static_cast<std::uint8_t>(held.left ? 1 : 0), painted};
}

void FieldMouse::Interrupt() { drag_.reset(); }

void FieldMouse::Press(Point pointer, HeldButtons held) { SetDragAnchor(held, pointer, false); }

void FieldMouse::Release(Point pointer, MouseButton button, HeldButtons held, Surface surface) {
    const LocatedCell cell = CellAtPoint(pointer.x, pointer.y);
    if (button == MouseButton::Left) {
        SetCellAt(cell, 1, surface);
    } else if (button == MouseButton::Right) {
        SetCellAt(cell, 0, surface);
    }
    SetDragAnchor(held, pointer, true);
}

void FieldMouse::Move(Point pointer, HeldButtons held, Surface surface) {
    if (held.left != held.right) {
        const std::uint8_t value = held.left ? 1 : 0;
        if (drag_ && drag_->value == value) {
            PaintSegment(drag_->point, pointer, value, drag_->painted, surface);
        } else {
            SetCellAt(CellAtPoint(pointer.x, pointer.y), value, surface);
        }
    }
    SetDragAnchor(held, pointer, true);
}

}  // namespace hexlife

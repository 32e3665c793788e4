/*
 * Moves the keyboard cursor over the board and flips the cell under it. Every move ends in
 * InColumn, which clamps the row into the column's visible range, so any place returned is a
 * visible cell.
 */
#include "view/boardcursor.h"

#include <algorithm>

#include "core/board.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {

namespace {
// For example, Left from column 2, row 0 asks for column 1, row 0; the clamp raises the row to 1,
// the top visible row of an odd column.
CellPlace InColumn(std::int32_t column, std::int32_t row) {
    return {column, std::clamp(row, TopRowOf(column), RowCount - 1)};
}
}  // namespace

CellPlace MoveCursor(CellPlace from, CursorMove move) {
    const std::int32_t lastColumn = ColumnCount - 1;
    switch (move) {
        case CursorMove::Up:
            return InColumn(from.column, from.row - 1);
        case CursorMove::Down:
            return InColumn(from.column, from.row + 1);
        case CursorMove::Left:
            return InColumn(std::max(from.column - 1, 0), from.row);
        case CursorMove::Right:
            return InColumn(std::min(from.column + 1, lastColumn), from.row);
        case CursorMove::FirstColumn:
            return InColumn(0, from.row);
        case CursorMove::LastColumn:
            return InColumn(lastColumn, from.row);
        case CursorMove::TopRow:
            return InColumn(from.column, 0);
        case CursorMove::BottomRow:
            return InColumn(from.column, RowCount - 1);
    }
    // Reached only for a value outside the enum's members; the cursor then stays where it is.
    return from;
}

bool ToggleCell(CellPlace at, const FieldMouse::Surface& surface) {
    if (!IsVisibleCell(at.column, at.row)) return false;
    // Any nonzero state counts as live and becomes 0; a dead cell becomes 1.
    Cells[at.column][at.row] = Cells[at.column][at.row] != 0 ? 0 : 1;
    DrawCell(surface.canvas, at.column, at.row, surface.colours);
    if (surface.changed != nullptr) surface.changed->push_back(at);
    return true;
}

}  // namespace hexlife

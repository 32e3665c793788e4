#pragma once

#include <cstdint>

#include "view/mouseedit.h"

namespace hexlife {

// The keyboard's place on the board: always a visible cell (IsVisibleCell).
struct CellPlace {
    std::int32_t column = 0;
    std::int32_t row = 0;
    friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

// The moves of the keyboard cursor. Up and Down stay in the column; Left and Right go to the
// neighbouring column's cell at the same row, which always touches the cell (the one below it
// where that row is hidden); FirstColumn and LastColumn keep the row, TopRow and BottomRow the
// column. A move past the board's edge stays where it is.
enum class CursorMove { Up, Down, Left, Right, FirstColumn, LastColumn, TopRow, BottomRow };

// The top visible row of a column: 0, or 1 in an odd column.
constexpr std::int32_t TopRowOf(std::int32_t column) { return column % 2 == 1 ? 1 : 0; }

CellPlace MoveCursor(CellPlace from, CursorMove move);

// Flips the cell under the cursor, under the rules of a mouse edit: nothing while the field takes
// no new input (a run: acceptsNewInput false) or while FieldInputEnabled is off (the pause after the
// open dialog). The cell is drawn on the surface; true when it was written.
bool ToggleCell(CellPlace at, bool acceptsNewInput, const FieldMouse::Surface& surface);

}  // namespace hexlife

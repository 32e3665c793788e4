#pragma once

#include <cstdint>

#include "view/mouseedit.h"

namespace hexlife {

// The keyboard cursor's place is always a visible cell (IsVisibleCell).
//
// The moves of the keyboard cursor. Up and Down stay in the column; Left and Right go to the
// neighbouring column's cell at the same row, which always touches the cell (the one below it
// where that row is hidden); FirstColumn and LastColumn keep the row, TopRow and BottomRow the
// column. A move past the board's edge stays where it is.
enum class CursorMove { Up, Down, Left, Right, FirstColumn, LastColumn, TopRow, BottomRow };

// The top visible row of a column: 0, or 1 in an odd column.
constexpr std::int32_t TopRowOf(std::int32_t column) { return column % 2 == 1 ? 1 : 0; }

CellPlace MoveCursor(CellPlace from, CursorMove move);

// Flips a visible cell and draws it on the surface (which is told of the change); whether the
// field takes edits now is the caller's to decide. False for a hidden cell, which stays as it is.
bool ToggleCell(CellPlace at, const FieldMouse::Surface& surface);

}  // namespace hexlife

#pragma once

#include <cstdint>

#include "core/board.h"
#include "view/canvas.h"
#include "view/fieldcolours.h"

namespace hexlife {

// The order in which DrawAllCells draws the pairs: columns 0..38 outer, rows 0..27 inner.
// Neighbouring cells share their outlines, and where two cells' pictures overlap the one drawn
// later shows, so a full paint's picture is this order's; a canvas that keeps cells keeps them
// in it. CellOrderIndex numbers the pairs 0 .. CellOrderCount - 1 in drawing order.
inline constexpr std::int32_t CellOrderCount = ColumnCount * RowCountWithHidden;
constexpr std::int32_t CellOrderIndex(std::int32_t column, std::int32_t row) {
    return column * RowCountWithHidden + row;
}

// The whole field: the pen set to the colours' lines, the frame, the outline lattice, then every
// cell. width x height is the field's current size. The pen stays set for DrawCell and
// DrawAllCells, which draw on the picture PaintField made.
void PaintField(Canvas& canvas, std::int32_t width, std::int32_t height,
                const FieldColours& colours);
void DrawFieldBorder(Canvas& canvas, std::int32_t width, std::int32_t height);
// Fills one cell in the colour of its state (Canvas::FillCell); draws nothing for a pair that
// is no visible cell.
void DrawCell(Canvas& canvas, std::int32_t column, std::int32_t row, const FieldColours& colours);
// DrawCell for every pair, in cell order.
void DrawAllCells(Canvas& canvas, const FieldColours& colours);
// The help window's samples: the pen set to the colours' lines, a live cell in the place of
// board cell (0, 2), then a dead one in that of (0, 0), each with its brush set just before it.
// They show no state of the board.
void DrawSampleCells(Canvas& canvas, const FieldColours& colours);

}  // namespace hexlife

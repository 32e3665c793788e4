#pragma once

#include <cstdint>

#include "view/canvas.h"

namespace hexlife {

// The whole field: the frame, the outline lattice, then every cell. width x height is the
// field's current size; deadColor fills dead cells.
void PaintField(Canvas& canvas, std::int32_t width, std::int32_t height, Rgb deadColor);
void DrawFieldBorder(Canvas& canvas, std::int32_t width, std::int32_t height);
// Fills one cell in the colour of its state; draws nothing for a pair that is no visible cell.
void DrawCell(Canvas& canvas, std::int32_t column, std::int32_t row, Rgb deadColor);
// DrawCell for every column 0..38 and row 0..27.
void DrawAllCells(Canvas& canvas, Rgb deadColor);
// The help window's samples: a live cell in the place of board cell (0, 2), then a dead one in
// that of (0, 0), each with its brush set just before it. They show no state of the board.
void DrawSampleCells(Canvas& canvas, Rgb deadColor);

}  // namespace hexlife

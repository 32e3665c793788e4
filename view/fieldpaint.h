#pragma once

#include <QColor>
#include <cstdint>

#include "platform/canvas.h"

namespace hexlife {

// Live cells are filled clGreen; dead cells with the window's button-face colour.
inline const QColor clGreen{0, 128, 0};

// The whole field: the frame, the outline lattice, then every cell. width x height is the
// field's current size.
void PaintField(Canvas& canvas, std::int32_t width, std::int32_t height, const QColor& deadColor);
void DrawFieldBorder(Canvas& canvas, std::int32_t width, std::int32_t height);
// Fills one cell in the colour of its state; draws nothing for a pair that is no visible cell.
void DrawCell(Canvas& canvas, std::int32_t column, std::int32_t row, const QColor& deadColor);
// DrawCell for every column 0..38 and row 0..27.
void DrawAllCells(Canvas& canvas, const QColor& deadColor);

}  // namespace hexlife

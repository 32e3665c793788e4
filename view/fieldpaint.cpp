#include "view/fieldpaint.h"

#include "core/board.h"
#include "view/geometry.h"

namespace hexlife {

void DrawFieldBorder(Canvas& canvas, std::int32_t width, std::int32_t height) {
    const auto corners = FrameCorners(width, height);
    canvas.MoveTo(corners[0].x, corners[0].y);
    for (std::size_t k = 1; k <= corners.size(); ++k) {
        const Point& p = corners[k % corners.size()];
        canvas.LineTo(p.x, p.y);
    }
}

void DrawCell(Canvas& canvas, std::int32_t column, std::int32_t row, Rgb deadColor) {
    if (!IsVisibleCell(column, row)) return;
    canvas.FillCell(column, row, Cells[column][row] != 0 ? clGreen : deadColor);
}

void DrawAllCells(Canvas& canvas, Rgb deadColor) {
    for (std::int32_t c = 0; c < CellOrderColumns; ++c) {
        for (std::int32_t r = 0; r < CellOrderRows; ++r) DrawCell(canvas, c, r, deadColor);
    }
}

void DrawSampleCells(Canvas& canvas, Rgb deadColor) {
    canvas.SetBrushColor(clGreen);
    canvas.Polygon(CellPolygon(0, 2));
    canvas.SetBrushColor(deadColor);
    canvas.Polygon(CellPolygon(0, 0));
}

void PaintField(Canvas& canvas, std::int32_t width, std::int32_t height, Rgb deadColor) {
    DrawFieldBorder(canvas, width, height);
    for (std::int32_t r = 0; r < RowCount; ++r) {
        for (std::int32_t k = 0; k < EvenColumnCount; ++k) {
            const auto outline = LatticeOutline(r, k);
            canvas.MoveTo(outline[0].x, outline[0].y);
            for (std::size_t n = 1; n <= outline.size(); ++n) {
                const Point& p = outline[n % outline.size()];
                canvas.LineTo(p.x, p.y);
            }
            if (k < EvenColumnCount - 1) {
                const auto connector = LatticeConnector(r, k);
                canvas.MoveTo(connector[0].x, connector[0].y);
                canvas.LineTo(connector[1].x, connector[1].y);
            }
        }
    }
    DrawAllCells(canvas, deadColor);
}

}  // namespace hexlife

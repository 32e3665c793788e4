/*
 * Paints the field: the frame, the outline lattice and the cells, one cell at a time or all of
 * them. PaintField sets the pen, draws the frame and lattice through LineTo walks that close each
 * outline, and then calls DrawAllCells. Each cell is filled through Canvas::FillCell in its live
 * or dead colour. A cell is skipped when the canvas's CellKeys entry at its CellOrderIndex already
 * equals the key of that colour, so cells that have not changed cost only a comparison. Brushes
 * works out both keys once per DrawAllCells call.
 */
#include "view/fieldpaint.h"

#include "core/board.h"
#include "view/geometry.h"

namespace hexlife {

void DrawFieldBorder(Canvas& canvas, std::int32_t width, std::int32_t height) {
    const auto corners = FrameCorners(width, height);
    canvas.MoveTo(corners[0].x, corners[0].y);
    // k runs up to the size, so k % size comes back to corner 0 and closes the frame: with 4
    // corners the lines go to 1, 2, 3, then 0.
    for (std::size_t k = 1; k <= corners.size(); ++k) {
        const Point& p = corners[k % corners.size()];
        canvas.LineTo(p.x, p.y);
    }
}

namespace {
// A cell's brush and its CellKey, chosen once per DrawAllCells.
struct Brushes {
    Rgb live, dead;
    std::uint32_t liveKey, deadKey;
    explicit Brushes(const FieldColours& colours)
        : live(colours.live),
          dead(colours.dead),
          liveKey(CellKey(colours.live)),
          deadKey(CellKey(colours.dead)) {}
};

// keys: the canvas's CellKeys, asked once per DrawAllCells rather than once per cell.
inline void DrawCellWith(Canvas& canvas, const std::uint32_t* keys, std::int32_t column,
                         std::int32_t row, const Brushes& brushes) {
    if (!IsVisibleCell(column, row)) return;
    const bool live = Cells[column][row] != 0;
    // A null keys pointer means the canvas keeps no cells, so every visible cell is filled.
    if (keys != nullptr &&
        keys[CellOrderIndex(column, row)] == (live ? brushes.liveKey : brushes.deadKey)) {
        return;
    }
    canvas.FillCell(column, row, live ? brushes.live : brushes.dead);
}
}  // namespace

void DrawCell(Canvas& canvas, std::int32_t column, std::int32_t row, const FieldColours& colours) {
    // Each DrawCell call builds a new Brushes, so it works out both CellKeys for one cell.
    DrawCellWith(canvas, canvas.CellKeys(), column, row, Brushes(colours));
}

void DrawAllCells(Canvas& canvas, const FieldColours& colours) {
    const Brushes brushes(colours);
    const std::uint32_t* keys = canvas.CellKeys();
    // The columns-outer, rows-inner order matches CellOrderIndex. Hidden rows are visited too, and
    // DrawCellWith drops them through IsVisibleCell.
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCountWithHidden; ++r) {
            DrawCellWith(canvas, keys, c, r, brushes);
            // The first FillCell may have made the canvas ready to keep cells.
            if (keys == nullptr) [[unlikely]]
                keys = canvas.CellKeys();
        }
    }
}

void DrawSampleCells(Canvas& canvas, const FieldColours& colours) {
    canvas.SetPenColor(colours.lines);
    canvas.SetBrushColor(colours.live);
    canvas.Polygon(CellPolygon(0, 2));
    canvas.SetBrushColor(colours.dead);
    canvas.Polygon(CellPolygon(0, 0));
}

void PaintField(Canvas& canvas, std::int32_t width, std::int32_t height,
                const FieldColours& colours) {
    canvas.SetPenColor(colours.lines);
    DrawFieldBorder(canvas, width, height);
    for (std::int32_t r = 0; r < RowCount; ++r) {
        for (std::int32_t k = 0; k < EvenColumnCount; ++k) {
            const auto outline = LatticeOutline(r, k);
            canvas.MoveTo(outline[0].x, outline[0].y);
            // The same wrap closes the hexagon, back to outline[0].
            for (std::size_t n = 1; n <= outline.size(); ++n) {
                const Point& p = outline[n % outline.size()];
                canvas.LineTo(p.x, p.y);
            }
            // The last piece of a row has no even neighbour to its right, so it gets no connector.
            if (k < EvenColumnCount - 1) {
                const auto connector = LatticeConnector(r, k);
                canvas.MoveTo(connector[0].x, connector[0].y);
                canvas.LineTo(connector[1].x, connector[1].y);
            }
        }
    }
    // The cells come last, after the pen is set, which DrawCell and DrawAllCells rely on.
    DrawAllCells(canvas, colours);
}

}  // namespace hexlife

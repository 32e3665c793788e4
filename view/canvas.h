#pragma once

#include <cstdint>
#include <span>

#include "view/geometry.h"

namespace hexlife {

// A colour as its red, green and blue parts.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A brush as one number that is never 0, for comparing brushes in one step.
constexpr std::uint32_t CellKey(Rgb color) {
    return 1U << 24 | std::uint32_t{color.blue} << 16 | std::uint32_t{color.green} << 8 | color.red;
}

// The classic colours: live cells filled clGreen, lines in the default black pen; dead cells in
// the window's button-face colour, which only the platform knows (see view/fieldcolours.h).
inline constexpr Rgb clGreen{0, 128, 0};
inline constexpr Rgb clBlack{0, 0, 0};

// The drawing surface the field is painted on: a pen that moves and draws 1-pixel lines (black
// until told otherwise), and filled, outlined polygons in the brush colour. Coordinates are the
// surface's own pixels.
class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // Draws from the pen position to (x, y), leaving out the end pixel, and moves the pen there.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // Fills the closed polygon with the brush and outlines it with the pen.
    virtual void Polygon(std::span<const Point> points) = 0;
    virtual void SetBrushColor(Rgb color) = 0;
    // The colour of every line and outline drawn from now on.
    virtual void SetPenColor(Rgb color) = 0;

    // Cell (column, row) of the board, filled with brush and outlined with the pen: the brush
    // set, then the polygon of CellPolygon(column, row), and the brush stays set. A canvas that
    // keeps the board's cells may draw it another way with the same pixels, and may leave out
    // a cell that already shows in that brush. A pair that is no visible cell is drawn as its
    // polygon all the same (pairs in CellPolygon's range).
    virtual void FillCell(std::int32_t column, std::int32_t row, Rgb brush) {
        SetBrushColor(brush);
        Polygon(CellPolygon(column, row));
    }

    // For a canvas that keeps the board's cells: per pair in cell order (CellOrderIndex), the
    // CellKey of the brush its last FillCell asked for, 0 where none. DrawCell leaves out the
    // FillCell of a cell whose key already matches, and the brush and the pen then stay as they
    // were. nullptr (a canvas that keeps no cells): every visible cell's FillCell is called.
    virtual const std::uint32_t* CellKeys() const { return nullptr; }
};

}  // namespace hexlife

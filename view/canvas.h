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

// Live cells are filled clGreen; dead cells with the window's button-face colour, which only
// the platform knows.
inline constexpr Rgb clGreen{0, 128, 0};

// The drawing surface the field is painted on: a pen that moves and draws 1-pixel black lines,
// and filled, outlined polygons in the brush colour. Coordinates are the surface's own pixels.
class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // Draws from the pen position to (x, y), leaving out the end pixel, and moves the pen there.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // Fills the closed polygon with the brush and outlines it with the pen.
    virtual void Polygon(std::span<const Point> points) = 0;
    virtual void SetBrushColor(Rgb color) = 0;

    // Cell (column, row) of the board, filled with brush and outlined with the pen: the brush
    // set, then the polygon of CellPolygon(column, row), and the brush stays set. A canvas that
    // keeps the board's cells may draw it another way with the same pixels, and may leave out
    // a cell that already shows in that brush. Any pair is accepted; a pair that is no visible
    // cell is drawn as its polygon all the same.
    virtual void FillCell(std::int32_t column, std::int32_t row, Rgb brush) {
        SetBrushColor(brush);
        Polygon(CellPolygon(column, row));
    }
};

}  // namespace hexlife

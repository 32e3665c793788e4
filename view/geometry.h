#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"

namespace hexlife {

// Pixel geometry of the board, in the field's own pixels; pure integer arithmetic.
inline constexpr std::int32_t HexSide = 10;        // flat top and bottom edges
inline constexpr std::int32_t HexRowHalf = 10;     // half the vertical pitch between rows
inline constexpr std::int32_t HexInset = 5;        // side corner to the ends of the flat edges
inline constexpr std::int32_t HexHalfHeight = 10;  // middle to flat edge; odd columns' raise
inline constexpr std::int32_t FieldMargin = 2;     // offset of the drawing in the field
// The field's size in the main window, in its pixels: the board with its frame around it.
inline constexpr std::int32_t FieldWidth = 594;
inline constexpr std::int32_t FieldHeight = 545;

struct Point {
    std::int32_t x;
    std::int32_t y;
    friend bool operator==(const Point&, const Point&) = default;
};

// True for the 1034 cells that are drawn and can be edited.
constexpr bool IsVisibleCell(std::int32_t column, std::int32_t row) {
    return column >= 0 && column < ColumnCount && row >= 0 && row < RowCount &&
           !(column % 2 == 1 && row == 0);
}

// Corners V0..V5 of a cell, clockwise on screen from the left corner; for column and row within
// a million of the board, whose corners fit in 32 bits.
std::array<Point, 6> CellPolygon(std::int32_t column, std::int32_t row);

// Lattice piece k (0..19) of row r: the closed outline of even cell (2k, r), and for k < 19
// the flat edge that joins it to even cell (2k + 2, r).
std::array<Point, 6> LatticeOutline(std::int32_t row, std::int32_t k);
std::array<Point, 2> LatticeConnector(std::int32_t row, std::int32_t k);

// The field frame along the outermost pixels of a width x height field, from (0, 0) clockwise.
std::array<Point, 4> FrameCorners(std::int32_t width, std::int32_t height);

// A cell of the board by its column and row.
struct CellPlace {
    std::int32_t column = 0;
    std::int32_t row = 0;
    friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

struct LocatedCell {
    std::int32_t column;
    std::int32_t row;
    bool outside;  // no visible cell of the board
};

// The cell picked at a point in the field's pixels: the nearest lattice centre (lower index on a
// tie), moved one row down in the lower part of an odd column. Points 1000 px or more from every
// centre are outside.
LocatedCell CellAtPoint(std::int32_t fieldX, std::int32_t fieldY);

}  // namespace hexlife

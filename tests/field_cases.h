// Cases shared by the field painting suites, written out from the board's numbers rather than
// taken from the code under test. No Qt.
#pragma once

#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "core/board.h"
#include "view/geometry.h"

namespace hexlife::test {

// The 1034 cells that are drawn: columns 0..38, rows 0..26, not row 0 of an odd column.
inline bool Visible(std::int32_t c, std::int32_t r) {
    return c >= 0 && c <= 38 && r >= 0 && r <= 26 && !(c % 2 == 1 && r == 0);
}

// A board with live and dead cells everywhere, the hidden ones (row 27, row 0 of odd columns,
// column 39) all live.
inline void SetUpMixedBoard() {
    RandomFill(std::time_t{20240611});
    for (std::int32_t c = 0; c <= 39; ++c) Cells[c][27] = 1;
    for (std::int32_t c = 1; c <= 39; c += 2) Cells[c][0] = 1;
    for (std::int32_t r = 0; r <= 27; ++r) Cells[39][r] = 1;
}

// The corners of a cell written out with the constants filled in: odd columns 10 px higher.
inline std::vector<Point> Corners(std::int32_t c, std::int32_t r) {
    const std::int32_t x = 15 * c;
    const std::int32_t y = 20 * r - (c % 2 != 0 ? 10 : 0);
    return {{x + 2, y + 12},  {x + 7, y + 2},   {x + 17, y + 2},
            {x + 22, y + 12}, {x + 17, y + 22}, {x + 7, y + 22}};
}

// Points of the field and the cell picked at each, in the field's pixels: centres of cells at
// the board's corners and middle, the edges between cells, the frame and the strips around the
// board, and the last points within reach of the outermost lattice centres (1000 px is out of
// reach), which lie outside any window.
struct PickCase {
    std::int32_t x, y;
    std::int32_t column, row;
    bool outside;
    const char* what;
};

inline const PickCase PickCases[] = {
    {12, 12, 0, 0, false, "centre of the first even cell"},
    {27, 22, 1, 1, false, "centre of the first odd cell"},
    {582, 12, 38, 0, false, "centre of the top-right cell"},
    {12, 532, 0, 26, false, "centre of the bottom-left cell"},
    {582, 532, 38, 26, false, "centre of the bottom-right even cell"},
    {567, 522, 37, 26, false, "centre of the bottom-right odd cell"},
    {297, 262, 19, 13, false, "centre of a middle odd cell"},
    {19, 21, 0, 0, false, "left corner of (1, 1) picks its neighbour"},
    {19, 23, 0, 1, false, "just below it"},
    {35, 21, 2, 0, false, "right corner of (1, 1) picks its neighbour"},
    {12, 22, 0, 0, false, "edge of two even cells picks the upper"},
    {27, 32, 1, 2, false, "edge of two odd cells picks the lower"},
    {12, 0, 0, -1, true, "top frame line"},
    {12, 1, 0, -1, true, "above the board"},
    {12, 2, 0, -1, true, "top edge of (0, 0)"},
    {12, 3, 0, 0, false, "first row of (0, 0)"},
    {30, 5, 1, 0, true, "strip above odd column 1: its hidden row 0"},
    {4, 92, -1, 4, true, "left corner of (0, 4)"},
    {590, 92, 39, 5, true, "right corner of (38, 4)"},
    {1, 300, -1, 14, true, "left frame"},
    {590, 300, 39, 15, true, "right of the last column"},
    {27, 531, 1, 26, false, "bottom odd cell"},
    {27, 532, 1, 27, true, "bottom edge of the bottom odd cell"},
    {12, 542, 0, 26, false, "bottom edge of (0, 26)"},
    {12, 543, 0, 27, true, "under the board"},
    {1611, 1092, 40, 54, true, "within reach of the bottom-right centre, to its right"},
    {1211, 1892, 40, 54, true, "within reach of the bottom-right centre, below it"},
    {-1017, -28, -2, -2, true, "within reach of the top-left centre, to its left"},
};

struct OffBoardPair {
    std::int32_t column, row;
};

inline const OffBoardPair OffBoardPairs[] = {
    {1, 0},
    {39, 5},
    {5, 27},
    {-1, 3},
    {3, -1},
    {39, 0},
    {38, 27},
    {-1, -1},
    {40, 40},
    {std::numeric_limits<std::int32_t>::min(), 0},
    {0, std::numeric_limits<std::int32_t>::max()},
};

}  // namespace hexlife::test

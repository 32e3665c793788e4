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

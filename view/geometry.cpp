#include "view/geometry.h"

#include <algorithm>

#include "core/board.h"

namespace hexlife {

namespace {

// Range of lattice indices the picking search visits.
constexpr std::int32_t FirstLatticeIndex = -2;
constexpr std::int32_t LastLatticeColumn = 2 * EvenColumnCount;
constexpr std::int32_t LastLatticeRow = 2 * RowCount;
constexpr std::int64_t SearchReach = 1000;

// Floor division for a positive divisor.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t d = a / b;
    if (a % b != 0 && a < 0) --d;
    return d;
}

// The hexagon whose left corner has x and whose top edge has y, from the left corner clockwise.
std::array<Point, 6> HexCorners(std::int32_t x, std::int32_t y) {
    return {{{x, y + HexHalfHeight},
             {x + HexInset, y},
             {x + HexInset + HexSide, y},
             {x + 2 * HexInset + HexSide, y + HexHalfHeight},
             {x + HexInset + HexSide, y + 2 * HexHalfHeight},
             {x + HexInset, y + 2 * HexHalfHeight}}};
}

}  // namespace

std::array<Point, 6> CellPolygon(std::int32_t column, std::int32_t row) {
    // The left corner's x and the top edge's y; odd columns sit half a cell higher.
    const std::int32_t x = column * (HexSide + HexInset) + FieldMargin;
    const std::int32_t y =
        2 * HexRowHalf * row + FieldMargin - (column % 2 == 0 ? 0 : HexHalfHeight);
    return HexCorners(x, y);
}

std::array<Point, 6> LatticeOutline(std::int32_t row, std::int32_t k) {
    const std::int32_t x = 3 * HexSide * k + FieldMargin;
    const std::int32_t y = 2 * HexRowHalf * row + FieldMargin;
    return HexCorners(x, y);
}

std::array<Point, 2> LatticeConnector(std::int32_t row, std::int32_t k) {
    const std::int32_t x = 3 * HexSide * k + FieldMargin;
    const std::int32_t y = 2 * HexRowHalf * row + FieldMargin + HexHalfHeight;
    return {{{x + 2 * HexInset + HexSide, y}, {x + 2 * HexInset + 2 * HexSide, y}}};
}

std::array<Point, 4> FrameCorners(std::int32_t width, std::int32_t height) {
    return {{{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}}};
}

LocatedCell CellAtPoint(std::int32_t fieldX, std::int32_t fieldY) {
    const std::int64_t x = static_cast<std::int64_t>(fieldX) - FieldMargin;
    const std::int64_t y = static_cast<std::int64_t>(fieldY) - FieldMargin;

    // The centres (HexSide + v * pitchX, HexRowHalf + u * pitchY) form a rectangular grid, so the
    // nearest one is the nearest column by x and the nearest row by y. Column boundaries fall
    // between pixels; on a row tie the lower index wins, as it is met first.
    const std::int64_t pitchX = HexSide + HexInset;
    const std::int64_t pitchY = HexRowHalf + HexHalfHeight;
    const std::int64_t v = std::clamp<std::int64_t>(FloorDiv(x - HexSide + pitchX / 2, pitchX),
                                                    FirstLatticeIndex, LastLatticeColumn);
    const std::int64_t u = std::clamp<std::int64_t>(
        FloorDiv(y - HexRowHalf + (pitchY - 1) / 2, pitchY), FirstLatticeIndex, LastLatticeRow);
    const std::int64_t dx = HexSide + v * pitchX - x;
    const std::int64_t dy = HexRowHalf + u * pitchY - y;
    // No centre within reach: no cell, and an off-board pair so that DrawCell draws nothing.
    if (dx <= -SearchReach || dx >= SearchReach || dy <= -SearchReach || dy >= SearchReach ||
        dx * dx + dy * dy >= SearchReach * SearchReach) {
        return {-1, -1, true};
    }

    auto column = static_cast<std::int32_t>(v);
    auto row = static_cast<std::int32_t>(u);
    // Remainders with the sign of the dividend: negative columns are never corrected and a
    // negative y + HexRowHalf always is.
    if (column % 2 == 1 && (y + HexRowHalf) % 20 <= HexRowHalf) ++row;
    return {column, row, !IsVisibleCell(column, row)};
}

}  // namespace hexlife

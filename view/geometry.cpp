#include "view/geometry.h"

#include <algorithm>

#include "core/board.h"

namespace hexlife {

namespace {

constexpr std::int32_t s = HexSide;
constexpr std::int32_t p = HexRowHalf;
constexpr std::int32_t i = HexInset;
constexpr std::int32_t q = HexHalfHeight;
constexpr std::int32_t m = FieldMargin;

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

}  // namespace

std::array<Point, 6> CellPolygon(std::int32_t column, std::int32_t row) {
    // Any pair is accepted (DrawCell is handed off-board ones): far-out corners wrap around as
    // 32-bit values instead of overflowing.
    const std::int64_t c = column;
    const std::int64_t x = c * (s + i);
    const std::int64_t y = 2 * p * static_cast<std::int64_t>(row);
    const auto corner = [](std::int64_t px, std::int64_t py) {
        return Point{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
    };
    if (column % 2 == 0) {
        return {{corner(x + m, y + q + m), corner(x + i + m, y + m),
                 corner((c + 1) * (s + i) + m, y + m), corner(s + 2 * i + x + m, y + q + m),
                 corner((c + 1) * (s + i) + m, 2 * q + y + m), corner(x + i + m, 2 * q + y + m)}};
    }
    return {{corner(x + m, y + m), corner(x + i + m, y + m - q),
             corner((c + 1) * (s + i) + m, y + m - q), corner(s + 2 * i + x + m, y + m),
             corner((c + 1) * (s + i) + m, q + y + m), corner(x + i + m, q + y + m)}};
}

std::array<Point, 6> LatticeOutline(std::int32_t row, std::int32_t k) {
    const std::int32_t x0 = 3 * s * k;
    const std::int32_t y = 2 * p * row;
    return {{{x0 + m, y + q + m},
             {x0 + i + m, y + m},
             {i + s + x0 + m, y + m},
             {2 * i + s + x0 + m, y + q + m},
             {i + s + x0 + m, 2 * q + y + m},
             {x0 + i + m, 2 * q + y + m}}};
}

std::array<Point, 2> LatticeConnector(std::int32_t row, std::int32_t k) {
    const std::int32_t x0 = 3 * s * k;
    const std::int32_t y = 2 * p * row;
    return {{{2 * i + s + x0 + m, y + q + m}, {2 * i + 2 * s + x0 + m, y + q + m}}};
}

std::array<Point, 4> FrameCorners(std::int32_t width, std::int32_t height) {
    return {{{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}}};
}

LocatedCell CellAtPoint(std::int32_t fieldX, std::int32_t fieldY) {
    const std::int64_t x = static_cast<std::int64_t>(fieldX) - m;
    const std::int64_t y = static_cast<std::int64_t>(fieldY) - m;

    // The centres (s + v(s+i), p + u(p+q)) form a rectangular grid, so the nearest one is the
    // nearest column by x and the nearest row by y. Column boundaries fall between pixels; on a
    // row tie the lower index wins, as it is met first.
    const std::int64_t pitchX = s + i;
    const std::int64_t pitchY = p + q;
    const std::int64_t v = std::clamp<std::int64_t>(FloorDiv(x - s + pitchX / 2, pitchX),
                                                    FirstLatticeIndex, LastLatticeColumn);
    const std::int64_t u = std::clamp<std::int64_t>(FloorDiv(y - p + (pitchY - 1) / 2, pitchY),
                                                    FirstLatticeIndex, LastLatticeRow);
    const std::int64_t dx = s + v * pitchX - x;
    const std::int64_t dy = p + u * pitchY - y;
    // No centre within reach: no cell, and an off-board pair so that DrawCell draws nothing.
    if (dx <= -SearchReach || dx >= SearchReach || dy <= -SearchReach || dy >= SearchReach ||
        dx * dx + dy * dy >= SearchReach * SearchReach) {
        return {-1, -1, true};
    }

    auto column = static_cast<std::int32_t>(v);
    auto row = static_cast<std::int32_t>(u);
    // Remainders with the sign of the dividend: negative columns are never corrected and a
    // negative y + p always is.
    if (column % 2 == 1 && (y + p) % 20 <= p) ++row;
    return {column, row, !IsVisibleCell(column, row)};
}

}  // namespace hexlife

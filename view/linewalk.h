#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace hexlife {

// Bresenham's walk along the line from (x, y) to (endX, endY): calls visit(x, y) for each of its
// points in order, from the start on, leaving out the last leaveOut of them. The canvas leaves
// out a line's end, which the next segment of an outline starts with; a drag visits both ends.
// Coordinates are 64-bit so that a line far outside the surface still ends.
template <typename Visit>
void WalkLine(std::int64_t x, std::int64_t y, std::int64_t endX, std::int64_t endY,
              std::int64_t leaveOut, Visit visit) {
    const std::int64_t dx = std::llabs(endX - x);
    const std::int64_t dy = std::llabs(endY - y);
    const std::int64_t sx = endX >= x ? 1 : -1;
    const std::int64_t sy = endY >= y ? 1 : -1;
    const std::int64_t visited = std::max(dx, dy) + 1 - leaveOut;
    std::int64_t err = (dx > dy ? dx : -dy) / 2;
    for (std::int64_t k = 0; k < visited; ++k) {
        visit(x, y);
        const std::int64_t e = err;
        if (e > -dx) {
            err -= dy;
            x += sx;
        }
        if (e < dy) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace hexlife

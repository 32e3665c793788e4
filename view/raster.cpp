// The general path of the pixel canvas, plain: a line is Bresenham's walk between the buffer
// pixels of its ends, with a pen-sized square at every step; a polygon is a scan-line fill in
// exact integer arithmetic (in half pixels, so that the corners moved to the pen's middle stay
// whole numbers), then its outline. Both depend on their corners' buffer pixels alone and give
// the same pixels for any whole-pixel shift of them, which is what the canvas's shortcuts (the
// cells' stamps) build on.
#include "view/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "view/linewalk.h"

namespace hexlife {

std::int32_t PenWidth(double ratio) {
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(ratio - 0.5)));
}

std::int64_t ToBuffer(std::int64_t v, double ratio) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) * ratio + 0.5));
}

BufferPoint ToBufferPoint(Point point, double ratio) {
    return {std::clamp(ToBuffer(point.x, ratio), -BufferReach, BufferReach),
            std::clamp(ToBuffer(point.y, ratio), -BufferReach, BufferReach)};
}

std::int32_t ClampTo(std::int64_t v, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, low, high));
}

namespace {

// Floor and ceiling of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

void FillSquare(const PixelBuffer& buffer, std::int32_t pen, std::int64_t x, std::int64_t y,
                std::uint32_t color) {
    const std::int32_t x0 = ClampTo(x, 0, buffer.width);
    const std::int32_t x1 = ClampTo(x + pen, 0, buffer.width);
    const std::int32_t y0 = ClampTo(y, 0, buffer.height);
    const std::int32_t y1 = ClampTo(y + pen, 0, buffer.height);
    for (std::int32_t row = y0; row < y1; ++row) {
        std::fill(buffer.pixels + row * buffer.stride + x0,
                  buffer.pixels + row * buffer.stride + x1, color);
    }
}

// Bresenham's walk from one end's pixel to the other's, leaving out the last pen steps (the end
// pixel's square). Walked from its start, a line and its reverse can run a pixel apart where the
// walk's rounding ties, and the cells that share a side draw it in opposite directions: the side
// comes out twice as wide there. So the walk goes from the upper end (the left one of a flat
// line) whichever end is the start, leaving out the end's steps all the same; only at ratio 1
// and 2 does it go from the start, as the program has always drawn them there.
template <typename Visit>
void WalkPen(BufferPoint from, BufferPoint to, std::int32_t pen, bool fromStart, Visit visit) {
    if (fromStart || from.y < to.y || (from.y == to.y && from.x <= to.x)) {
        WalkLine(from.x, from.y, to.x, to.y, pen, visit);
        return;
    }
    std::int64_t step = 0;
    WalkLine(to.x, to.y, from.x, from.y, 0, [&step, pen, &visit](std::int64_t x, std::int64_t y) {
        if (step++ >= pen) visit(x, y);
    });
}

// Whether the lines are walked from their starts (see WalkPen).
bool WalksFromStart(double ratio) { return ratio == 1.0 || ratio == 2.0; }

}  // namespace

void PlotLine(const PixelBuffer& buffer, std::int32_t pen, BufferPoint from, BufferPoint to,
              std::uint32_t color, bool shortcuts) {
    const bool fromStart = WalksFromStart(buffer.ratio);
    // The squares lie between the two ends' squares; with all of them inside, nothing is clipped.
    if (shortcuts && std::min(from.x, to.x) >= 0 && std::min(from.y, to.y) >= 0 &&
        std::max(from.x, to.x) + pen <= buffer.width &&
        std::max(from.y, to.y) + pen <= buffer.height) {
        std::uint32_t* bits = buffer.pixels;
        const std::ptrdiff_t stride = buffer.stride;
        if (pen == 1) {
            WalkPen(from, to, 1, fromStart,
                    [bits, stride, color](std::int64_t px, std::int64_t py) {
                        bits[py * stride + px] = color;
                    });
            return;
        }
        WalkPen(from, to, pen, fromStart,
                [bits, pen, stride, color](std::int64_t px, std::int64_t py) {
                    std::uint32_t* at = bits + py * stride + px;
                    for (std::int32_t row = 0; row < pen; ++row) {
                        std::fill_n(at + row * stride, pen, color);
                    }
                });
        return;
    }
    WalkPen(from, to, pen, fromStart, [&buffer, pen, color](std::int64_t px, std::int64_t py) {
        FillSquare(buffer, pen, px, py, color);
    });
}

namespace {

// Fills the buffer pixels whose centres lie inside the polygon through the corners moved by
// half a pen less one pixel (the middle of the pen's square); a centre on a left or top edge
// is inside, one on a right or bottom edge is not. Worked in half pixels: corner 2c + pen - 1,
// pixel centre 2p + 1. With the corners within BufferReach every product fits 64 bits.
void FillPolygon(const PixelBuffer& buffer, std::int32_t pen, std::span<const BufferPoint> corners,
                 std::uint32_t color, std::vector<std::int64_t>& starts) {
    if (corners.empty()) return;
    std::int64_t top = std::numeric_limits<std::int64_t>::max();
    std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    for (const BufferPoint& c : corners) {
        top = std::min(top, 2 * c.y + pen - 1);
        bottom = std::max(bottom, 2 * c.y + pen - 1);
    }
    // Rows whose centre 2y + 1 lies in [top, bottom).
    const std::int32_t firstRow =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(CeilDiv(top - 1, 2), 0, buffer.height));
    const std::int32_t endRow = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(CeilDiv(bottom - 1, 2), 0, buffer.height));
    for (std::int32_t row = firstRow; row < endRow; ++row) {
        const std::int64_t cy = 2 * std::int64_t{row} + 1;
        starts.clear();
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const BufferPoint& a = corners[k];
            const BufferPoint& b = corners[(k + 1) % corners.size()];
            const std::int64_t y0 = 2 * a.y + pen - 1;
            const std::int64_t y1 = 2 * b.y + pen - 1;
            if (!((y0 <= cy && cy < y1) || (y1 <= cy && cy < y0))) continue;
            const std::int64_t x0 = 2 * a.x + pen - 1;
            const std::int64_t x1 = 2 * b.x + pen - 1;
            // The crossing is x0 + (cy - y0)(x1 - x0) / (y1 - y0) half pixels; the first pixel
            // at or right of it has 2p + 1 >= crossing.
            std::int64_t num = (cy - y0) * (x1 - x0);
            std::int64_t den = y1 - y0;
            if (den < 0) {
                num = -num;
                den = -den;
            }
            const std::int64_t first = CeilDiv((x0 - 1) * den + num, 2 * den);
            starts.push_back(first);
        }
        std::sort(starts.begin(), starts.end());
        std::uint32_t* line = buffer.pixels + row * buffer.stride;
        for (std::size_t k = 0; k + 1 < starts.size(); k += 2) {
            const std::int32_t from = ClampTo(starts[k], 0, buffer.width);
            const std::int32_t to = ClampTo(starts[k + 1], 0, buffer.width);
            if (from < to) std::fill(line + from, line + to, color);
        }
    }
}

}  // namespace

void DrawPolygon(const PixelBuffer& buffer, std::int32_t pen, std::span<const BufferPoint> corners,
                 std::uint32_t brush, std::uint32_t penColor, bool shortcuts,
                 std::vector<std::int64_t>& starts) {
    FillPolygon(buffer, pen, corners, brush, starts);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        PlotLine(buffer, pen, corners[k], corners[(k + 1) % corners.size()], penColor, shortcuts);
    }
}

}  // namespace hexlife

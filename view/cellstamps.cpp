/*
 * Caches pixel pictures of cell polygons so that a cell whose shape was already seen can be drawn
 * by copying runs of pixels instead of rasterising it again. Find matches the six vertex pairs
 * against every stamp kept and renders only a new shape, through DrawPolygon into a scratch
 * buffer. Each stamp keeps its row runs with per-pixel pen flags, a grid of kinds (0 outside, 1
 * brush, 2 pen) and its brush-only runs. FindCover records where a neighbour's picture at a given
 * shift lands on this one. Reset clears both caches; stored offsets depend on the stride and the
 * pictures on the pen and ratio.
 */
#include "view/cellstamps.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace hexlife {

namespace {

// It must also be nonzero, because 0 marks the scratch buffer's untouched pixels.
constexpr std::uint32_t StampBrush = 0xffffffff;  // any opaque colour but the stamp's pen

// Appends the runs of pixels x in [begin, end) of row y for which in(x) holds, as pieces of one
// colour with no offset yet.
template <typename In>
void AddRuns(std::vector<StampPiece>& runs, std::int32_t y, std::int32_t begin, std::int32_t end,
             In in) {
    // For example, in() true at x = 3, 4 and 7 in [0, 9) gives two runs: start 3 with length 2,
    // and start 7 with length 1.
    std::int32_t x = begin;
    while (x < end) {
        if (!in(x)) {
            ++x;
            continue;
        }
        const std::int32_t start = x;
        while (x < end && in(x)) ++x;
        runs.push_back({y, start, x - start, 0, 0});
    }
}
}  // namespace

void CellStamps::Reset(std::int32_t pen, double ratio, std::ptrdiff_t stride) {
    pen_ = pen;
    ratio_ = ratio;
    stride_ = stride;
    stamps_.clear();
    covers_.clear();
}

std::uint16_t CellStamps::Find(const std::array<std::int64_t, 12>& shape) {
    auto same = std::find_if(stamps_.begin(), stamps_.end(),
                             [&shape](const Stamp& s) { return s.shape == shape; });
    // Stamps are only appended until Reset, so the index returned stays a valid handle.
    if (same != stamps_.end()) return static_cast<std::uint16_t>(same - stamps_.begin());
    stamps_.push_back(MakeStamp(shape));
    return static_cast<std::uint16_t>(stamps_.size() - 1);
}

void CellStamps::ForgetColors() {
    // The shapes, runs and kind grids are kept; only each stamp's colors are emptied.
    for (Stamp& stamp : stamps_) stamp.colors.clear();
}

// Draws the shape through the general path into a transparent scratch buffer with room around
// it, so that nothing is clipped, and keeps the rows of pixels it drew.
Stamp CellStamps::MakeStamp(const std::array<std::int64_t, 12>& shape) {
    // Starting at 0 keeps the shape's origin inside the box as well as all six vertices.
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        left = std::min(left, shape[2 * k]);
        right = std::max(right, shape[2 * k]);
        top = std::min(top, shape[2 * k + 1]);
        bottom = std::max(bottom, shape[2 * k + 1]);
    }
    // The leftmost and topmost vertex land at 1, which leaves a free pixel before them; for
    // example, left = -5 gives originX = 6.
    const std::int64_t originX = 1 - left;
    const std::int64_t originY = 1 - top;
    std::array<BufferPoint, 6> placed{};
    for (std::size_t k = 0; k < 6; ++k) {
        placed[k] = {shape[2 * k] + originX, shape[2 * k + 1] + originY};
    }
    // This leaves a one-pixel margin on each side plus the pen's width, so the outline is not
    // clipped: a span of 20 with pen 1 gives width 23.
    const auto width = static_cast<std::int32_t>(right - left + pen_ + 2);
    const auto height = static_cast<std::int32_t>(bottom - top + pen_ + 2);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    const PixelBuffer scratch{pixels.data(), width, height, width, ratio_};
    DrawPolygon(scratch, pen_, placed, StampBrush, StampPen, false, starts_);

    Stamp stamp;
    stamp.shape = shape;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* line = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        std::int32_t x = 0;
        while (x < width) {
            if (line[x] == 0) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < width && line[x] != 0) {
                stamp.pen.push_back(line[x] == StampPen);
                ++x;
            }
            // Each run of drawn pixels becomes a piece placed relative to the shape's origin;
            // first indexes the pen flag of its first pixel.
            stamp.pieces.push_back({static_cast<std::int32_t>(y - originY),
                                    static_cast<std::int32_t>(start - originX), x - start,
                                    static_cast<std::int32_t>(stamp.pen.size()) - (x - start), 0});
        }
    }
    // This is the bounding box of the pixels in origin coordinates, with right and bottom
    // exclusive.
    stamp.left = stamp.top = std::numeric_limits<std::int32_t>::max();
    stamp.right = stamp.bottom = std::numeric_limits<std::int32_t>::min();
    for (const StampPiece& piece : stamp.pieces) {
        stamp.left = std::min(stamp.left, piece.dx);
        stamp.right = std::max(stamp.right, piece.dx + piece.length);
        stamp.top = std::min(stamp.top, piece.dy);
        stamp.bottom = std::max(stamp.bottom, piece.dy + 1);
    }
    stamp.kinds.assign(
        static_cast<std::size_t>(stamp.right - stamp.left) * (stamp.bottom - stamp.top), 0);
    for (const StampPiece& piece : stamp.pieces) {
        for (std::int32_t k = 0; k < piece.length; ++k) {
            stamp
                .kinds[static_cast<std::size_t>(piece.dy - stamp.top) * (stamp.right - stamp.left) +
                       (piece.dx + k - stamp.left)] =
                stamp.pen[static_cast<std::size_t>(piece.first + k)] ? 2 : 1;
        }
    }
    // The interior runs are the brush pixels that the pen did not cover.
    for (std::int32_t y = stamp.top; y < stamp.bottom; ++y) {
        AddRuns(stamp.interior, y, stamp.left, stamp.right,
                [&stamp, y](std::int32_t x) { return stamp.Kind(x, y) == 1; });
    }
    for (auto* pieces : {&stamp.pieces, &stamp.interior}) {
        // Precomputing dy * stride + dx lets a piece be reached from the cell's origin pixel by a
        // single add; this is why Reset must drop every stamp when the stride changes.
        for (StampPiece& piece : *pieces) piece.offset = piece.dy * stride_ + piece.dx;
    }
    return stamp;
}

std::int32_t CellStamps::FindCover(std::uint16_t stamp, std::uint16_t neighbourStamp,
                                   std::int64_t shiftX, std::int64_t shiftY) {
    // Empty results are also stored, so a repeated query returns -1 without recomputing.
    for (std::size_t k = 0; k < covers_.size(); ++k) {
        const Cover& c = covers_[k];
        if (c.stamp == stamp && c.neighbourStamp == neighbourStamp && c.shiftX == shiftX &&
            c.shiftY == shiftY) {
            return c.pieces.empty() ? -1 : static_cast<std::int32_t>(k);
        }
    }
    const Stamp& mine = stamps_[stamp];
    const Stamp& theirs = stamps_[neighbourStamp];
    // The runs of each group, in the order of the Cover's.
    std::array<std::vector<StampPiece>, 3> groups;
    for (const StampPiece& piece : theirs.pieces) {
        const auto y = static_cast<std::int32_t>(piece.dy + shiftY);
        const auto begin = static_cast<std::int32_t>(piece.dx + shiftX);
        // None (-1) off the cell's picture, and where both pictures hold the pen, which either
        // order gives alike.
        const auto group = [&](std::int32_t x) {
            const std::uint8_t kind = mine.Kind(x, y);
            const bool pen = theirs.pen[static_cast<std::size_t>(piece.first + (x - begin))];
            // A pixel where both pictures hold the pen looks the same whichever cell is drawn
            // first, so it needs no cover.
            if (kind == 0 || (kind == 2 && pen)) return -1;
            return pen ? 0 : kind == 1 ? 1 : 2;
        };
        for (std::int32_t g = 0; g < 3; ++g) {
            AddRuns(groups[static_cast<std::size_t>(g)], y, begin, begin + piece.length,
                    [&group, g](std::int32_t x) { return group(x) == g; });
        }
    }
    Cover cover{stamp, neighbourStamp, shiftX, shiftY, {}};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // After this the pieces are ordered as follows: [0, brushBegin) is the neighbour's pen
        // over this cell's brush, [brushBegin, interiorEnd) is the neighbour's brush over this
        // cell's brush, and the rest is the neighbour's brush over this cell's pen.
        if (g == 1) cover.brushBegin = static_cast<std::uint32_t>(cover.pieces.size());
        if (g == 2) cover.interiorEnd = static_cast<std::uint32_t>(cover.pieces.size());
        cover.pieces.insert(cover.pieces.end(), groups[g].begin(), groups[g].end());
    }
    for (StampPiece& piece : cover.pieces) piece.offset = piece.dy * stride_ + piece.dx;
    covers_.push_back(std::move(cover));
    return covers_.back().pieces.empty() ? -1 : static_cast<std::int32_t>(covers_.size() - 1);
}

}  // namespace hexlife

#pragma once

// The cells' pictures as the canvas copies them into place. Each visible cell's corners are
// rounded to buffer pixels once per buffer; at a fractional ratio the cells do not all come out
// the same shape (at 1.25 a column is 18.75 pixels wide, so their corners fall on four
// patterns), and each shape is drawn once through the general path (view/raster.h) into a
// scratch buffer, its rows of pixels (a stamp) then copied into place. Where a later
// neighbour's picture lies on a cell's and differs from it, the pieces that differ (a cover)
// are worked out once per pair of shapes and shift.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "view/raster.h"

namespace hexlife {

// One row piece of a stamp: buffer pixels [dx, dx + length) of row dy relative to the cell's
// origin (its first corner's pixel), at offset dy * stride + dx; its colours start at the
// stamp's pixel first (a piece of one colour leaves first unused).
struct StampPiece {
    std::int32_t dy;
    std::int32_t dx;
    std::int32_t length;
    std::int32_t first;
    std::ptrdiff_t offset;
};

struct Stamp {
    std::array<std::int64_t, 12> shape;  // the corners relative to the first, in buffer pixels
    std::vector<StampPiece> pieces;
    std::vector<bool> pen;  // per pixel of the pieces: pen or brush
    // The runs of brush pixels: all that changes when a cell showing one brush gets another.
    std::vector<StampPiece> interior;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // bounds around the origin
    // Per pixel of the bounds: 0 not in the picture, 1 brush, 2 pen.
    std::vector<std::uint8_t> kinds;
    // The pixels in each brush seen, by brush index; empty until needed.
    std::vector<std::vector<std::uint32_t>> colors;

    std::uint8_t Kind(std::int32_t x, std::int32_t y) const {
        if (x < left || x >= right || y < top || y >= bottom) return 0;
        return kinds[static_cast<std::size_t>(y - top) * (right - left) + (x - left)];
    }
};

// The runs of a later neighbour's picture that lie on a cell's and differ from it, relative
// to the cell's origin, each in one colour: first the neighbour's pen on the cell's brush, then
// the neighbour's brush on the cell's brush, then the neighbour's brush on the cell's pen. A
// cell drawn whole needs all of them, one whose brush pixels alone were drawn the first two
// groups; a neighbour that is about to be drawn again puts back its own brush pixels.
struct Cover {
    std::uint16_t stamp;
    std::uint16_t neighbourStamp;
    std::int64_t shiftX;
    std::int64_t shiftY;
    std::vector<StampPiece> pieces;
    std::uint32_t brushBegin = 0;   // the first run in the neighbour's brush
    std::uint32_t interiorEnd = 0;  // the end of the runs on the cell's brush
};

// The stamps and covers for one buffer's pen, ratio and stride.
class CellStamps {
  public:
    // Forgets every stamp and cover: they are for a buffer of this pen, ratio and stride now.
    void Reset(std::int32_t pen, double ratio, std::ptrdiff_t stride);
    // The stamp of a shape (its corners relative to the first, in buffer pixels), made on first
    // use.
    std::uint16_t Find(const std::array<std::int64_t, 12>& shape);
    // The cover of a neighbour with stamp neighbourStamp whose origin lies (shiftX, shiftY) from
    // that of a cell with stamp stamp: made on first use; -1 if their pictures do not differ
    // anywhere they meet.
    std::int32_t FindCover(std::uint16_t stamp, std::uint16_t neighbourStamp, std::int64_t shiftX,
                           std::int64_t shiftY);
    // Forgets every stamp's pixels in the brushes seen.
    void ForgetColors();

    Stamp& operator[](std::uint16_t stamp) { return stamps_[stamp]; }
    const Cover& CoverAt(std::int32_t cover) const {
        return covers_[static_cast<std::size_t>(cover)];
    }

  private:
    Stamp MakeStamp(const std::array<std::int64_t, 12>& shape);

    std::int32_t pen_ = 1;
    double ratio_ = 1.0;
    std::ptrdiff_t stride_ = 0;
    std::vector<Stamp> stamps_;
    std::vector<Cover> covers_;
    std::vector<std::int64_t> starts_;  // the scan line's crossings, kept for their memory
};

// ---- Copying pieces into place ----

// Calls put(at, length) for blocks that together cover pixels [0, count) of a run, length a
// std::integral_constant where it is one of a few sizes. A cell's runs are short (1 to about 30
// pixels at ratio 1, 60 at ratio 2): two blocks of a fixed size that overlap as needed cover any
// length in one or two steps, with no call and no loop for the common lengths (a call per run, or
// memcpy's own dispatch, cost more than the writing).
template <typename Put>
inline void InBlocks(std::int32_t count, Put put) {
    const auto two = [count, &put](auto length) {
        put(0, length);
        put(count - length, length);
    };
    if (count >= 8) {
        if (count > 64) {
            put(0, count);
        } else if (count > 32) {
            two(std::integral_constant<std::int32_t, 32>{});
        } else if (count > 16) {
            two(std::integral_constant<std::int32_t, 16>{});
        } else {
            two(std::integral_constant<std::int32_t, 8>{});
        }
    } else if (count >= 4) {
        two(std::integral_constant<std::int32_t, 4>{});
    } else if (count >= 2) {
        two(std::integral_constant<std::int32_t, 2>{});
    } else if (count == 1) {
        put(0, std::integral_constant<std::int32_t, 1>{});
    }
}

// Calls write(to, first, count) for each piece with its origin at pixel (x, y), cut to the
// buffer: count pixels at to, which take the piece's colours from its pixel first on.
template <typename Write>
[[gnu::noinline]] void ForClippedPieces(const PixelBuffer& buffer,
                                        std::span<const StampPiece> pieces, std::int64_t x,
                                        std::int64_t y, Write write) {
    for (const StampPiece& piece : pieces) {
        const std::int64_t row = y + piece.dy;
        if (row < 0 || row >= buffer.height) continue;
        const std::int64_t x0 = x + piece.dx;
        const std::int64_t from = std::max<std::int64_t>(0, x0);
        const std::int64_t to = std::min<std::int64_t>(buffer.width, x0 + piece.length);
        if (from >= to) continue;
        write(buffer.pixels + row * buffer.stride + from,
              static_cast<std::int32_t>(piece.first + (from - x0)),
              static_cast<std::int32_t>(to - from));
    }
}

// The same, for pieces with their origin at pixel (x, y); clipped unless inside.
template <typename Write>
inline void ForPieces(const PixelBuffer& buffer, std::span<const StampPiece> pieces, std::int64_t x,
                      std::int64_t y, bool inside, Write write) {
    if (!inside) [[unlikely]] {
        ForClippedPieces(buffer, pieces, x, y, write);
        return;
    }
    std::uint32_t* at = buffer.pixels + y * buffer.stride + x;
    for (const StampPiece& piece : pieces) write(at + piece.offset, piece.first, piece.length);
}

// Copies pieces to the buffer with their origin at pixel (x, y).
inline void WritePieces(const PixelBuffer& buffer, std::span<const StampPiece> pieces,
                        std::int64_t x, std::int64_t y, bool inside, const std::uint32_t* pixels) {
    ForPieces(buffer, pieces, x, y, inside,
              [pixels](std::uint32_t* to, std::int32_t first, std::int32_t count) {
                  const std::uint32_t* from = pixels + first;
                  InBlocks(count, [to, from](std::int32_t at, auto length) {
                      std::memcpy(to + at, from + at,
                                  static_cast<std::size_t>(length) * sizeof(std::uint32_t));
                  });
              });
}

// Fills pieces of one colour, with their origin at pixel (x, y).
inline void FillPieces(const PixelBuffer& buffer, std::span<const StampPiece> pieces,
                       std::int64_t x, std::int64_t y, bool inside, std::uint32_t color) {
    ForPieces(buffer, pieces, x, y, inside,
              [color](std::uint32_t* to, std::int32_t, std::int32_t count) {
                  InBlocks(count, [to, color](std::int32_t at, auto length) {
                      for (std::int32_t k = 0; k < length; ++k) to[at + k] = color;
                  });
              });
}

}  // namespace hexlife

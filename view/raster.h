#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "view/geometry.h"

namespace hexlife {

// A picture in memory: pixels 0xAARRGGBB, row y starting at pixels + y * stride. One canvas
// pixel spans ratio of its pixels along x and along y (the screen's device pixel ratio).
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;  // in pixels
    double ratio = 1.0;
};

// Buffer pixels [left, right) x [top, bottom).
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pen's width in buffer pixels: the whole number nearest to the ratio, halves rounded down,
// and at least 1. So 1 up to 1.5, 2 above 1.5 up to 2.5, 3 above that up to 3.5.
std::int32_t PenWidth(double ratio);

// The buffer pixel at which canvas coordinate v lies: v x ratio, rounded to the nearest whole
// number (halves up). Every corner goes through this one rounding, so cells that share a corner
// in canvas pixels share it in buffer pixels too.
std::int64_t ToBuffer(std::int64_t v, double ratio);

// A buffer pixel, perhaps outside the buffer.
struct BufferPoint {
    std::int64_t x;
    std::int64_t y;
};

// How far from the buffer's origin a corner may lie, in buffer pixels, along x and along y. The
// field lies far inside; a corner beyond is taken at the bound (the shape then differs from the
// one asked for only in what lies that far out). In return the rasteriser's arithmetic fits 64
// bits, and a line walks a few million steps at the most.
inline constexpr std::int64_t BufferReach = std::int64_t{1} << 20;

// The buffer pixel of a canvas point (ToBuffer), within BufferReach.
BufferPoint ToBufferPoint(Point point, double ratio);

std::int32_t ClampTo(std::int64_t v, std::int32_t low, std::int32_t high);

// The pen a cell's stamp is drawn with, to tell its pen pixels from its brush pixels.
inline constexpr std::uint32_t StampPen = 0xff000000;

// The general path, for corners within BufferReach: a line from one end's pixel to the other's
// in the pen's squares, leaving out the end's (with shortcuts, unclipped when it lies wholly
// inside: the same pixels); a polygon filled with brush, then outlined with the pen. starts: the
// scan line's crossings, kept for their memory.
void PlotLine(const PixelBuffer& buffer, std::int32_t pen, BufferPoint from, BufferPoint to,
              std::uint32_t color, bool shortcuts);
void DrawPolygon(const PixelBuffer& buffer, std::int32_t pen, std::span<const BufferPoint> corners,
                 std::uint32_t brush, std::uint32_t penColor, bool shortcuts,
                 std::vector<std::int64_t>& starts);

}  // namespace hexlife

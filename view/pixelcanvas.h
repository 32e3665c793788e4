#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "view/canvas.h"
#include "view/fieldpaint.h"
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

// A Canvas that draws into a PixelBuffer at the buffer's ratio:
// - a point (x, y) is the buffer pixel (ToBuffer(x), ToBuffer(y)); the pen is a square of
//   PenWidth pixels with its top-left pixel there;
// - LineTo walks the pen from one end's pixel to the other's and leaves out its last PenWidth
//   steps (at ratio 1, the end pixel);
// - Polygon fills the pixels whose centres lie inside the corners moved to the middle of the
//   pen (left and top edges included), then outlines itself with the pen from corner to corner;
// - FillCell of a visible cell gives its polygon's pixels, kept in cell order: the picture after
//   any sequence of FillCell calls is the one that drawing each filled cell once, with its last
//   brush, in cell order would give; a cell filled in the brush it already shows draws nothing.
//   Such a cell's pixels are held back until Flush (or TakeDirty, or any other drawing), so
//   that a cell changed many times between two looks at the picture is drawn once, and one
//   changed and changed back not at all. Any other drawing, and Attach, makes the canvas forget
//   which cells it shows.
// What lies outside the buffer is clipped.
class PixelCanvas : public Canvas {
  public:
    PixelCanvas();
    ~PixelCanvas() override;
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    // Draws into buffer from now on; buffer.pixels must outlive its use here. Attach again after
    // the buffer's memory, size or ratio changed.
    void Attach(const PixelBuffer& buffer);

    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Polygon(std::span<const Point> points) override;
    void SetBrushColor(Rgb color) override;
    void SetPenColor(Rgb color) override;
    void FillCell(std::int32_t column, std::int32_t row, Rgb brush) override;
    const std::uint32_t* CellKeys() const override { return ready_ ? wantedKeys_.data() : nullptr; }

    // With false, cells are drawn as their polygons and lines are clipped pixel by pixel: the
    // plain path, which the shortcuts must match pixel for pixel.
    void SetShortcuts(bool enabled);

    // Draws the cells held back: the buffer then holds the whole picture.
    void Flush();

    // Flush, then the buffer pixels drawn over since the last call (or ever); empty if none.
    PixelRect TakeDirty();
    // The same, as a few rectangles that leave out much of what lies between far-apart
    // changes: the buffer is cut into square tiles (32 pixels or more, fewer than TileGrid
    // across and down), and areas gets, cut to the dirty area, each run of side-by-side tiles
    // that were drawn on (runs of the same extent in consecutive rows joined into one). Empty if
    // none.
    void TakeDirtyAreas(std::vector<PixelRect>& areas);
    static constexpr std::int32_t TileGrid = 32;

  protected:
    // Called when a cell is held back and none was before: its pixels, cell, change at the next
    // Flush.
    virtual void CellsPending(const PixelRect& cell) { static_cast<void>(cell); }
    // Called by the first drawing after TakeDirty (or ever), before it changes a pixel: some of
    // the picture is dirty.
    virtual void Dirtied() {}
    // The attached buffer's pixels now live at pixels (same size, stride and ratio): for an
    // owner whose memory moves, from Dirtied. The canvas keeps what it knows of the cells.
    void MovePixels(std::uint32_t* pixels) { buffer_.pixels = pixels; }

  private:
    struct Stamp;
    struct Cover;
    struct KeptCell;
    // A later neighbour of a kept cell: its index in cell order, and the cover that puts the
    // part of its picture that lies on the cell's back on top.
    struct Repair {
        std::int32_t cell;
        std::int32_t cover;
    };

    PixelRect Clamped(std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom) const;
    void MarkDirty(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
    void MarkDirty(const PixelRect& area);  // area: cut to the buffer
    void ChooseTiles();
    void MarkTiles(const PixelRect& area);
    void ForgetCells();
    void PrepareCells();
    Stamp MakeStamp(const std::array<std::int64_t, 12>& shape,
                    std::vector<std::int64_t>& starts) const;
    std::int32_t FindCover(std::uint16_t stamp, std::uint16_t neighbourStamp, std::int64_t shiftX,
                           std::int64_t shiftY);
    void FillChangedCell(std::int32_t column, std::int32_t row, Rgb brush);
    std::uint8_t AddBrush(std::uint32_t brush);
    const std::uint32_t* StampPixels(Stamp& stamp, std::uint8_t brushIndex);
    void DrawKeptCell(std::int32_t index, std::uint8_t brushIndex);
    // Flush is under way and will draw cell index after the one it draws now.
    bool DrawnLaterInFlush(std::int32_t index) const;

    PixelBuffer buffer_;
    std::int32_t pen_ = 1;  // pen width in buffer pixels
    Point penAt_{0, 0};
    std::int32_t penCell_ = -1;  // >= 0: the pen is at this cell's first corner instead
    Rgb brush_{255, 255, 255};
    std::uint32_t penColor_ = 0xff000000;  // 0xAARRGGBB; black, the default pen
    bool shortcuts_ = true;

    bool dirty_ = false;
    PixelRect dirtyRect_;
    // Per row of tiles, a bit per tile drawn on since the last TakeDirty.
    using TileRow = std::uint64_t;
    std::array<TileRow, TileGrid> dirtyTiles_{};
    std::int32_t tileShift_ = 5;  // a tile's side is 1 << tileShift_

    // The cells' pictures for the attached buffer, made on the first FillCell after Attach.
    bool prepared_ = false;
    // The shortcuts are on, the buffer attached and the cells prepared: FillCell may skip.
    bool ready_ = false;
    std::vector<Stamp> stamps_;
    std::vector<Cover> covers_;
    std::vector<KeptCell> kept_;  // per pair in cell order
    std::vector<Repair> repairs_;
    // Per pair in cell order, the brush its picture shows: an index into brushes_ plus 1;
    // 0: not known.
    std::array<std::uint8_t, CellOrderCount> shown_{};
    bool anyShown_ = false;
    // Per pair, the brush its last FillCell asked for (as shown_); the pairs whose wanted and
    // shown brushes may differ are pending, a bit each, in cell order.
    std::array<std::uint8_t, CellOrderCount> wanted_{};
    // The same brushes as CellKey values (0: not known), for FillCell's and DrawCell's one
    // comparison.
    std::array<std::uint32_t, CellOrderCount> wantedKeys_{};
    bool flushing_ = false;
    std::array<std::uint64_t, (CellOrderCount + 63) / 64> pending_{};
    bool anyPending_ = false;
    // The brushes seen, in the order first seen. The field alternates two; more than fit make
    // the canvas start afresh.
    std::array<std::uint32_t, 16> brushes_{};
    std::size_t brushCount_ = 0;
};

}  // namespace hexlife

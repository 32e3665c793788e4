/*
 * ImageCanvas draws lines and polygons into an attached QImage, with each box pixel becoming a
 * scale x scale block of image pixels. The general path fills polygons with a scan-line routine
 * (FillPolygon), then outlines them by walking each edge in blocks (PlotLine, FillBlock). A
 * polygon shaped like a cell is instead copied from a stamp: MakeStamp renders the cell once per
 * scale through the general path, and FindLaterNeighbours precomputes which parts of later cells
 * overlap it. DrawCellShape copies the stamp, records the cell's brush in cellBrush_, and puts
 * back the overlapping parts of later neighbours. Touch gathers the box-pixel bounds of all
 * drawing until TakeTouched hands them out and resets them.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/board.h"
#include "view/linewalk.h"

namespace hexlife {

namespace {
constexpr QRgb PenColor = 0xff000000;    // the default pen: solid black
constexpr QRgb StampBrush = 0xffffffff;  // any opaque colour but the pen's
constexpr QRgb UnknownBrush = 0;         // a brush always has alpha 255

// The board's cells that a canvas keeps in order: every pair DrawAllCells visits.
constexpr std::int32_t CellColumns = 2 * EvenColumnCount - 1;
// A cell's index in drawing order is column * CellRows + row, so these two counts size cellBrush_
// and give the length of the lookup tables.
constexpr std::int32_t CellRows = RowCount + 1;

// Copies a run of pixels. The runs of a cell are short and come in a few lengths over and
// over; a copy of fixed size per length is straight-line code, where a call to memcpy would
// spend more on choosing its way than on the copy.
#define HEXLIFE_COPY(n)                            \
    case n:                                        \
        std::memcpy(to, from, (n) * sizeof(QRgb)); \
        return;
// Each use expands to eight consecutive cases, so the six uses below cover lengths 0 to 47 and
// longer runs fall to the default.
#define HEXLIFE_COPY8(n) \
    HEXLIFE_COPY(n)      \
    HEXLIFE_COPY(n + 1)  \
    HEXLIFE_COPY(n + 2)  \
    HEXLIFE_COPY(n + 3)  \
    HEXLIFE_COPY(n + 4) HEXLIFE_COPY(n + 5) HEXLIFE_COPY(n + 6) HEXLIFE_COPY(n + 7)

// The two ranges come from different buffers (image and stamp colours); a count of 0 copies
// nothing.
inline void CopyPixels(QRgb* to, const QRgb* from, std::int32_t count) {
    switch (count) {
        HEXLIFE_COPY8(0)
        HEXLIFE_COPY8(8)
        HEXLIFE_COPY8(16)
        HEXLIFE_COPY8(24)
        HEXLIFE_COPY8(32)
        HEXLIFE_COPY8(40)
        default:
            std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(QRgb));
    }
}
#undef HEXLIFE_COPY8
#undef HEXLIFE_COPY

}  // namespace

// The cell polygon is stored relative to its first corner. Because cellShape_[0] is {0, 0} and
// cellMin_/cellMax_ start at {0, 0}, the bounds always include that corner. The lookup tables map
// an offset to a column or row only at exact multiples of the spacing: if dx were 3, offsets 0, 3
// and 6 would give columns 0, 1 and 2, and every other offset would give -1.
ImageCanvas::ImageCanvas() {
    const std::array<Point, 6> cell = CellPolygon(0, 0);
    for (std::size_t k = 0; k < cell.size(); ++k) {
        cellShape_[k] = {cell[k].x - cell[0].x, cell[k].y - cell[0].y};
        cellMin_ = {std::min(cellMin_.x, cellShape_[k].x), std::min(cellMin_.y, cellShape_[k].y)};
        cellMax_ = {std::max(cellMax_.x, cellShape_[k].x), std::max(cellMax_.y, cellShape_[k].y)};
    }
    cellX0_ = cell[0].x;
    // Columns of each parity get their own starting y, so CellAtOrigin picks the row base by
    // column % 2.
    cellY0_ = {cell[0].y, CellPolygon(1, 0)[0].y};
    // The spacing is measured once between neighbouring cells and assumed constant across the
    // board.
    const std::int32_t dx = CellPolygon(1, 0)[0].x - cellX0_;
    const std::int32_t dy = CellPolygon(0, 1)[0].y - cell[0].y;
    // The length is dx * CellColumns, so the last column's offset, (CellColumns - 1) * dx, is
    // still inside the table.
    columnAt_.assign(static_cast<std::size_t>(dx * CellColumns), -1);
    for (std::int32_t c = 0; c < CellColumns; ++c) columnAt_[c * dx] = static_cast<std::int16_t>(c);
    rowAt_.assign(static_cast<std::size_t>(dy * CellRows), -1);
    for (std::int32_t r = 0; r < CellRows; ++r) rowAt_[r * dy] = static_cast<std::int16_t>(r);
    cellBrush_.assign(static_cast<std::size_t>(CellColumns * CellRows), UnknownBrush);
}

// Casting the difference to uint32 turns a negative offset into a huge one, so the single size
// check rejects both sides. For example, origin.x = cellX0_ - 1 gives 0xFFFFFFFF, which is at
// least the size, so the result is -1.
std::int32_t ImageCanvas::CellAtOrigin(Point origin) const {
    const auto dx = static_cast<std::size_t>(static_cast<std::uint32_t>(origin.x - cellX0_));
    if (dx >= columnAt_.size() || columnAt_[dx] < 0) return -1;
    const std::int32_t column = columnAt_[dx];
    const auto dy =
        static_cast<std::size_t>(static_cast<std::uint32_t>(origin.y - cellY0_[column % 2]));
    if (dy >= rowAt_.size() || rowAt_[dy] < 0) return -1;
    return column * CellRows + rowAt_[dy];
}

// The cellsKnown_ flag lets repeated calls (one per LineTo, for instance) skip filling the whole
// array again.
void ImageCanvas::ForgetCells() {
    if (!cellsKnown_) return;
    std::fill(cellBrush_.begin(), cellBrush_.end(), UnknownBrush);
    cellsKnown_ = false;
}

// QRect built from two QPoints includes both corners, which matches the inclusive bounds Touch
// keeps. Clearing touched_ makes the next Touch call OnTouched again.
QRect ImageCanvas::TakeTouched() {
    if (!touched_) return {};
    touched_ = false;
    return QRect(QPoint(touchedLeft_, touchedTop_), QPoint(touchedRight_, touchedBottom_));
}

// Only the first call after a reset fires OnTouched; later calls only widen the bounds. All values
// are in box pixels, not image pixels.
void ImageCanvas::Touch(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) {
    if (touched_) {
        touchedLeft_ = std::min(touchedLeft_, left);
        touchedTop_ = std::min(touchedTop_, top);
        touchedRight_ = std::max(touchedRight_, right);
        touchedBottom_ = std::max(touchedBottom_, bottom);
        return;
    }
    touched_ = true;
    touchedLeft_ = left;
    touchedTop_ = top;
    touchedRight_ = right;
    touchedBottom_ = bottom;
    if (OnTouched) OnTouched();
}

// The scale is clamped to at least 1, and the stride is converted from bytes to 32-bit pixels. A
// null image leaves size and stride at 0. The cells are forgotten because the new image's contents
// are not the recorded ones; a changed scale is caught later in DrawCellShape by comparing against
// stampScale_.
void ImageCanvas::Attach(QImage* image, std::int32_t scale) {
    image_ = image;
    scale_ = std::max(1, scale);
    width_ = image_ != nullptr ? image_->width() : 0;
    height_ = image_ != nullptr ? image_->height() : 0;
    stride_ = image_ != nullptr ? image_->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb)) : 0;
    ForgetCells();
}

// Moving the pen draws nothing, so the touched bounds and the cell record are left alone.
void ImageCanvas::MoveTo(std::int32_t x, std::int32_t y) { pen_ = {x, y}; }

// The line may cross cells, so after it their recorded brushes no longer describe the picture; the
// record is dropped before drawing.
void ImageCanvas::LineTo(std::int32_t x, std::int32_t y) {
    ForgetCells();
    Touch(std::min(pen_.x, x), std::min(pen_.y, y), std::max(pen_.x, x), std::max(pen_.y, y));
    PlotLine(pen_, {x, y}, PenColor);
    pen_ = {x, y};
}

// qRgb sets alpha to 255, so a brush can never equal UnknownBrush (0).
void ImageCanvas::SetBrushColor(Rgb color) { brush_ = qRgb(color.red, color.green, color.blue); }

// With no points or no image the call does nothing and the pen stays where it was. Otherwise the
// pen ends at the first vertex on both paths.
void ImageCanvas::Polygon(std::span<const Point> points) {
    if (points.empty() || image_ == nullptr) return;
    const Point& first = points.front();
    // IsCellShape compares offsets only, so any translated copy of a cell matches; DrawCellShape
    // then decides whether it sits on a board cell.
    if (shortcuts_ && IsCellShape(points)) {
        DrawCellShape(first);
        pen_ = first;
        return;
    }
    ForgetCells();
    Point low = first;
    Point high = first;
    for (const Point& p : points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    Touch(low.x, low.y, high.x, high.y);
    FillPolygon(points, brush_);
    // The outline is drawn after the fill so that edge pixels end up in the pen colour; the modulo
    // closes the last edge back to the first vertex.
    for (std::size_t k = 0; k < points.size(); ++k) {
        PlotLine(points[k], points[(k + 1) % points.size()], PenColor);
    }
    pen_ = points.front();
}

// Point k is compared with corner k after subtracting the first point. The loop starts at 1
// because cellShape_[0] is always {0, 0}.
bool ImageCanvas::IsCellShape(std::span<const Point> points) const {
    if (points.size() != cellShape_.size()) return false;
    const Point& p0 = points.front();
    bool same = true;
    for (std::size_t k = 1; k < cellShape_.size(); ++k) {
        same &= points[k].x - p0.x == cellShape_[k].x && points[k].y - p0.y == cellShape_[k].y;
    }
    return same;
}

// Draws the cell through the general path into a transparent scratch image, with room around
// it so that nothing is clipped, and keeps the rows of pixels it touched.
void ImageCanvas::MakeStamp() {
    // The bounds start at 0 because corner 0 sits at the origin.
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    for (const Point& p : cellShape_) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Shifting by 1 - left puts the leftmost corner at box pixel 1. The width of right - left + 3
    // boxes leaves a one-box margin on the left, the rightmost corner's own block, and a spare box
    // on the right.
    const Point origin{1 - left, 1 - top};
    std::array<Point, 6> placed{};
    for (std::size_t k = 0; k < cellShape_.size(); ++k) {
        placed[k] = {cellShape_[k].x + origin.x, cellShape_[k].y + origin.y};
    }
    QImage scratch((right - left + 3) * scale_, (bottom - top + 3) * scale_,
                   QImage::Format_ARGB32_Premultiplied);
    // Transparent is 0 and both stamp colours are opaque, so after drawing, a 0 pixel means "not
    // part of the cell".
    scratch.fill(Qt::transparent);
    // A separate canvas with shortcuts off renders the stamp through the plain path and cannot
    // re-enter MakeStamp. Its brush is only a marker; the real colours are supplied later by
    // StampPixels.
    ImageCanvas general;
    general.SetShortcuts(false);
    general.Attach(&scratch, scale_);
    general.brush_ = StampBrush;
    general.Polygon(placed);

    stamp_ = StampPieces();
    stampOutline_.clear();
    // Each row is scanned for runs of non-zero pixels. stampOutline_ grows in the same order as
    // the pieces, so a piece's first value indexes its pixels. Coordinates are made relative to
    // the origin corner's image pixel, origin * scale.
    for (std::int32_t y = 0; y < scratch.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        std::int32_t x = 0;
        while (x < scratch.width()) {
            if (line[x] == 0) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < scratch.width() && line[x] != 0) {
                stampOutline_.push_back(line[x] == PenColor);
                ++x;
            }
            // The first value is the outline's size after the push minus the run length, which is
            // the index of the run's first pixel.
            stamp_.pieces.push_back({y - origin.y * scale_, start - origin.x * scale_, x - start,
                                     static_cast<std::int32_t>(stampOutline_.size()) - (x - start),
                                     0});
        }
    }
    // The bounds start at 0 because StampPieces() is fresh, so the extent also includes the origin
    // pixel.
    for (const StampPiece& piece : stamp_.pieces) {
        stamp_.left = std::min(stamp_.left, piece.x);
        stamp_.right = std::max(stamp_.right, piece.x + piece.length);
        stamp_.top = std::min(stamp_.top, piece.y);
        stamp_.bottom = std::max(stamp_.bottom, piece.y + 1);
    }
    // The cached colour arrays match the old outline. Emptying them makes StampPixels rebuild each
    // one on its next use.
    for (StampColors& colors : stampColors_) colors.pixels.clear();
    // This is set before FindLaterNeighbours, which works at the same scale_.
    stampScale_ = scale_;
    FindLaterNeighbours();
}

// For a cell of either column parity, the cells after it in drawing order whose pictures
// overlap its own, and the pieces of theirs that lie on it. The board is the same lattice
// throughout, so one cell of each parity stands for all.
void ImageCanvas::FindLaterNeighbours() {
    const std::int32_t width = stamp_.right - stamp_.left;
    const std::int32_t height = stamp_.bottom - stamp_.top;
    // Per pixel of the cell's picture: 0 not in it, 1 brush, 2 pen.
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(width) * height, 0);
    for (const StampPiece& piece : stamp_.pieces) {
        for (std::int32_t x = piece.x; x < piece.x + piece.length; ++x) {
            covered[static_cast<std::size_t>(piece.y - stamp_.top) * width + (x - stamp_.left)] =
                stampOutline_[static_cast<std::size_t>(piece.first + (x - piece.x))] ? 2 : 1;
        }
    }
    const auto kind = [&](std::int32_t x, std::int32_t y) -> std::uint8_t {
        if (x < stamp_.left || x >= stamp_.right || y < stamp_.top || y >= stamp_.bottom) return 0;
        return covered[static_cast<std::size_t>(y - stamp_.top) * width + (x - stamp_.left)];
    };
    // Row 4 with dr ranging over -3..3 keeps every candidate row at 1 to 7, inside the board.
    for (std::int32_t parity = 0; parity < 2; ++parity) {
        std::vector<LaterNeighbour>& found = laterNeighbours_[parity];
        found.clear();
        const std::int32_t column = parity;
        const std::int32_t row = 4;  // far enough from the edges for every neighbour
        const Point origin = CellPolygon(column, row)[0];
        // In drawing order (column, then row), the later cells are the same column with dr > 0 and
        // the whole next column.
        for (std::int32_t dc = 0; dc <= 1; ++dc) {
            for (std::int32_t dr = -3; dr <= 3; ++dr) {
                if (dc == 0 && dr <= 0) continue;  // not after the cell
                const Point other = CellPolygon(column + dc, row + dr)[0];
                // This is the neighbour's origin measured from this cell's origin, in image
                // pixels.
                const std::int32_t shiftX = (other.x - origin.x) * scale_;
                const std::int32_t shiftY = (other.y - origin.y) * scale_;
                LaterNeighbour neighbour{dc, dr, {}};
                // Where both pictures hold the pen, either order gives the same pixel.
                for (const StampPiece& piece : stamp_.pieces) {
                    const std::int32_t y = piece.y + shiftY;
                    const std::int32_t begin = piece.x + shiftX;
                    const std::int32_t end = begin + piece.length;
                    // A neighbour pixel is kept for restoring when it falls on this cell's
                    // picture, unless both pixels are pen, since pen wins the same in either
                    // order.
                    const auto differs = [&](std::int32_t x) {
                        const std::uint8_t mine = kind(x, y);
                        const bool pen =
                            stampOutline_[static_cast<std::size_t>(piece.first + (x - begin))];
                        return mine != 0 && !(mine == 2 && pen);
                    };
                    std::int32_t x = begin;
                    while (x < end) {
                        if (!differs(x)) {
                            ++x;
                            continue;
                        }
                        const std::int32_t start = x;
                        while (x < end && differs(x)) ++x;
                        // piece.first + (start - begin) indexes the neighbour's own stamp pixel.
                        // Its colours therefore come from the same StampPixels array, filled with
                        // the neighbour's brush.
                        neighbour.over.pieces.push_back(
                            {y, start, x - start, piece.first + (start - piece.x - shiftX), 0});
                    }
                }
                // A neighbour whose picture does not reach this cell needs no restoring and is
                // dropped.
                if (neighbour.over.pieces.empty()) continue;
                StampPieces& over = neighbour.over;
                // Unlike stamp_, these bounds start from the extremes, so they give the tight
                // extent of the pieces.
                over.left = over.top = std::numeric_limits<std::int32_t>::max();
                over.right = over.bottom = std::numeric_limits<std::int32_t>::min();
                for (const StampPiece& piece : over.pieces) {
                    over.left = std::min(over.left, piece.x);
                    over.right = std::max(over.right, piece.x + piece.length);
                    over.top = std::min(over.top, piece.y);
                    over.bottom = std::max(over.bottom, piece.y + 1);
                }
                found.push_back(std::move(neighbour));
            }
        }
    }
}

// Offsets depend on the stride. WritePieces recomputes them lazily whenever the stride recorded on
// the pieces differs from the current one, for example after an image of another width is
// attached.
void ImageCanvas::PlacePieces(StampPieces& pieces) {
    for (StampPiece& piece : pieces.pieces) piece.offset = piece.y * stride_ + piece.x;
    pieces.stride = stride_;
}

// Four slots are searched, and on a miss they are reused in turn. An empty pixel array marks a
// slot not built for the current stamp. A returned pointer stays usable until later misses come
// back round to its slot.
const QRgb* ImageCanvas::StampPixels(QRgb brush) {
    for (const StampColors& colors : stampColors_) {
        if (colors.brush == brush && !colors.pixels.empty()) return colors.pixels.data();
    }
    StampColors& colors = stampColors_[nextStampColors_];
    nextStampColors_ = (nextStampColors_ + 1) % stampColors_.size();
    colors.brush = brush;
    colors.pixels.resize(stampOutline_.size());
    for (std::size_t k = 0; k < stampOutline_.size(); ++k) {
        colors.pixels[k] = stampOutline_[k] ? PenColor : brush;
    }
    return colors.pixels.data();
}

// The stamp is rebuilt when the scale changed. A board cell already showing this brush is skipped
// without touching. Otherwise the stamp is written. On a board cell, the brush is recorded and the
// overlapping parts of known later neighbours are rewritten in their own brushes. Off the board,
// the record is dropped.
void ImageCanvas::DrawCellShape(Point origin) {
    if (stampScale_ != scale_) MakeStamp();
    const std::int32_t cell = CellAtOrigin(origin);
    // Redrawing a cell in the colour it already shows costs nothing and does not fire OnTouched.
    if (cell >= 0 && cellBrush_[static_cast<std::size_t>(cell)] == brush_) return;
    Touch(origin.x + cellMin_.x, origin.y + cellMin_.y, origin.x + cellMax_.x,
          origin.y + cellMax_.y);
    // The coordinates are widened to 64 bits so that origin * scale cannot overflow.
    const std::int64_t x = static_cast<std::int64_t>(origin.x) * scale_;
    const std::int64_t y = static_cast<std::int64_t>(origin.y) * scale_;
    // The neighbours' pieces lie on the cell's picture, so they are inside when it is.
    const bool inside = x + stamp_.left >= 0 && x + stamp_.right <= width_ && y + stamp_.top >= 0 &&
                        y + stamp_.bottom <= height_;
    // bits() also makes the image's data its own if a copy of the image shares it.
    auto* bits = reinterpret_cast<QRgb*>(image_->bits());
    WritePieces(stamp_, bits, x, y, inside, StampPixels(brush_));
    if (cell < 0) {
        // Over cells of the board, perhaps, but not in their order.
        ForgetCells();
        return;
    }
    cellBrush_[static_cast<std::size_t>(cell)] = brush_;
    cellsKnown_ = true;
    const std::int32_t column = cell / CellRows;
    const std::int32_t row = cell % CellRows;
    for (LaterNeighbour& neighbour : laterNeighbours_[column % 2]) {
        const std::int32_t c = column + neighbour.dc;
        const std::int32_t r = row + neighbour.dr;
        // dc is 0 or 1, so c is never negative; only the far column and rows past either edge need
        // checking.
        if (c >= CellColumns || r < 0 || r >= CellRows) continue;
        const QRgb brush = cellBrush_[static_cast<std::size_t>(c * CellRows + r)];
        // A neighbour of unknown brush is not written back.
        if (brush != UnknownBrush) {
            WritePieces(neighbour.over, bits, x, y, inside, StampPixels(brush));
        }
    }
}

// Copies pieces to the image pixel (x, y) and around it; clipped unless all lie inside.
void ImageCanvas::WritePieces(StampPieces& pieces, QRgb* bits, std::int64_t x, std::int64_t y,
                              bool inside, const QRgb* pixels) {
    // Offsets are precomputed per stride. The stamp uses the length switch in CopyPixels, while a
    // neighbour's short pieces use a plain loop.
    if (inside) {
        if (pieces.stride != stride_) PlacePieces(pieces);
        QRgb* at = bits + y * stride_ + x;
        if (&pieces == &stamp_) {
            for (const StampPiece& piece : pieces.pieces) {
                CopyPixels(at + piece.offset, pixels + piece.first, piece.length);
            }
            return;
        }
        // A neighbour's pieces are a pixel or a few: a plain loop beats a jump by length.
        for (const StampPiece& piece : pieces.pieces) {
            QRgb* to = at + piece.offset;
            const QRgb* from = pixels + piece.first;
            for (std::int32_t k = 0; k < piece.length; ++k) to[k] = from[k];
        }
        return;
    }
    // Each piece is clipped to the image. For example, with x0 = -2, length 5 and width 100, from
    // = 0 and to = 3, so 3 pixels are copied starting at pixels[first + 2].
    for (const StampPiece& piece : pieces.pieces) {
        const std::int64_t row = y + piece.y;
        if (row < 0 || row >= height_) continue;
        const std::int64_t x0 = x + piece.x;
        const std::int64_t from = std::max<std::int64_t>(0, x0);
        const std::int64_t to = std::min(width_, x0 + piece.length);
        if (from >= to) continue;
        std::memcpy(bits + row * stride_ + from, pixels + piece.first + (from - x0),
                    static_cast<std::size_t>(to - from) * sizeof(QRgb));
    }
}

// Fills the scale x scale block whose top-left image pixel is (x, y), clipped to the image. For
// example, x = -1 with scale 2 fills only column 0.
void ImageCanvas::FillBlock(std::int32_t x, std::int32_t y, QRgb color) {
    const auto width = static_cast<std::int32_t>(width_);
    const auto height = static_cast<std::int32_t>(height_);
    const std::int32_t x0 = std::max(0, x);
    const std::int32_t x1 = std::min(width, x + scale_);
    if (x0 >= x1) return;
    for (std::int32_t row = std::max(0, y); row < std::min(height, y + scale_); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image_->scanLine(row));
        std::fill(line + x0, line + x1, color);
    }
}

// The ends are scaled to image pixels, and each (px, py) handed back by WalkLine is used as a
// block's top-left pixel. When shortcuts are on and both ends' blocks are inside, blocks are
// written directly: one pixel at scale 1, otherwise scale rows of scale pixels. Any other line
// goes through FillBlock with clipping.
void ImageCanvas::PlotLine(Point from, Point to, QRgb color) {
    if (image_ == nullptr) return;
    const std::int64_t x = static_cast<std::int64_t>(from.x) * scale_;
    const std::int64_t y = static_cast<std::int64_t>(from.y) * scale_;
    const std::int64_t endX = static_cast<std::int64_t>(to.x) * scale_;
    const std::int64_t endY = static_cast<std::int64_t>(to.y) * scale_;
    // The blocks lie between the two ends' blocks; with all of them inside, nothing is clipped.
    if (shortcuts_ && std::min(x, endX) >= 0 && std::min(y, endY) >= 0 &&
        std::max(x, endX) + scale_ <= width_ && std::max(y, endY) + scale_ <= height_) {
        QRgb* bits = reinterpret_cast<QRgb*>(image_->bits());
        const std::int32_t scale = scale_;
        const qsizetype stride = stride_;
        if (scale == 1) {
            WalkLine(x, y, endX, endY, 1, [bits, stride, color](std::int64_t px, std::int64_t py) {
                bits[py * stride + px] = color;
            });
            return;
        }
        WalkLine(x, y, endX, endY, scale,
                 [bits, scale, stride, color](std::int64_t px, std::int64_t py) {
                     QRgb* at = bits + py * stride + px;
                     for (std::int32_t row = 0; row < scale; ++row) {
                         std::fill_n(at + row * stride, scale, color);
                     }
                 });
        return;
    }
    WalkLine(x, y, endX, endY, scale_, [this, color](std::int64_t px, std::int64_t py) {
        FillBlock(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), color);
    });
}

// Scan-line fill of image pixels whose centres lie inside the polygon (left and top edges
// included). The outline is centred on the polygon's edges, so the vertices move by half the
// line width.
void ImageCanvas::FillPolygon(std::span<const Point> points, QRgb color) {
    // A vertex's block covers p * scale to p * scale + scale - 1, so its centre lies at p * scale
    // + (scale - 1) / 2. With scale 2, vertex (3, 1) becomes (6.5, 2.5).
    const double offset = (scale_ - 1) / 2.0;
    std::vector<std::pair<double, double>> v;
    v.reserve(points.size());
    double top = 1e300;
    double bottom = -1e300;
    for (const Point& p : points) {
        const double px = p.x * static_cast<double>(scale_) + offset;
        const double py = p.y * static_cast<double>(scale_) + offset;
        v.emplace_back(px, py);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    }
    const auto width = static_cast<std::int32_t>(width_);
    const auto height = static_cast<std::int32_t>(height_);
    // A row is filled when its centre row + 0.5 lies in [top, bottom). With top 2.5, ceil(2.0) =
    // 2, so row 2, whose centre is exactly on the top edge, is included.
    const auto firstRow = static_cast<std::int32_t>(std::max(0.0, std::ceil(top - 0.5)));
    const auto endRow =
        static_cast<std::int32_t>(std::min(static_cast<double>(height), std::ceil(bottom - 0.5)));
    std::vector<double> crossings;
    for (std::int32_t row = firstRow; row < endRow; ++row) {
        const double cy = row + 0.5;
        crossings.clear();
        for (std::size_t k = 0; k < v.size(); ++k) {
            const auto [x0, y0] = v[k];
            const auto [x1, y1] = v[(k + 1) % v.size()];
            // The half-open test counts a vertex on only one of its edges, and it never counts a
            // horizontal edge, which also avoids dividing by zero.
            if ((y0 <= cy && cy < y1) || (y1 <= cy && cy < y0)) {
                crossings.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
            }
        }
        // After sorting, the crossings are taken in pairs, filling between the 1st and 2nd, the
        // 3rd and 4th, and so on.
        std::sort(crossings.begin(), crossings.end());
        auto* line = reinterpret_cast<QRgb*>(image_->scanLine(row));
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // ceil(c - 0.5) includes a pixel whose centre is exactly on the left crossing, while
            // the exclusive end leaves out one on the right. Both ends are clipped to [0, width).
            const auto from =
                static_cast<std::int32_t>(std::max(0.0, std::ceil(crossings[k] - 0.5)));
            const auto to = static_cast<std::int32_t>(
                std::min(static_cast<double>(width), std::ceil(crossings[k + 1] - 0.5)));
            if (from < to) std::fill(line + from, line + to, color);
        }
    }
}

}  // namespace hexlife

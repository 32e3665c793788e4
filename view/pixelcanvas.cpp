// How the canvas keeps the field's cells.
//
// The field redraws its 1034 cells after every generation, so a cell is not scan-converted
// each time: it is copied into place from its shape's stamp (view/cellstamps.h).
//
// Neighbouring cells share their outlines, and where two outlines run a pixel apart the cell
// drawn later shows: a full paint's picture is that of the cell order (view/fieldpaint.h). The
// canvas keeps the cells in that order. Per cell it remembers the brush its picture shows (one
// byte: an index into the brushes seen), and per cell the covers of its later neighbours. A
// newly drawn cell is copied into place and its later neighbours' covers are put back on top. A
// cell that shows one brush and gets another keeps its outline and what its later neighbours put
// over it, so only its brush pixels are filled, and the covers only where they lie on those; a
// cell drawn again in the brush it shows is skipped by comparing the byte. The picture after any
// sequence of cells is then the one a full paint of the same colours gives, and a generation
// costs only the cells that changed. Any other drawing, or a new buffer, makes the canvas forget
// the cells.
#include "view/pixelcanvas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "core/board.h"

namespace hexlife {

struct PixelCanvas::KeptCell {
    std::int64_t x = 0;  // the origin's buffer pixel
    std::int64_t y = 0;
    std::uint16_t stamp = 0;
    bool inside = false;  // the whole stamp lies inside the buffer
    PixelRect area;       // the stamp's bounds, cut to the buffer
    // Later neighbours: pairs (cell index, cover index) in repairs_[repairBegin, repairEnd).
    std::uint32_t repairBegin = 0;
    std::uint32_t repairEnd = 0;
};

PixelCanvas::PixelCanvas() = default;
PixelCanvas::PixelCanvas(bool shortcuts) : shortcuts_(shortcuts) {}
PixelCanvas::~PixelCanvas() = default;

void PixelCanvas::Attach(const PixelBuffer& buffer) {
    buffer_ = buffer;
    if (buffer_.pixels == nullptr) buffer_.width = buffer_.height = 0;
    pen_ = PenWidth(buffer_.ratio);
    ChooseTiles();
    dirtyTiles_.fill(0);
    prepared_ = false;
    ready_ = false;
    cellStamps_.Reset(pen_, buffer_.ratio, buffer_.stride);
    kept_.clear();
    repairs_.clear();
    brushCount_ = 0;
    shown_.fill(0);
    wanted_.fill(0);
    wantedKeys_.fill(0);
    anyShown_ = false;
    // Cells held back for the buffer before are not drawn into this one: its owner paints it
    // whole.
    pending_.fill(0);
    anyPending_ = false;
}

void PixelCanvas::Flush() {
    if (!anyPending_) return;
    // In cell order, so that each cell covers its earlier neighbours as a full paint does. A
    // cell's bit is cleared as it is drawn: the bits still set are the cells still to come,
    // whose pictures a repair need not put back (DrawKeptCell).
    flushing_ = true;
    for (std::size_t word = 0; word < pending_.size(); ++word) {
        while (pending_[word] != 0) {
            const auto index =
                static_cast<std::int32_t>(word * 64 + std::countr_zero(pending_[word]));
            pending_[word] &= pending_[word] - 1;
            const std::uint8_t wanted = wanted_[static_cast<std::size_t>(index)];
            if (wanted != shown_[static_cast<std::size_t>(index)]) DrawKeptCell(index, wanted);
        }
    }
    flushing_ = false;
    anyPending_ = false;
}

bool PixelCanvas::DrawnLaterInFlush(std::int32_t index) const {
    const auto at = static_cast<std::size_t>(index);
    return flushing_ && (pending_[at / 64] >> (at % 64) & 1U) != 0 && wanted_[at] != shown_[at];
}

// Tiles are squares of a power of two of buffer pixels, 32 at the least, and fewer than
// TileGrid of them across or down the buffer, so that a drawing's tiles are found by shifts.
void PixelCanvas::ChooseTiles() {
    tileShift_ = 5;
    while ((buffer_.width >> tileShift_) >= TileGrid ||
           (buffer_.height >> tileShift_) >= TileGrid) {
        ++tileShift_;
    }
}

void PixelCanvas::MarkTiles(const PixelRect& area) {
    const std::int32_t first = area.left >> tileShift_;
    const std::int32_t last = (area.right - 1) >> tileShift_;
    const TileRow columns = ((TileRow{2} << (last - first)) - 1) << first;
    const std::int32_t bottom = (area.bottom - 1) >> tileShift_;
    for (std::int32_t row = area.top >> tileShift_; row <= bottom; ++row) {
        dirtyTiles_[static_cast<std::size_t>(row)] |= columns;
    }
}

void PixelCanvas::TakeDirtyAreas(std::vector<PixelRect>& areas) {
    areas.clear();
    Flush();
    if (!dirty_) return;
    dirty_ = false;
    const PixelRect whole = dirtyRect_;
    const std::int32_t size = std::int32_t{1} << tileShift_;
    for (std::int32_t row = 0; row < TileGrid; ++row) {
        const TileRow tiles = dirtyTiles_[static_cast<std::size_t>(row)];
        if (tiles == 0) continue;
        for (std::int32_t column = 0; column < TileGrid;) {
            if ((tiles >> column & 1U) == 0) {
                ++column;
                continue;
            }
            const std::int32_t start = column;
            while (column < TileGrid && (tiles >> column & 1U) != 0) ++column;
            // A run of tiles, cut to the dirty area; joined with the run just above if it is
            // the same.
            const PixelRect run{std::max(whole.left, start * size), std::max(whole.top, row * size),
                                std::min(whole.right, column * size),
                                std::min(whole.bottom, (row + 1) * size)};
            if (run.Empty()) continue;
            auto above = std::find_if(areas.begin(), areas.end(), [&run](const PixelRect& a) {
                return a.left == run.left && a.right == run.right && a.bottom == run.top;
            });
            if (above != areas.end()) {
                above->bottom = run.bottom;
            } else {
                areas.push_back(run);
            }
        }
    }
    dirtyTiles_.fill(0);
}

PixelRect PixelCanvas::Clamped(std::int64_t left, std::int64_t top, std::int64_t right,
                               std::int64_t bottom) const {
    return {ClampTo(left, 0, buffer_.width), ClampTo(top, 0, buffer_.height),
            ClampTo(right, 0, buffer_.width), ClampTo(bottom, 0, buffer_.height)};
}

void PixelCanvas::MarkDirty(std::int64_t left, std::int64_t top, std::int64_t right,
                            std::int64_t bottom) {
    MarkDirty(Clamped(left, top, right, bottom));
}

void PixelCanvas::MarkDirty(const PixelRect& area) {
    if (area.Empty()) return;
    MarkTiles(area);
    if (dirty_) {
        dirtyRect_ = {std::min(dirtyRect_.left, area.left), std::min(dirtyRect_.top, area.top),
                      std::max(dirtyRect_.right, area.right),
                      std::max(dirtyRect_.bottom, area.bottom)};
        return;
    }
    dirty_ = true;
    dirtyRect_ = area;
    Dirtied();
}

void PixelCanvas::ForgetCells() {
    if (!anyShown_) return;
    shown_.fill(0);
    wanted_.fill(0);
    wantedKeys_.fill(0);
    anyShown_ = false;
}

void PixelCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    penAt_ = {x, y};
    penCell_ = -1;
}

void PixelCanvas::LineTo(std::int32_t x, std::int32_t y) {
    Flush();
    ForgetCells();
    if (penCell_ >= 0) {
        penAt_ = CellPolygon(penCell_ / RowCountWithHidden, penCell_ % RowCountWithHidden)[0];
        penCell_ = -1;
    }
    const BufferPoint from = ToBufferPoint(penAt_, buffer_.ratio);
    const BufferPoint to = ToBufferPoint({x, y}, buffer_.ratio);
    MarkDirty(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + pen_,
              std::max(from.y, to.y) + pen_);
    if (buffer_.pixels != nullptr) PlotLine(buffer_, pen_, from, to, penColor_, shortcuts_);
    penAt_ = {x, y};
}

namespace {
std::uint32_t Pack(Rgb color) {
    return 0xff000000U | static_cast<std::uint32_t>(color.red) << 16 |
           static_cast<std::uint32_t>(color.green) << 8 | color.blue;
}
}  // namespace

void PixelCanvas::SetBrushColor(Rgb color) { brush_ = color; }

void PixelCanvas::SetPenColor(Rgb color) {
    if (Pack(color) == penColor_) return;
    // The cells held back show their outlines in the pen they were filled with.
    Flush();
    penColor_ = Pack(color);
    ForgetCells();
    cellStamps_.ForgetColors();
}

void PixelCanvas::Polygon(std::span<const Point> points) {
    if (points.empty()) return;
    Flush();
    ForgetCells();
    std::vector<BufferPoint> corners;
    corners.reserve(points.size());
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
    std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
    for (const Point& p : points) {
        const BufferPoint c = ToBufferPoint(p, buffer_.ratio);
        corners.push_back(c);
        left = std::min(left, c.x);
        top = std::min(top, c.y);
        right = std::max(right, c.x + pen_);
        bottom = std::max(bottom, c.y + pen_);
    }
    MarkDirty(left, top, right, bottom);
    if (buffer_.pixels != nullptr) {
        std::vector<std::int64_t> starts;
        DrawPolygon(buffer_, pen_, corners, Pack(brush_), penColor_, shortcuts_, starts);
    }
    penAt_ = points.front();
    penCell_ = -1;
}

void PixelCanvas::FillCell(std::int32_t column, std::int32_t row, Rgb brush) {
    // Nearly every call of a generation ends at the comparison below: the way there is short,
    // and all else is in FillChangedCell.
    brush_ = brush;
    if (ready_ && IsVisibleCell(column, row)) {
        const std::int32_t index = CellOrderIndex(column, row);
        penCell_ = index;
        if (wantedKeys_[static_cast<std::size_t>(index)] == CellKey(brush)) return;
    }
    FillChangedCell(column, row, brush);
}

// Kept out of FillCell, whose way to a skipped cell then needs no stack frame.
[[gnu::noinline]] void PixelCanvas::FillChangedCell(std::int32_t column, std::int32_t row,
                                                    Rgb brush) {
    if (!shortcuts_ || !IsVisibleCell(column, row) || buffer_.pixels == nullptr) {
        Flush();
        Canvas::FillCell(column, row, brush);
        return;
    }
    const std::int32_t index = CellOrderIndex(column, row);
    penCell_ = index;
    const std::uint32_t packed = Pack(brush);
    std::uint8_t brushIndex = 0;
    for (std::size_t k = 0; k < brushCount_; ++k) {
        if (brushes_[k] == packed) {
            brushIndex = static_cast<std::uint8_t>(k + 1);
            break;
        }
    }
    if (brushIndex == 0) brushIndex = AddBrush(packed);
    if (!prepared_) PrepareCells();
    ready_ = true;
    std::uint8_t& wanted = wanted_[static_cast<std::size_t>(index)];
    if (wanted == brushIndex) return;
    wanted = brushIndex;
    wantedKeys_[static_cast<std::size_t>(index)] = CellKey(brush);
    pending_[static_cast<std::size_t>(index) / 64] |= std::uint64_t{1} << (index % 64);
    if (anyPending_) return;
    anyPending_ = true;
    CellsPending(kept_[static_cast<std::size_t>(index)].area);
}

std::uint8_t PixelCanvas::AddBrush(std::uint32_t brush) {
    if (brushCount_ == brushes_.size()) {
        Flush();
        ForgetCells();
        brushCount_ = 0;
        cellStamps_.ForgetColors();
    }
    brushes_[brushCount_++] = brush;
    return static_cast<std::uint8_t>(brushCount_);
}

// Inline: every cell drawn whole asks for its stamp's pixels, made long ago.
inline const std::uint32_t* PixelCanvas::StampPixels(Stamp& stamp, std::uint8_t brushIndex) {
    if (brushIndex < stamp.colors.size() && !stamp.colors[brushIndex].empty()) [[likely]] {
        return stamp.colors[brushIndex].data();
    }
    if (stamp.colors.size() <= brushIndex) stamp.colors.resize(brushIndex + 1U);
    std::vector<std::uint32_t>& pixels = stamp.colors[brushIndex];
    if (pixels.empty()) {
        const std::uint32_t brush = brushes_[brushIndex - 1U];
        pixels.resize(stamp.pen.size());
        for (std::size_t k = 0; k < stamp.pen.size(); ++k) {
            pixels[k] = stamp.pen[k] ? penColor_ : brush;
        }
    }
    return pixels.data();
}

// Rounds every visible cell's corners, makes a stamp per shape and a cover per later neighbour.
void PixelCanvas::PrepareCells() {
    prepared_ = true;
    kept_.assign(CellOrderCount, KeptCell{});
    for (std::int32_t column = 0; column < ColumnCount; ++column) {
        for (std::int32_t row = 0; row < RowCountWithHidden; ++row) {
            if (!IsVisibleCell(column, row)) continue;
            const auto corners = CellPolygon(column, row);
            KeptCell& cell = kept_[static_cast<std::size_t>(CellOrderIndex(column, row))];
            cell.x = ToBuffer(corners[0].x, buffer_.ratio);
            cell.y = ToBuffer(corners[0].y, buffer_.ratio);
            std::array<std::int64_t, 12> shape{};
            for (std::size_t k = 0; k < corners.size(); ++k) {
                shape[2 * k] = ToBuffer(corners[k].x, buffer_.ratio) - cell.x;
                shape[2 * k + 1] = ToBuffer(corners[k].y, buffer_.ratio) - cell.y;
            }
            cell.stamp = cellStamps_.Find(shape);
            const Stamp& stamp = cellStamps_[cell.stamp];
            cell.inside = cell.x + stamp.left >= 0 && cell.x + stamp.right <= buffer_.width &&
                          cell.y + stamp.top >= 0 && cell.y + stamp.bottom <= buffer_.height;
            cell.area = Clamped(cell.x + stamp.left, cell.y + stamp.top, cell.x + stamp.right,
                                cell.y + stamp.bottom);
        }
    }
    // Later neighbours lie at most one column right and three rows up or down.
    for (std::int32_t column = 0; column < ColumnCount; ++column) {
        for (std::int32_t row = 0; row < RowCountWithHidden; ++row) {
            if (!IsVisibleCell(column, row)) continue;
            KeptCell& cell = kept_[static_cast<std::size_t>(CellOrderIndex(column, row))];
            cell.repairBegin = static_cast<std::uint32_t>(repairs_.size());
            for (std::int32_t dc = 0; dc <= 1; ++dc) {
                for (std::int32_t dr = -3; dr <= 3; ++dr) {
                    if (dc == 0 && dr <= 0) continue;
                    if (!IsVisibleCell(column + dc, row + dr)) continue;
                    const std::int32_t other = CellOrderIndex(column + dc, row + dr);
                    const KeptCell& neighbour = kept_[static_cast<std::size_t>(other)];
                    const std::int32_t cover = cellStamps_.FindCover(
                        cell.stamp, neighbour.stamp, neighbour.x - cell.x, neighbour.y - cell.y);
                    if (cover >= 0) repairs_.push_back({other, cover});
                }
            }
            cell.repairEnd = static_cast<std::uint32_t>(repairs_.size());
        }
    }
}

void PixelCanvas::DrawKeptCell(std::int32_t index, std::uint8_t brushIndex) {
    const KeptCell& cell = kept_[static_cast<std::size_t>(index)];
    Stamp& stamp = cellStamps_[cell.stamp];
    MarkDirty(cell.area);
    std::uint8_t& shown = shown_[static_cast<std::size_t>(index)];
    // A cell that shows a brush shows its outline too, and its later neighbours' pictures over
    // it: another brush changes its brush pixels alone.
    const bool whole = shown == 0;
    if (whole) {
        WritePieces(buffer_, stamp.pieces, cell.x, cell.y, cell.inside,
                    StampPixels(stamp, brushIndex));
    } else {
        FillPieces(buffer_, stamp.interior, cell.x, cell.y, cell.inside, brushes_[brushIndex - 1U]);
    }
    shown = brushIndex;
    anyShown_ = true;
    for (std::uint32_t k = cell.repairBegin; k < cell.repairEnd; ++k) {
        const auto [other, coverIndex] = repairs_[k];
        const std::uint8_t neighbourShown = shown_[static_cast<std::size_t>(other)];
        if (neighbourShown == 0) continue;
        const Cover& cover = cellStamps_.CoverAt(coverIndex);
        const std::span<const StampPiece> pieces = cover.pieces;
        FillPieces(buffer_, pieces.first(cover.brushBegin), cell.x, cell.y, cell.inside, penColor_);
        // The neighbour draws its brush pixels again itself, but not its pen.
        if (DrawnLaterInFlush(other)) continue;
        FillPieces(buffer_,
                   pieces.subspan(cover.brushBegin,
                                  (whole ? pieces.size() : cover.interiorEnd) - cover.brushBegin),
                   cell.x, cell.y, cell.inside, brushes_[neighbourShown - 1U]);
    }
}

}  // namespace hexlife

// How the canvas draws.
//
// The general path is plain: a line is Bresenham's walk between the buffer pixels of its ends,
// with a pen-sized square at every step; a polygon is a scan-line fill in exact integer
// arithmetic (in half pixels, so that the corners moved to the pen's middle stay whole
// numbers), then its outline. Both depend on their corners' buffer pixels alone and give the
// same pixels for any whole-pixel shift of them, which is what the shortcuts build on.
//
// The field redraws its 1034 cells after every generation, so a cell is not scan-converted
// each time. Each visible cell's corners are rounded to buffer pixels once per Attach; at a
// fractional ratio the cells do not all come out the same shape (at 1.25 a column is 18.75
// pixels wide, so their corners fall on four patterns), and each shape is drawn once through
// the general path into a scratch buffer, its rows of pixels (a stamp) then copied into place.
//
// Neighbouring cells share their outlines, and where two outlines run a pixel apart the cell
// drawn later shows: a full paint's picture is that of the cell order (view/fieldpaint.h). The
// canvas keeps the cells in that order. Per cell it remembers the brush its picture shows (one
// byte: an index into the brushes seen), and per cell the pieces of its later neighbours'
// pictures that lie on its own and differ from it (a cover, worked out once per pair of shapes
// and shift). A newly drawn cell is copied into place and its later neighbours' covers are put
// back on top. A cell that shows one brush and gets another keeps its outline and what its later
// neighbours put over it, so only its brush pixels are filled, and the covers only where they
// lie on those; a cell drawn again in the brush it shows is skipped by comparing the byte. The
// picture after any sequence of cells is then the one a full paint of the same colours gives,
// and a generation costs only the cells that changed. Any other drawing, or a new buffer, makes
// the canvas forget the cells.
#include "view/pixelcanvas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/board.h"
#include "view/linewalk.h"

namespace hexlife {

namespace {

// The pen a cell's stamp is drawn with, to tell its pen pixels from its brush pixels.
constexpr std::uint32_t StampPen = 0xff000000;
constexpr std::uint32_t StampBrush = 0xffffffff;  // any opaque colour but the stamp's pen

__extension__ typedef __int128 Wide;

struct BufferPoint {
    std::int64_t x;
    std::int64_t y;
};

// Floor and ceiling of a / b for b > 0.
Wide FloorDiv(Wide a, Wide b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

std::int32_t ClampTo(std::int64_t v, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, low, high));
}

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

// Fills the buffer pixels whose centres lie inside the polygon through the corners moved by
// half a pen less one pixel (the middle of the pen's square); a centre on a left or top edge
// is inside, one on a right or bottom edge is not. Worked in half pixels: corner 2c + pen - 1,
// pixel centre 2p + 1.
void FillPolygon(const PixelBuffer& buffer, std::int32_t pen, std::span<const BufferPoint> corners,
                 std::uint32_t color, std::vector<std::int64_t>& starts) {
    if (corners.empty()) return;
    Wide top = std::numeric_limits<std::int64_t>::max();
    Wide bottom = std::numeric_limits<std::int64_t>::min();
    for (const BufferPoint& c : corners) {
        top = std::min<Wide>(top, 2 * static_cast<Wide>(c.y) + pen - 1);
        bottom = std::max<Wide>(bottom, 2 * static_cast<Wide>(c.y) + pen - 1);
    }
    // Rows whose centre 2y + 1 lies in [top, bottom).
    const std::int32_t firstRow =
        static_cast<std::int32_t>(std::clamp<Wide>(CeilDiv(top - 1, 2), 0, buffer.height));
    const std::int32_t endRow =
        static_cast<std::int32_t>(std::clamp<Wide>(CeilDiv(bottom - 1, 2), 0, buffer.height));
    for (std::int32_t row = firstRow; row < endRow; ++row) {
        const Wide cy = 2 * static_cast<Wide>(row) + 1;
        starts.clear();
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const BufferPoint& a = corners[k];
            const BufferPoint& b = corners[(k + 1) % corners.size()];
            const Wide y0 = 2 * static_cast<Wide>(a.y) + pen - 1;
            const Wide y1 = 2 * static_cast<Wide>(b.y) + pen - 1;
            if (!((y0 <= cy && cy < y1) || (y1 <= cy && cy < y0))) continue;
            const Wide x0 = 2 * static_cast<Wide>(a.x) + pen - 1;
            const Wide x1 = 2 * static_cast<Wide>(b.x) + pen - 1;
            // The crossing is x0 + (cy - y0)(x1 - x0) / (y1 - y0) half pixels; the first pixel
            // at or right of it has 2p + 1 >= crossing.
            Wide num = (cy - y0) * (x1 - x0);
            Wide den = y1 - y0;
            if (den < 0) {
                num = -num;
                den = -den;
            }
            const Wide first = CeilDiv((x0 - 1) * den + num, 2 * den);
            starts.push_back(static_cast<std::int64_t>(
                std::clamp<Wide>(first, std::numeric_limits<std::int64_t>::min() / 2,
                                 std::numeric_limits<std::int64_t>::max() / 2)));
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

void DrawPolygon(const PixelBuffer& buffer, std::int32_t pen, std::span<const BufferPoint> corners,
                 std::uint32_t brush, std::uint32_t penColor, bool shortcuts,
                 std::vector<std::int64_t>& starts) {
    FillPolygon(buffer, pen, corners, brush, starts);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        PlotLine(buffer, pen, corners[k], corners[(k + 1) % corners.size()], penColor, shortcuts);
    }
}

}  // namespace

std::int32_t PenWidth(double ratio) {
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(ratio - 0.5)));
}

std::int64_t ToBuffer(std::int64_t v, double ratio) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) * ratio + 0.5));
}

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

namespace {
// Appends the runs of pixels x in [begin, end) of row y for which in(x) holds, as pieces of one
// colour with no offset yet.
template <typename In>
void AddRuns(std::vector<StampPiece>& runs, std::int32_t y, std::int32_t begin, std::int32_t end,
             In in) {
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

struct PixelCanvas::Stamp {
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
struct PixelCanvas::Cover {
    std::uint16_t stamp;
    std::uint16_t neighbourStamp;
    std::int64_t shiftX;
    std::int64_t shiftY;
    std::vector<StampPiece> pieces;
    std::uint32_t brushBegin = 0;   // the first run in the neighbour's brush
    std::uint32_t interiorEnd = 0;  // the end of the runs on the cell's brush
};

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
PixelCanvas::~PixelCanvas() = default;

void PixelCanvas::Attach(const PixelBuffer& buffer) {
    buffer_ = buffer;
    if (buffer_.pixels == nullptr) buffer_.width = buffer_.height = 0;
    pen_ = PenWidth(buffer_.ratio);
    ChooseTiles();
    dirtyTiles_.fill(0);
    prepared_ = false;
    ready_ = false;
    stamps_.clear();
    covers_.clear();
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

void PixelCanvas::SetShortcuts(bool enabled) {
    Flush();
    shortcuts_ = enabled;
    ready_ = false;
    ForgetCells();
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

PixelRect PixelCanvas::TakeDirty() {
    Flush();
    if (!dirty_) return {};
    dirty_ = false;
    dirtyTiles_.fill(0);
    return dirtyRect_;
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
    const BufferPoint from{ToBuffer(penAt_.x, buffer_.ratio), ToBuffer(penAt_.y, buffer_.ratio)};
    const BufferPoint to{ToBuffer(x, buffer_.ratio), ToBuffer(y, buffer_.ratio)};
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
    for (Stamp& stamp : stamps_) stamp.colors.clear();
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
        const BufferPoint c{ToBuffer(p.x, buffer_.ratio), ToBuffer(p.y, buffer_.ratio)};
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
        for (Stamp& stamp : stamps_) stamp.colors.clear();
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
    std::vector<std::int64_t> starts;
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
            auto same = std::find_if(stamps_.begin(), stamps_.end(),
                                     [&shape](const Stamp& s) { return s.shape == shape; });
            if (same == stamps_.end()) {
                stamps_.push_back(MakeStamp(shape, starts));
                same = stamps_.end() - 1;
            }
            cell.stamp = static_cast<std::uint16_t>(same - stamps_.begin());
            const Stamp& stamp = *same;
            cell.inside = cell.x + stamp.left >= 0 && cell.x + stamp.right <= buffer_.width &&
                          cell.y + stamp.top >= 0 && cell.y + stamp.bottom <= buffer_.height;
            cell.area = Clamped(cell.x + stamp.left, cell.y + stamp.top, cell.x + stamp.right,
                                cell.y + stamp.bottom);
        }
    }
    for (Stamp& stamp : stamps_) {
        for (auto* pieces : {&stamp.pieces, &stamp.interior}) {
            for (StampPiece& piece : *pieces) piece.offset = piece.dy * buffer_.stride + piece.dx;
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
                    const std::int32_t cover = FindCover(
                        cell.stamp, neighbour.stamp, neighbour.x - cell.x, neighbour.y - cell.y);
                    if (cover >= 0) repairs_.push_back({other, cover});
                }
            }
            cell.repairEnd = static_cast<std::uint32_t>(repairs_.size());
        }
    }
}

// Draws the shape through the general path into a transparent scratch buffer with room around
// it, so that nothing is clipped, and keeps the rows of pixels it drew.
PixelCanvas::Stamp PixelCanvas::MakeStamp(const std::array<std::int64_t, 12>& shape,
                                          std::vector<std::int64_t>& starts) const {
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        left = std::min(left, shape[2 * k]);
        right = std::max(right, shape[2 * k]);
        top = std::min(top, shape[2 * k + 1]);
        bottom = std::max(bottom, shape[2 * k + 1]);
    }
    const std::int64_t originX = 1 - left;
    const std::int64_t originY = 1 - top;
    std::array<BufferPoint, 6> placed{};
    for (std::size_t k = 0; k < 6; ++k) {
        placed[k] = {shape[2 * k] + originX, shape[2 * k + 1] + originY};
    }
    const auto width = static_cast<std::int32_t>(right - left + pen_ + 2);
    const auto height = static_cast<std::int32_t>(bottom - top + pen_ + 2);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    const PixelBuffer scratch{pixels.data(), width, height, width, buffer_.ratio};
    DrawPolygon(scratch, pen_, placed, StampBrush, StampPen, false, starts);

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
            stamp.pieces.push_back({static_cast<std::int32_t>(y - originY),
                                    static_cast<std::int32_t>(start - originX), x - start,
                                    static_cast<std::int32_t>(stamp.pen.size()) - (x - start), 0});
        }
    }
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
    for (std::int32_t y = stamp.top; y < stamp.bottom; ++y) {
        AddRuns(stamp.interior, y, stamp.left, stamp.right,
                [&stamp, y](std::int32_t x) { return stamp.Kind(x, y) == 1; });
    }
    return stamp;
}

// The cover of a neighbour with stamp neighbourStamp whose origin lies (shiftX, shiftY) from
// that of a cell with stamp stamp: made on first use; -1 if their pictures do not differ
// anywhere they meet.
std::int32_t PixelCanvas::FindCover(std::uint16_t stamp, std::uint16_t neighbourStamp,
                                    std::int64_t shiftX, std::int64_t shiftY) {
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
        if (g == 1) cover.brushBegin = static_cast<std::uint32_t>(cover.pieces.size());
        if (g == 2) cover.interiorEnd = static_cast<std::uint32_t>(cover.pieces.size());
        cover.pieces.insert(cover.pieces.end(), groups[g].begin(), groups[g].end());
    }
    for (StampPiece& piece : cover.pieces) piece.offset = piece.dy * buffer_.stride + piece.dx;
    covers_.push_back(std::move(cover));
    return covers_.back().pieces.empty() ? -1 : static_cast<std::int32_t>(covers_.size() - 1);
}

namespace {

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

}  // namespace

void PixelCanvas::DrawKeptCell(std::int32_t index, std::uint8_t brushIndex) {
    const KeptCell& cell = kept_[static_cast<std::size_t>(index)];
    Stamp& stamp = stamps_[cell.stamp];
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
        const Cover& cover = covers_[static_cast<std::size_t>(coverIndex)];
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

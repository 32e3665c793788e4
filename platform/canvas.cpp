#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace hexlife {

namespace {
constexpr QRgb PenColor = 0xff000000;  // the default pen: solid black
constexpr QRgb StampBrush = 0xffffffff;  // any opaque colour but the pen's
}

void ImageCanvas::Attach(QImage* image, std::int32_t scale) {
    image_ = image;
    scale_ = std::max(1, scale);
}

void ImageCanvas::MoveTo(std::int32_t x, std::int32_t y) { pen_ = {x, y}; }

void ImageCanvas::LineTo(std::int32_t x, std::int32_t y) {
    PlotLine(pen_, {x, y}, PenColor);
    pen_ = {x, y};
}

void ImageCanvas::SetBrushColor(const QColor& color) { brush_ = color.rgb() | 0xff000000; }

void ImageCanvas::Polygon(std::span<const Point> points) {
    if (points.empty() || image_ == nullptr) return;
    if (cellStamps_ && IsCellShape(points)) {
        Stamp(points.front());
        pen_ = points.front();
        return;
    }
    FillPolygon(points, brush_);
    for (std::size_t k = 0; k < points.size(); ++k) {
        PlotLine(points[k], points[(k + 1) % points.size()], PenColor);
    }
    pen_ = points.front();
}

bool ImageCanvas::IsCellShape(std::span<const Point> points) {
    static const std::array<Point, 6> cell = CellPolygon(0, 0);
    if (points.size() != cell.size()) return false;
    const Point& p0 = points.front();
    for (std::size_t k = 1; k < cell.size(); ++k) {
        if (points[k].x - p0.x != cell[k].x - cell[0].x ||
            points[k].y - p0.y != cell[k].y - cell[0].y) {
            return false;
        }
    }
    return true;
}

// Draws the cell through the general path into a transparent scratch image, with room around
// it so that nothing is clipped, and keeps the rows of pixels it touched.
void ImageCanvas::MakeStamp() {
    const std::array<Point, 6> cell = CellPolygon(0, 0);
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    for (const Point& p : cell) {
        left = std::min(left, p.x - cell[0].x);
        right = std::max(right, p.x - cell[0].x);
        top = std::min(top, p.y - cell[0].y);
        bottom = std::max(bottom, p.y - cell[0].y);
    }
    const Point origin{1 - left, 1 - top};
    std::array<Point, 6> placed{};
    for (std::size_t k = 0; k < cell.size(); ++k) {
        placed[k] = {cell[k].x - cell[0].x + origin.x, cell[k].y - cell[0].y + origin.y};
    }
    QImage scratch((right - left + 3) * scale_, (bottom - top + 3) * scale_,
                   QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    ImageCanvas general;
    general.SetCellStamps(false);
    general.Attach(&scratch, scale_);
    general.brush_ = StampBrush;
    general.Polygon(placed);

    stampPieces_.clear();
    stampOutline_.clear();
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
            stampPieces_.push_back({y - origin.y * scale_, start - origin.x * scale_, x - start,
                                    static_cast<std::int32_t>(stampOutline_.size()) -
                                        (x - start)});
        }
    }
    for (StampColors& colors : stampColors_) colors.pixels.clear();
    stampScale_ = scale_;
}

const std::vector<QRgb>& ImageCanvas::StampPixels() {
    for (const StampColors& colors : stampColors_) {
        if (!colors.pixels.empty() && colors.brush == brush_) return colors.pixels;
    }
    StampColors& colors = stampColors_[nextStampColors_];
    nextStampColors_ = (nextStampColors_ + 1) % stampColors_.size();
    colors.brush = brush_;
    colors.pixels.resize(stampOutline_.size());
    for (std::size_t k = 0; k < stampOutline_.size(); ++k) {
        colors.pixels[k] = stampOutline_[k] ? PenColor : brush_;
    }
    return colors.pixels;
}

void ImageCanvas::Stamp(Point origin) {
    if (stampScale_ != scale_) MakeStamp();
    const std::vector<QRgb>& pixels = StampPixels();
    const std::int64_t width = image_->width();
    const std::int64_t height = image_->height();
    const std::int64_t originX = static_cast<std::int64_t>(origin.x) * scale_;
    const std::int64_t originY = static_cast<std::int64_t>(origin.y) * scale_;
    uchar* bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    for (const StampPiece& piece : stampPieces_) {
        const std::int64_t y = originY + piece.y;
        if (y < 0 || y >= height) continue;
        const std::int64_t x0 = originX + piece.x;
        const std::int64_t from = std::max<std::int64_t>(0, x0);
        const std::int64_t to = std::min(width, x0 + piece.length);
        if (from >= to) continue;
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        std::memcpy(line + from, pixels.data() + piece.first + (from - x0),
                    static_cast<std::size_t>(to - from) * sizeof(QRgb));
    }
}

void ImageCanvas::FillBlock(std::int32_t x, std::int32_t y, QRgb color) {
    const std::int32_t width = image_->width();
    const std::int32_t height = image_->height();
    const std::int32_t x0 = std::max(0, x);
    const std::int32_t x1 = std::min(width, x + scale_);
    if (x0 >= x1) return;
    for (std::int32_t row = std::max(0, y); row < std::min(height, y + scale_); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image_->scanLine(row));
        std::fill(line + x0, line + x1, color);
    }
}

// Bresenham in image pixels from scale * from to scale * to with a scale x scale brush; the
// last box pixel is left out, as the next segment of an outline starts there.
void ImageCanvas::PlotLine(Point from, Point to, QRgb color) {
    if (image_ == nullptr) return;
    std::int64_t x = static_cast<std::int64_t>(from.x) * scale_;
    std::int64_t y = static_cast<std::int64_t>(from.y) * scale_;
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(to.x - from.x) * scale_);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(to.y - from.y) * scale_);
    const std::int64_t sx = to.x >= from.x ? 1 : -1;
    const std::int64_t sy = to.y >= from.y ? 1 : -1;
    const std::int64_t steps = std::max(dx, dy);
    // A line far outside the image still ends; stop once it cannot come back.
    const std::int64_t plotted = steps - scale_ + 1;
    std::int64_t err = (dx > dy ? dx : -dy) / 2;
    for (std::int64_t k = 0; k < plotted; ++k) {
        FillBlock(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), color);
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

// Scan-line fill of image pixels whose centres lie inside the polygon (left and top edges
// included). The outline is centred on the polygon's edges, so the vertices move by half the
// line width.
void ImageCanvas::FillPolygon(std::span<const Point> points, QRgb color) {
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
    const std::int32_t width = image_->width();
    const std::int32_t height = image_->height();
    const auto firstRow = static_cast<std::int32_t>(std::max(0.0, std::ceil(top - 0.5)));
    const auto endRow = static_cast<std::int32_t>(
        std::min(static_cast<double>(height), std::ceil(bottom - 0.5)));
    std::vector<double> crossings;
    for (std::int32_t row = firstRow; row < endRow; ++row) {
        const double cy = row + 0.5;
        crossings.clear();
        for (std::size_t k = 0; k < v.size(); ++k) {
            const auto [x0, y0] = v[k];
            const auto [x1, y1] = v[(k + 1) % v.size()];
            if ((y0 <= cy && cy < y1) || (y1 <= cy && cy < y0)) {
                crossings.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        auto* line = reinterpret_cast<QRgb*>(image_->scanLine(row));
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const auto from = static_cast<std::int32_t>(
                std::max(0.0, std::ceil(crossings[k] - 0.5)));
            const auto to = static_cast<std::int32_t>(
                std::min(static_cast<double>(width), std::ceil(crossings[k + 1] - 0.5)));
            if (from < to) std::fill(line + from, line + to, color);
        }
    }
}

}  // namespace hexlife

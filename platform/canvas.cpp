#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace hexlife {

namespace {
constexpr QRgb PenColor = 0xff000000;  // the default pen: solid black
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
    FillPolygon(points, brush_);
    for (std::size_t k = 0; k < points.size(); ++k) {
        PlotLine(points[k], points[(k + 1) % points.size()], PenColor);
    }
    pen_ = points.front();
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

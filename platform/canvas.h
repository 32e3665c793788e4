#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <span>

#include "view/geometry.h"

namespace hexlife {

// The drawing surface of a paint box: a pen that moves and draws 1-pixel black lines, and
// filled, outlined polygons in the brush colour. Coordinates are the box's own pixels.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // Draws from the pen position to (x, y), leaving out the end pixel, and moves the pen there.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // Fills the closed polygon with the brush and outlines it with the pen.
    virtual void Polygon(std::span<const Point> points) = 0;
    virtual void SetBrushColor(const QColor& color) = 0;
};

// A canvas that draws straight into an image of scale x the box's size (the device pixel
// ratio, rounded to a whole number): lines are one box pixel wide, that is scale image pixels.
class ImageCanvas final : public Canvas {
public:
    // The image must be Format_RGB32 or Format_ARGB32_Premultiplied and outlive its use here.
    void Attach(QImage* image, std::int32_t scale);

    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Polygon(std::span<const Point> points) override;
    void SetBrushColor(const QColor& color) override;

private:
    void PlotLine(Point from, Point to, QRgb color);
    void FillBlock(std::int32_t x, std::int32_t y, QRgb color);
    void FillPolygon(std::span<const Point> points, QRgb color);

    QImage* image_ = nullptr;
    std::int32_t scale_ = 1;
    Point pen_{0, 0};
    QRgb brush_ = qRgb(255, 255, 255);
};

}  // namespace hexlife

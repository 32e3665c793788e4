#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "view/canvas.h"
#include "view/geometry.h"

namespace hexlife {

inline Rgb ToRgb(const QColor& color) {
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue())};
}
inline QColor ToQColor(Rgb color) { return QColor(color.red, color.green, color.blue); }

// A canvas that draws straight into an image of scale x the box's size (the device pixel
// ratio, rounded to a whole number): lines are one box pixel wide, that is scale image pixels.
//
// The field redraws its 1034 cells after every generation, so a polygon that has the shape of a
// cell is not scan-converted each time: the cell is drawn once per scale through the general
// path into a scratch image, and its rows of pixels are then copied into place. The pixels are
// the same either way, since the general path gives the same pixels for any whole-pixel shift
// of a polygon. Lines whose every pixel lies inside the image skip the clipping.
class ImageCanvas final : public Canvas {
  public:
    ImageCanvas();

    // The image must be Format_RGB32 or Format_ARGB32_Premultiplied and outlive its use here;
    // attach it again after giving it a new size.
    void Attach(QImage* image, std::int32_t scale);

    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Polygon(std::span<const Point> points) override;
    void SetBrushColor(Rgb color) override;

    // With false, cells are scan-converted like any polygon and lines are plotted block by
    // block with clipping everywhere: the plain path, to compare the shortcuts with.
    void SetShortcuts(bool enabled) { shortcuts_ = enabled; }

    // Called by the first drawing operation after TakeTouched (or ever), so that the owner can
    // schedule one screen update for all that is drawn until then.
    std::function<void()> OnTouched;
    // The box pixels that lines and polygons went over since the last call; empty if none.
    QRect TakeTouched();

  private:
    // One row piece of the pre-drawn cell: image pixels [x, x + length) of row y, relative to
    // the image pixel of the polygon's first corner; its colours start at pixels[first].
    struct StampPiece {
        std::int32_t y;
        std::int32_t x;
        std::int32_t length;
        std::int32_t first;
        qsizetype offset;  // y * the image's line stride + x
    };
    // The pre-drawn cell's pixels for one brush colour.
    struct StampColors {
        QRgb brush;
        std::vector<QRgb> pixels;
    };

    void Touch(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void PlotLine(Point from, Point to, QRgb color);
    void FillBlock(std::int32_t x, std::int32_t y, QRgb color);
    void FillPolygon(std::span<const Point> points, QRgb color);
    bool IsCellShape(std::span<const Point> points) const;
    void MakeStamp();
    void PlaceStampPieces();
    const QRgb* StampPixels();
    void Stamp(Point origin);

    QImage* image_ = nullptr;
    std::int32_t scale_ = 1;
    // The attached image's size and line stride in pixels.
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    qsizetype stride_ = 0;
    Point pen_{0, 0};
    QRgb brush_ = qRgb(255, 255, 255);
    bool shortcuts_ = true;

    // Bounds of what was drawn since TakeTouched, in box pixels, ends included.
    bool touched_ = false;
    std::int32_t touchedLeft_ = 0, touchedTop_ = 0, touchedRight_ = 0, touchedBottom_ = 0;

    std::array<Point, 6> cellShape_;  // the corners of a cell, relative to its first
    Point cellMin_{0, 0};             // the cell's bounds, relative to its first corner
    Point cellMax_{0, 0};
    std::int32_t stampScale_ = 0;  // the scale the stamp was made for; 0: none yet
    std::vector<StampPiece> stampPieces_;
    std::vector<bool> stampOutline_;  // per stamp pixel: pen (true) or brush
    // The stamp's extent in image pixels around its origin: [left, right) x [top, bottom).
    std::int32_t stampLeft_ = 0, stampRight_ = 0, stampTop_ = 0, stampBottom_ = 0;
    qsizetype stampStride_ = 0;  // the stride the pieces' offsets were worked out for
    // The field alternates two brushes; a few colours are kept so that neither is rebuilt.
    std::array<StampColors, 4> stampColors_;
    std::size_t nextStampColors_ = 0;
    const QRgb* brushPixels_ = nullptr;  // the stamp colours of brush_, once looked up
};

}  // namespace hexlife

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
//
// A cell-shaped polygon at the place of a board cell is that cell. Neighbouring cells share
// their outlines, and where the two outlines run a pixel apart the cell drawn last decides, so
// a full paint's picture depends on its order (columns, then rows). The canvas keeps the cells
// in that order: it remembers the brush each cell was last drawn in, puts the parts of the
// later neighbours that a newly drawn cell covers back on top, and skips a cell drawn again in
// the brush it already shows. The picture after any sequence of cells is then the one a full
// paint from the same colours gives, and a generation costs only the cells that changed. Any
// other drawing (lines, other polygons) and a new image make the canvas forget the cells.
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
    // Row pieces with their extent around the origin: [left, right) x [top, bottom).
    struct StampPieces {
        std::vector<StampPiece> pieces;
        std::int32_t left = 0, right = 0, top = 0, bottom = 0;
        qsizetype stride = 0;  // the stride the pieces' offsets were worked out for
    };
    // A later neighbour of a cell (dc columns and dr rows away, for one column parity), and
    // the pieces of its picture that lie on the cell's, relative to the cell's origin.
    struct LaterNeighbour {
        std::int32_t dc;
        std::int32_t dr;
        StampPieces over;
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
    void FindLaterNeighbours();
    void PlacePieces(StampPieces& pieces);
    const QRgb* StampPixels(QRgb brush);
    void WritePieces(StampPieces& pieces, QRgb* bits, std::int64_t x, std::int64_t y, bool inside,
                     const QRgb* pixels);
    void DrawCellShape(Point origin);
    // The board cell whose first corner is at origin, as its index in drawing order; -1: none.
    std::int32_t CellAtOrigin(Point origin) const;
    void ForgetCells();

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
    StampPieces stamp_;
    std::vector<bool> stampOutline_;  // per stamp pixel: pen (true) or brush
    // The field alternates two brushes; a few colours are kept so that neither is rebuilt.
    std::array<StampColors, 4> stampColors_;
    std::size_t nextStampColors_ = 0;
    // The later neighbours whose pictures overlap a cell's, for even and for odd columns.
    std::array<std::vector<LaterNeighbour>, 2> laterNeighbours_;

    // Where the board's cells have their first corners: column c at x = cellX0_ + c * dx, row r
    // at y = cellY0_[c % 2] + r * dy. Looked up by offset from there: the column or row at
    // that offset, -1 between them.
    std::int32_t cellX0_ = 0;
    std::array<std::int32_t, 2> cellY0_{};
    std::vector<std::int16_t> columnAt_;
    std::vector<std::int16_t> rowAt_;
    // Per board cell in drawing order, the brush its picture shows; 0 (no brush has alpha 0):
    // not known.
    std::vector<QRgb> cellBrush_;
    bool cellsKnown_ = false;  // some entry of cellBrush_ is set
};

}  // namespace hexlife

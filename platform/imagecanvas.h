#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "view/canvas.h"
#include "view/pixelcanvas.h"

namespace hexlife {

class PaintBox;

inline Rgb ToRgb(const QColor& color) {
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue())};
}
inline QColor ToQColor(Rgb color) { return QColor(color.red, color.green, color.blue); }

// The pixel canvas of view/ bound to a paint box's backing image: it draws into the image at
// the image's device pixel ratio, and tells the box when some of the picture becomes dirty or a
// cell's new picture is held back (the box flushes it before the window is next painted).
class ImageCanvas final : public PixelCanvas {
  public:
    explicit ImageCanvas(PaintBox& box) : box_(box) {}

    // The image must be Format_RGB32 or Format_ARGB32_Premultiplied and outlive its use here;
    // attach it again after giving it a new size or ratio. nullptr: draw nowhere.
    void Attach(QImage* image);

    // The image pixels dirty since the last call, in the box's own pixels (rounded outwards), as
    // a region of a few rectangles (PixelCanvas::TakeDirtyAreas); empty if none.
    QRegion TakeDirtyRegion();

  protected:
    void Dirtied() override;
    void CellsPending(const PixelRect& cell) override;

  private:
    QRect ToBox(const PixelRect& area) const;

    PaintBox& box_;
    QImage* image_ = nullptr;
    std::vector<PixelRect> areas_;  // kept for its memory
    std::uint32_t* bits_ = nullptr;
};

}  // namespace hexlife

/*
 * Binds the pixel canvas to a QImage. Attach gives the base canvas the image's pixels, size, row
 * stride in 32-bit words and device pixel ratio; its hooks become Qt signals, with areas turned
 * from image pixels into the box's own pixels.
 */
#include "platform/field/imagecanvas.h"

#include <cmath>

namespace hexlife {

namespace {
std::uint32_t* Bits(QImage& image) { return reinterpret_cast<std::uint32_t*>(image.bits()); }
}  // namespace

void ImageCanvas::Attach(QImage* image) {
    image_ = image != nullptr && !image->isNull() ? image : nullptr;
    if (image_ == nullptr) {
        bits_ = nullptr;
        PixelCanvas::Attach({});
        return;
    }
    bits_ = Bits(*image_);
    // The stride is counted in pixels: 1600 bytes per line give 400.
    PixelCanvas::Attach({bits_, image_->width(), image_->height(),
                         image_->bytesPerLine() / static_cast<qsizetype>(sizeof(std::uint32_t)),
                         image_->devicePixelRatio()});
}

// Rounded outwards so the box covers every touched pixel: at ratio 2, left 3 and right 9 give
// floor(1.5) = 1 and ceil(4.5) = 5, a width of 4.
QRect ImageCanvas::ToBox(const PixelRect& area) const {
    if (area.Empty() || image_ == nullptr) return {};
    const double ratio = image_->devicePixelRatio();
    const auto left = static_cast<int>(std::floor(area.left / ratio));
    const auto top = static_cast<int>(std::floor(area.top / ratio));
    const auto right = static_cast<int>(std::ceil(area.right / ratio));
    const auto bottom = static_cast<int>(std::ceil(area.bottom / ratio));
    return QRect(left, top, right - left, bottom - top);
}

QRegion ImageCanvas::TakeDirtyRegion() {
    TakeDirtyAreas(areas_);
    QRegion region;
    for (const PixelRect& area : areas_) region += ToBox(area);
    return region;
}

void ImageCanvas::CellsPending(const PixelRect& cell) { emit CellsHeldBack(ToBox(cell)); }

void ImageCanvas::Dirtied() {
    // A copy of the image taken since the last drawing shares its pixels: make them the
    // image's own before they change.
    if (image_ != nullptr && Bits(*image_) != bits_) {
        bits_ = Bits(*image_);
        MovePixels(bits_);
    }
    emit PictureDirtied();
}

}  // namespace hexlife

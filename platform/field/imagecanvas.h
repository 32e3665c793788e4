#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "view/canvas.h"
#include "view/pixelcanvas.h"

namespace hexlife {

// The pixel canvas of view/ bound to a backing image: it draws into the image at the image's
// device pixel ratio, and says when some of the picture becomes dirty or a cell's new picture is
// held back (its owner has it drawn before the picture is next shown).
class ImageCanvas final : public QObject, public PixelCanvas {
    Q_OBJECT

  public:
    ImageCanvas() = default;

    // The image must be Format_RGB32 or Format_ARGB32_Premultiplied and outlive its use here;
    // attach it again after giving it a new size or ratio. nullptr: draw nowhere.
    void Attach(QImage* image);

    // The image pixels dirty since the last call, in the box's own pixels (rounded outwards), as
    // a region of a few rectangles (PixelCanvas::TakeDirtyAreas); empty if none.
    QRegion TakeDirtyRegion();

  signals:
    // The first drawing since the last TakeDirtyRegion: some of the picture is dirty.
    void PictureDirtied();
    // A cell's picture is held back and none was before; cell: where it lies, in the image's
    // own pixels (rounded outwards).
    void CellsHeldBack(const QRect& cell);

  protected:
    void Dirtied() override;
    void CellsPending(const PixelRect& cell) override;

  private:
    QRect ToBox(const PixelRect& area) const;

    QImage* image_ = nullptr;
    std::vector<PixelRect> areas_;  // kept for its memory
    std::uint32_t* bits_ = nullptr;
};

}  // namespace hexlife

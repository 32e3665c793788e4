// The pixel canvas as the tests and benchmarks use it beside the program: its plain path alone,
// and the bounds of what it made dirty.
#pragma once

#include <algorithm>
#include <vector>

#include "view/pixelcanvas.h"

namespace hexlife::test {

// Every cell drawn as its polygon, every line clipped pixel by pixel: the reference the
// shortcuts must match pixel for pixel.
class PlainCanvas final : public PixelCanvas {
  public:
    PlainCanvas() : PixelCanvas(false) {}
};

// Flush, then the bounds of the buffer pixels drawn over since the last look (or ever), the
// union of TakeDirtyAreas; empty if none.
inline PixelRect TakeDirtyBounds(PixelCanvas& canvas) {
    std::vector<PixelRect> areas;
    canvas.TakeDirtyAreas(areas);
    if (areas.empty()) return {};
    PixelRect bounds = areas.front();
    for (const PixelRect& area : areas) {
        bounds.left = std::min(bounds.left, area.left);
        bounds.top = std::min(bounds.top, area.top);
        bounds.right = std::max(bounds.right, area.right);
        bounds.bottom = std::max(bounds.bottom, area.bottom);
    }
    return bounds;
}

}  // namespace hexlife::test

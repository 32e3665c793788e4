#pragma once

#include "view/canvas.h"

namespace hexlife {

// The colours the field is painted in: dead cells (the window's button face), the lines (the
// frame, the lattice and every outline) and live cells.
struct FieldColours {
    Rgb dead;
    Rgb lines = clBlack;
    Rgb live = clGreen;

    // The classic colours on a dead colour: black lines, clGreen cells.
    constexpr FieldColours(Rgb deadColor) : dead(deadColor) {}  // NOLINT: implicit on purpose
    constexpr FieldColours(Rgb deadColor, Rgb lineColor, Rgb liveColor)
        : dead(deadColor), lines(lineColor), live(liveColor) {}
    friend bool operator==(const FieldColours&, const FieldColours&) = default;
};

// The least contrast the field keeps between the lines and dead cells, and between live cells
// and both: WCAG 2.x's for graphical objects.
inline constexpr double LeastContrast = 3.0;

// WCAG 2.x relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21).
double RelativeLuminance(Rgb color);
double ContrastRatio(Rgb a, Rgb b);

// The field's colours on a dead colour and the palette's line colour (its button text):
// - the lines keep the given colour where it stands LeastContrast against the dead colour;
//   otherwise black or white, whichever stands more;
// - live cells are clGreen where it stands LeastContrast against both the dead colour and the
//   lines. Otherwise a green of the scale LiveGreen: among the greens that stand LeastContrast
//   against both, the one nearest clGreen in luminance; where none does, among those that stand
//   LeastContrast against the dead colour (some always does), the one that stands most against
//   the lines.
FieldColours ChooseFieldColours(Rgb dead, Rgb lines);

// The greens live cells may take, darkest to lightest: k = 0 .. 255 is (0, k, 0), through
// clGreen at 128 and #00ff00 at 255; k = 256 .. LiveGreenCount - 1 whitens #00ff00 towards
// #ccffcc. Luminance rises with k.
inline constexpr int LiveGreenCount = 256 + 204;
Rgb LiveGreen(int k);

}  // namespace hexlife

/*
 * Computes WCAG relative luminance and contrast ratio, and picks the field's colours so that the
 * lines stand against dead cells and live cells stand against both. ChooseFieldColours settles the
 * lines first, either keeping the given colour or falling back to black or white. It then keeps
 * clGreen where it passes both tests, and only otherwise searches the LiveGreen scale. That search
 * reads luminances that GreenLuminances works out on first call and keeps.
 */
#include "view/fieldcolours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace hexlife {

namespace {
double Linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB curve: channel 128 gives c ≈ 0.502, then ((0.502 + 0.055) / 1.055)^2.4 ≈
    // 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double RelativeLuminance(Rgb color) {
    return 0.2126 * Linear(color.red) + 0.7152 * Linear(color.green) + 0.0722 * Linear(color.blue);
}

namespace {
// The order of a and b does not matter: white on black gives (1 + 0.05) / (0 + 0.05) = 21.
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }
}  // namespace

double ContrastRatio(Rgb a, Rgb b) { return Contrast(RelativeLuminance(a), RelativeLuminance(b)); }

Rgb LiveGreen(int k) {
    // For example k = 128 gives (0, 128, 0), k = 300 gives (45, 255, 45) and k = 459 gives (204,
    // 255, 204).
    if (k < 256) return {0, static_cast<std::uint8_t>(k), 0};
    const auto white = static_cast<std::uint8_t>(k - 255);
    return {white, 255, white};
}

namespace {
// The scale's luminances, worked out once: the field's colours are chosen at every repaint.
const std::array<double, LiveGreenCount>& GreenLuminances() {
    static const std::array<double, LiveGreenCount> luminances = [] {
        std::array<double, LiveGreenCount> values{};
        for (int k = 0; k < LiveGreenCount; ++k) values[k] = RelativeLuminance(LiveGreen(k));
        return values;
    }();
    return luminances;
}
}  // namespace

FieldColours ChooseFieldColours(Rgb dead, Rgb lines) {
    if (ContrastRatio(lines, dead) < LeastContrast) {
        constexpr Rgb white{255, 255, 255};
        // On a tie black is taken.
        lines = ContrastRatio(clBlack, dead) >= ContrastRatio(white, dead) ? clBlack : white;
    }
    const double deadLuminance = RelativeLuminance(dead);
    const double lineLuminance = RelativeLuminance(lines);
    const double classic = RelativeLuminance(clGreen);
    if (Contrast(classic, deadLuminance) >= LeastContrast &&
        Contrast(classic, lineLuminance) >= LeastContrast) {
        return {dead, lines, clGreen};
    }
    const auto& greens = GreenLuminances();
    std::optional<int> nearest;
    double nearestDistance = 0;
    std::optional<int> clearest;  // stands against the dead colour, and most against the lines
    double clearestContrast = 0;
    for (int k = 0; k < LiveGreenCount; ++k) {
        if (Contrast(greens[k], deadLuminance) < LeastContrast) continue;
        const double againstLines = Contrast(greens[k], lineLuminance);
        if (againstLines >= LeastContrast) {
            const double distance = std::abs(greens[k] - classic);
            // The strict comparison keeps the lower k, the darker green, when two distances are
            // equal.
            if (!nearest || distance < nearestDistance) {
                nearest = k;
                nearestDistance = distance;
            }
        }
        // This runs for every green that passes against the dead colour, whether or not it passes
        // against the lines.
        if (!clearest || againstLines > clearestContrast) {
            clearest = k;
            clearestContrast = againstLines;
        }
    }
    // Some green of the scale stands against any dead colour: black against one of luminance
    // 0.1 or more, #ccffcc against one of 0.26 or less.
    if (nearest) return {dead, lines, LiveGreen(*nearest)};
    // clGreen comes back here only when no green of the scale stood against the dead colour.
    return {dead, lines, clearest ? LiveGreen(*clearest) : clGreen};
}

}  // namespace hexlife

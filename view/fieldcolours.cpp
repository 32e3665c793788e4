#include "view/fieldcolours.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace hexlife {

namespace {
double Linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double RelativeLuminance(Rgb color) {
    return 0.2126 * Linear(color.red) + 0.7152 * Linear(color.green) + 0.0722 * Linear(color.blue);
}

double ContrastRatio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb LiveGreen(int k) {
    if (k < 256) return {0, static_cast<std::uint8_t>(k), 0};
    const auto white = static_cast<std::uint8_t>(k - 255);
    return {white, 255, white};
}

FieldColours ChooseFieldColours(Rgb dead, Rgb lines) {
    if (ContrastRatio(lines, dead) < LeastContrast) {
        constexpr Rgb white{255, 255, 255};
        lines = ContrastRatio(clBlack, dead) >= ContrastRatio(white, dead) ? clBlack : white;
    }
    const auto standsAgainst = [](Rgb live, Rgb other) {
        return ContrastRatio(live, other) >= LeastContrast;
    };
    if (standsAgainst(clGreen, dead) && standsAgainst(clGreen, lines)) {
        return {dead, lines, clGreen};
    }
    const double classic = RelativeLuminance(clGreen);
    std::optional<Rgb> nearest;
    double nearestDistance = 0;
    std::optional<Rgb> clearest;  // stands against the dead colour, and most against the lines
    double clearestContrast = 0;
    for (int k = 0; k < LiveGreenCount; ++k) {
        const Rgb green = LiveGreen(k);
        if (!standsAgainst(green, dead)) continue;
        const double againstLines = ContrastRatio(green, lines);
        if (againstLines >= LeastContrast) {
            const double distance = std::abs(RelativeLuminance(green) - classic);
            if (!nearest || distance < nearestDistance) {
                nearest = green;
                nearestDistance = distance;
            }
        }
        if (!clearest || againstLines > clearestContrast) {
            clearest = green;
            clearestContrast = againstLines;
        }
    }
    // Some green of the scale stands against any dead colour: black against one of luminance
    // 0.1 or more, #ccffcc against one of 0.26 or less.
    return {dead, lines, nearest ? *nearest : clearest.value_or(clGreen)};
}

}  // namespace hexlife

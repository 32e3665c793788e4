// The field's colours under a palette: the classic ones where they stand, a stated green where
// clGreen does not, and the WCAG 2.x contrast they are measured with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "view/fieldcolours.h"

namespace hexlife {
namespace {

TEST(FieldColours, ContrastIsWcagTwos) {
    constexpr Rgb white{255, 255, 255};
    EXPECT_DOUBLE_EQ(ContrastRatio(clBlack, white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(white, clBlack), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(clGreen, clGreen), 1.0);
    // Fusion's light button face against black and against clGreen.
    EXPECT_NEAR(ContrastRatio(Rgb{239, 239, 239}, clBlack), 18.26, 0.01);
    EXPECT_NEAR(ContrastRatio(Rgb{239, 239, 239}, clGreen), 4.47, 0.01);
    EXPECT_NEAR(RelativeLuminance(clGreen), 0.1544, 0.0001);
}

TEST(FieldColours, TheGreensRunFromBlackThroughClGreenToAPaleGreen) {
    EXPECT_EQ(LiveGreen(0), clBlack);
    EXPECT_EQ(LiveGreen(128), clGreen);
    EXPECT_EQ(LiveGreen(255), (Rgb{0, 255, 0}));
    EXPECT_EQ(LiveGreen(LiveGreenCount - 1), (Rgb{204, 255, 204}));
    for (int k = 1; k < LiveGreenCount; ++k) {
        EXPECT_GT(RelativeLuminance(LiveGreen(k)), RelativeLuminance(LiveGreen(k - 1))) << k;
    }
}

// Light faces with black text: the classic picture, whatever the face.
TEST(FieldColours, LightFacesKeepTheClassicColours) {
    for (const Rgb face : {Rgb{239, 239, 239}, Rgb{212, 208, 200}, Rgb{255, 255, 255},
                           Rgb{246, 245, 244}, Rgb{200, 200, 200}}) {
        EXPECT_EQ(ChooseFieldColours(face, clBlack), FieldColours(face, clBlack, clGreen));
    }
}

struct DarkCase {
    const char* name;
    Rgb face, text;
};

TEST(FieldColours, ElsewhereEveryColourStandsThreeToOne) {
    const DarkCase cases[] = {
        {"BreezeDark", {41, 44, 48}, {252, 252, 252}},
        {"AdwaitaDark", {50, 50, 50}, {240, 240, 240}},
        {"Qt6ctDarker", {66, 66, 69}, {255, 255, 255}},
        {"HighContrastBlack", {0, 0, 0}, {255, 255, 255}},
        {"HighContrastWhite", {255, 255, 255}, {0, 0, 0}},
        {"MidGrey", {128, 128, 128}, {0, 0, 0}},
        {"GreenFace", {0, 128, 0}, {255, 255, 255}},
        {"BrightGreenFace", {120, 220, 120}, {0, 0, 0}},
        {"Navy", {0, 0, 96}, {255, 255, 0}},
    };
    for (const DarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldColours colours = ChooseFieldColours(c.face, c.text);
        EXPECT_EQ(colours.dead, c.face);
        EXPECT_EQ(colours.lines, c.text) << "the palette's text stands against its face";
        EXPECT_GE(ContrastRatio(colours.lines, colours.dead), LeastContrast);
        EXPECT_GE(ContrastRatio(colours.live, colours.dead), LeastContrast);
        EXPECT_GE(ContrastRatio(colours.live, colours.lines), LeastContrast);
        // A green: no more red or blue than green, and red and blue alike.
        EXPECT_EQ(colours.live.red, colours.live.blue);
        EXPECT_GE(colours.live.green, colours.live.red);
        // Of those that stand, the nearest to clGreen's luminance.
        const double chosen =
            std::abs(RelativeLuminance(colours.live) - RelativeLuminance(clGreen));
        for (int k = 0; k < LiveGreenCount; ++k) {
            const Rgb green = LiveGreen(k);
            if (ContrastRatio(green, colours.dead) < LeastContrast ||
                ContrastRatio(green, colours.lines) < LeastContrast) {
                continue;
            }
            EXPECT_GE(std::abs(RelativeLuminance(green) - RelativeLuminance(clGreen)), chosen)
                << "green " << k;
        }
    }
}

TEST(FieldColours, TextThatDoesNotStandGivesBlackOrWhiteLines) {
    const FieldColours dark = ChooseFieldColours({60, 60, 60}, {80, 80, 80});
    EXPECT_EQ(dark.lines, (Rgb{255, 255, 255}));
    EXPECT_GE(ContrastRatio(dark.live, dark.dead), LeastContrast);
    EXPECT_GE(ContrastRatio(dark.live, dark.lines), LeastContrast);
    const FieldColours light = ChooseFieldColours({230, 230, 230}, {200, 200, 200});
    EXPECT_EQ(light.lines, clBlack);
    EXPECT_EQ(light.live, clGreen);
}

// Light grey lines on a dark grey face: a green dark enough for the lines is too dark for the
// face. Live cells then stand against dead ones, and as far as they can from the lines.
TEST(FieldColours, WhereNoGreenStandsAgainstBothDeadCellsComeFirst) {
    const Rgb face{64, 64, 64};
    const Rgb text{188, 188, 188};
    for (int k = 0; k < LiveGreenCount; ++k) {
        ASSERT_FALSE(ContrastRatio(LiveGreen(k), face) >= LeastContrast &&
                     ContrastRatio(LiveGreen(k), text) >= LeastContrast)
            << "the case needs no green to stand against both; green " << k << " does";
    }
    const FieldColours colours = ChooseFieldColours(face, text);
    EXPECT_EQ(colours.lines, text);
    EXPECT_GE(ContrastRatio(colours.live, face), LeastContrast);
    for (int k = 0; k < LiveGreenCount; ++k) {
        if (ContrastRatio(LiveGreen(k), face) < LeastContrast) continue;
        EXPECT_LE(ContrastRatio(LiveGreen(k), text), ContrastRatio(colours.live, text)) << k;
    }
}

}  // namespace
}  // namespace hexlife

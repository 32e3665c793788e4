// The pixel canvas copies pre-drawn cells into place instead of scan-converting every cell
// polygon, and draws again only the cells whose colour changed; these tests draw the same things
// with and without those shortcuts and compare every pixel, at whole and fractional ratios, and
// check the lines' thicknesses the ratio's pen gives. Plain buffers, no window system.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "tests/plain_canvas.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"
#include "view/pixelcanvas.h"

namespace hexlife {
namespace {

constexpr Rgb DeadColor{239, 239, 239};
constexpr std::uint32_t DeadPixel = 0xffefefef;
constexpr std::uint32_t Black = 0xff000000;
constexpr std::uint32_t GreenPixel = 0xff008000;

constexpr std::array<double, 7> Ratios = {1, 1.25, 1.5, 1.75, 2, 2.5, 3};

// A buffer for a field of width x height canvas pixels at a ratio, a few pixels of padding at
// the end of each row so that the stride counts.
struct Picture {
    Picture(std::int32_t fieldWidth, std::int32_t fieldHeight, double r, std::uint32_t fill)
        : width(static_cast<std::int32_t>(std::ceil(fieldWidth * r))),
          height(static_cast<std::int32_t>(std::ceil(fieldHeight * r))),
          stride(width + 3),
          ratio(r),
          pixels(static_cast<std::size_t>(stride) * height, fill) {}

    PixelBuffer Buffer() { return {pixels.data(), width, height, stride, ratio}; }
    std::uint32_t At(std::int64_t x, std::int64_t y) const {
        return pixels[static_cast<std::size_t>(y * stride + x)];
    }
    friend bool operator==(const Picture&, const Picture&) = default;

    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;
    double ratio;
    std::vector<std::uint32_t> pixels;
};

std::string Hex(std::uint32_t pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", pixel & 0xffffffU);
    return text;
}

// The first differing pixel, for the failure message.
std::string FirstDifference(const Picture& expected, const Picture& actual) {
    if (expected.width != actual.width || expected.height != actual.height) return "sizes differ";
    for (std::int32_t y = 0; y < expected.height; ++y) {
        for (std::int32_t x = 0; x < expected.width; ++x) {
            if (expected.At(x, y) != actual.At(x, y)) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                       Hex(expected.At(x, y)) + ", got " + Hex(actual.At(x, y));
            }
        }
    }
    return "none";
}

// A board with every kind of neighbourhood: a random fill, a solid block, an empty band, and
// the hidden cells (row 27, row 0 of odd columns, column 39) set as well.
void MakeVariedBoard() {
    RandomFill(std::time_t{12345});
    for (std::int32_t c = 4; c < 12; ++c) {
        for (std::int32_t r = 3; r < 9; ++r) Cells[c][r] = 1;
    }
    for (std::int32_t c = 0; c < 40; ++c) {
        for (std::int32_t r = 14; r < 17; ++r) Cells[c][r] = 0;
    }
    for (std::int32_t c = 1; c < 39; c += 2) Cells[c][0] = 1;
    for (std::int32_t c = 0; c < 40; c += 3) Cells[c][27] = 1;
    for (std::int32_t r = 0; r < 28; ++r) Cells[39][r] = 1;
}

// Everything the field draws, then the same cells moved so that they are cut by every edge of
// the image, in more brush colours than a field uses, with other polygons and lines in between
// so that the general path stays in use, and cells filled one by one across the buffer's edges.
void DrawScene(Canvas& canvas, std::int32_t width, std::int32_t height) {
    PaintField(canvas, width, height, DeadColor);

    const std::array<Rgb, 6> colors = {clGreen,        DeadColor,    Rgb{255, 0, 0},
                                       Rgb{0, 0, 255}, Rgb{1, 2, 3}, Rgb{250, 200, 0}};
    const std::array<Point, 4> shifts = {{{-9, -13}, {width - 12, 3}, {5, height - 7}, {-3, 60}}};
    std::size_t n = 0;
    for (const Point& shift : shifts) {
        for (std::int32_t c = 0; c < 39; ++c) {
            for (std::int32_t r = 0; r < 3; ++r) {
                auto corners = CellPolygon(c, r);
                for (Point& p : corners) p = {p.x + shift.x, p.y + shift.y};
                canvas.SetBrushColor(colors[n++ % colors.size()]);
                canvas.Polygon(corners);
            }
        }
        // A polygon that is not a cell (one corner moved) and a line across the image.
        auto other = CellPolygon(7, 2);
        other[3].x += 1;
        for (Point& p : other) p = {p.x + shift.x, p.y + shift.y};
        canvas.Polygon(other);
        canvas.MoveTo(shift.x, shift.y);
        canvas.LineTo(shift.x + 40, shift.y + 17);
    }
    // A cell far outside the image, on every side.
    for (const Point& far :
         std::array<Point, 4>{{{-5000, 10}, {10, -5000}, {9000, 10}, {10, 9000}}}) {
        auto corners = CellPolygon(0, 0);
        for (Point& p : corners) p = {p.x + far.x, p.y + far.y};
        canvas.Polygon(corners);
    }
    // The cells once more, as after a generation, then in more colours than the canvas keeps.
    DrawAllCells(canvas, DeadColor);
    for (std::int32_t k = 0; k < 40; ++k) {
        canvas.FillCell(k % 39, (k * 7) % 27 + 1,
                        Rgb{static_cast<std::uint8_t>(k * 6), 9, static_cast<std::uint8_t>(k)});
    }
    DrawAllCells(canvas, DeadColor);
}

Picture Render(PixelCanvas& canvas, double ratio, std::int32_t width, std::int32_t height) {
    Picture picture(width, height, ratio, DeadPixel);
    canvas.Attach(picture.Buffer());
    DrawScene(canvas, width, height);
    canvas.Flush();
    return picture;
}

// The full paint of the current board by the plain path, on a fresh buffer.
Picture FullPaint(double ratio, std::int32_t width, std::int32_t height) {
    Picture picture(width, height, ratio, DeadPixel);
    test::PlainCanvas plain;
    plain.Attach(picture.Buffer());
    PaintField(plain, width, height, DeadColor);
    return picture;
}

struct SceneCase {
    std::string name;
    double ratio;
    std::int32_t width;
    std::int32_t height;
};

std::vector<SceneCase> Scenes() {
    std::vector<SceneCase> cases;
    for (double ratio : Ratios) {
        cases.push_back({"field, ratio " + std::to_string(ratio), ratio, FieldWidth, FieldHeight});
    }
    cases.push_back({"buffer smaller than the board, ratio 1", 1, 251, 133});
    cases.push_back({"buffer smaller than the board, ratio 1.25", 1.25, 251, 133});
    cases.push_back({"buffer smaller than the board, ratio 2", 2, 251, 133});
    cases.push_back({"buffer narrower than one cell, ratio 1.5", 1.5, 7, 300});
    cases.push_back({"buffer narrower than one cell, ratio 2", 2, 7, 300});
    cases.push_back({"an uneven ratio, 1.1", 1.1, FieldWidth, FieldHeight});
    return cases;
}

class FastPaintTest : public ::testing::Test {
  protected:
    void SetUp() override { MakeVariedBoard(); }
    void TearDown() override { ClearField(); }
};

TEST_F(FastPaintTest, CellsCopiedIntoPlaceMatchThePolygonPathPixelForPixel) {
    // One canvas for all cases, so that its cells must follow each new buffer and ratio.
    PixelCanvas fast;
    for (const SceneCase& c : Scenes()) {
        SCOPED_TRACE(c.name);
        test::PlainCanvas general;
        const Picture expected = Render(general, c.ratio, c.width, c.height);
        const Picture actual = Render(fast, c.ratio, c.width, c.height);
        EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
    }
}

// Corners as far out as a canvas point goes are taken at BufferReach: the picture is that of the
// same shapes with their corners at the bound, and the arithmetic overflows nowhere (the test
// build traps signed overflow).
TEST(FarCorners, AreTakenAtTheBufferReach) {
    constexpr std::int32_t Low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t High = std::numeric_limits<std::int32_t>::max();
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const auto bound =
            static_cast<std::int32_t>(BufferReach / static_cast<std::int64_t>(ratio));
        const auto draw = [ratio](std::int32_t low, std::int32_t high) {
            Picture picture(60, 40, ratio, DeadPixel);
            test::PlainCanvas canvas;
            canvas.Attach(picture.Buffer());
            canvas.SetBrushColor(clGreen);
            // A wedge whose tip is on the picture and whose other corners lie far out.
            const std::array<Point, 3> wedge{{{30, 20}, {low, high}, {high, high}}};
            canvas.Polygon(wedge);
            canvas.MoveTo(low, 5);
            canvas.LineTo(high, 7);
            return picture;
        };
        const Picture far = draw(Low, High);
        const Picture atBound = draw(-bound, bound);
        EXPECT_TRUE(far == atBound) << FirstDifference(atBound, far);
        EXPECT_NE(far.At(30, far.height - 1), DeadPixel) << "the wedge is drawn";
    }
}

TEST_F(FastPaintTest, ACellIsTheFilledAndOutlinedHexagon) {
    // The comparison above would pass if neither path drew; check what one cell looks like.
    Picture picture(40, 40, 1, 0xffffffff);
    PixelCanvas canvas;
    canvas.Attach(picture.Buffer());
    // Corners (2, 12) (7, 2) (17, 2) (22, 12) (17, 22) (7, 22).
    canvas.FillCell(0, 0, clGreen);
    canvas.Flush();
    EXPECT_EQ(picture.At(12, 12), GreenPixel);  // inside
    EXPECT_EQ(picture.At(2, 12), Black);        // left corner
    EXPECT_EQ(picture.At(12, 2), Black);        // top edge
    EXPECT_EQ(picture.At(12, 22), Black);       // bottom edge
    EXPECT_EQ(picture.At(1, 12), 0xffffffffU);
    EXPECT_EQ(picture.At(12, 1), 0xffffffffU);
    EXPECT_EQ(picture.At(12, 23), 0xffffffffU);
    EXPECT_EQ(picture.At(23, 12), 0xffffffffU);
}

TEST_F(FastPaintTest, AfterStepsAndSingleCellEditsThePictureIsTheFullPaints) {
    // Neighbouring outlines run a pixel apart in places, so a cell drawn on its own (a mouse
    // edit) must not simply lie on top of its later neighbours.
    for (const SceneCase& c : Scenes()) {
        SCOPED_TRACE(c.name);
        ClearField();
        Picture picture(c.width, c.height, c.ratio, DeadPixel);
        PixelCanvas canvas;
        canvas.Attach(picture.Buffer());
        PaintField(canvas, c.width, c.height, DeadColor);
        std::mt19937 random(static_cast<std::uint32_t>(c.ratio * 100));
        for (int step = 0; step < 15; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            if (step % 3 == 2) {
                // A generation: about a third of all cells, hidden ones too, change.
                for (std::int32_t col = 0; col < 40; ++col) {
                    for (std::int32_t row = 0; row < 28; ++row) {
                        if (random() % 3 == 0) Cells[col][row] ^= 1;
                    }
                }
                DrawAllCells(canvas, DeadColor);
            } else {
                // An edit: one cell, and on odd steps its upper neighbour too, so that the
                // cell drawn later is the earlier one in the full paint's order.
                const auto col = static_cast<std::int32_t>(random() % 39);
                const auto row = static_cast<std::int32_t>(1 + random() % 26);
                Cells[col][row] ^= 1;
                DrawCell(canvas, col, row, DeadColor);
                if (step % 2 == 1) {
                    Cells[col][row - 1] ^= 1;
                    DrawCell(canvas, col, row - 1, DeadColor);
                }
            }
            // Some steps' cells wait for the next look at the picture, as between two frames.
            if (step % 4 == 1) continue;
            canvas.Flush();
            const Picture expected = FullPaint(c.ratio, c.width, c.height);
            ASSERT_TRUE(expected == picture) << FirstDifference(expected, picture);
        }
    }
}

TEST_F(FastPaintTest, ACellDrawnAgainInTheColourItShowsIsLeftAlone) {
    struct CountingCanvas final : PixelCanvas {
        void Dirtied() override { ++dirtied; }
        void CellsPending(const PixelRect& cell) override {
            ++pending;
            lastPending = cell;
        }
        int dirtied = 0;
        int pending = 0;
        PixelRect lastPending;
    };
    for (double ratio : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        Picture picture(FieldWidth, FieldHeight, ratio, DeadPixel);
        CountingCanvas canvas;
        canvas.Attach(picture.Buffer());
        PaintField(canvas, FieldWidth, FieldHeight, DeadColor);
        EXPECT_EQ(canvas.dirtied, 1);
        test::TakeDirtyBounds(canvas);
        canvas.pending = 0;  // the paint's own cells

        DrawAllCells(canvas, DeadColor);
        EXPECT_EQ(canvas.dirtied, 1);
        EXPECT_TRUE(test::TakeDirtyBounds(canvas).Empty()) << "an unchanged board draws nothing";

        // Changed and changed back before anyone looks: held back, then not drawn at all.
        Cells[10][10] ^= 1;
        DrawAllCells(canvas, DeadColor);
        Cells[10][10] ^= 1;
        DrawAllCells(canvas, DeadColor);
        EXPECT_EQ(canvas.pending, 1);
        EXPECT_TRUE(test::TakeDirtyBounds(canvas).Empty()) << "a cell changed back was drawn";
        EXPECT_EQ(canvas.dirtied, 1);

        // Changed over three generations: held back (one notice), drawn once when looked at.
        const auto corners = CellPolygon(10, 10);  // (152, 212) .. (172, 232)
        const std::int32_t pen = PenWidth(ratio);
        const auto at = [ratio](std::int32_t v) {
            return static_cast<std::int32_t>(ToBuffer(v, ratio));
        };
        const PixelRect cell{at(corners[0].x), at(corners[1].y), at(corners[3].x) + pen,
                             at(corners[4].y) + pen};
        for (int generation = 0; generation < 3; ++generation) {
            Cells[10][10] ^= 1;
            DrawAllCells(canvas, DeadColor);
        }
        EXPECT_EQ(canvas.pending, 2);
        EXPECT_EQ(canvas.lastPending, cell);
        EXPECT_EQ(canvas.dirtied, 1) << "a held-back cell was drawn before the picture was read";
        EXPECT_EQ(test::TakeDirtyBounds(canvas), cell) << "only the changed cell is drawn";
        EXPECT_EQ(canvas.dirtied, 2);
        EXPECT_TRUE(picture == FullPaint(ratio, FieldWidth, FieldHeight));
    }
}

// The dirty areas as a few rectangles: every pixel that changed lies in one of them, and
// changes far apart do not make the screen update everything between them.
TEST_F(FastPaintTest, DirtyAreasHoldEveryChangedPixelAndLeaveOutWhatLiesBetween) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> cells;
        double mostOfTheBox;  // the areas' pixels at most this share of the bounding box's
    };
    const Case cases[] = {
        {"one cell", {{10, 10}}, 1.0},
        {"two cells in opposite corners", {{0, 1}, {38, 26}}, 0.05},
        {"a row of neighbours", {{4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}, 1.0},
        {"a column at each side", {{1, 3}, {1, 4}, {1, 5}, {37, 20}, {37, 21}}, 0.2},
        {"every cell", {}, 1.0},
    };
    for (double ratio : {1.0, 1.5, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", ratio " + std::to_string(ratio));
            ClearField();
            Picture picture(FieldWidth, FieldHeight, ratio, DeadPixel);
            // The same drawing twice: one canvas tells the areas, the other the one box.
            Picture boxPicture = picture;
            PixelCanvas canvas;
            PixelCanvas boxCanvas;
            canvas.Attach(picture.Buffer());
            boxCanvas.Attach(boxPicture.Buffer());
            PaintField(canvas, FieldWidth, FieldHeight, DeadColor);
            PaintField(boxCanvas, FieldWidth, FieldHeight, DeadColor);
            std::vector<PixelRect> areas;
            canvas.TakeDirtyAreas(areas);
            test::TakeDirtyBounds(boxCanvas);
            const Picture before = picture;
            for (const auto& [column, row] : c.cells) Cells[column][row] = 1;
            if (c.cells.empty()) MakeVariedBoard();
            DrawAllCells(canvas, DeadColor);
            DrawAllCells(boxCanvas, DeadColor);
            canvas.TakeDirtyAreas(areas);
            const PixelRect box = test::TakeDirtyBounds(boxCanvas);
            ASSERT_FALSE(areas.empty());

            for (std::int32_t y = 0; y < picture.height; ++y) {
                for (std::int32_t x = 0; x < picture.width; ++x) {
                    if (picture.At(x, y) == before.At(x, y)) continue;
                    const bool inside = std::any_of(areas.begin(), areas.end(), [&](const auto& a) {
                        return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
                    });
                    ASSERT_TRUE(inside) << "changed pixel (" << x << ", " << y << ") in no area";
                }
            }
            double covered = 0;
            for (const PixelRect& a : areas) {
                EXPECT_TRUE(a.left >= box.left && a.top >= box.top && a.right <= box.right &&
                            a.bottom <= box.bottom)
                    << "an area outside what was drawn";
                covered += static_cast<double>(a.right - a.left) * (a.bottom - a.top);
            }
            const double boxPixels =
                static_cast<double>(box.right - box.left) * (box.bottom - box.top);
            EXPECT_LE(covered, c.mostOfTheBox * boxPixels + 1e-9);
            EXPECT_LE(areas.size(), static_cast<std::size_t>(PixelCanvas::TileGrid) * 16);
            canvas.TakeDirtyAreas(areas);
            EXPECT_TRUE(areas.empty()) << "the areas were not taken";
        }
    }
}

// What is drawn between two full redraws, over cells the canvas knows.
struct OtherDrawing {
    const char* name;
    void (*draw)(PixelCanvas& canvas, Picture& picture);
};

TEST_F(FastPaintTest, OtherDrawingOverTheCellsMakesTheCanvasDrawThemAllAgain) {
    const OtherDrawing cases[] = {
        {"a line across cells",
         [](PixelCanvas& canvas, Picture&) {
             canvas.MoveTo(3, 5);
             canvas.LineTo(590, 540);
         }},
        {"a polygon that is not a cell",
         [](PixelCanvas& canvas, Picture&) {
             auto other = CellPolygon(12, 7);
             other[2].x += 3;
             canvas.SetBrushColor(Rgb{255, 0, 0});
             canvas.Polygon(other);
         }},
        {"a cell's own polygon",
         [](PixelCanvas& canvas, Picture&) {
             canvas.SetBrushColor(Rgb{0, 0, 255});
             canvas.Polygon(CellPolygon(12, 7));
         }},
        {"a pair that is no visible cell",
         [](PixelCanvas& canvas, Picture&) {
             canvas.FillCell(13, 0, Rgb{0, 0, 255});
         }},
        {"a new buffer",
         [](PixelCanvas& canvas, Picture& picture) {
             std::fill(picture.pixels.begin(), picture.pixels.end(), 0xffffffff);
             canvas.Attach(picture.Buffer());
         }},
    };
    for (const OtherDrawing& c : cases) {
        SCOPED_TRACE(c.name);
        for (double ratio : {1.0, 1.5, 1.75}) {
            SCOPED_TRACE(ratio);
            Picture fastPicture(FieldWidth, FieldHeight, ratio, DeadPixel);
            Picture plainPicture(FieldWidth, FieldHeight, ratio, DeadPixel);
            PixelCanvas fast;
            test::PlainCanvas plain;
            for (auto [canvas, picture] :
                 {std::pair{&fast, &fastPicture}, {&plain, &plainPicture}}) {
                MakeVariedBoard();
                canvas->Attach(picture->Buffer());
                PaintField(*canvas, FieldWidth, FieldHeight, DeadColor);
                c.draw(*canvas, *picture);
                // Every other cell of a block drawn on its own first, so that the generation
                // after it draws these cells, which show a brush, in one flush with their
                // neighbours, which the canvas no longer knows.
                for (std::int32_t col = 10; col < 16; ++col) {
                    for (std::int32_t row = 4 + col % 2; row < 12; row += 2) {
                        Cells[col][row] ^= 1;
                        DrawCell(*canvas, col, row, DeadColor);
                    }
                }
                canvas->Flush();
                for (std::int32_t col = 9; col < 17; ++col) {
                    for (std::int32_t row = 3; row < 13; ++row) Cells[col][row] ^= 1;
                }
                DrawAllCells(*canvas, DeadColor);
                canvas->Flush();
            }
            EXPECT_TRUE(plainPicture == fastPicture) << FirstDifference(plainPicture, fastPicture);
        }
    }
}

TEST(PenWidth, IsTheNearestWholeNumberHalvesDown) {
    const std::pair<double, std::int32_t> cases[] = {{0.5, 1},  {1, 1}, {1.25, 1}, {1.5, 1},
                                                     {1.75, 2}, {2, 2}, {2.25, 2}, {2.5, 2},
                                                     {2.75, 3}, {3, 3}, {3.5, 3},  {4, 4}};
    for (const auto& [ratio, width] : cases) EXPECT_EQ(PenWidth(ratio), width) << ratio;
}

// The run of pen pixels through (x, y), along x (across) or along y (down).
std::int32_t PenRun(const Picture& picture, std::int64_t x, std::int64_t y, bool across) {
    if (picture.At(x, y) != Black) return 0;
    std::int64_t low = across ? x : y;
    std::int64_t high = low;
    const auto black = [&](std::int64_t v) {
        return across ? picture.At(v, y) == Black : picture.At(x, v) == Black;
    };
    while (black(low - 1)) --low;
    while (black(high + 1)) ++high;
    return static_cast<std::int32_t>(high - low + 1);
}

// Over the even cells of rows 1..25 (away from the frame): every flat edge is the pen's width
// thick, down through its middle; every slanted edge, cut across row by row away from its ends,
// is 1 pixel wide with a 1-pixel pen and the pen's width or one more with a wider one (ratio 1
// as it always was).
TEST(FieldLines, OneThicknessForFlatEdgesAndEvenSlantedEdgesAtEveryRatio) {
    ClearField();
    for (double ratio : Ratios) {
        SCOPED_TRACE(ratio);
        const std::int32_t pen = PenWidth(ratio);
        const Picture picture = FullPaint(ratio, FieldWidth, FieldHeight);
        for (std::int32_t row = 1; row <= 25; ++row) {
            for (std::int32_t column = 0; column < 39; column += 2) {
                const auto v = CellPolygon(column, row);
                const auto b = [ratio](std::int32_t value) { return ToBuffer(value, ratio); };
                const std::int64_t middle = (b(v[1].x) + b(v[2].x)) / 2;
                ASSERT_EQ(PenRun(picture, middle, b(v[1].y), false), pen)
                    << "top edge of " << column << ", " << row;
                ASSERT_EQ(PenRun(picture, middle, b(v[4].y), false), pen)
                    << "bottom edge of " << column << ", " << row;
                // The four slanted sides: from the upper end to the lower one.
                const std::array<std::pair<Point, Point>, 4> sides = {
                    {{v[1], v[0]}, {v[2], v[3]}, {v[0], v[5]}, {v[3], v[4]}}};
                for (const auto& [upper, lower] : sides) {
                    const std::int64_t top = b(upper.y) + pen + 1;
                    const std::int64_t bottom = b(lower.y) - pen - 1;
                    for (std::int64_t y = top; y <= bottom; ++y) {
                        // The walk's pixel lies within a pixel of the straight line.
                        const double along = static_cast<double>(y - b(upper.y)) /
                                             static_cast<double>(b(lower.y) - b(upper.y));
                        const auto x = static_cast<std::int64_t>(
                            std::lround(b(upper.x) + along * (b(lower.x) - b(upper.x))));
                        std::int32_t run = 0;
                        for (std::int64_t dx = -2; dx <= 2 && run == 0; ++dx) {
                            run = PenRun(picture, x + dx, y, true);
                        }
                        if (ratio == 1) {
                            // Drawn as it always was: the two cells that share a right upper or
                            // left lower side walk it in opposite directions, a pixel apart
                            // in places.
                            ASSERT_TRUE(run == 1 || run == 2)
                                << column << ", " << row << ", y " << y << ": " << run;
                        } else if (pen == 1) {
                            ASSERT_EQ(run, 1) << column << ", " << row << ", y " << y;
                        } else {
                            ASSERT_TRUE(run == pen || run == pen + 1)
                                << column << ", " << row << ", y " << y << ": " << run;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace hexlife

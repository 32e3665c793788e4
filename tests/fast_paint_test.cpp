// The canvas copies pre-drawn cells into place instead of scan-converting every cell polygon,
// and draws again only the cells whose colour changed; these tests draw the same things with
// and without those shortcuts and compare every pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/board.h"
#include "platform/canvas.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

constexpr Rgb DeadColor{239, 239, 239};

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
// the image, in more brush colours than the canvas keeps pre-drawn, with other polygons and
// lines in between so that the general path stays in use.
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
    // The cells once more, as after a generation.
    DrawAllCells(canvas, DeadColor);
}

QImage Render(ImageCanvas& canvas, bool stamps, std::int32_t scale, QSize size) {
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(ToQColor(DeadColor));
    canvas.SetShortcuts(stamps);
    canvas.Attach(&image, scale);
    DrawScene(canvas, size.width(), size.height());
    return image;
}

// The first differing pixel, for the failure message.
std::string FirstDifference(const QImage& expected, const QImage& actual) {
    for (std::int32_t y = 0; y < expected.height(); ++y) {
        for (std::int32_t x = 0; x < expected.width(); ++x) {
            if (expected.pixel(x, y) != actual.pixel(x, y)) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                       QColor(expected.pixel(x, y)).name().toStdString() + ", got " +
                       QColor(actual.pixel(x, y)).name().toStdString();
            }
        }
    }
    return "none";
}

struct SceneCase {
    const char* name;
    std::int32_t scale;
    QSize size;
};

class FastPaintTest : public ::testing::Test {
  protected:
    void SetUp() override { MakeVariedBoard(); }
    void TearDown() override { ClearField(); }
};

TEST_F(FastPaintTest, CellsCopiedIntoPlaceMatchThePolygonPathPixelForPixel) {
    const SceneCase cases[] = {
        {"field, ratio 1", 1, QSize(594, 545)},
        {"field, ratio 2", 2, QSize(594, 545)},
        {"field, ratio 3", 3, QSize(594, 545)},
        {"image smaller than the board, ratio 1", 1, QSize(251, 133)},
        {"image smaller than the board, ratio 2", 2, QSize(251, 133)},
        {"image narrower than one cell, ratio 2", 2, QSize(7, 300)},
    };
    // One canvas for all cases, so that its pre-drawn cell must follow each new scale.
    ImageCanvas fast;
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCanvas general;
        const QImage expected = Render(general, false, c.scale, c.size);
        const QImage actual = Render(fast, true, c.scale, c.size);
        ASSERT_EQ(expected.size(), actual.size());
        EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
    }
}

TEST_F(FastPaintTest, ACopiedCellIsTheFilledAndOutlinedHexagon) {
    // The comparison above would pass if neither path drew; check what one cell looks like.
    QImage image(QSize(40, 40), QImage::Format_RGB32);
    image.fill(Qt::white);
    ImageCanvas canvas;
    canvas.Attach(&image, 1);
    canvas.SetBrushColor(clGreen);
    auto corners = CellPolygon(0, 0);  // corners (2, 12) (7, 2) (17, 2) (22, 12) (17, 22) (7, 22)
    canvas.Polygon(corners);
    EXPECT_EQ(image.pixel(12, 12), ToQColor(clGreen).rgb());  // inside
    EXPECT_EQ(image.pixel(2, 12), qRgb(0, 0, 0));             // left corner
    EXPECT_EQ(image.pixel(12, 2), qRgb(0, 0, 0));             // top edge
    EXPECT_EQ(image.pixel(12, 22), qRgb(0, 0, 0));            // bottom edge
    EXPECT_EQ(image.pixel(1, 12), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(12, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(12, 23), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(23, 12), qRgb(255, 255, 255));
}

// The full paint of the current board by the plain path, on a fresh image.
QImage FullPaint(std::int32_t scale, QSize size) {
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(ToQColor(DeadColor));
    ImageCanvas plain;
    plain.SetShortcuts(false);
    plain.Attach(&image, scale);
    PaintField(plain, size.width(), size.height(), DeadColor);
    return image;
}

TEST_F(FastPaintTest, AfterStepsAndSingleCellEditsThePictureIsTheFullPaints) {
    // Neighbouring outlines run a pixel apart in places, so a cell drawn on its own (a mouse
    // edit) must not simply lie on top of its later neighbours.
    const SceneCase cases[] = {
        {"field, ratio 1", 1, QSize(594, 545)},
        {"field, ratio 2", 2, QSize(594, 545)},
        {"field, ratio 3", 3, QSize(594, 545)},
        {"image smaller than the board, ratio 2", 2, QSize(251, 133)},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearField();
        QImage image(c.size * c.scale, QImage::Format_RGB32);
        image.fill(ToQColor(DeadColor));
        ImageCanvas canvas;
        canvas.Attach(&image, c.scale);
        PaintField(canvas, c.size.width(), c.size.height(), DeadColor);
        std::mt19937 random(static_cast<std::uint32_t>(c.scale));
        for (int step = 0; step < 24; ++step) {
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
            const QImage expected = FullPaint(c.scale, c.size);
            ASSERT_TRUE(expected == image) << FirstDifference(expected, image);
        }
    }
}

TEST_F(FastPaintTest, ACellDrawnAgainInTheColourItShowsIsLeftAlone) {
    QImage image(QSize(594, 545), QImage::Format_RGB32);
    image.fill(ToQColor(DeadColor));
    ImageCanvas canvas;
    canvas.Attach(&image, 1);
    PaintField(canvas, 594, 545, DeadColor);
    canvas.TakeTouched();
    int touches = 0;
    canvas.OnTouched = [&touches] { ++touches; };

    DrawAllCells(canvas, DeadColor);
    EXPECT_EQ(touches, 0);
    EXPECT_TRUE(canvas.TakeTouched().isEmpty()) << "an unchanged board draws nothing";

    Cells[10][10] ^= 1;
    DrawAllCells(canvas, DeadColor);
    EXPECT_EQ(touches, 1);
    const auto corners = CellPolygon(10, 10);  // (152, 212) .. (172, 232)
    EXPECT_EQ(canvas.TakeTouched(),
              QRect(QPoint(corners[0].x, corners[1].y), QPoint(corners[3].x, corners[4].y)))
        << "only the changed cell is drawn";
    EXPECT_TRUE(image == FullPaint(1, QSize(594, 545)));
}

// What is drawn between two full redraws, over cells the canvas knows.
struct OtherDrawing {
    const char* name;
    void (*draw)(ImageCanvas& canvas, QImage& image);
};

TEST_F(FastPaintTest, OtherDrawingOverTheCellsMakesTheCanvasDrawThemAllAgain) {
    const OtherDrawing cases[] = {
        {"a line across cells",
         [](ImageCanvas& canvas, QImage&) {
             canvas.MoveTo(3, 5);
             canvas.LineTo(590, 540);
         }},
        {"a polygon that is not a cell",
         [](ImageCanvas& canvas, QImage&) {
             auto other = CellPolygon(12, 7);
             other[2].x += 3;
             canvas.SetBrushColor(Rgb{255, 0, 0});
             canvas.Polygon(other);
         }},
        {"a cell's shape between the board's places",
         [](ImageCanvas& canvas, QImage&) {
             auto shifted = CellPolygon(12, 7);
             for (Point& p : shifted) p = {p.x + 4, p.y + 1};
             canvas.SetBrushColor(Rgb{0, 0, 255});
             canvas.Polygon(shifted);
         }},
        {"a new image",
         [](ImageCanvas& canvas, QImage& image) {
             image.fill(Qt::white);
             canvas.Attach(&image, 1);
         }},
    };
    for (const OtherDrawing& c : cases) {
        SCOPED_TRACE(c.name);
        QImage fastImage(QSize(594, 545), QImage::Format_RGB32);
        QImage plainImage(QSize(594, 545), QImage::Format_RGB32);
        ImageCanvas fast;
        ImageCanvas plain;
        plain.SetShortcuts(false);
        for (auto [canvas, image] : {std::pair{&fast, &fastImage}, {&plain, &plainImage}}) {
            image->fill(ToQColor(DeadColor));
            canvas->Attach(image, 1);
            PaintField(*canvas, 594, 545, DeadColor);
            c.draw(*canvas, *image);
            DrawAllCells(*canvas, DeadColor);
        }
        EXPECT_TRUE(plainImage == fastImage) << FirstDifference(plainImage, fastImage);
    }
}

}  // namespace
}  // namespace hexlife

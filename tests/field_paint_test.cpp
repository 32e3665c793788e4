// Painting the field: the pixels of the real main window's field and of the help window's
// sample cells, at the device pixel ratio the process runs with (the suite is registered once
// more with QT_SCALE_FACTOR=2, and its fractional-ratio case at 1.25, 1.5, 1.75 and 2.5; the
// others read whole blocks of device pixels). The drawing calls themselves are checked by
// field_paint_calls_test, the pixel canvas on its own by fast_paint_test, without a window
// system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/step.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/imagecanvas.h"
#include "tests/field_cases.h"
#include "tests/plain_canvas.h"
#include "tests/widget_helpers.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"
#include "view/pixelcanvas.h"

namespace hexlife {
namespace {

using test::Corners;
using test::OffBoardPair;
using test::OffBoardPairs;
using test::ProgramWindows;
using test::SetUpMixedBoard;
using test::Visible;

// ---- Pixels of the real field ----

// The ratio this process was started with, as it is.
double ExpectedRatio() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// The device pixel ratio this process was started with, for the suites run at whole ratios.
std::int32_t ExpectedScale() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1 : static_cast<std::int32_t>(std::lround(factor.toDouble()));
}

const QRgb Black = qRgb(0, 0, 0);
const QRgb Green = qRgb(0, 128, 0);

// Reads an image in box pixels: every device pixel of the box pixel's block.
class BoxPixels {
  public:
    BoxPixels(QImage image, std::int32_t scale, QPoint origin = {})
        : image_(std::move(image).convertToFormat(QImage::Format_RGB32)),
          scale_(scale),
          origin_(origin) {}

    // The block's colour when all its device pixels agree, else a colour no picture holds.
    QRgb At(std::int32_t x, std::int32_t y) const {
        const QRgb first = Device(x * scale_, y * scale_);
        for (std::int32_t dy = 0; dy < scale_; ++dy) {
            for (std::int32_t dx = 0; dx < scale_; ++dx) {
                if (Device(x * scale_ + dx, y * scale_ + dy) != first) return Mixed;
            }
        }
        return first;
    }
    QRgb Device(std::int32_t x, std::int32_t y) const {
        return image_.pixel(origin_.x() * scale_ + x, origin_.y() * scale_ + y) | 0xff000000;
    }
    const QImage& Image() const { return image_; }

    static constexpr QRgb Mixed = 0x00123456;

  private:
    QImage image_;
    std::int32_t scale_;
    QPoint origin_;
};

std::string Hex(QRgb color) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", color & 0xffffffu);
    return text;
}

#define EXPECT_PIXEL(pixels, x, y, color)             \
    EXPECT_EQ(Hex((pixels).At((x), (y))), Hex(color)) \
        << "at box pixel (" << (x) << ", " << (y) << ")"

// The middle of a cell, halfway between its left and right corners.
QPoint Centre(std::int32_t c, std::int32_t r) {
    return {15 * c + 12, 20 * r + 12 - (c % 2 != 0 ? 10 : 0)};
}

// Whether a point in box pixels lies in a visible live cell, its outline included.
bool InsideLiveCell(double px, double py) {
    const auto column = static_cast<std::int32_t>(std::floor((px - 2) / 15));
    for (std::int32_t c = column - 1; c <= column + 1; ++c) {
        const auto row = static_cast<std::int32_t>(std::floor(py / 20));
        for (std::int32_t r = row - 1; r <= row + 1; ++r) {
            if (!Visible(c, r) || Cells[c][r] == 0) continue;
            const QPoint centre = Centre(c, r);
            const double dy = std::abs(py - centre.y());
            if (dy <= 10.5 && std::abs(px - centre.x()) <= 10.5 - dy / 2) return true;
        }
    }
    return false;
}

class FieldPixels : public ::testing::Test {
  protected:
    void SetUp() override {
        SetUpMixedBoard();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::processEvents();
        ASSERT_EQ(form.field->Ratio(), ExpectedRatio());
    }

    BoxPixels Picture() { return {form.field->Image(), scale}; }

    // What the window's backing store, the picture handed to the window system, holds, seen
    // from the field's corner.
    BoxPixels Screen() {
        QPaintDevice* device = form.backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), QInternal::Image);
        const QImage shown = *static_cast<QImage*>(device);
        EXPECT_EQ(shown.size(), form.size() * scale);
        return {shown, scale, form.field->mapTo(&form, QPoint(0, 0))};
    }

    // Lets queued updates reach the window system.
    void Settle() {
        for (int k = 0; k < 5; ++k) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }

    QRgb Dead() const { return DeadColour(form).rgb(); }

    void ExpectCellColours(const BoxPixels& pixels) {
        for (std::int32_t c = 0; c < 39; ++c) {
            for (std::int32_t r = 0; r < 27; ++r) {
                if (!Visible(c, r)) continue;
                const QPoint p = Centre(c, r);
                SCOPED_TRACE("cell " + std::to_string(c) + ", " + std::to_string(r));
                EXPECT_PIXEL(pixels, p.x(), p.y(), Cells[c][r] != 0 ? Green : Dead());
            }
        }
    }

    const std::int32_t scale = ExpectedScale();
    ProgramWindows windows;
    MainWindow& form = *windows.form1;
};

TEST_F(FieldPixels, BackingImageHasTheDeviceResolution) {
    const QImage& image = form.field->Image();
    EXPECT_EQ(image.size(), QSize(FieldWidth, FieldHeight) * scale);
    EXPECT_EQ(image.devicePixelRatio(), scale);
    EXPECT_EQ(form.field->size(), QSize(FieldWidth, FieldHeight));
}

TEST_F(FieldPixels, LiveCellsGreenDeadCellsBackground) {
    int live = 0;
    for (std::int32_t c = 0; c < 39; ++c) {
        for (std::int32_t r = 0; r < 27; ++r) live += Visible(c, r) && Cells[c][r] != 0;
    }
    ASSERT_GT(live, 100);
    ASSERT_LT(live, 934);
    EXPECT_NE(Dead(), Green);
    ExpectCellColours(Picture());
}

TEST_F(FieldPixels, LatticeAndOutlinesAreOnePixelBlackLines) {
    const BoxPixels pixels = Picture();
    for (std::int32_t c = 0; c < 39; ++c) {
        for (std::int32_t r = 0; r < 27; ++r) {
            if (!Visible(c, r)) continue;
            SCOPED_TRACE("cell " + std::to_string(c) + ", " + std::to_string(r));
            const std::vector<Point> v = Corners(c, r);
            // The middles of the flat top and bottom edges, one box pixel thick; the side corners.
            for (const std::int32_t y : {v[1].y, v[4].y}) {
                EXPECT_PIXEL(pixels, v[1].x + 5, y, Black);
                EXPECT_NE(pixels.At(v[1].x + 5, y - 1), Black);
                EXPECT_NE(pixels.At(v[1].x + 5, y + 1), Black);
            }
            EXPECT_PIXEL(pixels, v[0].x, v[0].y, Black);
            EXPECT_PIXEL(pixels, v[3].x, v[3].y, Black);
        }
    }
    // A connecting line of the lattice: the flat edge between odd cells (1, 1) and (1, 2).
    EXPECT_PIXEL(pixels, 27, 32, Black);
}

TEST_F(FieldPixels, FrameAlongTheOutermostPixelsAndNothingJustInside) {
    const BoxPixels pixels = Picture();
    for (std::int32_t x = 0; x < FieldWidth; ++x) {
        EXPECT_PIXEL(pixels, x, 0, Black);
        EXPECT_PIXEL(pixels, x, 544, Black);
    }
    for (std::int32_t y = 0; y < FieldHeight; ++y) {
        EXPECT_PIXEL(pixels, 0, y, Black);
        EXPECT_PIXEL(pixels, 593, y, Black);
    }
    // Nothing is drawn between the frame and the cells: no upper sides of the hidden row-0
    // cells at the top, nothing of the hidden row 27 at the bottom, nothing left of column 0.
    for (std::int32_t x = 1; x < 593; ++x) {
        EXPECT_PIXEL(pixels, x, 1, Dead());
        EXPECT_PIXEL(pixels, x, 543, Dead());
    }
    for (std::int32_t y = 1; y < 544; ++y) EXPECT_PIXEL(pixels, 1, y, Dead());
}

TEST_F(FieldPixels, NotchOfTheHiddenRowZeroCellsAtTheTopOfOddColumns) {
    const BoxPixels pixels = Picture();
    for (std::int32_t c = 1; c < 39; c += 2) {
        SCOPED_TRACE("column " + std::to_string(c));
        ASSERT_EQ(Cells[c][0], 1);
        // Its bottom side (the top of cell (c, 1)) and lower slanted sides (sides of the even
        // neighbours) are drawn; the inside, up to the frame, stays background though it is live.
        EXPECT_PIXEL(pixels, 15 * c + 12, 12, Black);
        EXPECT_PIXEL(pixels, 15 * c + 2, 2, Black);
        EXPECT_PIXEL(pixels, 15 * c + 22, 2, Black);
        for (std::int32_t y = 1; y <= 10; ++y) {
            for (std::int32_t x = 15 * c + 8; x <= 15 * c + 16; ++x) {
                EXPECT_PIXEL(pixels, x, y, Dead());
            }
        }
    }
}

TEST_F(FieldPixels, HiddenLiveCellsNeverShow) {
    const BoxPixels pixels = Picture();
    // Row 27 of odd columns: the pockets below odd row 26, between the even cells.
    for (std::int32_t c = 1; c < 39; c += 2) {
        ASSERT_EQ(Cells[c][27], 1);
        for (std::int32_t y = 534; y <= 543; ++y) EXPECT_PIXEL(pixels, 15 * c + 12, y, Dead());
    }
    // Column 39: the pockets right of column 38, before the frame.
    for (std::int32_t r = 1; r < 27; ++r) {
        ASSERT_EQ(Cells[39][r], 1);
        for (std::int32_t x = 589; x <= 592; ++x) EXPECT_PIXEL(pixels, x, 20 * r + 2, Dead());
    }
    // Green only inside visible live cells.
    const QImage& image = form.field->Image();
    for (std::int32_t y = 0; y < image.height(); ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) | 0xff000000) != Green) continue;
            const double px = (x + 0.5) / scale;
            const double py = (y + 0.5) / scale;
            ASSERT_TRUE(InsideLiveCell(px, py)) << "green at device pixel " << x << ", " << y;
        }
    }
}

TEST_F(FieldPixels, WhatIsOnScreenIsTheBackingImage) {
    Settle();
    const QImage shown = form.field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage image = form.field->Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), image.size());
    EXPECT_TRUE(shown == image) << "the paint request shows something else than the picture";
    ExpectCellColours(Screen());
}

// A paint through a painter of another scale than the window's (the field rendered into a
// picture three times its size, part of it and whole) is the picture stretched, each part where
// it belongs: only a paint at the window's own scale copies the image pixel for pixel.
TEST_F(FieldPixels, RenderedAtAnotherScaleEachPartShowsItsCells) {
    Settle();
    const QRect parts[] = {QRect(QPoint(0, 0), form.field->size()), QRect(150, 100, 200, 160),
                           QRect(400, 300, 120, 200)};
    for (const QRect& part : parts) {
        SCOPED_TRACE("part " + std::to_string(part.x()) + ", " + std::to_string(part.y()));
        QImage target(form.field->size() * 3, QImage::Format_RGB32);
        target.fill(Qt::magenta);
        {
            QPainter painter(&target);
            painter.scale(3, 3);
            form.field->render(&painter, part.topLeft(), QRegion(part));
        }
        const BoxPixels pixels(target, 3);
        for (std::int32_t c = 0; c < 39; ++c) {
            for (std::int32_t r = 0; r < 27; ++r) {
                const QPoint p = Centre(c, r);
                if (!Visible(c, r) || !part.contains(p)) continue;
                SCOPED_TRACE("cell " + std::to_string(c) + ", " + std::to_string(r));
                EXPECT_PIXEL(pixels, p.x(), p.y(), Cells[c][r] != 0 ? Green : Dead());
            }
        }
        if (part.x() > 0) {
            EXPECT_PIXEL(pixels, part.x() - 1, part.y() - 1, qRgb(255, 0, 255))
                << ": nothing is drawn outside the part";
        }
    }
}

TEST_F(FieldPixels, DrawCellOutsideAPaintRequestChangesThePictureAndTheScreen) {
    Settle();
    // A dead cell away from the edges.
    std::int32_t c = 10, r = 10;
    while (Cells[c][r] != 0) ++r;
    ASSERT_TRUE(Visible(c, r));
    const QPoint centre = Centre(c, r);
    EXPECT_PIXEL(Screen(), centre.x(), centre.y(), Dead());

    Cells[c][r] = 1;
    test::DrawFieldCell(form, c, r);
    EXPECT_PIXEL(Picture(), centre.x(), centre.y(), Green) << "drawn at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen().At(centre.x(), centre.y()) == Green; }, 2000))
        << "the change reaches the screen without a paint request of its own";

    Cells[c][r] = 0;
    test::DrawFieldCell(form, c, r);
    EXPECT_PIXEL(Picture(), centre.x(), centre.y(), Dead());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Screen().At(centre.x(), centre.y()) == Dead(); }, 2000));

    // A whole-board redraw after the board changed, as after a step or a clear.
    ClearField();
    form.field->ShowBoard();
    ExpectCellColours(Picture());
    Settle();
    ExpectCellColours(Screen());
}

// The cells' pixels are held back until the window is about to be painted: the first paint that
// follows a generation shows every cell it changed, however far apart, not only the first one.
TEST_F(FieldPixels, TheFirstPaintAfterAGenerationShowsAllItChanged) {
    struct PaintRegions : QObject {
        QRegion painted;
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                painted += static_cast<QPaintEvent*>(event)->region();
                ++paints;
            }
            return false;
        }
    } regions;
    Settle();
    form.field->installEventFilter(&regions);
    const std::pair<std::int32_t, std::int32_t> cells[] = {{1, 1}, {37, 25}, {20, 13}};
    for (const auto& [c, r] : cells) Cells[c][r] ^= 1;
    form.field->ShowBoard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return regions.paints > 0; }, 2000));
    for (const auto& [c, r] : cells) {
        EXPECT_TRUE(regions.painted.contains(Centre(c, r))) << "cell " << c << ", " << r;
        EXPECT_PIXEL(Screen(), Centre(c, r).x(), Centre(c, r).y(),
                     Cells[c][r] != 0 ? Green : Dead());
    }
    form.field->removeEventFilter(&regions);
}

TEST_F(FieldPixels, DrawCellForOffBoardPairsLeavesThePictureAlone) {
    const QImage before = form.field->Image().copy();
    for (const OffBoardPair& pair : OffBoardPairs) {
        if (pair.column >= 0 && pair.column < PlaneSize && pair.row >= 0 && pair.row < PlaneSize) {
            Cells[pair.column][pair.row] = 1;
        }
        test::DrawFieldCell(form, pair.column, pair.row);
    }
    EXPECT_TRUE(form.field->Image() == before);
}

TEST_F(FieldPixels, SlantedSidesAreOneBoxPixelWideInFineSteps) {
    // The left side of cell (0, 0), from (2, 12) up to (7, 2): in every device row strictly
    // inside it, one run of black pixels about one box pixel wide.
    const BoxPixels pixels = Picture();
    std::vector<std::int32_t> starts;
    for (std::int32_t y = 4 * scale; y < 10 * scale; ++y) {
        std::int32_t start = -1, length = 0, runs = 0;
        for (std::int32_t x = 1 * scale; x < 9 * scale; ++x) {
            const bool black = pixels.Device(x, y) == Black;
            if (black && (x == 1 * scale || pixels.Device(x - 1, y) != Black)) {
                ++runs;
                start = x;
            }
            length += black;
        }
        SCOPED_TRACE("device row " + std::to_string(y));
        EXPECT_EQ(runs, 1);
        EXPECT_GE(length, scale);
        EXPECT_LE(length, scale + 1);
        starts.push_back(start);
    }
    // Steep: x moves by half a box pixel per box row, so left by one device pixel every
    // 2 device rows whatever the scale.
    for (std::size_t k = 2; k < starts.size(); ++k) {
        EXPECT_LE(std::abs(starts[k] - starts[k - 2]), 1) << "row " << k;
        EXPECT_NE(starts[k], starts[k - 2]) << "row " << k;
    }
    if (scale > 1) {
        // Drawn at the device resolution, not a magnified box-pixel picture: some aligned
        // scale x scale blocks along the side are part black, part not.
        int mixed = 0;
        for (std::int32_t y = 4; y < 10; ++y) {
            for (std::int32_t x = 1; x < 9; ++x) mixed += pixels.At(x, y) == BoxPixels::Mixed;
        }
        EXPECT_GT(mixed, 0);
    }
}

// ---- Screen updates ----

// Counts the field's paint events.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// A dead cell away from the edges, and its centre.
std::pair<std::int32_t, std::int32_t> SomeDeadCell() {
    std::int32_t c = 10, r = 10;
    while (Cells[c][r] != 0) ++r;
    return {c, r};
}

TEST_F(FieldPixels, AChangeAfterAnIdleMomentReachesTheScreenWithoutWaitingForAFrame) {
    Settle();
    const auto [c, r] = SomeDeadCell();
    const QPoint centre = Centre(c, r);
    Cells[c][r] = 1;
    test::DrawFieldCell(form, c, r);
    // Only the events already due: no time passes for a frame to end.
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    EXPECT_PIXEL(Screen(), centre.x(), centre.y(), Green);
}

TEST_F(FieldPixels, ChangesFasterThanTheDisplayAreShownOncePerFrame) {
    Settle();
    PaintCounter counter;
    form.field->installEventFilter(&counter);
    const auto [c, r] = SomeDeadCell();
    const QPoint centre = Centre(c, r);
    const double frameMs = 1000.0 / form.screen()->refreshRate();
    // A step a millisecond for a while, as a run at 1 ms draws them.
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < 250) {
        Cells[c][r] ^= 1;
        form.field->ShowBoard();
        ++changes;
        QApplication::processEvents();
        QTest::qSleep(1);
    }
    const double elapsed = static_cast<double>(clock.elapsed());
    SCOPED_TRACE(std::to_string(changes) + " changes in " + std::to_string(elapsed) + " ms");
    EXPECT_LE(counter.paints, elapsed / frameMs + 2) << "more than one screen update a frame";
    EXPECT_GE(counter.paints, 2) << "the changes stopped showing";
    // The last one comes to the screen as well, at the end of its frame.
    Settle();
    EXPECT_PIXEL(Screen(), centre.x(), centre.y(), Cells[c][r] != 0 ? Green : Dead());
    ExpectCellColours(Screen());
}

// ---- The help window's sample cells ----

struct SampleBoard {
    const char* name;
    void (*fill)();
};

void PrintTo(const SampleBoard& board, std::ostream* out) { *out << board.name; }

class HelpSamplePixels : public ::testing::TestWithParam<SampleBoard> {
  protected:
    const std::int32_t scale = ExpectedScale();
    ProgramWindows windows;
};

TEST_P(HelpSamplePixels, UpperCellBackgroundLowerCellGreenWhateverTheBoard) {
    GetParam().fill();
    MainWindow& main = *windows.form1;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.field->ShowBoard();
    main.helpAction->trigger();
    HelpWindow& help = *windows.form2;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    QApplication::processEvents();
    const QRgb background = help.palette().color(QPalette::Button).rgb();

    ASSERT_EQ(help.sampleCells->Image().size(), QSize(41, 73) * scale);
    const BoxPixels picture(help.sampleCells->Image(), scale);
    const BoxPixels shown(help.sampleCells->grab().toImage(), scale);
    for (const BoxPixels* pixels : {&picture, &shown}) {
        // Dead sample: cell (0, 0); live sample: cell (0, 2).
        EXPECT_PIXEL(*pixels, 12, 12, background);
        EXPECT_PIXEL(*pixels, 12, 52, Green);
        for (const std::int32_t y : {2, 22, 42, 62}) EXPECT_PIXEL(*pixels, 12, y, Black);
        EXPECT_PIXEL(*pixels, 2, 12, Black);
        EXPECT_PIXEL(*pixels, 22, 52, Black);
        // No lattice, no frame.
        EXPECT_PIXEL(*pixels, 0, 0, background);
        EXPECT_PIXEL(*pixels, 12, 32, background);
        EXPECT_PIXEL(*pixels, 35, 12, background);
        EXPECT_PIXEL(*pixels, 40, 72, background);
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, HelpSamplePixels,
                         ::testing::Values(SampleBoard{"Empty", [] { ClearField(); }},
                                           SampleBoard{"AllLive",
                                                       [] {
                                                           for (auto& column : Cells) {
                                                               std::fill(std::begin(column),
                                                                         std::end(column), 1);
                                                           }
                                                       }},
                                           SampleBoard{"Mixed", [] { SetUpMixedBoard(); }}),
                         [](const ::testing::TestParamInfo<SampleBoard>& info) {
                             return std::string(info.param.name);
                         });

// ---- The field at the process's own ratio, whole or fractional ----

// The picture is drawn at the ratio itself, not stretched from a rounded one: after edits and
// generations it is the full paint of a plain pixel canvas at that ratio, and the window's
// backing store holds it one to one.
TEST_F(FieldPixels, ThePictureIsTheFullPaintAtTheRatioAndShownOneToOne) {
    const double ratio = ExpectedRatio();
    for (std::int32_t c = 3; c < 30; c += 4) {
        Cells[c][c % 20 + 1] ^= 1;
        test::DrawFieldCell(form, c, c % 20 + 1);
    }
    NextGeneration();
    form.field->ShowBoard();
    for (int k = 0; k < 5; ++k) {
        QApplication::processEvents();
        QTest::qWait(10);
    }

    const QImage image = form.field->Image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), static_cast<int>(std::ceil(FieldWidth * ratio)));
    ASSERT_EQ(image.height(), static_cast<int>(std::ceil(FieldHeight * ratio)));
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(image.width()) * image.height(),
                                     DeadColour(form).rgb() | 0xff000000U);
    test::PlainCanvas canvas;
    canvas.Attach({plain.data(), image.width(), image.height(), image.width(), ratio});
    hexlife::PaintField(canvas, FieldWidth, FieldHeight, ToRgb(DeadColour(form)));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(Hex(line[x]), Hex(plain[static_cast<std::size_t>(y) * image.width() + x]))
                << "image pixel (" << x << ", " << y << ")";
        }
    }

    QPaintDevice* device = form.backingStore()->paintDevice();
    ASSERT_EQ(device->devType(), QInternal::Image);
    const QImage shown = static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
    const QPoint origin = form.field->mapTo(&form, QPoint(0, 0));
    const QPoint at(static_cast<int>(std::lround(origin.x() * ratio)),
                    static_cast<int>(std::lround(origin.y() * ratio)));
    // Inside the field's own whole device pixels.
    const int width = static_cast<int>(std::floor(FieldWidth * ratio));
    const int height = static_cast<int>(std::floor(FieldHeight * ratio));
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            ASSERT_EQ(Hex(shown.pixel(at.x() + x, at.y() + y)), Hex(image.pixel(x, y)))
                << "device pixel (" << x << ", " << y << ") of the field, at " << at.x() << ", "
                << at.y();
        }
    }
}

}  // namespace
}  // namespace hexlife

// Painting the field: the drawing calls in order through a recording canvas, and the pixels of
// the real main window's field and of the help window's sample cells, at the device pixel ratio
// the process runs with (the suite is registered once more with QT_SCALE_FACTOR=2).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "platform/canvas.h"
#include "platform/paintbox.h"
#include "tests/widget_helpers.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

using test::ProgramWindows;

// ---- The drawing calls ----

struct Call {
    enum class Op { MoveTo, LineTo, Polygon, Brush };
    Op op;
    std::vector<Point> points;  // one for MoveTo and LineTo, the corners for Polygon
    QRgb color = 0;             // Brush only

    friend bool operator==(const Call&, const Call&) = default;
};

std::string Describe(const Call& call) {
    std::ostringstream out;
    switch (call.op) {
        case Call::Op::MoveTo:
            out << "MoveTo";
            break;
        case Call::Op::LineTo:
            out << "LineTo";
            break;
        case Call::Op::Polygon:
            out << "Polygon";
            break;
        case Call::Op::Brush:
            out << "Brush #" << std::hex << (call.color & 0xffffff);
            break;
    }
    for (const Point& p : call.points) out << " (" << std::dec << p.x << ", " << p.y << ")";
    return out.str();
}

// A canvas that draws nothing and keeps every call.
class RecordingCanvas final : public Canvas {
  public:
    void MoveTo(std::int32_t x, std::int32_t y) override {
        calls.push_back({Call::Op::MoveTo, {{x, y}}});
    }
    void LineTo(std::int32_t x, std::int32_t y) override {
        calls.push_back({Call::Op::LineTo, {{x, y}}});
    }
    void Polygon(std::span<const Point> points) override {
        calls.push_back({Call::Op::Polygon, {points.begin(), points.end()}});
    }
    void SetBrushColor(const QColor& color) override {
        calls.push_back({Call::Op::Brush, {}, color.rgb()});
    }

    std::vector<Call> calls;
};

// Reports the first call that differs rather than two lists of thousands.
void ExpectSameCalls(const std::vector<Call>& actual, const std::vector<Call>& expected) {
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t k = 0; k < common; ++k) {
        if (!(actual[k] == expected[k])) {
            ADD_FAILURE() << "call " << k << " is " << Describe(actual[k]) << ", expected "
                          << Describe(expected[k]);
            return;
        }
    }
    EXPECT_EQ(actual.size(), expected.size());
}

void AddMove(std::vector<Call>& calls, std::int32_t x, std::int32_t y) {
    calls.push_back({Call::Op::MoveTo, {{x, y}}});
}
void AddLine(std::vector<Call>& calls, std::int32_t x, std::int32_t y) {
    calls.push_back({Call::Op::LineTo, {{x, y}}});
}

bool Visible(std::int32_t c, std::int32_t r) {
    return c >= 0 && c <= 38 && r >= 0 && r <= 26 && !(c % 2 == 1 && r == 0);
}

// The corners of a cell written out with the constants filled in: odd columns 10 px higher.
std::vector<Point> Corners(std::int32_t c, std::int32_t r) {
    const std::int32_t x = 15 * c;
    const std::int32_t y = 20 * r - (c % 2 != 0 ? 10 : 0);
    return {{x + 2, y + 12},  {x + 7, y + 2},   {x + 17, y + 2},
            {x + 22, y + 12}, {x + 17, y + 22}, {x + 7, y + 22}};
}

// The whole paint request for a 594 x 545 field, from the formulas.
std::vector<Call> ExpectedPaintField(QRgb dead) {
    std::vector<Call> calls;
    AddMove(calls, 0, 0);
    AddLine(calls, 593, 0);
    AddLine(calls, 593, 544);
    AddLine(calls, 0, 544);
    AddLine(calls, 0, 0);
    for (std::int32_t r = 0; r < 27; ++r) {
        for (std::int32_t k = 0; k < 20; ++k) {
            const std::int32_t x0 = 30 * k;
            const std::int32_t y = 20 * r;
            AddMove(calls, x0 + 2, y + 12);
            AddLine(calls, x0 + 7, y + 2);
            AddLine(calls, x0 + 17, y + 2);
            AddLine(calls, x0 + 22, y + 12);
            AddLine(calls, x0 + 17, y + 22);
            AddLine(calls, x0 + 7, y + 22);
            AddLine(calls, x0 + 2, y + 12);
            if (k <= 18) {
                AddMove(calls, x0 + 22, y + 12);
                AddLine(calls, x0 + 32, y + 12);
            }
        }
    }
    for (std::int32_t c = 0; c < 39; ++c) {
        for (std::int32_t r = 0; r < 28; ++r) {
            if (!Visible(c, r)) continue;
            calls.push_back({Call::Op::Brush, {}, Cells[c][r] != 0 ? qRgb(0, 128, 0) : dead});
            calls.push_back({Call::Op::Polygon, Corners(c, r)});
        }
    }
    return calls;
}

// A board with live and dead cells everywhere, the hidden ones (row 27, row 0 of odd columns,
// column 39) all live.
void SetUpMixedBoard() {
    RandomFill(std::time_t{20240611});
    for (std::int32_t c = 0; c <= 39; ++c) Cells[c][27] = 1;
    for (std::int32_t c = 1; c <= 39; c += 2) Cells[c][0] = 1;
    for (std::int32_t r = 0; r <= 27; ++r) Cells[39][r] = 1;
}

class FieldPaintCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ResetProgramState();
        SetUpMixedBoard();
    }
    RecordingCanvas canvas;
    const QColor dead{212, 208, 200};
};

TEST_F(FieldPaintCalls, FrameThenLatticeThenEveryVisibleCellInItsColour) {
    PaintField(canvas, 594, 545, dead);
    ExpectSameCalls(canvas.calls, ExpectedPaintField(dead.rgb()));

    const auto count = [&](Call::Op op) {
        return std::count_if(canvas.calls.begin(), canvas.calls.end(),
                             [op](const Call& c) { return c.op == op; });
    };
    EXPECT_EQ(count(Call::Op::MoveTo), 1 + 540 + 513);
    EXPECT_EQ(count(Call::Op::LineTo), 4 + 540 * 6 + 513);
    EXPECT_EQ(count(Call::Op::Polygon), 1034);
    EXPECT_EQ(count(Call::Op::Brush), 1034);
}

TEST_F(FieldPaintCalls, LatticeOutlinesAreTheCornersOfTheEvenCells) {
    for (std::int32_t r = 0; r < RowCount; ++r) {
        for (std::int32_t k = 0; k < EvenColumnCount; ++k) {
            const auto outline = LatticeOutline(r, k);
            const auto cell = CellPolygon(2 * k, r);
            EXPECT_TRUE(std::equal(outline.begin(), outline.end(), cell.begin()))
                << "row " << r << ", k " << k;
        }
    }
}

TEST_F(FieldPaintCalls, FrameFollowsTheFieldSize) {
    const struct { std::int32_t width, height; } sizes[] = {{594, 545}, {10, 7}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        RecordingCanvas frame;
        DrawFieldBorder(frame, size.width, size.height);
        const std::int32_t w = size.width - 1;
        const std::int32_t h = size.height - 1;
        std::vector<Call> expected;
        AddMove(expected, 0, 0);
        AddLine(expected, w, 0);
        AddLine(expected, w, h);
        AddLine(expected, 0, h);
        AddLine(expected, 0, 0);
        ExpectSameCalls(frame.calls, expected);
    }
}

TEST_F(FieldPaintCalls, DrawAllCellsVisitsColumnsOuterRowsInner) {
    DrawAllCells(canvas, dead);
    std::vector<Call> expected = ExpectedPaintField(dead.rgb());
    expected.erase(expected.begin(), expected.begin() + 5 + 540 * 7 + 513 * 2);
    ExpectSameCalls(canvas.calls, expected);
}

// Counts the reads of Cells (and of the row's worth of memory before it) while it lives. The
// pages holding Cells are made unreadable; a fault there is counted when it hits Cells, and the
// faulting instruction is then let through by one single step with the pages readable, so other
// variables that share the pages (the sanitizers' own, for one) keep working. The handlers' own
// state is kept out of those pages: in a page of its own, found through a thread-local pointer.
#if defined(__linux__) && defined(__x86_64__)
class CellsReadCounter {
  public:
    CellsReadCounter() {
        void* page = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) throw std::runtime_error("mmap failed");
        state_ = new (page) State{};
        const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        state_->cellsBegin = reinterpret_cast<std::uintptr_t>(&Cells[0][0]) - PlaneSize;
        state_->cellsEnd = reinterpret_cast<std::uintptr_t>(&Cells[0][0]) + sizeof(Cells);
        state_->pagesBegin = state_->cellsBegin / size * size;
        state_->pagesLength = (state_->cellsEnd + size - 1) / size * size - state_->pagesBegin;
        struct sigaction action {};
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        action.sa_sigaction = &OnFault;
        sigaction(SIGSEGV, &action, &state_->oldFault);
        action.sa_sigaction = &OnStep;
        sigaction(SIGTRAP, &action, &state_->oldStep);
        Lock(PROT_NONE);
    }
    ~CellsReadCounter() {
        Lock(PROT_READ | PROT_WRITE);
        sigaction(SIGSEGV, &state_->oldFault, nullptr);
        sigaction(SIGTRAP, &state_->oldStep, nullptr);
        munmap(state_, sizeof(State));
        state_ = nullptr;
    }
    CellsReadCounter(const CellsReadCounter&) = delete;
    CellsReadCounter& operator=(const CellsReadCounter&) = delete;

    int Reads() const { return state_->reads; }

  private:
    struct State {
        std::uintptr_t cellsBegin, cellsEnd, pagesBegin;
        std::size_t pagesLength;
        volatile sig_atomic_t reads;
        struct sigaction oldFault, oldStep;
    };
    static constexpr greg_t TrapFlag = 0x100;

    static void Lock(int protection) {
        mprotect(reinterpret_cast<void*>(state_->pagesBegin), state_->pagesLength, protection);
    }
    static void OnFault(int, siginfo_t* info, void* context) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        if (address < state_->pagesBegin || address >= state_->pagesBegin + state_->pagesLength) {
            // A fault of its own: let it take its normal course.
            sigaction(SIGSEGV, &state_->oldFault, nullptr);
            return;
        }
        if (address >= state_->cellsBegin && address < state_->cellsEnd) {
            state_->reads = state_->reads + 1;
        }
        Lock(PROT_READ | PROT_WRITE);
        static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] |= TrapFlag;
    }
    static void OnStep(int, siginfo_t*, void* context) {
        Lock(PROT_NONE);
        static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] &= ~TrapFlag;
    }

    static inline thread_local State* state_ = nullptr;
};
#endif

struct OffBoardPair {
    std::int32_t column, row;
};

const OffBoardPair OffBoardPairs[] = {
    {1, 0},
    {39, 5},
    {5, 27},
    {-1, 3},
    {3, -1},
    {39, 0},
    {38, 27},
    {-1, -1},
    {40, 40},
    {std::numeric_limits<std::int32_t>::min(), 0},
    {0, std::numeric_limits<std::int32_t>::max()},
};

TEST_F(FieldPaintCalls, OffBoardPairsDrawNothingAndLeaveCellsUnread) {
    for (const OffBoardPair& pair : OffBoardPairs) {
        SCOPED_TRACE(std::to_string(pair.column) + ", " + std::to_string(pair.row));
        canvas.calls.clear();
        DrawCell(canvas, pair.column, pair.row, dead);
        EXPECT_TRUE(canvas.calls.empty());
    }
#if defined(__linux__) && defined(__x86_64__)
    // Cells[3][-1] and Cells[39][5] lie inside the planes' memory, so only watching the reads
    // shows that DrawCell does not look at them.
    int reads = 0;
    int visibleReads = 0;
    {
        const CellsReadCounter counter;
        for (const OffBoardPair& pair : OffBoardPairs) {
            DrawCell(canvas, pair.column, pair.row, dead);
        }
        reads = counter.Reads();
        DrawCell(canvas, 2, 2, dead);  // the watch itself works: a visible cell is read
        visibleReads = counter.Reads() - reads;
    }
    EXPECT_EQ(reads, 0);
    EXPECT_GE(visibleReads, 1);
    EXPECT_EQ(canvas.calls.size(), 2u);
#endif
}

// ---- Pixels of the real field ----

// The device pixel ratio this process was started with.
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
        ASSERT_EQ(form.Field->Scale(), scale);
    }

    BoxPixels Picture() { return {form.Field->Image(), scale}; }

    // What the window's backing store, the picture handed to the window system, holds, seen
    // from the field's corner.
    BoxPixels Screen() {
        QPaintDevice* device = form.backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), QInternal::Image);
        const QImage shown = *static_cast<QImage*>(device);
        EXPECT_EQ(shown.size(), form.size() * scale);
        return {shown, scale, form.Field->mapTo(&form, QPoint(0, 0))};
    }

    // Lets queued updates reach the window system.
    void Settle() {
        for (int k = 0; k < 5; ++k) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }

    QRgb Dead() const { return form.DeadColor().rgb(); }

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
    TForm1& form = *windows.form1;
};

TEST_F(FieldPixels, BackingImageHasTheDeviceResolution) {
    const QImage& image = form.Field->Image();
    EXPECT_EQ(image.size(), QSize(594, 545) * scale);
    EXPECT_EQ(image.devicePixelRatio(), scale);
    EXPECT_EQ(form.Field->size(), QSize(594, 545));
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
    for (std::int32_t x = 0; x < 594; ++x) {
        EXPECT_PIXEL(pixels, x, 0, Black);
        EXPECT_PIXEL(pixels, x, 544, Black);
    }
    for (std::int32_t y = 0; y < 545; ++y) {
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
    const QImage& image = form.Field->Image();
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
    const QImage shown = form.Field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage image = form.Field->Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), image.size());
    EXPECT_TRUE(shown == image) << "the paint request shows something else than the picture";
    ExpectCellColours(Screen());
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
    form.DrawCell(c, r);
    EXPECT_PIXEL(Picture(), centre.x(), centre.y(), Green) << "drawn at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen().At(centre.x(), centre.y()) == Green; }, 2000))
        << "the change reaches the screen without a paint request of its own";

    Cells[c][r] = 0;
    form.DrawCell(c, r);
    EXPECT_PIXEL(Picture(), centre.x(), centre.y(), Dead());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Screen().At(centre.x(), centre.y()) == Dead(); }, 2000));

    // A whole-board redraw after the board changed, as after a step or a clear.
    ClearField();
    form.DrawAllCells();
    ExpectCellColours(Picture());
    Settle();
    ExpectCellColours(Screen());
}

TEST_F(FieldPixels, DrawCellForOffBoardPairsLeavesThePictureAlone) {
    const QImage before = form.Field->Image().copy();
    for (const OffBoardPair& pair : OffBoardPairs) {
        if (pair.column >= 0 && pair.column < PlaneSize && pair.row >= 0 && pair.row < PlaneSize) {
            Cells[pair.column][pair.row] = 1;
        }
        form.DrawCell(pair.column, pair.row);
    }
    EXPECT_TRUE(form.Field->Image() == before);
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
    form.DrawCell(c, r);
    // Only the events already due: no time passes for a frame to end.
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    EXPECT_PIXEL(Screen(), centre.x(), centre.y(), Green);
}

TEST_F(FieldPixels, ChangesFasterThanTheDisplayAreShownOncePerFrame) {
    Settle();
    PaintCounter counter;
    form.Field->installEventFilter(&counter);
    const auto [c, r] = SomeDeadCell();
    const QPoint centre = Centre(c, r);
    const double frameMs = 1000.0 / form.screen()->refreshRate();
    // A step a millisecond for a while, as a run at 1 ms draws them.
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < 250) {
        Cells[c][r] ^= 1;
        form.DrawAllCells();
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
    TForm1& main = *windows.form1;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.DrawAllCells();
    main.Help1->trigger();
    TForm2& help = *windows.form2;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    QApplication::processEvents();
    const QRgb background = help.palette().color(QPalette::Button).rgb();

    ASSERT_EQ(help.PaintBox1->Image().size(), QSize(41, 73) * scale);
    const BoxPixels picture(help.PaintBox1->Image(), scale);
    const BoxPixels shown(help.PaintBox1->grab().toImage(), scale);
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

// ---- Cost of a full repaint (printed, not judged) ----

TEST_F(FieldPixels, MeasureFullRepaint) {
    const auto median = [](auto&& work) {
        std::vector<double> times;
        for (int k = 0; k < 50; ++k) {
            const auto start = std::chrono::steady_clock::now();
            work();
            const auto end = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 25, times.end());
        return times[25];
    };
    const double paint = median([&] { form.PaintField(); });
    const double cells = median([&] { form.DrawAllCells(); });
    std::printf("device pixel ratio %d: PaintField %.3f ms, DrawAllCells %.3f ms (median of 50)\n",
                scale, paint, cells);
    RecordProperty("PaintFieldMs", std::to_string(paint));
    RecordProperty("DrawAllCellsMs", std::to_string(cells));
}

}  // namespace
}  // namespace hexlife

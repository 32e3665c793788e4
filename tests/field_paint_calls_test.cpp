// Painting the field, call by call: what the field painting asks of its canvas, in order,
// recorded by a canvas that draws nothing. No window system is needed; the pixels are checked
// on the real window by field_paint_test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/board_state.h"
#include "tests/field_cases.h"
#include "view/canvas.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

using test::Corners;
using test::OffBoardPair;
using test::OffBoardPairs;
using test::SetUpMixedBoard;
using test::Visible;

// ---- The drawing calls ----

struct Call {
    enum class Op { MoveTo, LineTo, Polygon, Brush, Pen };
    Op op;
    std::vector<Point> points;  // one for MoveTo and LineTo, the corners for Polygon
    Rgb color{};                // Brush and Pen only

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
        case Call::Op::Pen:
            out << (call.op == Call::Op::Brush ? "Brush #" : "Pen #") << std::hex
                << (call.color.red << 16 | call.color.green << 8 | call.color.blue);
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
    void SetBrushColor(Rgb color) override { calls.push_back({Call::Op::Brush, {}, color}); }
    void SetPenColor(Rgb color) override { calls.push_back({Call::Op::Pen, {}, color}); }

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

// The whole paint request for a FieldWidth x FieldHeight field, from the formulas.
std::vector<Call> ExpectedPaintField(const FieldColours& colours) {
    std::vector<Call> calls;
    calls.push_back({Call::Op::Pen, {}, colours.lines});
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
            calls.push_back({Call::Op::Brush, {}, Cells[c][r] != 0 ? colours.live : colours.dead});
            calls.push_back({Call::Op::Polygon, Corners(c, r)});
        }
    }
    return calls;
}

class FieldPaintCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBoardState();
        SetUpMixedBoard();
    }
    RecordingCanvas canvas;
    const Rgb dead{212, 208, 200};
    // Colours of a palette that is not the default one: every line and cell takes its own.
    const FieldColours themed{{40, 40, 40}, {250, 250, 250}, {0, 170, 0}};
};

TEST_F(FieldPaintCalls, FrameThenLatticeThenEveryVisibleCellInItsColour) {
    PaintField(canvas, FieldWidth, FieldHeight, dead);
    ExpectSameCalls(canvas.calls, ExpectedPaintField(dead));
    EXPECT_EQ(canvas.calls.front().color, clBlack) << "the classic lines are black";
    RecordingCanvas themedCanvas;
    PaintField(themedCanvas, FieldWidth, FieldHeight, themed);
    ExpectSameCalls(themedCanvas.calls, ExpectedPaintField(themed));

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
    const struct {
        std::int32_t width, height;
    } sizes[] = {{FieldWidth, FieldHeight}, {10, 7}, {1, 1}};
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
    std::vector<Call> expected = ExpectedPaintField(dead);
    expected.erase(expected.begin(), expected.begin() + 1 + 5 + 540 * 7 + 513 * 2);
    ExpectSameCalls(canvas.calls, expected);
}

// The help window's samples, corners written out: the live cell where board cell (0, 2) is, then
// the dead one where (0, 0) is, each brush just before its polygon; whatever the board holds.
TEST_F(FieldPaintCalls, SampleCellsAreALiveThenADeadCellWhateverTheBoard) {
    for (const FieldColours& colours : {FieldColours(dead), themed}) {
        const std::vector<Call> expected = {
            {Call::Op::Pen, {}, colours.lines},
            {Call::Op::Brush, {}, colours.live},
            {Call::Op::Polygon, {{2, 52}, {7, 42}, {17, 42}, {22, 52}, {17, 62}, {7, 62}}},
            {Call::Op::Brush, {}, colours.dead},
            {Call::Op::Polygon, {{2, 12}, {7, 2}, {17, 2}, {22, 12}, {17, 22}, {7, 22}}},
        };
        for (const std::uint8_t state : {0, 1}) {
            SCOPED_TRACE("board cells " + std::to_string(state));
            for (auto& column : Cells) {
                for (auto& cell : column) cell = state;
            }
            RecordingCanvas samples;
            DrawSampleCells(samples, colours);
            ExpectSameCalls(samples.calls, expected);
        }
    }
}

// A canvas that keeps cells is handed each one whole; the cells come in cell order, each
// visible cell once, and the order's numbering is the loops' own.
TEST_F(FieldPaintCalls, DrawAllCellsHandsEveryVisibleCellOnceInCellOrder) {
    struct CellCanvas final : Canvas {
        void MoveTo(std::int32_t, std::int32_t) override { ++others; }
        void LineTo(std::int32_t, std::int32_t) override { ++others; }
        void Polygon(std::span<const Point>) override { ++others; }
        void SetBrushColor(Rgb) override { ++others; }
        void SetPenColor(Rgb) override { ++others; }
        void FillCell(std::int32_t column, std::int32_t row, Rgb brush) override {
            cells.push_back({column, row, brush});
        }
        struct Filled {
            std::int32_t column, row;
            Rgb brush;
        };
        std::vector<Filled> cells;
        int others = 0;
    } cells;
    DrawAllCells(cells, dead);
    EXPECT_EQ(cells.others, 0);
    std::vector<std::int32_t> seen;
    for (const auto& cell : cells.cells) {
        ASSERT_TRUE(Visible(cell.column, cell.row)) << cell.column << ", " << cell.row;
        EXPECT_EQ(cell.brush, (Cells[cell.column][cell.row] != 0 ? Rgb{0, 128, 0} : dead));
        seen.push_back(CellOrderIndex(cell.column, cell.row));
    }
    EXPECT_EQ(seen.size(), 1034U);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    std::int32_t index = 0;
    for (std::int32_t c = 0; c < 39; ++c) {
        for (std::int32_t r = 0; r < 28; ++r) EXPECT_EQ(CellOrderIndex(c, r), index++);
    }
    EXPECT_EQ(CellOrderCount, index);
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

}  // namespace
}  // namespace hexlife

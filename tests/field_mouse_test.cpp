// Mouse editing without a window: the pointer is a point in the field's pixels set by the test,
// the drawing a list of the cells drawn on a canvas that only records them. Single events,
// held-button combinations, drags that leave and re-enter the board, and input that was paused or
// cut off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "tests/board_state.h"
#include "tests/field_cases.h"
#include "view/canvas.h"
#include "view/geometry.h"
#include "view/mouseedit.h"

namespace hexlife {
namespace {

using Cell = std::pair<std::int32_t, std::int32_t>;  // column, row

Point Centre(std::int32_t c, std::int32_t r) {
    return {15 * c + 12, 20 * r + (c % 2 == 0 ? 12 : 2)};
}
Point Centre(Cell cell) { return Centre(cell.first, cell.second); }

constexpr HeldButtons None{false, false};
constexpr HeldButtons Left{true, false};
constexpr HeldButtons Right{false, true};
constexpr HeldButtons Both{true, true};

// The pairs of a list that are cells of the board: an edit hands every pair it picked to the
// drawing, and only these draw.
std::vector<Cell> VisibleOnly(const std::vector<Cell>& pairs) {
    std::vector<Cell> visible;
    for (const Cell& cell : pairs) {
        if (test::Visible(cell.first, cell.second)) visible.push_back(cell);
    }
    return visible;
}

// A dead cell's colour that no other colour of the field has.
constexpr Rgb Dead{212, 208, 200};

// Records the cells drawn on it: which cell each polygon is, and that it was filled in the
// colour of that cell's state.
class CellRecorder final : public Canvas {
  public:
    void MoveTo(std::int32_t, std::int32_t) override { ADD_FAILURE() << "an edit moves no pen"; }
    void LineTo(std::int32_t, std::int32_t) override { ADD_FAILURE() << "an edit draws no line"; }
    void SetBrushColor(Rgb color) override { brush_ = color; }
    void SetPenColor(Rgb) override { ADD_FAILURE() << "an edit draws with the pen of the paint"; }
    void Polygon(std::span<const Point> points) override {
        const std::vector<Point> corners(points.begin(), points.end());
        for (std::int32_t c = 0; c < 39; ++c) {
            for (std::int32_t r = 0; r < 27; ++r) {
                if (!test::Visible(c, r) || test::Corners(c, r) != corners) continue;
                drawn.push_back({c, r});
                EXPECT_TRUE(brush_.has_value()) << "the brush is set before the polygon";
                if (brush_) {
                    EXPECT_EQ(*brush_, Cells[c][r] != 0 ? clGreen : Dead);
                }
                brush_.reset();
                return;
            }
        }
        ADD_FAILURE() << "a polygon that is no cell of the board";
    }

    std::vector<Cell> drawn;

  private:
    std::optional<Rgb> brush_;
};

std::set<Cell> CellsAt(std::uint8_t value) {
    std::set<Cell> cells;
    for (std::int32_t c = 0; c < 39; ++c) {
        for (std::int32_t r = 0; r < 27; ++r) {
            const bool visible = !(c % 2 == 1 && r == 0);
            if (visible && Cells[c][r] == value) cells.insert({c, r});
        }
    }
    return cells;
}

class FieldMouseTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetBoardState(); }

    // Every cell of the board live, as a right drag wants it.
    void Fill() {
        for (auto& column : Cells) {
            for (auto& cell : column) cell = 1;
        }
    }
    void At(Point point) { pointer = point; }
    void At(Cell cell) { pointer = Centre(cell); }

    // The field's part: each event with the pointer where it is now and the field's canvas, or,
    // while the field takes no edits (paused), Interrupt in its place.
    void Press(HeldButtons held) {
        if (paused) return mouse.Interrupt();
        mouse.Press(pointer, held);
    }
    void Release(MouseButton button, HeldButtons held) {
        if (paused) return mouse.Interrupt();
        mouse.Release(pointer, button, held, {canvas, Dead, &changed});
    }
    void Move(HeldButtons held) {
        if (paused) return mouse.Interrupt();
        mouse.Move(pointer, held, {canvas, Dead, &changed});
    }

    bool paused = false;
    std::vector<CellPlace> changed;

    Point pointer{0, 0};
    CellRecorder canvas;
    std::vector<Cell>& drawn = canvas.drawn;
    FieldMouse mouse;
};

TEST_F(FieldMouseTest, ReleaseWritesAndDrawsTheCellUnderThePointer) {
    struct Case {
        const char* what;
        Point point;
        MouseButton button;
        std::uint8_t before;
        std::uint8_t after;
        std::vector<Cell> drawn;
    };
    const Case cases[] = {
        {"left on a dead cell", Centre(9, 7), MouseButton::Left, 0, 1, {{9, 7}}},
        {"left on a live cell", Centre(9, 7), MouseButton::Left, 1, 1, {{9, 7}}},
        {"right on a live cell", Centre(9, 7), MouseButton::Right, 1, 0, {{9, 7}}},
        {"right on a dead cell", Centre(9, 7), MouseButton::Right, 0, 0, {{9, 7}}},
        {"another button", Centre(9, 7), MouseButton::Other, 1, 1, {}},
        {"left above an odd column: its hidden row 0", {30, 5}, MouseButton::Left, 0, 0, {{1, 0}}},
        {"left on the left frame", {1, 300}, MouseButton::Left, 0, 0, {{-1, 14}}},
        {"left far away", {3000, 2500}, MouseButton::Left, 0, 0, {{-1, -1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ResetBoardState();
        drawn.clear();
        changed.clear();
        const LocatedCell cell = CellAtPoint(test.point.x, test.point.y);
        if (!cell.outside) Cells[cell.column][cell.row] = test.before;
        const BoardState before = BoardState::Capture();
        At(test.point);
        Press(None);
        EXPECT_TRUE(drawn.empty()) << "a press draws nothing";
        Release(test.button, None);
        EXPECT_EQ(drawn, VisibleOnly(test.drawn));
        const std::vector<CellPlace> told = test.before != test.after
                                                ? std::vector<CellPlace>{{cell.column, cell.row}}
                                                : std::vector<CellPlace>{};
        EXPECT_EQ(changed, told) << "only a cell whose state changed is told";
        const BoardState after = BoardState::Capture();
        if (!cell.outside) {
            EXPECT_EQ(after.cells[cell.column][cell.row], test.after);
            Cells[cell.column][cell.row] = test.before;
        }
        EXPECT_EQ(std::memcmp(BoardState::Capture().cells, before.cells, sizeof before.cells), 0)
            << "no other cell changed";
        EXPECT_EQ(after.generation, before.generation);
    }
}

TEST_F(FieldMouseTest, MovePaintsWithExactlyOneOfLeftAndRightHeld) {
    struct Case {
        HeldButtons held;
        int effect;  // 1 live, 0 dead, -1 nothing
        const char* what;
    };
    const Case cases[] = {
        {None, -1, "no button"}, {Left, 1, "left"}, {Right, 0, "right"}, {Both, -1, "both"}};
    const Cell from{10, 10}, to{11, 11};
    for (const Case& test : cases) {
        for (const std::uint8_t before : {0, 1}) {
            SCOPED_TRACE(std::string(test.what) + " over cells that were " +
                         std::to_string(before));
            ResetBoardState();
            drawn.clear();
            changed.clear();
            Cells[from.first][from.second] = before;
            Cells[to.first][to.second] = before;
            At(from);
            Press(test.held);
            At(to);
            Move(test.held);
            const std::uint8_t after = test.effect < 0 ? before : test.effect;
            const std::vector<CellPlace> told =
                after != before
                    ? std::vector<CellPlace>{{from.first, from.second}, {to.first, to.second}}
                    : std::vector<CellPlace>{};
            EXPECT_EQ(changed, told);
            EXPECT_EQ(Cells[from.first][from.second], after);
            EXPECT_EQ(Cells[to.first][to.second], after);
            const std::vector<Cell> none;
            const std::vector<Cell> both{from, to};
            EXPECT_EQ(drawn, test.effect < 0 ? none : both);
            Release(MouseButton::Other, None);
        }
    }
}

TEST_F(FieldMouseTest, ADragPaintsTheCellsBetweenTwoPositionsInOrder) {
    struct Case {
        const char* what;
        std::vector<Point> positions;  // pressed at the first, one move to each further one
        HeldButtons held;
        std::vector<Cell> drawn;
    };
    const Case cases[] = {
        {"along row 4 through the odd cell between",
         {Centre(4, 4), Centre(6, 4)},
         Left,
         {{4, 4}, {5, 5}, {6, 4}}},
        {"back again with the right button",
         {Centre(6, 4), Centre(4, 4)},
         Right,
         {{6, 4}, {5, 5}, {4, 4}}},
        {"down a column", {Centre(2, 3), Centre(2, 6)}, Left, {{2, 3}, {2, 4}, {2, 5}, {2, 6}}},
        {"a move within the pressed cell paints it once",
         {Centre(8, 8), {128, 176}},
         Left,
         {{8, 8}}},
        {"steps from centre to centre paint what the lines cross",
         {Centre(3, 3), Centre(4, 4), Centre(5, 4)},
         Left,
         {{3, 3}, {3, 4}, {4, 3}, {4, 4}, {5, 4}}},
        // Off the board and back: the pairs there are drawn (and draw nothing), never written.
        {"up off the board and down again",
         {Centre(0, 1), {12, -40}, Centre(2, 1)},
         Left,
         {{0, 1}, {0, 0}, {0, -1}, {0, -2}, {1, -1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ResetBoardState();
        if (test.held.right) Fill();
        drawn.clear();
        At(test.positions.front());
        Press(test.held);
        for (std::size_t k = 1; k < test.positions.size(); ++k) {
            At(test.positions[k]);
            Move(test.held);
        }
        EXPECT_EQ(drawn, VisibleOnly(test.drawn));
        std::set<Cell> expected;
        for (const Cell& cell : test.drawn) {
            if (IsVisibleCell(cell.first, cell.second)) expected.insert(cell);
        }
        EXPECT_EQ(CellsAt(test.held.left ? 1 : 0), expected);
        EXPECT_EQ(Cells[1][0], test.held.right ? 1 : 0) << "hidden cells are never written";
    }
}

// Whatever positions a drag takes, it writes one chain of neighbouring cells near its path.
TEST_F(FieldMouseTest, AFastDragLeavesNoGap) {
    const std::pair<Point, Point> lines[] = {
        {Centre(0, 0), Centre(38, 26)}, {Centre(38, 0), Centre(0, 26)},
        {Centre(5, 1), Centre(5, 26)},  {Centre(1, 13), Centre(37, 13)},
        {Centre(8, 3), Centre(10, 24)},
    };
    for (const auto& [from, to] : lines) {
        SCOPED_TRACE(std::to_string(from.x) + "," + std::to_string(from.y) + " to " +
                     std::to_string(to.x) + "," + std::to_string(to.y));
        ResetBoardState();
        At(from);
        Press(Left);
        At(to);
        Move(Left);
        Release(MouseButton::Left, None);
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        for (std::int32_t c = 0; c < 39; ++c) {
            for (std::int32_t r = 0; r < 27; ++r) {
                if (!IsVisibleCell(c, r)) continue;
                const Point p = Centre(c, r);
                // Distance of the cell's centre from the line, and how far along it lies.
                const double along =
                    ((p.x - from.x) * (to.x - from.x) + (p.y - from.y) * (to.y - from.y)) / length;
                const double off =
                    std::abs((p.x - from.x) * (to.y - from.y) - (p.y - from.y) * (to.x - from.x)) /
                    length;
                if (along < 0 || along > length) continue;
                if (off <= 3.0) {
                    EXPECT_EQ(Cells[c][r], 1) << c << ", " << r << " skipped";
                }
                if (off > 15.0) {
                    EXPECT_EQ(Cells[c][r], 0) << c << ", " << r << " off the line";
                }
            }
        }
    }
}

TEST_F(FieldMouseTest, ReleasingTheRightButtonDuringALeftDragKillsAndTheLeftPaintsOn) {
    const Cell a{10, 5}, b{11, 6}, c{12, 5}, d{13, 6}, e{14, 5};
    Cells[c.first][c.second] = 1;
    Cells[d.first][d.second] = 1;
    At(a);
    Press(Left);
    At(b);
    Move(Left);
    Press(Both);
    At(c);
    Move(Both);
    At(d);
    Move(Both);
    EXPECT_EQ(CellsAt(1), (std::set<Cell>{a, b, c, d})) << "both held paint nothing";
    Release(MouseButton::Right, Left);
    EXPECT_EQ(Cells[d.first][d.second], 0);
    At(e);
    Move(Left);
    EXPECT_EQ(CellsAt(1), (std::set<Cell>{a, b, c, e}))
        << "the left paints on from the release, not over the killed cell";
}

// Only positions of one unbroken stream are joined: after a pause of input, or once the field
// lost sight of the mouse, the first position paints its own cell and nothing before it.
TEST_F(FieldMouseTest, PausedOrCutOffInputJoinsNothingToAnEarlierDrag) {
    struct Case {
        const char* what;
        bool pausePress;  // the second press comes while input is paused
        bool interrupt;   // the field loses sight of the mouse between the drags
        bool pressAgain;  // the second drag has a press of its own at all
    };
    const Case cases[] = {
        {"a press during the pause", true, false, true},
        {"no press: the field did not see it", false, true, false},
        {"cut off, then a press", false, true, true},
        {"cut off and paused", true, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ResetBoardState();
        drawn.clear();
        At(Centre(4, 5));
        Press(Left);
        if (test.interrupt) mouse.Interrupt();
        paused = test.pausePress;
        At(Point{20, 16});
        Move(Left);
        if (test.pressAgain) Press(Left);
        paused = false;
        At(Point{23, 18});
        Move(Left);
        EXPECT_EQ(CellsAt(1), (std::set<Cell>{{1, 1}}));
        At(Centre(3, 2));
        Move(Left);
        EXPECT_EQ(CellsAt(1), (std::set<Cell>{{1, 1}, {2, 1}, {3, 2}}))
            << "the new drag goes on from its own first position";
        Release(MouseButton::Left, None);
    }
}

TEST_F(FieldMouseTest, WhilePausedNothingIsWrittenOrDrawn) {
    paused = true;
    for (const HeldButtons held : {Left, Right, Both}) {
        At(Centre(6, 6));
        Press(held);
        At(Centre(9, 9));
        Move(held);
        Release(MouseButton::Left, None);
        Release(MouseButton::Right, None);
    }
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(CellsAt(1).empty());
}

}  // namespace
}  // namespace hexlife

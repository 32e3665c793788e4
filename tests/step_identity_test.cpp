// NextGeneration works on whole columns at once. This compares it, plane byte for plane byte,
// with the cell-by-cell step it replaced, also on inputs the program never makes itself: cell
// bytes other than 0 and 1, stale bytes in NextCells, every kind of rule value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/board.h"
#include "core/step.h"
#include "tests/random_boards.h"

namespace hexlife {
namespace {

using test::Plane;

struct World {
    Plane cells;
    Plane next;
    std::int32_t rules[RuleCount];
    bool stable;
};

// The step as first written: count, apply the rule into next, copy the changes back.
void CellByCellStep(World& w) {
    auto live = [&w](std::int32_t col, std::int32_t row) { return w.cells[col][row] != 0 ? 1 : 0; };
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (c % 2 == 1 && r == 0) continue;
            std::int32_t n = 0;
            if (r > 0) n += live(c, r - 1);
            n += live(c, r + 1);
            if (c % 2 == 0) {
                if (c > 0) {
                    n += live(c - 1, r);
                    n += live(c - 1, r + 1);
                }
                n += live(c + 1, r);
                n += live(c + 1, r + 1);
            } else {
                if (c > 0 && r > 0) n += live(c - 1, r - 1);
                if (c > 0) n += live(c - 1, r);
                if (r > 0) n += live(c + 1, r - 1);
                n += live(c + 1, r);
            }
            const std::int32_t rule = w.rules[n];
            std::uint8_t next = w.cells[c][r];
            if (rule == RuleDeath) next = 0;
            if (rule == RuleBirth) next = 1;
            w.next[c][r] = next;
        }
    }
    w.stable = true;
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (w.cells[c][r] != w.next[c][r]) {
                w.cells[c][r] = w.next[c][r];
                w.stable = false;
            }
        }
    }
}

TEST(StepIdentity, SameBytesAsTheCellByCellStepOnAnyPlanes) {
    test::RandomBoards boards(77);
    World w{};
    for (int board = 0; board < 400; ++board) {
        // Mostly 0 and 1 at different densities; some boards with other bytes anywhere in the
        // planes, NextCells included, as only the step's own cells are defined by it.
        const std::uint32_t density = 1 + board % 19;
        const bool anyBytes = board % 4 == 0;
        boards.FillCells(w.cells, density, PlaneSize, PlaneSize, anyBytes);
        if (anyBytes) {
            boards.FillBytes(w.next);
        } else {
            std::memset(w.next, 0, sizeof w.next);
        }
        boards.FillRules(w.rules);
        if (board % 10 == 0) std::memcpy(w.rules, DefaultRules, sizeof w.rules);

        std::memcpy(Cells, w.cells, sizeof Cells);
        std::memcpy(NextCells, w.next, sizeof NextCells);
        std::memcpy(Rules, w.rules, sizeof Rules);
        for (int step = 0; step < 3; ++step) {
            CellByCellStep(w);
            FieldStable = !w.stable;
            NextGeneration();
            ASSERT_EQ(std::memcmp(Cells, w.cells, sizeof Cells), 0)
                << "Cells, board " << board << ", step " << step;
            ASSERT_EQ(std::memcmp(NextCells, w.next, sizeof NextCells), 0)
                << "NextCells, board " << board << ", step " << step;
            ASSERT_EQ(FieldStable, w.stable) << "board " << board << ", step " << step;
        }
    }
    ClearField();
    std::memset(NextCells, 0, sizeof NextCells);
    std::memcpy(Rules, DefaultRules, sizeof Rules);
}

}  // namespace
}  // namespace hexlife

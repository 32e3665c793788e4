#include "core/step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "core/board.h"
#include "tests/board_state.h"
#include "tests/random_boards.h"

namespace hexlife {
namespace {

using test::Plane;
using CellSet = std::set<std::pair<std::int32_t, std::int32_t>>;

constexpr std::int32_t LastColumn = ColumnCount - 1;  // 38

// Height of a cell's middle in half rows: odd columns sit half a row higher.
std::int32_t HalfRowLevel(std::int32_t c, std::int32_t r) { return 2 * r + (c % 2 == 0 ? 1 : 0); }

// Two cells touch when they are one above the other in a column, or in neighbouring columns
// with their middles half a row apart.
bool Touch(std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2) {
    const std::int32_t level = std::abs(HalfRowLevel(c1, r1) - HalfRowLevel(c2, r2));
    if (c1 == c2) return level == 2;
    return std::abs(c1 - c2) == 1 && level == 1;
}

// The step written out plainly from the geometry of the board: count the touching cells that
// exist in the planes (column 39 and row 27 included), apply the rule, and let the never
// computed row 0 of odd columns die. Returns whether any cell of columns 0..38, rows 0..26
// changed.
bool ReferenceStep(const Plane& before, const std::int32_t (&rules)[RuleCount], Plane& after) {
    std::memcpy(after, before, sizeof(Plane));
    bool changed = false;
    for (std::int32_t c = 0; c <= LastColumn; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            std::uint8_t next = 0;
            if (!(c % 2 == 1 && r == 0)) {
                std::int32_t n = 0;
                for (std::int32_t nc = c - 1; nc <= c + 1; ++nc) {
                    for (std::int32_t nr = r - 1; nr <= r + 1; ++nr) {
                        if (nc < 0 || nr < 0) continue;
                        if (Touch(c, r, nc, nr) && before[nc][nr] != 0) ++n;
                    }
                }
                next = before[c][r] != 0 ? 1 : 0;
                if (rules[n] == RuleDeath) next = 0;
                if (rules[n] == RuleBirth) next = 1;
            }
            if (next != before[c][r]) changed = true;
            after[c][r] = next;
        }
    }
    return changed;
}

class StepTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetBoardState(); }

    static void SetRules(std::initializer_list<std::int32_t> values) {
        std::int32_t k = 0;
        for (std::int32_t v : values) Rules[k++] = v;
    }

    static CellSet LiveVisibleCells() {
        CellSet live;
        for (std::int32_t c = 0; c <= LastColumn; ++c) {
            for (std::int32_t r = 0; r < RowCount; ++r) {
                if (Cells[c][r] != 0 && !(c % 2 == 1 && r == 0)) live.insert({c, r});
            }
        }
        return live;
    }
};

TEST_F(StepTest, MatchesPlainReferenceOnRandomBoardsAndRules) {
    test::RandomBoards boards(20240611);
    const std::uint32_t densities[] = {1, 5, 10, 15, 19};  // live in twentieths
    for (int board = 0; board < 300; ++board) {
        SetUp();
        // Column 39 is always dead in the program; some boards make it live anyway to show that
        // it is read as a neighbour and never written.
        const std::int32_t filledColumns = board % 3 == 0 ? ColumnCount + 1 : ColumnCount;
        boards.FillCells(Cells, densities[board % 5], filledColumns, RowCountWithHidden);
        boards.FillRules(Rules);

        // Several steps in a row, so that NextCells carries over from step to step.
        for (int step = 0; step < 4; ++step) {
            Plane expected;
            const bool changed = ReferenceStep(Cells, Rules, expected);
            NextGeneration();
            ASSERT_EQ(std::memcmp(Cells, expected, sizeof expected), 0)
                << "board " << board << ", step " << step;
            ASSERT_EQ(FieldStable, !changed) << "board " << board << ", step " << step;
            for (std::int32_t c = 1; c <= LastColumn; c += 2) {
                ASSERT_EQ(NextCells[c][0], 0) << "NextCells of hidden (" << c << ", 0) written";
            }
            ASSERT_EQ(Generation, 0u);
        }
    }
}

// With entry 1 birth and every other entry keep, the cells born around a single live cell are
// exactly those that count it as a neighbour.
struct NeighbourCase {
    std::pair<std::int32_t, std::int32_t> cell;
    CellSet countedBy;
};

TEST_F(StepTest, LiveCellCountsForExactlyItsNeighbours) {
    const NeighbourCase cases[] = {
        {{1, 5}, {{0, 4}, {0, 5}, {2, 4}, {2, 5}, {1, 4}, {1, 6}}},
        {{2, 5}, {{1, 5}, {1, 6}, {3, 5}, {3, 6}, {2, 4}, {2, 6}}},
        {{0, 0}, {{0, 1}, {1, 1}}},
        {{38, 26}, {{38, 25}, {37, 26}}},
        {{37, 26}, {{37, 25}, {36, 25}, {36, 26}, {38, 25}, {38, 26}}},
        // Hidden row 27: three bottom cells for an odd column, one for an even column.
        {{9, 27}, {{8, 26}, {9, 26}, {10, 26}}},
        {{10, 27}, {{10, 26}}},
        {{0, 27}, {{0, 26}}},
        {{38, 27}, {{38, 26}}},
        {{37, 27}, {{36, 26}, {37, 26}, {38, 26}}},
        // Hidden row 0 of an odd column.
        {{7, 0}, {{6, 0}, {8, 0}, {7, 1}}},
        {{1, 0}, {{0, 0}, {2, 0}, {1, 1}}},
        // Column 39 is the right-hand neighbour of column 38.
        {{39, 5}, {{38, 4}, {38, 5}}},
        {{39, 27}, {{38, 26}}},
    };
    for (const NeighbourCase& test : cases) {
        SetUp();
        SetRules({RuleKeep, RuleBirth, RuleKeep, RuleKeep, RuleKeep, RuleKeep, RuleKeep});
        const auto [c, r] = test.cell;
        Cells[c][r] = 1;
        NextGeneration();
        CellSet born = LiveVisibleCells();
        born.erase(test.cell);
        EXPECT_EQ(born, test.countedBy) << "live cell (" << c << ", " << r << ")";
        // Row 0 of odd columns is cleared in the same step; row 27 and column 39 never change.
        EXPECT_EQ(Cells[c][r], c % 2 == 1 && r == 0 ? 0 : 1)
            << "live cell (" << c << ", " << r << ")";
        EXPECT_FALSE(FieldStable);
    }
}

// The other way round: which single live cells, anywhere in the planes, a given cell counts.
TEST_F(StepTest, CellLooksAtExactlyItsNeighbours) {
    const NeighbourCase cases[] = {
        {{0, 0}, {{0, 1}, {1, 1}, {1, 0}}},
        {{1, 1}, {{1, 0}, {1, 2}, {0, 0}, {0, 1}, {2, 0}, {2, 1}}},
        {{1, 5}, {{1, 4}, {1, 6}, {0, 4}, {0, 5}, {2, 4}, {2, 5}}},
        {{2, 5}, {{2, 4}, {2, 6}, {1, 5}, {1, 6}, {3, 5}, {3, 6}}},
        {{0, 26}, {{0, 25}, {0, 27}, {1, 26}, {1, 27}}},
        {{37, 26}, {{37, 25}, {37, 27}, {36, 25}, {36, 26}, {38, 25}, {38, 26}}},
        {{38, 26}, {{38, 25}, {38, 27}, {37, 26}, {37, 27}, {39, 26}, {39, 27}}},
        {{38, 0}, {{38, 1}, {37, 0}, {37, 1}, {39, 0}, {39, 1}}},
    };
    for (const NeighbourCase& test : cases) {
        const auto [tc, tr] = test.cell;
        CellSet counted;
        for (std::int32_t c = 0; c <= 39; ++c) {
            for (std::int32_t r = 0; r <= RowCount; ++r) {
                if (c == tc && r == tr) continue;
                SetUp();
                SetRules({RuleKeep, RuleBirth, RuleKeep, RuleKeep, RuleKeep, RuleKeep, RuleKeep});
                Cells[c][r] = 1;
                NextGeneration();
                if (Cells[tc][tr] != 0) counted.insert({c, r});
            }
        }
        EXPECT_EQ(counted, test.countedBy) << "cell (" << tc << ", " << tr << ")";
    }
}

TEST_F(StepTest, EdgeCases) {
    {
        SCOPED_TRACE("empty board, default rules: stable at once");
        NextGeneration();
        EXPECT_TRUE(LiveVisibleCells().empty());
        EXPECT_TRUE(FieldStable);
    }
    {
        SCOPED_TRACE("a single cell dies, then the board is stable");
        SetUp();
        Cells[20][13] = 1;
        NextGeneration();
        EXPECT_TRUE(LiveVisibleCells().empty());
        EXPECT_FALSE(FieldStable);
        NextGeneration();
        EXPECT_TRUE(FieldStable);
    }
    {
        SCOPED_TRACE("entry 0 birth fills every visible cell, row 0 of odd columns stays dead");
        SetUp();
        Rules[0] = RuleBirth;
        NextGeneration();
        EXPECT_EQ(LiveVisibleCells().size(), 1034u);
        for (std::int32_t c = 1; c <= LastColumn; c += 2) EXPECT_EQ(Cells[c][0], 0) << c;
        EXPECT_FALSE(FieldStable);
    }
    {
        SCOPED_TRACE("entry 0 keep, entry 1 death: two neighbours die together");
        SetUp();
        SetRules({RuleKeep, RuleDeath, RuleKeep, RuleKeep, RuleKeep, RuleKeep, RuleKeep});
        Cells[4][7] = 1;
        Cells[5][7] = 1;
        NextGeneration();
        EXPECT_TRUE(LiveVisibleCells().empty());
    }
    {
        SCOPED_TRACE("hidden (9..11, 27) give birth to (10, 26), which stays");
        SetUp();
        Cells[9][27] = Cells[10][27] = Cells[11][27] = 1;
        NextGeneration();
        EXPECT_EQ(LiveVisibleCells(), (CellSet{{10, 26}}));
        EXPECT_FALSE(FieldStable);
        NextGeneration();
        EXPECT_EQ(LiveVisibleCells(), (CellSet{{10, 26}}));
        EXPECT_TRUE(FieldStable);
        EXPECT_EQ(Cells[9][27] + Cells[10][27] + Cells[11][27], 3);
    }
    {
        SCOPED_TRACE("clearing a hidden row-0 cell alone is a change");
        SetUp();
        SetRules({RuleKeep, RuleKeep, RuleKeep, RuleKeep, RuleKeep, RuleKeep, RuleKeep});
        Cells[7][0] = 1;
        NextGeneration();
        EXPECT_EQ(Cells[7][0], 0);
        EXPECT_TRUE(LiveVisibleCells().empty());
        EXPECT_FALSE(FieldStable);
        NextGeneration();
        EXPECT_TRUE(FieldStable);
    }
    {
        SCOPED_TRACE("all-birth rules on a full board: only hidden row-0 cells change");
        SetUp();
        SetRules({RuleBirth, RuleBirth, RuleBirth, RuleBirth, RuleBirth, RuleBirth, RuleBirth});
        for (std::int32_t c = 0; c <= LastColumn; ++c) {
            for (std::int32_t r = 0; r <= RowCount; ++r) Cells[c][r] = 1;
        }
        NextGeneration();
        EXPECT_EQ(LiveVisibleCells().size(), 1034u);
        for (std::int32_t c = 0; c <= LastColumn; ++c) {
            EXPECT_EQ(Cells[c][0], c % 2 == 0 ? 1 : 0) << c;
            EXPECT_EQ(Cells[c][RowCount], 1) << c;
        }
        EXPECT_FALSE(FieldStable);
    }
}

}  // namespace
}  // namespace hexlife

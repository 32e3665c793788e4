#include "core/board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/board_state.h"

namespace hexlife {
namespace {

using Plane = std::uint8_t[PlaneSize][PlaneSize];

// The state as the program finds it at start, captured during static initialisation: the core's
// variables are constant-initialised, so they are set before this runs and before any test.
const BoardState AtStart = BoardState::Capture();

bool PlaneIsZero(const Plane& plane) {
    for (const auto& column : plane) {
        for (std::uint8_t cell : column) {
            if (cell != 0) return false;
        }
    }
    return true;
}

TEST(BoardStart, EmptyBoardZeroGenerationDefaultRules) {
    EXPECT_TRUE(PlaneIsZero(AtStart.cells));  // hidden rows and columns included
    EXPECT_TRUE(PlaneIsZero(AtStart.nextCells));
    EXPECT_EQ(AtStart.generation, 0u);
    EXPECT_FALSE(AtStart.fieldStable);
    const std::int32_t expected[RuleCount] = {1, 1, 0, 2, 2, 1, 1};
    for (std::int32_t k = 0; k < RuleCount; ++k) {
        EXPECT_EQ(AtStart.rules[k], expected[k]) << "entry " << k;
        EXPECT_EQ(DefaultRules[k], expected[k]) << "entry " << k;
    }
}

class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetBoardState(); }

    // Fills both planes, outside the used range too, with values no writer stores.
    static void FillWithMarkers() {
        for (std::int32_t c = 0; c < PlaneSize; ++c) {
            for (std::int32_t r = 0; r < PlaneSize; ++r) {
                Cells[c][r] = static_cast<std::uint8_t>(3 + (c * 7 + r) % 200);
                NextCells[c][r] = static_cast<std::uint8_t>(5 + (c * 3 + r * 11) % 200);
            }
        }
    }
};

TEST_F(BoardTest, ClearFieldClearsColumns0To39Rows0To27Only) {
    FillWithMarkers();
    Plane nextBefore;
    std::memcpy(nextBefore, NextCells, sizeof nextBefore);
    Generation = 77;
    Rules[3] = 5;

    ClearField();

    EXPECT_EQ(Generation, 0u);
    EXPECT_EQ(Rules[3], 5);
    for (std::int32_t c = 0; c < PlaneSize; ++c) {
        for (std::int32_t r = 0; r < PlaneSize; ++r) {
            const bool cleared = c <= 39 && r <= 27;
            const auto marker = static_cast<std::uint8_t>(3 + (c * 7 + r) % 200);
            ASSERT_EQ(Cells[c][r], cleared ? 0 : marker) << "cell (" << c << ", " << r << ")";
        }
    }
    EXPECT_EQ(std::memcmp(NextCells, nextBefore, sizeof nextBefore), 0) << "NextCells touched";
}

// The fill: srand(seed), then one rand() per cell, columns 0..38 outer, rows 0..27
// inner, live when the draw is divisible by 5.
void ReferenceFill(std::time_t seed, Plane& plane) {
    std::srand(static_cast<unsigned>(seed));
    for (std::int32_t c = 0; c <= 38; ++c) {
        for (std::int32_t r = 0; r <= 27; ++r) {
            plane[c][r] = std::rand() % 5 == 0 ? 1 : 0;
        }
    }
}

TEST_F(BoardTest, RandomFillMatchesSrandRandInBoardOrder) {
    for (std::time_t seed : {std::time_t{0}, std::time_t{1}, std::time_t{12345},
                             std::time_t{1700000000}, std::time_t{2147483647}}) {
        FillWithMarkers();
        Plane expected;
        std::memcpy(expected, Cells, sizeof expected);
        ReferenceFill(seed, expected);
        Plane nextBefore;
        std::memcpy(nextBefore, NextCells, sizeof nextBefore);
        Generation = 4294967296u;

        RandomFill(seed);

        EXPECT_EQ(Generation, 0u) << "seed " << seed;
        // Column 39, the rows past 27 and NextCells keep their markers.
        EXPECT_EQ(std::memcmp(Cells, expected, sizeof expected), 0) << "seed " << seed;
        EXPECT_EQ(std::memcmp(NextCells, nextBefore, sizeof nextBefore), 0) << "seed " << seed;
    }
}

TEST_F(BoardTest, RandomFillIsRepeatableAndAboutOneInFiveLive) {
    RandomFill(42);
    Plane first;
    std::memcpy(first, Cells, sizeof first);
    ClearField();
    RandomFill(42);
    EXPECT_EQ(std::memcmp(Cells, first, sizeof first), 0) << "same seed, other board";
    RandomFill(43);
    EXPECT_NE(std::memcmp(Cells, first, sizeof first), 0) << "other seed, same board";

    std::int64_t live = 0;
    std::int64_t total = 0;
    bool row27Live = false;
    bool hiddenRow0Live = false;
    for (std::time_t seed = 1000; seed < 1050; ++seed) {
        ClearField();
        RandomFill(seed);
        for (std::int32_t c = 0; c <= 39; ++c) {
            for (std::int32_t r = 0; r <= 27; ++r) {
                ASSERT_LE(Cells[c][r], 1);
                if (c == 39) {
                    ASSERT_EQ(Cells[c][r], 0) << "column 39 live, seed " << seed;
                    continue;
                }
                live += Cells[c][r];
                ++total;
                if (Cells[c][r] != 0 && r == 27) row27Live = true;
                if (Cells[c][r] != 0 && r == 0 && c % 2 == 1) hiddenRow0Live = true;
            }
        }
    }
    // 50 fills of 1092 cells: one in five is 10920, with a standard deviation of about 93.
    EXPECT_EQ(total, 50 * 39 * 28);
    EXPECT_GT(live, 10450);
    EXPECT_LT(live, 11400);
    EXPECT_TRUE(row27Live);
    EXPECT_TRUE(hiddenRow0Live);
}

TEST_F(BoardTest, RandomFillWithoutSeedUsesTheCurrentSecond) {
    // Retry in the rare case that the second changes during the fill.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        RandomFill();
        Plane filled;
        std::memcpy(filled, Cells, sizeof filled);
        if (std::time(nullptr) != before) continue;
        RandomFill(before);
        EXPECT_EQ(std::memcmp(Cells, filled, sizeof filled), 0);
        return;
    }
    FAIL() << "the clock kept changing second";
}

}  // namespace
}  // namespace hexlife

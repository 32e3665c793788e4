/*
 * Tests the run model and the position document against the shared board globals (Cells, Rules,
 * Generation), so each test first calls ResetBoardState to keep one test's board from leaking into
 * the next. The run-model table drives commands in sequence and checks the running flag, the
 * generation count, which command groups are enabled and whether a generation stopped the run. The
 * document tests check that the delay is clamped to 1..2000, that an opened text saves back
 * unchanged, and that a failed read leaves the delay, cells and rules as they were.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "game/positiondocument.h"
#include "game/runmodel.h"
#include "tests/board_state.h"

namespace hexlife {
namespace {

// A board that keeps changing for many generations under the default rules.
void ChangingBoard() {
    // A fixed seed gives the same board on every run; the generation is set back to 0 so the
    // expected counts start from zero.
    RandomFill(12345);
    Generation = 0;
}

// Whether the board's 39 columns and 27 rows hold what they held in the captured state (the
// file holds those cells, and nothing of the planes around them).
bool SameBoard(const BoardState& state) {
    for (std::int32_t column = 0; column < ColumnCount; ++column) {
        for (std::int32_t row = 0; row < RowCount; ++row) {
            // Returns at the first cell that differs.
            if (Cells[column][row] != state.cells[column][row]) return false;
        }
    }
    return true;
}

// Each command maps to exactly one RunModel call in the switch below.
enum class Do { StartOrStop, Generation, Clear, Random };

// The state expected after one step; editing also stands for fileItems, which must always match
// it.
struct Expect {
    bool running;
    std::uint64_t generation;
    bool editing;
    bool stoppedNow;  // the generation changed nothing
};

struct RunCase {
    const char* what;
    bool changingBoard;
    std::vector<std::pair<Do, Expect>> steps;
};

// Each command of the run, in sequence, and what the model says after it: the state, the count,
// the commands that answer and whether a generation stopped the run.
TEST(RunModel, CommandsGiveTheStatesAndCounts) {
    // For example, in the third case start sets running, then the first generation on an empty
    // board changes nothing, so MakeGeneration returns true, running drops to false, the count is
    // 1 and editing is enabled again.
    const RunCase cases[] = {
        {"a step on an empty board counts and says it changed nothing",
         false,
         {{Do::Generation, {false, 1, true, true}}, {Do::Generation, {false, 2, true, true}}}},
        {"start and stop keep the count; a run's generation counts on",
         true,
         {{Do::StartOrStop, {true, 0, false, false}},
          {Do::Generation, {true, 1, false, false}},
          {Do::StartOrStop, {false, 1, true, false}},
          {Do::StartOrStop, {true, 1, false, false}},
          {Do::Generation, {true, 2, false, false}}}},
        {"a run on an empty board stops by itself at its first generation",
         false,
         {{Do::StartOrStop, {true, 0, false, false}},
          {Do::Generation, {false, 1, true, true}},
          {Do::StartOrStop, {true, 1, false, false}},
          {Do::Generation, {false, 2, true, true}}}},
        {"clear and random count from 0 again",
         true,
         {{Do::Generation, {false, 1, true, false}},
          {Do::Random, {false, 0, true, false}},
          {Do::Generation, {false, 1, true, false}},
          {Do::Clear, {false, 0, true, false}}}},
    };
    for (const RunCase& test : cases) {
        SCOPED_TRACE(test.what);
        // The reset comes before the optional fill, so the cases marked false run on an empty
        // board.
        ResetBoardState();
        if (test.changingBoard) ChangingBoard();
        RunModel run;
        // A fresh model is stopped, with editing and file items enabled.
        EXPECT_FALSE(run.Running());
        EXPECT_TRUE(run.Commands().editing);
        EXPECT_TRUE(run.Commands().fileItems);
        for (std::size_t k = 0; k < test.steps.size(); ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            const auto& [command, expect] = test.steps[k];
            // Stays false for every command but Generation, so those steps must expect stoppedNow
            // false.
            bool stopped = false;
            switch (command) {
                case Do::StartOrStop:
                    run.StartOrStop();
                    break;
                case Do::Generation:
                    stopped = run.MakeGeneration();
                    break;
                case Do::Clear:
                    run.Clear();
                    break;
                case Do::Random:
                    run.RandomFill();
                    break;
            }
            EXPECT_EQ(run.Running(), expect.running);
            EXPECT_EQ(run.GenerationNumber(), expect.generation);
            EXPECT_EQ(run.Commands().editing, expect.editing);
            EXPECT_EQ(run.Commands().fileItems, expect.editing) << "the file items go with them";
            EXPECT_EQ(stopped, expect.stoppedNow);
        }
    }
}

TEST(RunModel, StartingAndStoppingLeaveTheBoardAlone) {
    ResetBoardState();
    ChangingBoard();
    const BoardState before = BoardState::Capture();
    RunModel run;
    run.StartOrStop();
    run.StartOrStop();
    const BoardState after = BoardState::Capture();
    // Raw cell memory and the generation are both unchanged, so starting and stopping never step
    // the board.
    EXPECT_EQ(std::memcmp(after.cells, before.cells, sizeof before.cells), 0);
    EXPECT_EQ(after.generation, before.generation);
}

TEST(PositionDocument, DelayIsKeptWithinTheScrollBarsBounds) {
    const struct {
        std::int64_t set;
        std::int32_t kept;
    } cases[] = {{200, 200}, {1, 1},       {2000, 2000}, {0, 1},
                 {-7, 1},    {2001, 2000}, {5000, 2000}, {std::int64_t{1} << 40, 2000}};
    for (const auto& test : cases) {
        PositionDocument document;
        EXPECT_EQ(document.Delay(), 200) << "the delay at start";
        document.SetDelay(test.set);
        EXPECT_EQ(document.Delay(), test.kept) << test.set;
    }
}

// Saving writes the document's delay, not whatever a control shows; a file's delay out of range
// is kept within the bounds, so a save right after an open writes the bound.
TEST(PositionDocument, WhatOpensIsWhatSaves) {
    ResetBoardState();
    ChangingBoard();
    Rules[3] = 5;  // a value no selector has: kept as it was read
    PositionDocument saved;
    saved.SetDelay(37);
    const std::string text = saved.Text();
    // The delay is the first line, ended by CRLF.
    EXPECT_EQ(text.substr(0, 4), "37\r\n");

    const BoardState written = BoardState::Capture();
    // The reset makes the read restore the board rather than find it already there.
    ResetBoardState();
    PositionDocument opened;
    std::istringstream in(text);
    ASSERT_EQ(opened.Read(in), ReadResult::Success);
    EXPECT_EQ(opened.Delay(), 37);
    EXPECT_EQ(opened.Text(), text);
    EXPECT_EQ(Rules[3], 5);
    EXPECT_TRUE(SameBoard(written));

    // Replaces the two characters "37" with "5000" and keeps the rest; the read clamps the delay
    // to 2000, and Text writes the clamped value.
    std::istringstream far("5000" + text.substr(2));
    ASSERT_EQ(opened.Read(far), ReadResult::Success);
    EXPECT_EQ(opened.Delay(), 2000);
    EXPECT_EQ(opened.Text().substr(0, 6), "2000\r\n");
}

TEST(PositionDocument, AFailedReadChangesNeitherTheDelayNorTheBoard) {
    ResetBoardState();
    ChangingBoard();
    PositionDocument document;
    document.SetDelay(450);
    // A full save; cutting it in half leaves a text whose cells run short.
    const std::string good = document.Text();
    const struct {
        const char* what;
        std::string text;
        ReadResult result;
    } cases[] = {
        {"no delay", "x", ReadResult::BadFile},
        {"rules cut short", "15\r\n1 1 0 ", ReadResult::BadFormat},
        {"cells cut short", good.substr(0, good.size() / 2), ReadResult::BadCells},
    };
    // Captured once, so after each failing read the cells and rules are compared with the state
    // from before any read, and the delay must still be 450.
    const BoardState before = BoardState::Capture();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::istringstream in(test.text);
        EXPECT_EQ(document.Read(in), test.result);
        EXPECT_EQ(document.Delay(), 450);
        const BoardState after = BoardState::Capture();
        EXPECT_EQ(std::memcmp(after.cells, before.cells, sizeof before.cells), 0);
        EXPECT_EQ(std::memcmp(after.rules, before.rules, sizeof before.rules), 0);
    }
}

}  // namespace
}  // namespace hexlife

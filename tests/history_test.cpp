/*
 * Tests the undo history by driving the real global board the way the main window does: each
 * player action changes the board or rules, then records a step with the current position and
 * delay, and undo or redo restores what the history hands back. Each parameterised case runs its
 * actions on one Player and compares the result with a fresh Player that ran only the equivalent
 * plain actions. It then checks the undo and redo counts and the kind the last undo or redo named.
 * Further tests check that a position keeps every cell, the rules and a generation past 32 bits,
 * that only the newest MaxSteps steps survive, and that each step kind has its name. All players
 * share the global board state, so each Player constructor resets it.
 */
#include "game/history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/step.h"
#include "files/position.h"
#include "tests/board_state.h"

namespace hexlife {
namespace {

// One thing the player does, as the main window does it to the board and then tells the
// history.
struct Action {
    // Delay, Undo and Redo record no step of their own; every other type ends with a call to
    // Record.
    enum Type { Draw, Space, Random, Clear, Step, Run, Rule, Open, Delay, Undo, Redo } type;
    // Draw: the cells a gesture writes, each (column, row, live); Space: one (column, row).
    std::vector<std::array<std::int32_t, 3>> cells = {};
    // Random: the seed; Run: generations; Rule: (neighbours, value); Open: which file; Delay.
    std::int32_t a = 0;
    // Only Rule reads b; the other types leave it at 0.
    std::int32_t b = 0;
};

// The braces fill the members in order (type, cells, a, b), so each factory sets just the fields
// its type reads.
Action Draw(std::vector<std::array<std::int32_t, 3>> cells) { return {Action::Draw, cells}; }
// The third element is unused: Space toggles the cell instead of writing a value.
Action Space(std::int32_t c, std::int32_t r) { return {Action::Space, {{c, r, 0}}}; }
Action Random(std::int32_t seed) { return {Action::Random, {}, seed}; }
Action Clear() { return {Action::Clear}; }
Action Step() { return {Action::Step}; }
Action Run(std::int32_t generations) { return {Action::Run, {}, generations}; }
Action Rule(std::int32_t neighbours, std::int32_t value) {
    return {Action::Rule, {}, neighbours, value};
}
Action Open(std::int32_t file) { return {Action::Open, {}, file}; }
Action Delay(std::int32_t delay) { return {Action::Delay, {}, delay}; }
Action Undo() { return {Action::Undo}; }
Action Redo() { return {Action::Redo}; }

// Three live cells in a column.
const std::vector<std::array<std::int32_t, 3>> Pattern = {{10, 10, 1}, {10, 11, 1}, {10, 12, 1}};

// Files to open: two random boards with rules and a delay of their own, by the real writer.
const std::vector<std::string>& Files() {
    // Built once, on the first call; building it overwrites the global board and rules, so
    // anything that relies on a reset board must call Files first.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> texts;
        for (std::int32_t file = 0; file < 2; ++file) {
            ResetBoardState();
            // The seeds are 500 and 501, and the rules of file f are (k + f) % 3, so the two files
            // differ in cells, rules and delay (100 and 200).
            RandomFill(500 + file);
            for (std::int32_t k = 0; k < RuleCount; ++k) Rules[k] = (k + file) % 3;
            std::ostringstream out;
            WritePosition(out, 100 * (file + 1));
            texts.push_back(out.str());
        }
        return texts;
    }();
    return files;
}

// The board as the program starts, for a player to start from.
Position AtStart() {
    // Forces the lazy file build to run now, before the reset, so that a first Open later cannot
    // wipe a board a test has already set up.
    Files();
    ResetBoardState();
    return CurrentPosition();
}

// The player with the real board and a history, as the window keeps them; starts the board
// afresh.
class Player {
  public:
    // The history starts from the reset board with delay 200, the same value delay_ starts with.
    Player() : history_(AtStart(), 200) {}

    void Do(const Action& action) {
        switch (action.type) {
            case Action::Draw:
                // A whole gesture is written before Record, so it is recorded as one step however
                // many cells it touches.
                for (const auto& [c, r, live] : action.cells) Cells[c][r] = live;
                Record(StepKind::Drawing);
                break;
            case Action::Space:
                // The XOR flips the cell, so a Space always changes the board.
                Cells[action.cells[0][0]][action.cells[0][1]] ^= 1;
                Record(StepKind::Cell);
                break;
            case Action::Random:
                RandomFill(action.a);
                Record(StepKind::RandomFill);
                break;
            case Action::Clear:
                ClearField();
                Record(StepKind::Clear);
                break;
            case Action::Step:
                // The generation number is advanced before the next board is computed, the same
                // order Run uses.
                ++Generation;
                NextGeneration();
                Record(StepKind::Step);
                break;
            case Action::Run:
                for (std::int32_t g = 0; g < action.a; ++g) {
                    ++Generation;
                    NextGeneration();
                    // Stops at a stable field, so Run(25) may end after fewer generations.
                    if (FieldStable) break;
                }
                Record(StepKind::Run);
                break;
            case Action::Rule:
                Rules[action.a] = action.b;
                Record(StepKind::Rule);
                break;
            case Action::Open: {
                std::istringstream in(Files()[action.a]);
                // The file's delay replaces delay_ before Record, so the step holds the file's
                // delay as well as its board and rules.
                ReadPosition(in, [this](std::int32_t delay) { delay_ = delay; });
                Record(StepKind::Open);
                break;
            }
            case Action::Delay:
                delay_ = action.a;
                // No board change, so no step; the history only learns the current delay, which
                // the cases expect to survive undoing a drawing but not undoing an open.
                history_.SetDelay(delay_);
                break;
            case Action::Undo:
                Show(history_.Undo());
                break;
            case Action::Redo:
                Show(history_.Redo());
                break;
        }
    }

    void Do(const std::vector<Action>& actions) {
        for (const Action& action : actions) Do(action);
    }

    struct State {
        Position position;
        std::int32_t delay;
        bool operator==(const State&) const = default;
    };
    State Now() const { return {CurrentPosition(), delay_}; }

    const History& history() const { return history_; }
    std::optional<StepKind> shown() const { return shown_; }

  private:
    // Every call hands over the current board and delay; whether a step results is left to
    // History, and the cases expect none when nothing differs from the last recorded state.
    void Record(StepKind kind) { history_.Record(kind, CurrentPosition(), delay_); }

    void Show(const std::optional<Restored>& restored) {
        // Cleared first, so an undo or redo with nothing to do leaves shown empty rather than
        // keeping the previous kind.
        shown_ = std::nullopt;
        if (!restored) return;
        shown_ = restored->kind;
        RestorePosition(restored->position);
        // The delay is restored only when the history returns one; otherwise the current delay
        // stays.
        if (restored->delay) delay_ = *restored->delay;
    }

    History history_;
    std::int32_t delay_ = 200;
    std::optional<StepKind> shown_;
};

struct Case {
    const char* name;
    std::vector<Action> actions;
    // What the actions must leave, as the plain actions without undo give it.
    std::vector<Action> same;
    // Expected counts after all actions. For example, ClearUndoneShowsTheGenerationBefore records
    // Random, three Steps and Clear (5 steps), and one undo leaves 4 to undo and 1 to redo.
    std::size_t undo;
    std::size_t redo;
    // The kind the last undo or redo named; none where it found nothing to do.
    std::optional<StepKind> shown;
};

// Each case names the kind the last undo or redo reported, or nullopt where it had nothing to
// restore or where a later step cleared the redo list.
const Case Cases[] = {
    {"DrawingUndone", {Draw(Pattern), Undo()}, {}, 0, 1, StepKind::Drawing},
    {"DrawingRedone", {Draw(Pattern), Undo(), Redo()}, {Draw(Pattern)}, 1, 0, StepKind::Drawing},
    {"GestureIsOneStep",
     {Draw({{1, 1, 1}}), Draw({{2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {3, 3, 0}}), Undo()},
     {Draw({{1, 1, 1}})},
     1,
     1,
     StepKind::Drawing},
    {"CellAlreadyLiveMakesNoStep",
     {Draw({{1, 1, 1}}), Draw({{1, 1, 1}}), Undo()},
     {},
     0,
     1,
     StepKind::Drawing},
    {"GestureBackToItsStartMakesNoStep",
     {Draw({{1, 1, 1}}), Draw({{2, 2, 1}, {2, 2, 0}}), Undo()},
     {},
     0,
     1,
     StepKind::Drawing},
    {"SpaceUndoneAndRedone",
     {Space(5, 6), Space(7, 8), Undo(), Undo(), Redo()},
     {Space(5, 6)},
     1,
     1,
     StepKind::Cell},
    {"ClearUndoneShowsTheGenerationBefore",
     {Random(3), Step(), Step(), Step(), Clear(), Undo()},
     {Random(3), Step(), Step(), Step()},
     4,
     1,
     StepKind::Clear},
    {"ClearOfAnEmptyBoardAtGenerationZeroMakesNoStep", {Clear(), Undo()}, {}, 0, 0, std::nullopt},
    {"RandomUndone",
     {Draw(Pattern), Random(7), Undo()},
     {Draw(Pattern)},
     1,
     1,
     StepKind::RandomFill},
    {"RandomUndoneTwiceAndRedone",
     {Random(7), Random(8), Undo(), Undo(), Redo()},
     {Random(7)},
     1,
     1,
     StepKind::RandomFill},
    {"RunUndoneToItsStartBoardAndNumber",
     {Random(3), Step(), Run(25), Undo()},
     {Random(3), Step()},
     2,
     1,
     StepKind::Run},
    {"RunRedoneToItsEnd",
     {Random(3), Run(25), Undo(), Redo()},
     {Random(3), Run(25)},
     2,
     0,
     StepKind::Run},
    {"TwoRunsAreTwoSteps",
     {Random(3), Run(4), Run(5), Undo()},
     {Random(3), Run(4)},
     2,
     1,
     StepKind::Run},
    {"RunOnAStableBoardMakesNoStepButCounts",
     {Draw(Pattern), Clear(), Run(5), Undo()},
     {Draw(Pattern)},
     1,
     1,
     StepKind::Clear},
    {"StableStepKeepsItsCountForTheNextUndo",
     {Step(), Step(), Draw(Pattern), Undo()},
     {Step(), Step()},
     0,
     1,
     StepKind::Drawing},
    {"RuleUndone",
     {Rule(2, RuleBirth), Rule(4, RuleDeath), Undo()},
     {Rule(2, RuleBirth)},
     1,
     1,
     StepKind::Rule},
    {"RuleSetToItsOwnValueMakesNoStep", {Rule(3, RuleBirth), Undo()}, {}, 0, 0, std::nullopt},
    {"StepUnderTheOldRuleAfterARuleAndAStepUndone",
     {Random(5), Rule(2, RuleBirth), Step(), Undo(), Undo(), Step()},
     {Random(5), Step()},
     2,
     0,
     StepKind::Rule},
    {"OpenUndoneBringsBackBoardRulesAndDelay",
     {Random(9), Rule(0, RuleKeep), Delay(350), Open(0), Undo()},
     {Random(9), Rule(0, RuleKeep), Delay(350)},
     2,
     1,
     StepKind::Open},
    {"OpenRedoneWithTheFilesDelay",
     {Open(0), Delay(900), Undo(), Redo()},
     {Open(0)},
     1,
     0,
     StepKind::Open},
    {"OpenKeepsTheGeneration",
     {Step(), Step(), Open(1), Undo(), Redo()},
     {Step(), Step(), Open(1)},
     1,
     0,
     StepKind::Open},
    {"DrawingUndoneLeavesTheDelay",
     {Draw(Pattern), Delay(40), Undo()},
     {Delay(40)},
     0,
     1,
     StepKind::Drawing},
    {"OpenOfTheSamePositionMakesNoStep", {Open(1), Open(1), Undo()}, {}, 0, 1, StepKind::Open},
    {"OpenThatOnlyMovesTheDelayIsAStep",
     {Open(1), Delay(5), Open(1), Undo()},
     {Open(1), Delay(5)},
     1,
     1,
     StepKind::Open},
    {"NewStepAfterUndoClearsRedo",
     {Draw({{1, 1, 1}}), Draw({{2, 2, 1}}), Undo(), Draw({{3, 3, 1}}), Redo()},
     {Draw({{1, 1, 1}}), Draw({{3, 3, 1}})},
     2,
     0,
     std::nullopt},
    {"NothingChangedAfterUndoKeepsRedo",
     {Draw({{1, 1, 1}}), Draw({{2, 2, 1}}), Undo(), Draw({{1, 1, 1}}), Redo()},
     {Draw({{1, 1, 1}}), Draw({{2, 2, 1}})},
     2,
     0,
     StepKind::Drawing},
    {"UndoWithNothingToUndo", {Undo()}, {}, 0, 0, std::nullopt},
    {"RedoWithNothingToRedo", {Draw(Pattern), Redo()}, {Draw(Pattern)}, 1, 0, std::nullopt},
    {"EverythingUndoneAndRedone",
     {Random(4), Draw(Pattern), Rule(1, RuleKeep),
      Step(),    Space(3, 3),   Run(6),
      Clear(),   Open(1),       Undo(),
      Undo(),    Undo(),        Undo(),
      Undo(),    Undo(),        Undo(),
      Undo(),    Redo(),        Redo(),
      Redo(),    Redo(),        Redo(),
      Redo(),    Redo(),        Redo()},
     {Random(4), Draw(Pattern), Rule(1, RuleKeep), Step(), Space(3, 3), Run(6), Clear(), Open(1)},
     8,
     0,
     StepKind::Open},
    {"HiddenCellsComeBack", {Random(11), Clear(), Undo()}, {Random(11)}, 1, 1, StepKind::Clear},
};

// Lets GoogleTest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

class HistoryCases : public ::testing::TestWithParam<Case> {
  protected:
};

TEST_P(HistoryCases, GiveTheirState) {
    const Case& test = GetParam();
    // The reference is built first; the second Player's constructor resets the global board, so
    // the two runs never mix.
    Player reference;
    reference.Do(test.same);
    const Player::State expected = reference.Now();

    Player player;
    player.Do(test.actions);
    // The whole state is compared first, then the generation and delay on their own, so a failure
    // shows which part differs.
    EXPECT_TRUE(player.Now() == expected);
    EXPECT_EQ(player.Now().position.generation, expected.position.generation);
    EXPECT_EQ(player.Now().delay, expected.delay);
    EXPECT_EQ(player.history().UndoCount(), test.undo);
    EXPECT_EQ(player.history().RedoCount(), test.redo);
    EXPECT_EQ(player.history().CanUndo(), test.undo > 0);
    EXPECT_EQ(player.history().CanRedo(), test.redo > 0);
    EXPECT_EQ(player.shown(), test.shown);
}

// The test names come from the case names, which must stay unique and made only of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Sequences, HistoryCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The row under the board, row 0 of odd columns and column 39 come back with the rest.
TEST(HistoryPosition, RestoresEveryCellAnyWriterTouches) {
    ResetBoardState();
    // The bound c <= ColumnCount goes one column past the last counted column, so the extra column
    // is also checked.
    for (std::int32_t c = 0; c <= ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCountWithHidden; ++r)
            Cells[c][r] = (c * 31 + r * 7) % 3 == 0;
    }
    Rules[4] = -1;
    // 2^32 is one past the largest 32-bit unsigned value, so a generation kept in 32 bits would
    // wrap it to 0.
    Generation = 4294967296u;
    const BoardState before = BoardState::Capture();
    const Position position = CurrentPosition();
    ResetBoardState();
    RestorePosition(position);
    const BoardState after = BoardState::Capture();
    // Cells and rules are compared byte for byte, so the unusual rule value -1 must come back
    // exactly.
    EXPECT_EQ(std::memcmp(before.cells, after.cells, sizeof before.cells), 0);
    EXPECT_EQ(std::memcmp(before.rules, after.rules, sizeof before.rules), 0);
    EXPECT_EQ(after.generation, 4294967296u);
}

// The oldest steps give way: 1000 are kept, and undoing them all reaches the board the oldest
// kept step began from.
TEST(HistoryBound, KeepsTheLast1000Steps) {
    Player player;
    Position oldestKept;
    for (std::int32_t k = 0; k < 1010; ++k) {
        const std::int32_t c = k % ColumnCount;
        // Rows run from 1 to RowCount - 1, so row 0 is never toggled; each toggle differs from the
        // board before it, so all 1010 actions record a step.
        const std::int32_t r = 1 + (k / ColumnCount) % (RowCount - 1);
        player.Do(Space(c, r));
        // With 1010 steps and 1000 kept, steps k = 0 to 9 are dropped, and the oldest kept step, k
        // = 10, began from the board left after k = 9.
        if (k == 9) oldestKept = CurrentPosition();
    }
    EXPECT_EQ(player.history().UndoCount(), History::MaxSteps);
    for (std::size_t k = 0; k < History::MaxSteps; ++k) player.Do(Undo());
    EXPECT_FALSE(player.history().CanUndo());
    EXPECT_EQ(player.history().RedoCount(), History::MaxSteps);
    EXPECT_TRUE(player.Now().position == oldestKept);
    // Redone to the last, and a new step on top still drops the oldest.
    for (std::size_t k = 0; k < History::MaxSteps; ++k) player.Do(Redo());
    // A new step on a full history drops its oldest step and clears the redo list.
    player.Do(Space(0, 1));
    EXPECT_EQ(player.history().UndoCount(), History::MaxSteps);
    EXPECT_FALSE(player.history().CanRedo());
}

TEST(HistoryNames, EveryKindHasItsName) {
    const std::pair<StepKind, std::string> names[] = {
        {StepKind::Drawing, "рисование"},
        {StepKind::Cell, "клетка"},
        {StepKind::RandomFill, "случайное заполнение"},
        {StepKind::Clear, "очистка"},
        {StepKind::Step, "шаг"},
        {StepKind::Run, "запуск"},
        {StepKind::Rule, "правило"},
        {StepKind::Open, "открытие файла"},
    };
    // Each of the eight step kinds must map to its exact display string.
    for (const auto& [kind, name] : names) EXPECT_EQ(StepName(kind), name);
}

}  // namespace
}  // namespace hexlife

#pragma once

#include <cstdint>
#include <ctime>

namespace hexlife {

// Board size: ColumnCount = 39 columns (0..38), EvenColumnCount = 20 of them even, of
// RowCount = 27 rows (0..26).
inline constexpr std::int32_t EvenColumnCount = 20;
inline constexpr std::int32_t ColumnCount = 2 * EvenColumnCount - 1;
inline constexpr std::int32_t RowCount = 27;
// The board's rows and the hidden row 27 under them, which random fill fills, clear clears and
// the step counts as neighbours.
inline constexpr std::int32_t RowCountWithHidden = RowCount + 1;

// What the rule table says for a neighbour count; any other value acts as RuleKeep.
inline constexpr std::int32_t RuleKeep = 0;
inline constexpr std::int32_t RuleDeath = 1;
inline constexpr std::int32_t RuleBirth = 2;

inline constexpr std::int32_t RuleCount = 7;
inline constexpr std::int32_t PlaneSize = 100;

// The rule table the selectors show at start.
inline constexpr std::int32_t DefaultRules[RuleCount] = {RuleDeath, RuleDeath, RuleKeep, RuleBirth,
                                                         RuleBirth, RuleDeath, RuleDeath};

// The two board planes, indexed [column][row]. Only columns 0..39 and rows 0..27 are ever
// touched: row 0 of odd columns, row 27 and column 39 are hidden cells that count as
// neighbours but are never drawn.
extern std::uint8_t Cells[PlaneSize][PlaneSize];
extern std::uint8_t NextCells[PlaneSize][PlaneSize];

extern std::int32_t Rules[RuleCount];
extern std::uint64_t Generation;
// True when the last step changed no cell.
extern bool FieldStable;

// Kills every cell of columns 0..39, rows 0..27, and resets the generation counter.
void ClearField();
// Fills columns 0..38, rows 0..27 with one live cell in five, seeded from the wall clock in
// whole seconds, and resets the generation counter.
void RandomFill();
// The same fill from a given seed: two fills with one seed give one board.
void RandomFill(std::time_t seedSeconds);

}  // namespace hexlife

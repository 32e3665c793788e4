/*
 * Holds the program-wide board state that the step, the file reader and writer, and the history
 * all share: two cell planes, the rule table, the generation count and the stability flag. The two
 * fill functions each reset Generation to 0 before writing Cells.
 */
#include "core/board.h"

#include <cstdlib>

namespace hexlife {

std::uint8_t Cells[PlaneSize][PlaneSize] = {};
std::uint8_t NextCells[PlaneSize][PlaneSize] = {};
// Each element is listed because a C++ array cannot be initialised from another array as a whole.
std::int32_t Rules[RuleCount] = {DefaultRules[0], DefaultRules[1], DefaultRules[2], DefaultRules[3],
                                 DefaultRules[4], DefaultRules[5], DefaultRules[6]};
std::uint64_t Generation = 0;
bool FieldStable = false;

void ClearField() {
    Generation = 0;
    // Column 39 as well: the always dead right-hand neighbour of column 38.
    for (std::int32_t c = 0; c < ColumnCount + 1; ++c) {
        for (std::int32_t r = 0; r < RowCountWithHidden; ++r) {
            Cells[c][r] = 0;
        }
    }
}

// The seed is in whole seconds, so two calls within one second give the same board.
void RandomFill() { RandomFill(std::time(nullptr)); }

void RandomFill(std::time_t seedSeconds) {
    Generation = 0;
    std::srand(static_cast<unsigned>(seedSeconds));
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCountWithHidden; ++r) {
            // rand() % 5 gives 0 to 4, and only 0 makes a live cell. Column 39 is left as it is.
            Cells[c][r] = std::rand() % 5 == 0 ? 1 : 0;
        }
    }
}

}  // namespace hexlife

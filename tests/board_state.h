#pragma once

#include <cstdint>
#include <cstring>

#include "core/board.h"

namespace hexlife {

// A copy of all the program-wide board state, to check what an operation changed.
struct BoardState {
    std::uint8_t cells[PlaneSize][PlaneSize];
    std::uint8_t nextCells[PlaneSize][PlaneSize];
    std::int32_t rules[RuleCount];
    std::uint64_t generation;
    bool fieldStable;

    static BoardState Capture() {
        BoardState s;
        std::memcpy(s.cells, Cells, sizeof s.cells);
        std::memcpy(s.nextCells, NextCells, sizeof s.nextCells);
        std::memcpy(s.rules, Rules, sizeof s.rules);
        s.generation = Generation;
        s.fieldStable = FieldStable;
        return s;
    }
};

// What a test starts from: both planes empty, the default rules, generation 0.
inline void ResetBoardState() {
    std::memset(Cells, 0, sizeof Cells);
    std::memset(NextCells, 0, sizeof NextCells);
    std::memcpy(Rules, DefaultRules, sizeof Rules);
    Generation = 0;
    FieldStable = false;
}

}  // namespace hexlife

#include "core/step.h"

#include "core/board.h"

namespace hexlife {

namespace {

std::int32_t CountLiveNeighbours(std::int32_t c, std::int32_t r) {
    std::int32_t n = 0;
    auto live = [](std::int32_t col, std::int32_t row) { return Cells[col][row] != 0 ? 1 : 0; };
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
    return n;
}

}  // namespace

void NextGeneration() {
    for (std::int32_t c = 0; c < 2 * EvenColumnCount - 1; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (c % 2 == 1 && r == 0) continue;
            const std::int32_t rule = Rules[CountLiveNeighbours(c, r)];
            std::uint8_t next = Cells[c][r];
            if (rule == RuleDeath) next = 0;
            if (rule == RuleBirth) next = 1;
            NextCells[c][r] = next;
        }
    }

    FieldStable = true;
    for (std::int32_t c = 0; c < 2 * EvenColumnCount - 1; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (Cells[c][r] != NextCells[c][r]) {
                Cells[c][r] = NextCells[c][r];
                FieldStable = false;
            }
        }
    }
}

}  // namespace hexlife

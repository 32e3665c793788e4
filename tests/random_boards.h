// Random boards and rule tables for the step's two differential tests (against the plain
// reference and against the cell-by-cell step): both draw them here, from a seeded generator.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "core/board.h"

namespace hexlife::test {

using Plane = std::uint8_t[PlaneSize][PlaneSize];

// Every kind of rule entry: the three rules, and values that act as keep.
inline constexpr std::int32_t AnyRuleValues[] = {RuleKeep,
                                                 RuleDeath,
                                                 RuleBirth,
                                                 -1,
                                                 3,
                                                 5,
                                                 7,
                                                 std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()};

class RandomBoards {
  public:
    explicit RandomBoards(std::uint32_t seed) : random_(seed) {}

    // The cells of columns 0 to columns - 1 and rows 0 to rows - 1 live with a chance of
    // density in 20, the rest of the plane dead. With oddBytes, about one of those cells in
    // seven holds a byte other than 0 and 1 instead, which the program never writes.
    void FillCells(Plane& plane, std::uint32_t density, std::int32_t columns, std::int32_t rows,
                   bool oddBytes = false) {
        static constexpr std::uint8_t odd[] = {2, 7, 128, 255};
        std::memset(plane, 0, sizeof(Plane));
        for (std::int32_t c = 0; c < columns; ++c) {
            for (std::int32_t r = 0; r < rows; ++r) {
                std::uint8_t value = random_() % 20 < density ? 1 : 0;
                if (oddBytes && random_() % 7 == 0) value = odd[random_() % std::size(odd)];
                plane[c][r] = value;
            }
        }
    }

    // Every byte of the plane at random.
    void FillBytes(Plane& plane) {
        for (auto& column : plane) {
            for (std::uint8_t& cell : column) cell = static_cast<std::uint8_t>(random_());
        }
    }

    // Each entry one of AnyRuleValues.
    void FillRules(std::int32_t (&rules)[RuleCount]) {
        for (std::int32_t& rule : rules) rule = AnyRuleValues[random_() % std::size(AnyRuleValues)];
    }

  private:
    std::mt19937 random_;
};

}  // namespace hexlife::test

#include "core/step.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/board.h"

namespace hexlife {

namespace {

// The step works on 16 rows of a column at once: a column's cells are consecutive bytes of a
// plane. The vectors are GNU vector extensions (GCC and Clang), not standard C++: generic ones
// that the compiler maps onto whatever vector unit the target has, or onto plain bytes.
using Bytes = std::uint8_t __attribute__((vector_size(16)));

constexpr std::int32_t Halves = 2;   // rows 0..15 and 16..31
constexpr std::int32_t Margin = 16;  // room for row -1 (always dead) before row 0

Bytes Load(const std::uint8_t* p) {
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(std::uint8_t* p, Bytes v) { std::memcpy(p, &v, sizeof v); }

Bytes Splat(std::uint8_t value) { return Bytes{} + value; }

// Masks, not truth values: 0xff in each byte where a and b are equal (different), 0 elsewhere.
Bytes EqualMask(Bytes a, Bytes b) { return std::bit_cast<Bytes>(a == b); }
Bytes DifferentMask(Bytes a, Bytes b) { return std::bit_cast<Bytes>(a != b); }

// All bytes 0xff for the rows [first, end) of half h, 0 elsewhere.
Bytes RowMask(std::int32_t h, std::int32_t first, std::int32_t end) {
    Bytes mask{};
    for (std::int32_t k = 0; k < 16; ++k) {
        const std::int32_t row = h * 16 + k;
        mask[k] = row >= first && row < end ? 0xff : 0;
    }
    return mask;
}

}  // namespace

// The same step as counting each computed cell's neighbours one by one: (c, r-1) when r > 0,
// (c, r+1), and for even c, when c > 0, (c-1, r) and (c-1, r+1), then (c+1, r) and
// (c+1, r+1); for odd c, (c-1, r-1), (c-1, r), (c+1, r-1) and (c+1, r). Row 27 and column 39
// count but are never computed; row -1 and column -1 are dead. A cell whose rule is neither
// death nor birth keeps its byte as it is; then every changed cell of columns 0..38, rows
// 0..26 is copied back, row 0 of odd columns from whatever NextCells holds there.
void NextGeneration() {
    // 0/1 copies of columns -1..39, rows -1..31 (rows 28 and up dead), read by the counts while
    // the columns are copied back one by one.
    alignas(16) static std::uint8_t live[ColumnCount + 2][Margin + 48];
    for (std::int32_t c = 0; c <= ColumnCount; ++c) {
        for (std::int32_t h = 0; h < Halves; ++h) {
            const Bytes cells = Load(&Cells[c][h * 16]);
            const Bytes counted = RowMask(h, 0, RowCountWithHidden) & Splat(1);
            Store(&live[c + 1][Margin + h * 16], DifferentMask(cells, Splat(0)) & counted);
        }
    }

    Bytes birthCounts[RuleCount + 1];
    Bytes deathCounts[RuleCount + 1];
    std::int32_t births = 0;
    std::int32_t deaths = 0;
    for (std::int32_t n = 0; n < RuleCount; ++n) {
        if (Rules[n] == RuleBirth) birthCounts[births++] = Splat(static_cast<std::uint8_t>(n));
        if (Rules[n] == RuleDeath) deathCounts[deaths++] = Splat(static_cast<std::uint8_t>(n));
    }

    Bytes changed{};
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        const bool odd = c % 2 == 1;
        const std::uint8_t* left = &live[c][Margin];
        const std::uint8_t* own = &live[c + 1][Margin];
        const std::uint8_t* right = &live[c + 2][Margin];
        for (std::int32_t h = 0; h < Halves; ++h) {
            const std::int32_t r = h * 16;
            Bytes n = Load(own + r - 1) + Load(own + r + 1);
            if (odd) {
                n += Load(left + r - 1) + Load(left + r) + Load(right + r - 1) + Load(right + r);
            } else {
                n += Load(left + r) + Load(left + r + 1) + Load(right + r) + Load(right + r + 1);
            }
            Bytes birth{};
            Bytes death{};
            for (std::int32_t k = 0; k < births; ++k) birth |= EqualMask(n, birthCounts[k]);
            for (std::int32_t k = 0; k < deaths; ++k) death |= EqualMask(n, deathCounts[k]);

            const Bytes cells = Load(&Cells[c][r]);
            const Bytes next = (cells & ~(birth | death)) | (birth & Splat(1));
            const Bytes computed = RowMask(h, odd ? 1 : 0, RowCount);
            const Bytes nextCells = (next & computed) | (Load(&NextCells[c][r]) & ~computed);
            Store(&NextCells[c][r], nextCells);

            const Bytes board = RowMask(h, 0, RowCount);
            changed |= DifferentMask(cells, nextCells) & board;
            Store(&Cells[c][r], (nextCells & board) | (cells & ~board));
        }
    }

    FieldStable = true;
    for (std::int32_t k = 0; k < 16; ++k) {
        if (changed[k] != 0) FieldStable = false;
    }
}

}  // namespace hexlife

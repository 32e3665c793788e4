// Fuzzes ReadPosition: whatever the input, it must not crash, must give one of its four results,
// must change nothing when it fails, and a position it accepts must survive a write and a read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

#include "core/board.h"
#include "files/position.h"
#include "tests/board_state.h"

namespace {

using hexlife::Cells;
using hexlife::ColumnCount;
using hexlife::NextCells;
using hexlife::PlaneSize;
using hexlife::ReadResult;
using hexlife::RowCount;
using hexlife::RuleCount;
using hexlife::Rules;

using State = hexlife::BoardState;

// Large, so kept out of the stack frame.
State before;
State loaded;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "position_fuzzer: %s\n", what);
    std::abort();
}

bool IsStored(std::int32_t c, std::int32_t r) { return c < ColumnCount && r < RowCount; }

// A board, row 27 included, and a rule table that depend on the input, so that a load that
// writes anything it should not is likely to show.
void SetStateFrom(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t k = 0; k < size; ++k) hash = (hash ^ data[k]) * 16777619u;
    hexlife::RandomFill(static_cast<std::time_t>(hash));
    for (std::int32_t k = 0; k < RuleCount; ++k) {
        hash = hash * 1664525u + 1013904223u;
        Rules[k] = static_cast<std::int32_t>(hash >> 1) - 0x20000000;
    }
    hexlife::NextCells[3][4] = 1;
    hexlife::Generation = hash;
    hexlife::FieldStable = (hash & 1) != 0;
}

struct Outcome {
    ReadResult result;
    int calls = 0;
    std::int32_t delay = 0;
};

Outcome Read(const std::string& text) {
    std::istringstream in(text);
    Outcome outcome{};
    outcome.result = hexlife::ReadPosition(in, [&](std::int32_t delay) {
        ++outcome.calls;
        outcome.delay = delay;
        if (std::memcmp(Rules, before.rules, sizeof Rules) != 0)
            Fail("Rules replaced before applyDelay");
    });
    switch (outcome.result) {
        case ReadResult::Success:
        case ReadResult::BadFile:
        case ReadResult::BadFormat:
        case ReadResult::BadCells:
            break;
        default:
            Fail("result is none of the four");
    }
    return outcome;
}

// Checks what no load may touch, and on failure that nothing at all was touched.
void CheckAgainstBefore(const Outcome& outcome) {
    for (std::int32_t c = 0; c < PlaneSize; ++c) {
        for (std::int32_t r = 0; r < PlaneSize; ++r) {
            const bool mayChange = outcome.result == ReadResult::Success && IsStored(c, r);
            if (!mayChange && Cells[c][r] != before.cells[c][r]) Fail("a cell changed");
            if (IsStored(c, r) && Cells[c][r] > 1) Fail("a cell holds neither 0 nor 1");
        }
    }
    if (std::memcmp(NextCells, before.nextCells, sizeof NextCells) != 0) Fail("NextCells changed");
    if (hexlife::Generation != before.generation) Fail("Generation changed");
    if (hexlife::FieldStable != before.fieldStable) Fail("FieldStable changed");
    if (outcome.result != ReadResult::Success) {
        if (outcome.calls != 0) Fail("applyDelay called on a failed read");
        if (std::memcmp(Rules, before.rules, sizeof Rules) != 0) Fail("Rules changed on failure");
    } else if (outcome.calls != 1) {
        Fail("applyDelay not called exactly once on success");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetStateFrom(data, size);
    before = State::Capture();
    const Outcome outcome = Read(std::string(reinterpret_cast<const char*>(data), size));
    CheckAgainstBefore(outcome);
    if (outcome.result != ReadResult::Success) return 0;

    // Write the accepted position, spoil every stored cell and rule, and read it back.
    loaded = State::Capture();
    std::ostringstream out;
    hexlife::WritePosition(out, outcome.delay);
    for (std::int32_t k = 0; k < RuleCount; ++k) Rules[k] = loaded.rules[k] ^ 0x55;
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) Cells[c][r] = loaded.cells[c][r] == 0 ? 1 : 0;
    }
    before = State::Capture();
    const Outcome back = Read(out.str());
    if (back.result != ReadResult::Success) Fail("a written position does not read back");
    CheckAgainstBefore(back);
    if (back.delay != outcome.delay) Fail("the delay did not survive a write and a read");
    if (std::memcmp(Rules, loaded.rules, sizeof Rules) != 0) Fail("the rules did not survive");
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (Cells[c][r] != loaded.cells[c][r]) Fail("the cells did not survive");
        }
    }
    return 0;
}

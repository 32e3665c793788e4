// The Qt-free work of the program: the generation step, picking a cell at a point, writing and
// reading a whole position, and taking and undoing a step of the history.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "core/board.h"
#include "core/step.h"
#include "files/position.h"
#include "game/history.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

void StartRandomBoard(std::time_t seed) {
    std::memcpy(Rules, DefaultRules, sizeof Rules);
    RandomFill(seed);
}

// One step of a random board under the default rules. The board evolves from call to call, as
// in a run; it is filled anew (outside the timing) in the rare case that it stops changing.
void BM_NextGeneration(benchmark::State& state) {
    std::time_t seed = 1001;
    StartRandomBoard(seed);
    for (auto _ : state) {
        NextGeneration();
        benchmark::DoNotOptimize(Cells);
        if (FieldStable) {
            state.PauseTiming();
            StartRandomBoard(++seed);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_NextGeneration);

// Points spread over the field and a little beyond, visited in a fixed pseudo-random order.
void BM_CellAtPoint(benchmark::State& state) {
    std::array<Point, 4096> points{};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> xs(-20, 614);
    std::uniform_int_distribution<std::int32_t> ys(-20, 565);
    for (Point& p : points) p = {xs(random), ys(random)};
    std::size_t k = 0;
    for (auto _ : state) {
        const Point& p = points[k++ % points.size()];
        benchmark::DoNotOptimize(CellAtPoint(p.x, p.y));
    }
}
BENCHMARK(BM_CellAtPoint);

std::string WrittenPosition() {
    std::ostringstream out;
    WritePosition(out, 200);
    return out.str();
}

ReadResult ReadBack(const std::string& text) {
    std::istringstream in(text);
    return ReadPosition(in, [](std::int32_t delay) { benchmark::DoNotOptimize(delay); });
}

void BM_WritePosition(benchmark::State& state) {
    StartRandomBoard(1001);
    for (auto _ : state) benchmark::DoNotOptimize(WrittenPosition());
}
BENCHMARK(BM_WritePosition);

void BM_ReadPosition(benchmark::State& state) {
    StartRandomBoard(1001);
    const std::string text = WrittenPosition();
    for (auto _ : state) benchmark::DoNotOptimize(ReadBack(text));
}
BENCHMARK(BM_ReadPosition);

// A save followed by a load of the same full position, as the two file commands do it.
void BM_WriteAndReadPosition(benchmark::State& state) {
    StartRandomBoard(1001);
    for (auto _ : state) {
        if (ReadBack(WrittenPosition()) != ReadResult::Success) {
            state.SkipWithError("the position did not read back");
            break;
        }
    }
}
BENCHMARK(BM_WriteAndReadPosition);

// What one step of the player costs the history: the board read and compared with the present,
// and kept as a new step, in a history that is full (so the oldest step gives way). Two random
// boards by turns, so that every record is a change.
void BM_HistoryRecord(benchmark::State& state) {
    std::uint8_t boards[2][PlaneSize][PlaneSize];
    for (std::int32_t k = 0; k < 2; ++k) {
        StartRandomBoard(2001 + k);
        std::memcpy(boards[k], Cells, sizeof Cells);
    }
    History history(CurrentPosition(), 200);
    std::size_t k = 0;
    for (std::size_t s = 0; s <= History::MaxSteps; ++s) {
        std::memcpy(Cells, boards[++k % 2], sizeof Cells);
        history.Record(StepKind::Drawing, CurrentPosition(), 200);
    }
    for (auto _ : state) {
        std::memcpy(Cells, boards[++k % 2], sizeof Cells);
        benchmark::DoNotOptimize(history.Record(StepKind::Drawing, CurrentPosition(), 200));
    }
}
BENCHMARK(BM_HistoryRecord);

// An undo and its redo, each with its board put back, in a full history.
void BM_HistoryUndoRedo(benchmark::State& state) {
    History history(CurrentPosition(), 200);
    for (std::size_t s = 0; s < History::MaxSteps; ++s) {
        StartRandomBoard(3001 + static_cast<std::time_t>(s));
        history.Record(StepKind::RandomFill, CurrentPosition(), 200);
    }
    for (auto _ : state) {
        RestorePosition(history.Undo()->position);
        RestorePosition(history.Redo()->position);
        benchmark::DoNotOptimize(Cells);
    }
}
BENCHMARK(BM_HistoryUndoRedo);

}  // namespace
}  // namespace hexlife

BENCHMARK_MAIN();

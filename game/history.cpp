#include "game/history.h"

#include <algorithm>

namespace hexlife {

const char* StepName(StepKind kind) {
    switch (kind) {
        case StepKind::Drawing:
            return "рисование";
        case StepKind::Cell:
            return "клетка";
        case StepKind::RandomFill:
            return "случайное заполнение";
        case StepKind::Clear:
            return "очистка";
        case StepKind::Step:
            return "шаг";
        case StepKind::Run:
            return "запуск";
        case StepKind::Rule:
            return "правило";
        case StepKind::Open:
            return "открытие файла";
    }
    return "";
}

Position CurrentPosition() {
    Position position;
    std::int32_t bit = 0;
    for (std::int32_t c = 0; c < Position::Columns; ++c) {
        for (std::int32_t r = 0; r < Position::Rows; ++r, ++bit) {
            if (Cells[c][r] != 0) position.cells[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
    std::copy(std::begin(Rules), std::end(Rules), position.rules.begin());
    position.generation = Generation;
    return position;
}

void RestorePosition(const Position& position) {
    std::int32_t bit = 0;
    for (std::int32_t c = 0; c < Position::Columns; ++c) {
        for (std::int32_t r = 0; r < Position::Rows; ++r, ++bit) {
            Cells[c][r] = (position.cells[bit / 64] >> (bit % 64)) & 1;
        }
    }
    std::copy(position.rules.begin(), position.rules.end(), std::begin(Rules));
    Generation = position.generation;
}

History::History(const Position& present, std::int32_t delay) : delay_(delay) {
    ring_.push_back(Entry{present});
    size_ = 1;
}

bool History::Record(StepKind kind, const Position& now, std::int32_t delay) {
    const std::int32_t before = delay_;
    delay_ = delay;
    const Position& present = Present();
    // A generation that changed no cell changes nothing the player sees but the count, which
    // goes on; a step or a run that left the board as it was is no step of the history.
    const bool counted = kind == StepKind::Step || kind == StepKind::Run;
    const bool changed =
        counted ? now.cells != present.cells || now.rules != present.rules : now != present;
    const bool delayMoved = kind == StepKind::Open && delay != before;
    if (!changed && !delayMoved) {
        // The present is what is on screen, the count included, for an undo of the next step.
        At(present_).position = now;
        return false;
    }

    // What could be redone is dropped; the oldest step too once the history is full.
    size_ = present_ + 1;
    if (size_ == MaxSteps + 1) {
        first_ = (first_ + 1) % ring_.size();
        --size_;
        --present_;
    }
    Entry entry{now, kind, delay, before};
    if (size_ < ring_.size()) {
        At(size_) = entry;
    } else {
        ring_.push_back(entry);
    }
    ++size_;
    ++present_;
    return true;
}

void History::SetDelay(std::int32_t delay) { delay_ = delay; }

std::optional<Restored> History::Undo() {
    if (!CanUndo()) return std::nullopt;
    const Entry& undone = At(present_);
    --present_;
    Restored restored{undone.kind, Present(), std::nullopt};
    if (undone.kind == StepKind::Open) {
        delay_ = undone.delayBefore;
        restored.delay = delay_;
    }
    return restored;
}

std::optional<Restored> History::Redo() {
    if (!CanRedo()) return std::nullopt;
    ++present_;
    const Entry& redone = At(present_);
    Restored restored{redone.kind, redone.position, std::nullopt};
    if (redone.kind == StepKind::Open) {
        delay_ = redone.delayAfter;
        restored.delay = delay_;
    }
    return restored;
}

}  // namespace hexlife

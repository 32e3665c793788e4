#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/board.h"

namespace hexlife {

// What the player did to make one step of the history.
enum class StepKind : std::uint8_t {
    Drawing,     // a mouse gesture, press to release
    Cell,        // one Space on the keyboard cursor
    RandomFill,  // "Случайно"
    Clear,       // "Очистить"
    Step,        // "Пошагово"
    Run,         // "Старт" to the run's end, by the player or by itself
    Rule,        // a rule selector changed
    Open,        // a position file opened
};

// The step's name as a reader is told it, in UTF-8: "Отменено: " followed by it.
const char* StepName(StepKind kind);

// Everything a step can change but the delay: the cells any writer touches (columns 0..39,
// rows 0..27, the hidden ones included, as they count as neighbours), one bit each, the rule
// table and the generation number.
struct Position {
    static constexpr std::int32_t Columns = ColumnCount + 1;
    static constexpr std::int32_t Rows = RowCountWithHidden;
    static constexpr std::int32_t Words = (Columns * Rows + 63) / 64;

    std::array<std::uint64_t, Words> cells{};
    std::array<std::int32_t, RuleCount> rules{};
    std::uint64_t generation = 0;

    bool operator==(const Position&) const = default;
};

// The program-wide board state as it stands, and that state put back.
Position CurrentPosition();
void RestorePosition(const Position& position);

// What undo or redo hands back to be shown: the position, and for an open also the delay.
struct Restored {
    StepKind kind;
    Position position;
    std::optional<std::int32_t> delay;
};

// The player's steps, as the positions they left. The history holds the present too: recording
// after an action compares what is now with it and takes a step only where something changed,
// so an action that changed nothing leaves no step (a step or a run that changed no cell counts
// as nothing changed: its generation number is kept in the present, not made a step). The delay
// is a setting, not a step, but an open sets it with the board and the rules, so undoing an open
// puts back the delay from before it.
class History {
  public:
    static constexpr std::size_t MaxSteps = 1000;

    // Starts with no steps, at the present the position and delay give.
    History(const Position& present, std::int32_t delay);

    // The action of this kind led to now, with this delay; returns whether it made a step. A
    // step clears what could be redone. The delay counts as a change only for an open.
    bool Record(StepKind kind, const Position& now, std::int32_t delay);
    // The delay was moved: no step, but undoing a later open goes back to this delay.
    void SetDelay(std::int32_t delay);

    bool CanUndo() const { return present_ > 0; }
    bool CanRedo() const { return present_ + 1 < size_; }
    std::size_t UndoCount() const { return present_; }
    std::size_t RedoCount() const { return size_ - present_ - 1; }

    // Go one step back or forth; nothing when there is none.
    std::optional<Restored> Undo();
    std::optional<Restored> Redo();

    const Position& Present() const { return At(present_).position; }
    std::int32_t Delay() const { return delay_; }

  private:
    // A position in the history and the step that led to it (none for the oldest).
    struct Entry {
        Position position;
        StepKind kind = StepKind::Drawing;
        // For an open: the delay it set and the one it replaced.
        std::int32_t delayAfter = 0;
        std::int32_t delayBefore = 0;
    };

    Entry& At(std::size_t index) { return ring_[(first_ + index) % ring_.size()]; }
    const Entry& At(std::size_t index) const { return ring_[(first_ + index) % ring_.size()]; }

    // MaxSteps steps need one position more: where the oldest step began. The ring grows to
    // that and then turns, the oldest step dropped for a new one.
    std::vector<Entry> ring_;
    std::size_t first_ = 0;    // the oldest entry's index in ring_
    std::size_t size_ = 0;     // entries in use, from the oldest
    std::size_t present_ = 0;  // the present's index from the oldest
    std::int32_t delay_;
};

}  // namespace hexlife

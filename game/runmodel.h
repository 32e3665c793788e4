#pragma once

#include <cstdint>

namespace hexlife {

// Which of the main window's commands answer now.
struct EnabledCommands {
    // "По&шагово", "О&чистить", "С&лучайно", the rule selectors and new edits of the field.
    bool editing = true;
    // "&Открыть" and "&Сохранить" (and their shortcuts).
    bool fileItems = true;
};

// Running the automaton: idle or running, the generation count, and the stop, by the user or by
// itself once a generation changes nothing. The window shows what it says and keeps the run's
// timer enabled exactly while it is running.
class RunModel {
  public:
    bool Running() const { return running_; }
    std::uint64_t GenerationNumber() const;

    // "&Старт" and "&Стоп": idle starts a run, running stops it; neither touches the board or
    // the count.
    void StartOrStop();
    // One generation, of a single step or of a run: counts it first (so the label shows the
    // generation the step is about to make), then makes it. True when it changed nothing; a run
    // then stops, and the window warns.
    bool MakeGeneration();
    // "О&чистить" and "С&лучайно": a new board, counted from 0 again.
    void Clear();
    void RandomFill();

    // What answers now: nothing but the start button, the delay, the help and the exit while
    // running.
    EnabledCommands Commands() const;

  private:
    void Stop();

    bool running_ = false;
};

}  // namespace hexlife

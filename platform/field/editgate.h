#pragma once

#include <QObject>

#include "platform/system/timer.h"

namespace hexlife {

// Whether the field takes edits now, decided in one place. Two things close it: a run (no new
// edit starts; a left drag already under way goes on, as the field's mouse routing keeps it) and
// the input pause around opening a file (nothing at all is edited, a drag under way included).
// The pause ends one InputPause after ResumeSoon, by the pause's own timer.
class EditGate : public QObject {
    Q_OBJECT

  public:
    static constexpr int InputPause = 100;  // milliseconds

    explicit EditGate(QObject* parent = nullptr);

    // No run is under way: new edits may start.
    bool TakesNewEdits() const { return !running_; }
    bool Paused() const { return paused_; }
    // A new edit may start and nothing is paused: what a key's edit needs.
    bool Open() const { return !running_ && !paused_; }

    void SetRunning(bool running);
    // Pauses edits until one InputPause after ResumeSoon.
    void Pause();
    void ResumeSoon();

    // The pause's timer (for tests: its interval, and whether it is counting).
    const Timer& PauseTimer() const { return pauseTimer_; }

  private:
    bool running_ = false;
    bool paused_ = false;
    Timer pauseTimer_;
};

}  // namespace hexlife

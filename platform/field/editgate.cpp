/*
 * Opens and closes the gate to edits: Pause closes it at once and stops any countdown; ResumeSoon
 * starts the timer, whose first tick reopens it and stops itself.
 */
#include "platform/field/editgate.h"

namespace hexlife {

EditGate::EditGate(QObject* parent) : QObject(parent), pauseTimer_(this) {
    pauseTimer_.setObjectName(QStringLiteral("InputPause"));
    pauseTimer_.SetInterval(InputPause);
    connect(&pauseTimer_, &Timer::Tick, this, [this] {
        paused_ = false;
        pauseTimer_.SetEnabled(false);
    });
}

void EditGate::SetRunning(bool running) { running_ = running; }

void EditGate::Pause() {
    paused_ = true;
    pauseTimer_.SetEnabled(false);
}

void EditGate::ResumeSoon() { pauseTimer_.SetEnabled(true); }

}  // namespace hexlife

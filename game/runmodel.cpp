/*
 * Puts a running flag around the global board and step. MakeGeneration increments Generation
 * before stepping and stops the run once a step changes no cell.
 */
#include "game/runmodel.h"

#include "core/board.h"
#include "core/step.h"

namespace hexlife {

std::uint64_t RunModel::GenerationNumber() const { return Generation; }

void RunModel::StartOrStop() {
    if (running_) {
        Stop();
    } else {
        running_ = true;
    }
}

void RunModel::Stop() { running_ = false; }

bool RunModel::MakeGeneration() {
    ++Generation;
    NextGeneration();
    // FieldStable is set by NextGeneration, so it must be read after the call.
    if (FieldStable) Stop();
    return FieldStable;
}

void RunModel::Clear() { ClearField(); }

void RunModel::RandomFill() { hexlife::RandomFill(); }

// Both fields equal !running_, so editing and the file items answer exactly while idle.
EnabledCommands RunModel::Commands() const { return {!running_, !running_}; }

}  // namespace hexlife

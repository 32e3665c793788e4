#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "files/position.h"

namespace hexlife {

// The position the user works on, as one document: the delay between a run's generations, the
// seven rules (Rules) and the board (Cells). Saving writes it and opening reads it here, so that
// neither reads a control: the delay is held here and the window shows it.
class PositionDocument {
  public:
    static constexpr std::int32_t MinDelay = 1;
    static constexpr std::int32_t MaxDelay = 2000;
    static constexpr std::int32_t StartDelay = 200;

    std::int32_t Delay() const { return delay_; }
    // Takes a delay, moved into MinDelay..MaxDelay as the delay scroll bar keeps it.
    void SetDelay(std::int64_t delay);

    // The position as a ".lif" file holds it.
    std::string Text() const;
    // Reads a whole position into the document, the rules and the board; on a failure nothing
    // changes.
    ReadResult Read(std::istream& in);

  private:
    std::int32_t delay_ = StartDelay;
};

}  // namespace hexlife

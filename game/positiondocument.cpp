/*
 * Keeps the run delay beside the global rules and board. Every delay it takes is clamped, and the
 * delay is routed through the position writer and reader.
 */
#include "game/positiondocument.h"

#include <algorithm>
#include <sstream>

namespace hexlife {

void PositionDocument::SetDelay(std::int64_t delay) {
    // Taking int64 lets values outside int32 clamp before narrowing: 0 becomes 1, and 5000 becomes
    // 2000.
    delay_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(delay, MinDelay, MaxDelay));
}

std::string PositionDocument::Text() const {
    std::ostringstream text;
    WritePosition(text, delay_);
    return text.str();
}

ReadResult PositionDocument::Read(std::istream& in) {
    return ReadPosition(in, [this](std::int32_t delay) { SetDelay(delay); });
}

}  // namespace hexlife

#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>

namespace hexlife {

enum class ReadResult { Success, BadFile, BadFormat, BadCells };

// Writes the delay and CR LF, then the 7 rules and the 1053 cells of columns 0..38, rows 0..26,
// each followed by one space; no final line break.
void WritePosition(std::ostream& out, std::int32_t delay);

// Reads a whole position. Only when all of it was read does it call applyDelay(delay) and then
// replace Rules and the cells of columns 0..38, rows 0..26; on any failure nothing changes.
// BadFile: no delay; BadFormat: the rules are incomplete; BadCells: the cells are incomplete.
ReadResult ReadPosition(std::istream& in, const std::function<void(std::int32_t)>& applyDelay);

}  // namespace hexlife

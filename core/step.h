#pragma once

namespace hexlife {

// Computes the next generation of Cells under Rules, all cells at once, and sets FieldStable.
// Row 0 of odd columns is never computed, so a live cell there dies in the commit.
void NextGeneration();

}  // namespace hexlife

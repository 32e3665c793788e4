#pragma once

#include "view/geometry.h"

class QWidget;

namespace hexlife {

// What assistive technology reads of the board, and the one thing it may do to it: the board's
// widget implements this, and the accessible table (boardtable.h) reads through it alone.
class BoardSource {
  public:
    virtual ~BoardSource() = default;

    virtual bool CellLive(CellPlace place) const = 0;
    // The keyboard cursor's cell, and whether it shows (the board has the keyboard focus).
    virtual CellPlace CursorPlace() const = 0;
    virtual bool CursorShown() const = 0;
    // A reader's action on a cell: the cursor goes there and the cell flips as Space flips it.
    virtual void ToggleFromReader(CellPlace place) = 0;

  protected:
    BoardSource() = default;
    BoardSource(const BoardSource&) = default;
    BoardSource& operator=(const BoardSource&) = default;
};

}  // namespace hexlife

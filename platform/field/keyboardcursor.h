#pragma once

#include <QObject>

#include "view/boardcursor.h"

class QEvent;
class QWidget;

namespace hexlife {

class CursorRing;

// The field's keyboard cursor: the field becomes one Tab stop with a cursor on one of its cells.
// The arrows, Home, End, Page Up and Page Down move it (MoveCursor); Space asks for its cell to
// be flipped (ToggleWanted; the field applies the rules of an edit). A ring shows the cursor's
// cell only while the field has the keyboard focus; without it the field's pixels are untouched
// (the ring is a widget of its own over the cell).
class KeyboardCursor : public QObject {
    Q_OBJECT

  public:
    // Keys the field (a widget, whose child this becomes).
    explicit KeyboardCursor(QWidget* field);

    CellPlace Place() const { return place_; }
    // Moves the cursor to a visible cell; a hidden one or the same one changes nothing.
    void SetPlace(CellPlace place);
    // The field has the keyboard focus, so the cursor's cell is the focused one.
    bool Shown() const;
    // The ring over the cursor's cell (for tests: it is visible only with the focus).
    const QWidget* Ring() const;

  signals:
    // The cursor went to another cell, or the field got the focus with the cursor on it.
    void Moved(CellPlace place);
    // Space: the cell under the cursor is to be flipped.
    void ToggleWanted(CellPlace place);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* field_;
    CursorRing* ring_;
    CellPlace place_;
};

}  // namespace hexlife

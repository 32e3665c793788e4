#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

#include "core/board.h"
#include "view/boardcursor.h"

class QEvent;
class QWidget;

namespace hexlife {

class Announcer;
class CursorRing;

// The board for the keyboard and for assistive technology. The field becomes one Tab stop, named
// "Поле", with a cursor on one of its cells: the arrows, Home, End, Page Up and Page Down move it
// (MoveCursor), Space asks for its cell to be flipped (ToggleWanted; the window applies the rules
// of a mouse edit). A ring shows the cursor's cell only while the field has the keyboard focus;
// without it the field's pixels are untouched (the ring is a widget of its own over the cell).
//
// To assistive technology the field is a table of 27 rows and 39 columns whose cells are named by
// their state and place ("живая, столбец 12, ряд 5", counted from 1) and checked while live; the
// hidden cells are not offered. An edit while idle sends the state change of each cell it
// changed; a run sends none and costs nothing here, and when it ends the reader hears the
// generation and that the run stopped; a cell flipped by Space is told in the same way, as a
// reader keeps quiet on a table cell's state change. While no assistive client is connected nothing
// of this is done at all.
class FieldAccess : public QObject, private QAccessible::ActivationObserver {
    Q_OBJECT

  public:
    // Makes field (the board's widget, whose child this becomes) keyboard-usable and readable.
    explicit FieldAccess(QWidget* field);
    ~FieldAccess() override;

    QWidget* Field() const { return field_; }
    CellPlace Cursor() const { return cursor_; }
    void SetCursor(CellPlace place);
    // The field has the keyboard focus, so the cursor's cell is the focused one.
    bool CursorShown() const;
    // The ring over the cursor's cell (for tests: it is visible only with the focus).
    const QWidget* Ring() const;

    // Cells may have been edited one by one (mouse, keyboard): their changes are told.
    void CellsEdited();
    // The cell was flipped from the keyboard or by a reader's action: told, and its new state said.
    void CellToggled(CellPlace place);
    // The whole board may have changed (clear, random, open, a step): told as one change.
    void BoardChanged();
    // A run starts or ends; generation is the generation label's text at its end.
    void RunStarted();
    void RunStopped(const QString& generation);
    // A single step has shown its generation.
    void Stepped(const QString& generation);
    // A command's outcome in a few words, said to a reader at once ("Отменено: очистка").
    void Said(const QString& text);

    // What the cell says to a reader, and the table's name.
    static QString CellName(CellPlace place, bool live);
    static QString TableName();

  signals:
    // The cell is to be flipped, with the rules of a mouse edit (Space, or a reader's action).
    void ToggleWanted(std::int32_t column, std::int32_t row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void accessibilityActiveChanged(bool active) override;
    void TellCursorFocus();
    void Announce(const QString& text);
    void TakeSnapshot();
    bool Reporting() const { return active_ && !running_; }

    QWidget* field_;
    CursorRing* ring_;
    Announcer* announcer_;
    CellPlace cursor_;
    bool active_;
    bool running_ = false;
    // The cells' states as last told; valid while a client is connected and no run is under way.
    std::array<std::uint8_t, ColumnCount * RowCount> told_{};
};

}  // namespace hexlife

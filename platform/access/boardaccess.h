#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <vector>

#include "view/geometry.h"

class QWidget;

namespace hexlife {

class Announcer;
class BoardSource;

// The board's side to assistive technology. The board's widget becomes a table (boardtable.h)
// named "Поле", read through its BoardSource; this tells a reader what changed on it. An edit
// while idle sends the state change of each cell it changed, and no other; a whole new board
// (clear, random, open, a step) is one change of the table. A run sends nothing and costs nothing
// here, and when it ends the reader hears the generation and that the run stopped; a cell flipped
// from the keyboard is said as well, as a reader keeps quiet on a table cell's state change.
// While no assistive client is connected nothing of this is done at all.
class BoardAccess : public QObject, private QAccessible::ActivationObserver {
    Q_OBJECT

  public:
    // board: the board's widget, whose child this becomes; source: the same widget as a
    // BoardSource.
    BoardAccess(QWidget* board, BoardSource* source);
    ~BoardAccess() override;

    // The cells' states changed, one by one (mouse, keyboard, a reader's action).
    void CellsChanged(const std::vector<CellPlace>& cells);
    // The cell was flipped from the keyboard or by a reader's action: its new state is said.
    void CellToggled(CellPlace place);
    // The whole board may have changed (clear, random, open, a step): told as one change.
    void BoardChanged();
    // The keyboard cursor moved, or the board got the focus: its cell is the focused one.
    void CursorMoved();
    // A run starts or ends; generation is the generation label's text at its end.
    void RunStarted();
    void RunStopped(const QString& generation);
    // A single step has shown its generation.
    void Stepped(const QString& generation);
    // A command's outcome in a few words, said at once ("Отменено: очистка").
    void Said(const QString& text);

    // What the cell says to a reader, and the table's name.
    static QString CellName(CellPlace place, bool live);
    static QString TableName();

  private:
    void accessibilityActiveChanged(bool active) override;
    void Announce(const QString& text);
    bool Reporting() const { return active_ && !running_; }

    QWidget* board_;
    BoardSource* source_;
    Announcer* announcer_;
    bool active_;
    bool running_ = false;
};

}  // namespace hexlife

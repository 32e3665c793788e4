/*
 * Presents the board widget to assistive technology as a table named "Поле". It installs the table
 * factory and observes whether accessibility is active. Board events from the window become focus,
 * state, name and model-reset events and spoken announcements through an Announcer. Cell places
 * and live states come from the BoardSource. During a run it only tracks running_, so the stop
 * sends a single reset and a single announcement.
 */
#include "platform/access/boardaccess.h"

#include <QAccessibleEvent>
#include <QWidget>

#include "platform/access/announcer.h"
#include "platform/access/boardsource.h"
#include "platform/access/boardtable.h"

namespace hexlife {

BoardAccess::BoardAccess(QWidget* board, BoardSource* source)
    : QObject(board),
      board_(board),
      source_(source),
      announcer_(new Announcer(board)),
      active_(QAccessible::isActive()) {
    InstallBoardTableFactory();
    board_->setAccessibleName(TableName());
    board_->setAccessibleDescription(QStringLiteral(
        "стрелки, Home, End, Page Up и Page Down выбирают клетку, пробел меняет её"));
    QAccessible::installActivationObserver(this);
}

// The observer is removed so that Qt never calls back into a destroyed object.
BoardAccess::~BoardAccess() { QAccessible::removeActivationObserver(this); }

QString BoardAccess::TableName() { return QStringLiteral("Поле"); }

QString BoardAccess::CellName(CellPlace place, bool live) {
    // Places are 0-based and the text is 1-based. A live cell at column 0, row 4 reads "живая,
    // столбец 1, ряд 5".
    return QStringLiteral("%1, столбец %2, ряд %3")
        .arg(live ? QStringLiteral("живая") : QStringLiteral("мертвая"))
        .arg(place.column + 1)
        .arg(place.row + 1);
}

void BoardAccess::CursorMoved() {
    // No focus event is sent while accessibility is off or the cursor is hidden.
    if (!active_ || !source_->CursorShown()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(board_);
    if (table == nullptr || table->tableInterface() == nullptr) return;
    const CellPlace cursor = source_->CursorPlace();
    // cellAt takes the row first, then the column.
    QAccessibleInterface* cell = table->tableInterface()->cellAt(cursor.row, cursor.column);
    if (cell == nullptr) return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void BoardAccess::CellsChanged(const std::vector<CellPlace>& cells) {
    if (!Reporting() || cells.empty()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(board_);
    if (table == nullptr || table->tableInterface() == nullptr) return;
    for (const CellPlace& place : cells) {
        QAccessibleInterface* cell = table->tableInterface()->cellAt(place.row, place.column);
        if (cell == nullptr) continue;
        // Only the checked flag is set, which marks checked as the state that changed. NameChanged
        // follows because the name carries "живая" or "мертвая".
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent state(cell, changed);
        QAccessible::updateAccessibility(&state);
        QAccessibleEvent name(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
    }
}

void BoardAccess::BoardChanged() {
    if (!Reporting()) return;
    QAccessibleTableModelChangeEvent reset(board_, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
}

void BoardAccess::RunStarted() { running_ = true; }

void BoardAccess::RunStopped(const QString& generation) {
    // A stop without a recorded start says nothing. running_ is cleared even when accessibility is
    // off, so the next stop is guarded again.
    if (!running_) return;
    running_ = false;
    if (!active_) return;
    // The whole table is reset once at the stop, then the generation text is spoken with ",
    // остановлено".
    BoardChanged();
    Announce(generation + QStringLiteral(", остановлено"));
}

void BoardAccess::Stepped(const QString& generation) {
    if (active_) Announce(generation);
}

void BoardAccess::Said(const QString& text) {
    if (active_) Announce(text);
}

void BoardAccess::Announce(const QString& text) { announcer_->Say(text); }

void BoardAccess::CellToggled(CellPlace place) {
    CellsChanged({place});
    // The announced name reads the source's live state as it stands when this is called.
    if (active_) Announce(CellName(place, source_->CellLive(place)));
}

// Qt calls this observer method, which keeps active_ in step with QAccessible::isActive().
void BoardAccess::accessibilityActiveChanged(bool active) { active_ = active; }

}  // namespace hexlife

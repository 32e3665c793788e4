/*
 * Gives the board's widget a keyboard cursor, a ring that draws it, and the events and speech a
 * reader needs. An event filter turns arrow and paging keys into cursor moves and Space into
 * ToggleWanted, and shows the ring while the widget has the focus. told_ holds the live states
 * last reported, so CellsEdited tells only the cells that differ, while BoardChanged retakes it
 * and sends one model reset. Nothing is told without an active client, and cell changes wait while
 * a run is under way.
 */
#include "platform/access/fieldaccess.h"

#include <QAccessibleEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QtGlobal>
#include <optional>

#include "platform/access/announcer.h"
#include "platform/access/boardtable.h"
#include "view/geometry.h"

namespace hexlife {

// The cursor's ring: a widget of its own over the cell's outline box, so that the field's picture
// stays as it is and a moved ring repaints only the two cells' boxes. It takes no mouse input.
class CursorRing : public QWidget {
  public:
    explicit CursorRing(QWidget* field) : QWidget(field) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // The box uses the same corners as the cell's accessible box. The outline is stored relative
    // to that box's top-left, so it paints in the ring's own coordinates.
    void Place(CellPlace place) {
        const auto corners = CellPolygon(place.column, place.row);
        const QPoint topLeft(corners[0].x, corners[1].y);
        setGeometry(QRect(topLeft, QPoint(corners[3].x, corners[4].y)));
        outline_.clear();
        for (const Point& corner : corners) outline_ << QPointF(corner.x, corner.y) - topLeft;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Inside the cell's black outline, which stays whole: a broad band in the highlight
        // colour with a thin line of the highlighted-text colour along its middle, which shows
        // on a live cell, a dead one and under any palette.
        QPainterPath path;
        const QPointF middle = QRectF(rect()).center() + QPointF(0.5, 0.5);
        QPolygonF inner;
        // Each corner moves to 0.7 of its distance from the middle: a corner 10 px away lands 7 px
        // away, which keeps the band inside the black outline.
        for (const QPointF& corner : outline_) inner << middle + (corner - middle) * 0.7;
        path.addPolygon(inner);
        path.closeSubpath();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3.0));
        painter.drawPath(path);
        painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1.0));
        painter.drawPath(path);
    }

  private:
    QPolygonF outline_;
};

namespace {

// Only a bare key moves the cursor. The keypad flag is ignored so the keypad's keys work too,
// while Shift, Ctrl or Alt leave the key alone.
std::optional<CursorMove> MoveOfKey(const QKeyEvent& key) {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
    switch (key.key()) {
        case Qt::Key_Up:
            return CursorMove::Up;
        case Qt::Key_Down:
            return CursorMove::Down;
        case Qt::Key_Left:
            return CursorMove::Left;
        case Qt::Key_Right:
            return CursorMove::Right;
        case Qt::Key_Home:
            return CursorMove::FirstColumn;
        case Qt::Key_End:
            return CursorMove::LastColumn;
        case Qt::Key_PageUp:
            return CursorMove::TopRow;
        case Qt::Key_PageDown:
            return CursorMove::BottomRow;
        default:
            return std::nullopt;
    }
}

}  // namespace

FieldAccess::FieldAccess(QWidget* field)
    : QObject(field),
      field_(field),
      ring_(new CursorRing(field)),
      announcer_(new Announcer(field)),
      active_(QAccessible::isActive()) {
    InstallAccessibleFactory();
    // With TabFocus only, a click does not give the field the keyboard focus.
    field_->setFocusPolicy(Qt::TabFocus);
    field_->setAccessibleName(TableName());
    field_->setAccessibleDescription(QStringLiteral(
        "стрелки, Home, End, Page Up и Page Down выбирают клетку, пробел меняет её"));
    field_->installEventFilter(this);
    ring_->Place(cursor_);
    QAccessible::installActivationObserver(this);
    // Without an active client, told_ is filled later by accessibilityActiveChanged.
    if (active_) TakeSnapshot();
}

// Taken out of Qt's observer list before this object goes, so Qt never calls a destroyed observer.
FieldAccess::~FieldAccess() { QAccessible::removeActivationObserver(this); }

QString FieldAccess::TableName() { return QStringLiteral("Поле"); }

// Example: a live cell at column 11, row 4 reads "живая, столбец 12, ряд 5".
QString FieldAccess::CellName(CellPlace place, bool live) {
    return QStringLiteral("%1, столбец %2, ряд %3")
        .arg(live ? QStringLiteral("живая") : QStringLiteral("мертвая"))
        .arg(place.column + 1)
        .arg(place.row + 1);
}

bool FieldAccess::CursorShown() const { return field_->hasFocus(); }

const QWidget* FieldAccess::Ring() const { return ring_; }

// Hidden places and the current cell are ignored, so a move that leaves the cursor in place sends
// no focus event.
void FieldAccess::SetCursor(CellPlace place) {
    if (!IsVisibleCell(place.column, place.row) || place == cursor_) return;
    cursor_ = place;
    ring_->Place(cursor_);
    TellCursorFocus();
}

// Handled keys return true so the field never sees them. All other events pass on.
bool FieldAccess::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            ring_->show();
            // After Qt has told the reader of the field's own focus: the cell is the one focused.
            QMetaObject::invokeMethod(
                this, [this] { TellCursorFocus(); }, Qt::QueuedConnection);
            return false;
        case QEvent::FocusOut:
            ring_->hide();
            return false;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (const std::optional<CursorMove> move = MoveOfKey(*key)) {
                SetCursor(MoveCursor(cursor_, *move));
                return true;
            }
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
                // Held down, the key would make the cell blink.
                if (!key->isAutoRepeat()) emit ToggleWanted(cursor_.column, cursor_.row);
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// Nothing is sent without a client or without the focus. The cell is found through the field's
// table interface, row first.
void FieldAccess::TellCursorFocus() {
    if (!active_ || !CursorShown()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(field_);
    if (table == nullptr || table->tableInterface() == nullptr) return;
    QAccessibleInterface* cell = table->tableInterface()->cellAt(cursor_.row, cursor_.column);
    if (cell == nullptr) return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// Every cell, hidden ones included, is stored as 0 or 1 at column × RowCount + row. With 27 rows,
// column 2, row 5 sits at 59.
void FieldAccess::TakeSnapshot() {
    for (std::int32_t column = 0; column < ColumnCount; ++column) {
        for (std::int32_t row = 0; row < RowCount; ++row) {
            told_[column * RowCount + row] = Cells[column][row] != 0 ? 1 : 0;
        }
    }
}

// For each cell from TopRowOf(column) down that differs from told_, told_ is updated first. Then a
// state change with only checked set is sent, followed by a name change, as the name carries the
// state. told_ is updated even where the table offers no cell.
void FieldAccess::CellsEdited() {
    if (!Reporting()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(field_);
    if (table == nullptr || table->tableInterface() == nullptr) return;
    for (std::int32_t column = 0; column < ColumnCount; ++column) {
        for (std::int32_t row = TopRowOf(column); row < RowCount; ++row) {
            const std::uint8_t live = Cells[column][row] != 0 ? 1 : 0;
            std::uint8_t& told = told_[column * RowCount + row];
            if (live == told) continue;
            told = live;
            QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
            if (cell == nullptr) continue;
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent state(cell, changed);
            QAccessible::updateAccessibility(&state);
            QAccessibleEvent name(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&name);
        }
    }
}

// The snapshot is retaken before the reset, so a later CellsEdited compares against this board.
void FieldAccess::BoardChanged() {
    if (!Reporting()) return;
    TakeSnapshot();
    QAccessibleTableModelChangeEvent reset(field_, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
}

void FieldAccess::RunStarted() { running_ = true; }

// A stop without a start is ignored. running_ is cleared before BoardChanged so that Reporting()
// lets the one reset for the whole run through; then the generation is said, followed by ",
// остановлено".
void FieldAccess::RunStopped(const QString& generation) {
    if (!running_) return;
    running_ = false;
    if (!active_) return;
    BoardChanged();
    Announce(generation + QStringLiteral(", остановлено"));
}

void FieldAccess::Stepped(const QString& generation) {
    if (active_) Announce(generation);
}

void FieldAccess::Said(const QString& text) {
    if (active_) Announce(text);
}

void FieldAccess::Announce(const QString& text) { announcer_->Say(text); }

void FieldAccess::CellToggled(CellPlace place) {
    CellsEdited();
    // The new state is read from the board, so the flip must already be applied when this is
    // called.
    if (active_) Announce(CellName(place, Cells[place.column][place.row] != 0));
}

void FieldAccess::accessibilityActiveChanged(bool active) {
    active_ = active;
    // No changes are compared while no client is connected, so a newly connected one starts from a
    // fresh snapshot.
    if (active_) TakeSnapshot();
}

}  // namespace hexlife

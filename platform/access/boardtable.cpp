/*
 * Builds the board's accessible table. A factory gives each widget that is also a BoardSource a
 * BoardTable, which lists the visible cells as its children in reading order. Each cell is a
 * BoardCell made on first request, registered with Qt so it keeps one Id, and deleted with the
 * table. Every cell reads its name, state and box from the BoardSource each time it is asked, so
 * nothing cached can lag. ChildIndex and PlaceOfChild must stay inverse to each other.
 */
#include "platform/access/boardtable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "core/board.h"
#include "platform/access/boardaccess.h"
#include "platform/access/boardsource.h"
#include "view/geometry.h"

namespace hexlife {

namespace {

// The visible cells row by row, each row from the left: 20 in row 0 (odd columns have none
// there), 39 in every other row.
constexpr int VisibleCellCount = EvenColumnCount + (RowCount - 1) * ColumnCount;

// Row 0 holds only even columns, so its index is half the column. Later rows come after those
// EvenColumnCount cells, one full row each. Example: column 5, row 2 gives 20 + 1 × 39 + 5 = 64,
// and column 4, row 0 gives 2. Only visible places may be passed, since column 5 of row 0 would
// also give 2.
int ChildIndex(CellPlace place) {
    if (place.row == 0) return place.column / 2;
    return EvenColumnCount + (place.row - 1) * ColumnCount + place.column;
}

// Inverse of ChildIndex for 0 ≤ index < VisibleCellCount. For 64: past the 20 cells of row 0
// leaves 44, which is column 44 % 39 = 5 of row 1 + 44 / 39 = 2.
CellPlace PlaceOfChild(int index) {
    if (index < EvenColumnCount) return {2 * index, 0};
    index -= EvenColumnCount;
    return {index % ColumnCount, 1 + index / ColumnCount};
}

// The cell's outline box in the field's pixels.
QRect CellBox(CellPlace place) {
    // Left edge from corner 0, top from corner 1, right from corner 3, bottom from corner 4. These
    // are the same corners CursorRing::Place uses, so a cell's box and the ring's box match.
    const auto corners = CellPolygon(place.column, place.row);
    return QRect(QPoint(corners[0].x, corners[1].y), QPoint(corners[3].x, corners[4].y));
}

// One visible cell: named by its state and place, checked while live, with a toggle action that
// goes the way of Space.
class BoardCell : public QAccessibleInterface,
                  public QAccessibleTableCellInterface,
                  public QAccessibleActionInterface {
  public:
    // source is the same widget as board, seen as a BoardSource. It is reached only after
    // isValid() has found the widget alive.
    BoardCell(QWidget* board, BoardSource* source, CellPlace place)
        : board_(board), source_(source), place_(place) {}

    // Validity follows the widget alone. Once it is destroyed the QPointer turns null, and every
    // query below answers empty, null or invalid instead of touching source_.
    bool isValid() const override { return !board_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return isValid() ? board_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(board_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    // Only the name is given. It is built at each call from the cell's current live state, so it
    // always matches the board.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return BoardAccess::CellName(place_, source_->CellLive(place_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The box is in the widget's pixels. Only its top-left corner is mapped to the screen, because
    // the size is the same in both.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect box = CellBox(place_);
        return QRect(board_->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    // focused holds only while the board shows its cursor and that cursor is on this cell. checked
    // mirrors the cell being live.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = source_->CursorShown() && source_->CursorPlace() == place_;
        s.checkable = true;
        s.checked = source_->CellLive(place_);
        s.invisible = !board_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return place_.column; }
    int rowIndex() const override { return place_.row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }
    // An unknown action name or a destroyed widget does nothing. Otherwise the widget moves its
    // cursor here and flips the cell.
    void doAction(const QString& name) override {
        if (name != toggleAction() || !isValid()) return;
        source_->ToggleFromReader(place_);
    }

  private:
    QPointer<QWidget> board_;
    BoardSource* source_;  // the board's widget itself: valid while board_ is
    CellPlace place_;
};

// The board: a table of RowCount rows and ColumnCount columns, in which the hidden cells are
// holes (cellAt gives none). Its cells are made on first use and kept while the table lives, so
// that a cell is one object to the reader.
class BoardTable : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    BoardTable(QWidget* board, BoardSource* source)
        : QAccessibleWidget(board, QAccessible::Table), source_(source) {}
    // Each cell was registered with Qt, so each is deleted through its Id.
    ~BoardTable() override {
        for (const QAccessible::Id id : std::as_const(cells_)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // Hidden places and a destroyed widget give nullptr. The first request for a place makes and
    // registers its BoardCell, keyed by child index. Later requests return that same interface, so
    // a place is one object to the reader, and indexOfChild depends on this.
    QAccessibleInterface* Cell(CellPlace place) const {
        if (!IsVisibleCell(place.column, place.row) || !isValid()) return nullptr;
        const int index = ChildIndex(place);
        const auto found = cells_.constFind(index);
        if (found != cells_.cend()) return QAccessible::accessibleInterface(*found);
        auto* cell = new BoardCell(widget(), source_, place);
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    // 20 + 26 × 39 = 1034 children.
    int childCount() const override { return VisibleCellCount; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= VisibleCellCount) return nullptr;
        return Cell(PlaceOfChild(index));
    }
    // Accepts a cell only if looking up its column and row here gives back that very interface.
    // Any other cell interface, even one with the same place, gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || child->role() != QAccessible::Cell) return -1;
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (cell == nullptr || Cell({cell->columnIndex(), cell->rowIndex()}) != child) return -1;
        return ChildIndex({cell->columnIndex(), cell->rowIndex()});
    }
    // Screen coordinates are mapped into the widget and located by the board's geometry. A point
    // CellAtPoint marks as outside gives nullptr.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const LocatedCell cell = CellAtPoint(local.x(), local.y());
        if (cell.outside) return nullptr;
        return Cell({cell.column, cell.row});
    }
    QAccessibleInterface* focusChild() const override {
        if (!isValid() || !source_->CursorShown()) return nullptr;
        return Cell(source_->CursorPlace());
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Qt asks by row, then column, while CellPlace is column first, hence the swap. A hidden place
    // is a hole and gives nullptr.
    QAccessibleInterface* cellAt(int row, int column) const override { return Cell({column, row}); }
    // Nothing is ever selectable, because liveness is carried by the checked state. Every
    // selection query answers none, and every selection request is refused.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        return QStringLiteral("столбец %1").arg(column + 1);
    }
    QString rowDescription(int row) const override { return QStringLiteral("ряд %1").arg(row + 1); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return ColumnCount; }
    int rowCount() const override { return RowCount; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The cells' names are read from the board each time: nothing is kept to bring up to date.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

  private:
    BoardSource* source_;  // the widget itself: valid while the interface is
    // Child index to registered Id. It is mutable because cells are made on demand inside const
    // queries.
    mutable QHash<int, QAccessible::Id> cells_;
};

// Only a widget that is also a BoardSource gets a BoardTable. Returning nullptr leaves every other
// object to Qt's other factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    if (auto* source = dynamic_cast<BoardSource*>(widget)) return new BoardTable(widget, source);
    return nullptr;
}

}  // namespace

void InstallBoardTableFactory() {
    // A function-local static's initialiser runs once, so only the first call installs the
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace hexlife

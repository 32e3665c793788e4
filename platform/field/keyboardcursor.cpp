#include "platform/field/keyboardcursor.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <optional>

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

KeyboardCursor::KeyboardCursor(QWidget* field)
    : QObject(field), field_(field), ring_(new CursorRing(field)) {
    field_->setFocusPolicy(Qt::TabFocus);
    field_->installEventFilter(this);
    ring_->Place(place_);
}

bool KeyboardCursor::Shown() const { return field_->hasFocus(); }

const QWidget* KeyboardCursor::Ring() const { return ring_; }

void KeyboardCursor::SetPlace(CellPlace place) {
    if (!IsVisibleCell(place.column, place.row) || place == place_) return;
    place_ = place;
    ring_->Place(place_);
    emit Moved(place_);
}

bool KeyboardCursor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            ring_->show();
            // After Qt has told the reader of the field's own focus: the cell is the one focused.
            QMetaObject::invokeMethod(
                this, [this] { emit Moved(place_); }, Qt::QueuedConnection);
            return false;
        case QEvent::FocusOut:
            ring_->hide();
            return false;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (const std::optional<CursorMove> move = MoveOfKey(*key)) {
                SetPlace(MoveCursor(place_, *move));
                return true;
            }
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
                // Held down, the key would make the cell blink.
                if (!key->isAutoRepeat()) emit ToggleWanted(place_);
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace hexlife

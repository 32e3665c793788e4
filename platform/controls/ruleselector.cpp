#include "platform/controls/ruleselector.h"

#include <QEvent>
#include <QItemDelegate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleOptionComplex>

#include "platform/style/measuredstyle.h"

namespace hexlife {

namespace {

// The keys of undo and redo as the desktops have them, whatever the platform theme's bindings.
bool IsUndoOrRedo(const QKeyEvent* key) {
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) return true;
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() &
        (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return (key->key() == Qt::Key_Z && (modifiers == Qt::ControlModifier ||
                                        modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) ||
           (key->key() == Qt::Key_Y && modifiers == Qt::ControlModifier);
}

// The list's items drawn as the combo box draws them, at a fixed height instead of the font's
// line height.
class FixedHeightItems : public QItemDelegate {
  public:
    FixedHeightItems(int height, QObject* parent) : QItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QItemDelegate::sizeHint(option, index).width(), height_};
    }

  private:
    int height_;
};

// The box's own style: the measured one, with the arrow button no wider than ArrowButtonWidth and
// the edit field widened by what the arrow gives up. In a 73-px box the longest item needs all
// of the field that is left (Fusion's arrow takes 19 px): without the spare columns, rounding at
// some ratios and Qt versions cuts its last letter.
class NarrowArrowStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_ComboBox || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField)) {
            return rect;
        }
        const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
        const int spare = arrow.width() - RuleSelector::ArrowButtonWidth;
        if (spare <= 0) return rect;
        const bool rightToLeft = option->direction == Qt::RightToLeft;
        if (part == SC_ComboBoxArrow) {
            return rightToLeft ? rect.adjusted(0, 0, -spare, 0) : rect.adjusted(spare, 0, 0, 0);
        }
        return rightToLeft ? rect.adjusted(-spare, 0, 0, 0) : rect.adjusted(0, 0, spare, 0);
    }
};

}  // namespace

RuleSelector::RuleSelector(QWidget* parent) : QComboBox(parent) {
    // A style of its own, on the measured one; it goes with the box.
    auto* style = new NarrowArrowStyle(CreateMeasuredStyle());
    style->setParent(this);
    setStyle(style);
    setEditable(true);
    // Typed text stays text: no new items, no completion into an item.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // The own value follows the shown item also when code selects one without SetItemIndex;
    // that reports no change, as any selection from code.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) { itemIndex_ = index; });
    connect(this, &QComboBox::activated, this, &RuleSelector::UserChose);
    connect(lineEdit(), &QLineEdit::textEdited, this, &RuleSelector::UserTyped);
}

// The box holds the focus and hands its keys to the text part, which would take the undo keys
// for its own typing: they go to the window's shortcuts instead, and where those are disabled
// they do nothing here either.
bool RuleSelector::event(QEvent* event) {
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        IsUndoOrRedo(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QComboBox::event(event);
}

void RuleSelector::SetItemIndex(int index) {
    if (index < 0 || index >= count()) index = -1;
    itemIndex_ = index;
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    ShowTextStart();
}

void RuleSelector::SetItemHeight(int height) {
    setItemDelegate(new FixedHeightItems(height, this));
}

// The box is narrow: show the beginning of a long item rather than its end.
void RuleSelector::ShowTextStart() { lineEdit()->setCursorPosition(0); }

void RuleSelector::UserChose(int index) {
    itemIndex_ = index;
    ShowTextStart();
    emit Change();
}

void RuleSelector::UserTyped() {
    itemIndex_ = -1;
    emit Change();
}

}  // namespace hexlife

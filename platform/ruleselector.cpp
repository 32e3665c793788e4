#include "platform/ruleselector.h"

#include <QItemDelegate>
#include <QLineEdit>
#include <QSignalBlocker>

namespace hexlife {

namespace {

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

}  // namespace

RuleSelector::RuleSelector(QWidget* parent) : QComboBox(parent) {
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

#include "platform/ruleselector.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace hexlife {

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

#pragma once

#include <QComboBox>

namespace hexlife {

// A drop-down list with an editable text part whose change event comes only from the user:
// choosing an item, or typing in the text part, which leaves no item selected (-1). Setting the
// selection from code reports nothing. The text part keeps no undo of its own: the undo and redo
// keys go to the window, whose undo puts back the rules.
class RuleSelector : public QComboBox {
    Q_OBJECT

  public:
    // The arrow button's width at the most, in pixels: that of the classic drop-down arrow. What
    // a wider arrow in the window's style would take goes to the edit field.
    static constexpr int ArrowButtonWidth = 17;

    explicit RuleSelector(QWidget* parent = nullptr);

    // The selected item, -1 for none (also after the user typed in the text part).
    int ItemIndex() const { return itemIndex_; }
    // Selects an item without reporting a change; an index outside the items selects none.
    void SetItemIndex(int index);
    // The height of each item in the drop-down list, in pixels.
    void SetItemHeight(int height);

  signals:
    // The user chose an item or typed in the text part.
    void Change();

  protected:
    bool event(QEvent* event) override;

  private:
    void UserChose(int index);
    void UserTyped();
    void ShowTextStart();

    int itemIndex_ = -1;
};

}  // namespace hexlife

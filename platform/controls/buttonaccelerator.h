#pragma once

#include <QObject>

class QAbstractButton;
class QEvent;
class QWidget;

namespace hexlife {

// Lets a button's accelerator (Alt and the letter its caption marks with '&') come before the
// menu bar's in one window. Where a button and a menu of the menu bar mark the same letter, Qt
// finds the key ambiguous and acts on neither; here the button is pressed, from whichever of the
// window's controls has the focus, as long as it is visible and enabled. The key press that Qt
// delivers after that is not passed on, so the letter is not typed into an edit box. Keys of
// other windows are left alone.
class ButtonAccelerator : public QObject {
    Q_OBJECT

  public:
    // Watches the keys of window (a top-level widget), whose child it becomes, for button's
    // accelerator; the caption may change meanwhile.
    ButtonAccelerator(QWidget* window, QAbstractButton* button);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool IsAccelerator(const QEvent* event) const;
    void StopWatchingPress();

    QWidget* window_;
    QAbstractButton* button_;
    // An accelerator was taken over and its key press has not come yet.
    bool watchingPress_ = false;
};

}  // namespace hexlife

#include "platform/access/dialogkeys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "platform/access/boardtable.h"

namespace hexlife {

namespace {

// Sets the window's keyboard-focus flag whenever it becomes active: styles draw the focus ring
// only under that flag, which Qt sets on Tab and clears on the focus a click or an activation
// gives.
class FocusShower : public QObject {
  public:
    explicit FocusShower(QWidget* window) : QObject(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            auto* window = static_cast<QWidget*>(watched);
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            if (QWidget* focus = window->focusWidget()) focus->update();
        }
        return false;
    }
};

}  // namespace

void ShowFocusOnActivation(QWidget* window) { new FocusShower(window); }

DialogKeys::DialogKeys(QWidget* window) : QObject(window), window_(window) {
    InstallAccessibleFactory();
    ShowFocusOnActivation(window);
}

void DialogKeys::PressWithKeys(QAbstractButton* ok) {
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return),
                                    QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, window_);
        connect(shortcut, &QShortcut::activated, ok, &QAbstractButton::click);
    }
}

}  // namespace hexlife

#include "platform/access/dialogkeys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace hexlife {

namespace {

// A window that DialogKeys keys is a dialog to assistive technology.
QAccessibleInterface* DialogInterface(const QString&, QObject* object) {
    auto* window = qobject_cast<QWidget*>(object);
    if (window == nullptr || !window->isWindow() ||
        window->findChild<DialogKeys*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        return nullptr;
    }
    return new QAccessibleWidget(window, QAccessible::Dialog);
}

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
    static const bool installed = [] {
        QAccessible::installFactory(DialogInterface);
        return true;
    }();
    (void)installed;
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

#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

namespace hexlife {

// Makes a small window with one OK button behave as a dialog for the keyboard and for assistive
// technology, without changing its look: Escape, Enter and Return press the button, the window is
// a dialog to a reader, and the focused control shows its focus ring from the moment the window
// becomes active (Qt shows it only after the first Tab). The OK button is not made the window's
// default button, as that would draw it another way.
class DialogKeys : public QObject {
    Q_OBJECT

  public:
    // Made before anything of the window is set up: Qt may make the window's accessible
    // interface on the first change it reports, and keeps it.
    explicit DialogKeys(QWidget* window);

    // The keys press ok.
    void PressWithKeys(QAbstractButton* ok);

  private:
    QWidget* window_;
};

// Shows the focus of a window's controls from its activation on, as after a Tab.
void ShowFocusOnActivation(QWidget* window);

}  // namespace hexlife

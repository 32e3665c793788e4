#pragma once

#include <QScrollBar>

class QKeyEvent;
class QPaintEvent;

namespace hexlife {

// The delay's scroll bar: a horizontal scroll bar whose arrow keys move it the way they point. Qt's
// scroll bar inverts its controls (as a document's does), so that Right would lower the value. It
// shows its focus the way the style shows a focused control's (the styles draw none on a scroll
// bar).
class DelayScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit DelayScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace hexlife

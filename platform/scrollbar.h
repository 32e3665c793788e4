#pragma once

#include <QScrollBar>

class QKeyEvent;

namespace hexlife {

// A horizontal scroll bar whose arrow keys move it the way they point. Qt's scroll bar inverts
// its controls (as a document's does), so that Right would lower the value.
class ScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace hexlife

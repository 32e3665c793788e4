#pragma once

#include <QWidget>

class QPushButton;

namespace hexlife {

class CanvasWidget;

// The help window: a few lines on the controls and what a live and a dead cell look like.
class HelpWindow : public QWidget {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // A dead and a live cell, drawn as the field draws them.
    CanvasWidget* sampleCells;
    QPushButton* okButton;
};

}  // namespace hexlife

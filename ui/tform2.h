#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace hexlife {

class PaintBox;

// The help window: a few lines on the controls and what a live and a dead cell look like.
class TForm2 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    PaintBox* PaintBox1;
    QPushButton* Button1;

    void Button1Click();
    void PaintBox1Paint();
};

extern TForm2* Form2;

}  // namespace hexlife

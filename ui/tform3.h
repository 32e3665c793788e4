#pragma once

#include <QWidget>

class QPushButton;

namespace hexlife {

// The about window: the program's title and credit.
class TForm3 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    QPushButton* Button1;

    void Button1Click();
};

extern TForm3* Form3;

}  // namespace hexlife

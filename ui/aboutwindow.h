#pragma once

#include <QWidget>

class QPushButton;

namespace hexlife {

// The about window: the program's title and credit.
class AboutWindow : public QWidget {
    Q_OBJECT

  public:
    explicit AboutWindow(QWidget* parent = nullptr);

    QPushButton* okButton;
};

}  // namespace hexlife

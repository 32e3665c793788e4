#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace hexlife {

// A label that widens to its text (a counter), refitted on every change of it.
class FittingLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

    // Widens the label to its text, never below leastWidth; its height stays. Cheap when only
    // the digits of the text changed since the last call and the font sets all digits alike:
    // the width then stays and the text is not laid out again. The label's other settings
    // (margins, indent, frame) are taken as set once when it was made; another font, or a move
    // to a screen of another ratio, lays the text out again.
    void FitWidth(int leastWidth);

  private:
    // The last fit: a counter is refitted on every generation, and laying its text out for the
    // size hint each time would cost more than the generation itself.
    bool fitted_ = false;
    QFont font_;
    qreal ratio_ = 0;
    QString shape_;
    bool interchangeable_ = false;
    int hintWidth_ = 0;
};

}  // namespace hexlife

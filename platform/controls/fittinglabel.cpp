#include "platform/controls/fittinglabel.h"

#include <QFontMetricsF>
#include <algorithm>

namespace hexlife {

namespace {
// The text with every ASCII digit written as 0: texts of one shape are equally wide where the
// font's digits are (see DigitsInterchangeable).
QString DigitShape(const QString& text) {
    QString shape = text;
    for (QChar& c : shape) {
        if (c >= u'0' && c <= u'9') c = u'0';
    }
    return shape;
}

// True when, in this font, swapping any digit of the text for any other leaves its advance
// unchanged: the ten digits advance alike, and no pair of them, nor a digit beside the text's
// other characters, is kerned or shaped differently from another.
bool DigitsInterchangeable(const QLabel& label, const QString& text) {
    // The label's own metrics: at the ratio of the screen it is on, as its size hint is.
    const QFontMetricsF metrics(label.font(), &label);
    const auto advance = [&metrics](QChar a, QChar b = QChar()) {
        const QChar pair[] = {a, b};
        return metrics.horizontalAdvance(QString(pair, b.isNull() ? 1 : 2));
    };
    const qreal digit = advance(u'0');
    // The characters that stand right before a digit, and right after one, in this text.
    QString before;
    QString after;
    const auto isDigit = [&text](qsizetype k) {
        return k >= 0 && k < text.size() && text[k] >= u'0' && text[k] <= u'9';
    };
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (isDigit(k)) continue;
        if (isDigit(k + 1) && !before.contains(text[k])) before += text[k];
        if (isDigit(k - 1) && !after.contains(text[k])) after += text[k];
    }
    for (char16_t a = u'0'; a <= u'9'; ++a) {
        if (advance(a) != digit) return false;
        for (char16_t b = u'0'; b <= u'9'; ++b) {
            if (advance(a, b) != 2 * digit) return false;
        }
        for (const QChar n : before) {
            if (advance(n, a) != advance(n) + digit) return false;
        }
        for (const QChar n : after) {
            if (advance(a, n) != advance(n) + digit) return false;
        }
    }
    return true;
}

}  // namespace

void FittingLabel::FitWidth(int leastWidth) {
    const QString shape = DigitShape(text());
    const qreal ratio = devicePixelRatioF();
    if (!fitted_ || font_ != font() || ratio_ != ratio || shape_ != shape) {
        fitted_ = true;
        font_ = font();
        ratio_ = ratio;
        shape_ = shape;
        interchangeable_ = DigitsInterchangeable(*this, text());
        hintWidth_ = sizeHint().width();
    } else if (!interchangeable_) {
        hintWidth_ = sizeHint().width();
    }
    const int width = std::max(leastWidth, hintWidth_);
    if (width != this->width()) resize(width, height());
}

}  // namespace hexlife

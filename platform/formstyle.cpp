#include "platform/formstyle.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace hexlife {

QFont FormFont(int pixelSize, bool bold) {
    // Without the face, fontconfig would pick some substitute; the system font is the known one.
    static const bool installed = QFontDatabase::hasFamily(QString::fromLatin1(FormFontFamily));
    QFont font = installed ? QFont(QString::fromLatin1(FormFontFamily)) : QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

namespace {
// The window's palette: the application's with the window role in the active button face, in
// every group, as the field's dead cells are (FieldColoursOf).
void PaintInButtonFace(QWidget* window) {
    QPalette palette = QApplication::palette(window);
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Button));
    window->setPalette(palette);
}

// Every control of the window in the form font. A control that inherits it would take the
// platform theme's font for its class instead where the theme names one (qt6ct names one for
// labels, buttons and menus), and the texts would not fit their controls. The window's menus are
// popups of its own; its dialogs are windows of their own and keep the application's font.
void SetFormFonts(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isWindow() && child->windowType() != Qt::Popup) continue;
        if (child->testAttribute(Qt::WA_SetFont)) continue;
        child->setFont(child->parentWidget()->font());
    }
}

// Keeps the window in the button face and its controls in the form font. A palette the desktop
// hands over while the program runs reaches a window with a palette of its own only in the
// roles it did not set: the window role would keep the old button face.
class FormKeeper : public QObject {
  public:
    explicit FormKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        if (event->type() == QEvent::ApplicationPaletteChange) PaintInButtonFace(window_);
        // Before the window is first shown: all its controls exist.
        if (event->type() == QEvent::Polish) SetFormFonts(window_);
        return false;
    }

  private:
    QWidget* window_;
};
}  // namespace

void SetUpForm(QWidget* window, const QString& caption, QSize clientSize) {
    window->setWindowTitle(caption);
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFont(FormFont(11));
    PaintInButtonFace(window);
    new FormKeeper(window);
    window->setFixedSize(clientSize);
}

void ShowInFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 const QFont* font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (font != nullptr) label->setFont(*font);
    if (geometry.isEmpty()) {
        label->move(geometry.topLeft());
        label->adjustSize();
    } else {
        label->setGeometry(geometry);
    }
    return label;
}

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

// The last fit: a counter label is refitted on every generation, and laying its text out for
// the size hint each time would cost more than the generation itself. The label's other
// settings (margins, indent, frame) are set once when it is made; a move to a screen of another
// ratio, or another font, lays the text out again.
struct LabelFit {
    QPointer<QLabel> label;
    QFont font;
    qreal ratio = 0;
    QString shape;
    bool interchangeable = false;
    int hintWidth = 0;
};
}  // namespace

void FitLabelWidth(QLabel* label, int leastWidth) {
    static LabelFit& last = *new LabelFit;  // never destroyed: its font must not outlive Qt's
    const QString shape = DigitShape(label->text());
    const qreal ratio = label->devicePixelRatioF();
    if (last.label != label || last.font != label->font() || last.ratio != ratio ||
        last.shape != shape) {
        last.label = label;
        last.font = label->font();
        last.ratio = ratio;
        last.shape = shape;
        last.interchangeable = DigitsInterchangeable(*label, label->text());
        last.hintWidth = label->sizeHint().width();
    } else if (!last.interchangeable) {
        last.hintWidth = label->sizeHint().width();
    }
    const int width = std::max(leastWidth, last.hintWidth);
    if (width != label->width()) label->resize(width, label->height());
}

}  // namespace hexlife

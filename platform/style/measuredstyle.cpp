#include "platform/style/measuredstyle.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QProxyStyle>
#include <QRectF>
#include <QString>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

#include "platform/style/colours.h"
#include "view/fieldcolours.h"

namespace hexlife {

namespace {

// Fusion outlines a control in its window colour darkened (QColor::darker(140)): 2:1 under its
// light palette, next to nothing under a dark one, and nothing at all on black. Below this contrast
// the outline is drawn again in OutlineColour.
constexpr double LeastOutlineContrast = 1.9;

// The colour between the window's and its text's nearest the window that stands 3:1 against
// the window (the text's own where none does).
QColor OutlineColour(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    for (int step = 1; step <= 16; ++step) {
        const double t = step / 16.0;
        const QColor mixed = QColor::fromRgbF(
            static_cast<float>(window.redF() + (text.redF() - window.redF()) * t),
            static_cast<float>(window.greenF() + (text.greenF() - window.greenF()) * t),
            static_cast<float>(window.blueF() + (text.blueF() - window.blueF()) * t));
        if (ContrastRatio(ToRgb(mixed), ToRgb(window)) >= LeastContrast) return mixed;
    }
    return text;
}

bool WeakOutline(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    return ContrastRatio(ToRgb(window.darker(140)), ToRgb(window)) < LeastOutlineContrast;
}

// Fusion's outline of a control, drawn again where it does not show.
void RedrawOutline(const QStyleOption& option, QPainter* painter) {
    if (!WeakOutline(option.palette)) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(OutlineColour(option.palette), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

// The measured style's shapes and metrics with the desktop style's palette.
class MeasuredStyle : public QProxyStyle {
  public:
    explicit MeasuredStyle(std::unique_ptr<QStyle> desktop)
        : QProxyStyle(QStyleFactory::create(QString::fromLatin1(MeasuredStyleName))),
          desktop_(std::move(desktop)) {}

    QPalette standardPalette() const override {
        return desktop_ != nullptr ? desktop_->standardPalette() : QProxyStyle::standardPalette();
    }
    void polish(QPalette& palette) override {
        if (desktop_ != nullptr) {
            desktop_->polish(palette);
        } else {
            QProxyStyle::polish(palette);
        }
    }
    // The widget polish of QProxyStyle's other overloads stays the measured style's.
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_FrameLineEdit || element == PE_PanelButtonCommand) {
            RedrawOutline(*option, painter);
        }
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox) RedrawOutline(*option, painter);
    }

  private:
    std::unique_ptr<QStyle> desktop_;  // only asked for its palette
};

}  // namespace

void UseMeasuredStyle() {
    // The style Qt chose for this desktop (the platform theme's, or QT_STYLE_OVERRIDE).
    const QString desktopName = QApplication::style()->name();
    std::unique_ptr<QStyle> desktop;
    if (desktopName.compare(QString::fromLatin1(MeasuredStyleName), Qt::CaseInsensitive) != 0) {
        desktop.reset(QStyleFactory::create(desktopName));
    }
    QApplication::setStyle(new MeasuredStyle(std::move(desktop)));
}

QStyle* CreateMeasuredStyle() { return new MeasuredStyle(nullptr); }

}  // namespace hexlife

#include "platform/measuredstyle.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QString>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

namespace hexlife {

namespace {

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

}  // namespace hexlife

#include "platform/style/formstyle.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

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

}  // namespace hexlife

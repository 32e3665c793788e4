#include "platform/controls/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace hexlife {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // A box is a child of the window it speaks for, which the window system places it over;
    // one without (an exception's) belongs to the window the user is in.
    if (parent == nullptr) parent = QApplication::activeWindow();
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(caption == QLatin1String("Error") ? "ErrorBox" : "WarningBox");
    box.exec();
}

}  // namespace

void ShowError(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, QStringLiteral("Error"), text);
}

void ShowWarning(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Warning, QStringLiteral("Warning"), text);
}

}  // namespace hexlife

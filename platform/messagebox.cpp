/*
 * Shows a blocking, modal message box with one OK button for an error or a warning.
 */
#include "platform/messagebox.h"

#include <QMessageBox>

namespace hexlife {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // Only the exact caption Error yields the object name ErrorBox; every other caption yields
    // WarningBox.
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

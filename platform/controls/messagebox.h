#pragma once

#include <QString>

class QWidget;

namespace hexlife {

// Modal message boxes with one OK button; they return when the box is closed.
void ShowError(QWidget* parent, const QString& text);    // caption "Error", error icon
void ShowWarning(QWidget* parent, const QString& text);  // caption "Warning", warning icon

}  // namespace hexlife

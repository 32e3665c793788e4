#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace hexlife {

// The face every window is drawn in: a sans-serif designed with Cyrillic in which each text of
// the windows fits the size its control is laid out with (Debian package fonts-paratype).
inline constexpr char FormFontFamily[] = "PT Sans";

// The form font at a pixel height; the system's font where the form face is not installed.
QFont FormFont(int pixelSize, bool bold = false);

// A fixed, non-resizable window with a system menu and a minimise box but no maximise box, in
// the button-face colour, with the 11-pixel form font.
void SetUpForm(QWidget* window, const QString& caption, QSize clientSize);

// Shows a window that is not modal, or brings it to the front when it is shown already.
void ShowInFront(QWidget* window);

// A label at exactly its place and size; an empty size makes it size to its text.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 const QFont* font = nullptr);

}  // namespace hexlife

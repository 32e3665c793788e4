#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace hexlife {

// The windows' font: the system's sans-serif at a pixel height.
QFont FormFont(int pixelSize, bool bold = false);

// A fixed, non-resizable window with a system menu and a minimise box but no maximise box, in
// the button-face colour, with the 11-pixel form font.
void SetUpForm(QWidget* window, const QString& caption, QSize clientSize);

// A label at its place. Labels size to their text: the given size is the least they take, so
// a wider font never cuts a text off.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 const QFont* font = nullptr);

}  // namespace hexlife

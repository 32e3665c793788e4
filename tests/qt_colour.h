#pragma once

#include <QColor>

#include "view/canvas.h"

namespace hexlife {

// The Qt colour of one of the field's colours, for comparing pixels read back.
inline QColor ToQColor(Rgb color) { return QColor(color.red, color.green, color.blue); }

}  // namespace hexlife

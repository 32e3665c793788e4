#pragma once

#include <QColor>
#include <cstdint>

#include "view/canvas.h"

namespace hexlife {

// A palette's colour as the field's Qt-free colour rules take it.
inline Rgb ToRgb(const QColor& color) {
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue())};
}

}  // namespace hexlife

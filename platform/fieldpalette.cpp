/*
 * Derives the field's colours from the palette's button face and button text colours.
 */
#include "platform/fieldpalette.h"

#include "platform/imagecanvas.h"

namespace hexlife {

FieldColours FieldColoursOf(const QPalette& palette) {
    return ChooseFieldColours(ToRgb(palette.color(QPalette::Button)),
                              ToRgb(palette.color(QPalette::ButtonText)));
}

}  // namespace hexlife

#include "platform/style/fieldpalette.h"

#include "platform/style/colours.h"

namespace hexlife {

FieldColours FieldColoursOf(const QPalette& palette) {
    // The active group's, whatever the window's state: the field is not drawn anew when the
    // window goes inactive, and the window's background is the active button face throughout
    // (SetUpForm).
    return ChooseFieldColours(ToRgb(palette.color(QPalette::Active, QPalette::Button)),
                              ToRgb(palette.color(QPalette::Active, QPalette::ButtonText)));
}

}  // namespace hexlife

#pragma once

#include <QPalette>

#include "view/fieldcolours.h"

namespace hexlife {

// The field's colours under a palette: dead cells in its button face, lines in its button text,
// live cells clGreen or the green ChooseFieldColours picks. The default palette gives the
// classic black, #008000 and button face.
FieldColours FieldColoursOf(const QPalette& palette);

}  // namespace hexlife

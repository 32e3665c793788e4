#pragma once

class QStyle;

namespace hexlife {

// The style the windows' fixed pixel layouts were measured in; every control is whole and framed
// in it at every ratio. Other styles' metrics do not fit the layouts: Adwaita's selectors cut
// their words and drop the arrow, Breeze draws the 21-px selectors and the delay box unframed.
inline constexpr char MeasuredStyleName[] = "Fusion";

// Draws every widget of the program in the measured style while keeping the desktop's colours:
// the palette the platform theme hands over stays, and the palette the desktop's own style would
// give (Adwaita-Dark's, chosen by QT_STYLE_OVERRIDE) is taken over. Call once the application
// object exists.
void UseMeasuredStyle();

// A new instance of the measured style, with the outlines it draws where Fusion's do not show,
// for a widget's style of its own to build on; its palette is the application's.
QStyle* CreateMeasuredStyle();

}  // namespace hexlife

#pragma once

namespace hexlife {

class TForm1;
class TForm2;
class TForm3;

// What the main window's commands do to the other two windows: "&Помощь" shows the help
// window and "&О программе" the about window, each brought to the front if it is shown already;
// closing the main window hides both, as neither keeps the program alive. Both are children of
// the main window to the window system, which keeps them over it; neither blocks it.
void ConnectWindows(TForm1& main, TForm2& help, TForm3& about);

}  // namespace hexlife

#pragma once

namespace hexlife {

class MainWindow;
class HelpWindow;
class AboutWindow;

// What the main window's commands do to the other two windows: "&Помощь" shows the help
// window and "&О программе" the about window, each brought to the front if it is shown already;
// closing the main window hides both, as neither keeps the program alive. Both are children of
// the main window to the window system, which keeps them over it; neither blocks it.
void ConnectWindows(MainWindow& main, HelpWindow& help, AboutWindow& about);

}  // namespace hexlife

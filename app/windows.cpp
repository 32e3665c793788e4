#include "app/windows.h"

#include <QObject>
#include <QWidget>
#include <QWindow>

#include "platform/style/formstyle.h"
#include "ui/tform1.h"
#include "ui/tform2.h"
#include "ui/tform3.h"

namespace hexlife {

namespace {

// The help and about windows belong to the main window: the window system keeps them over it
// and places them there, but they block nothing. The tie is made on their first showing, when
// the main window has its own window-system window.
void ShowOver(QWidget* window, QWidget* main) {
    window->winId();
    main->winId();
    window->windowHandle()->setTransientParent(main->windowHandle());
    ShowInFront(window);
}

}  // namespace

void ConnectWindows(TForm1& main, TForm2& help, TForm3& about) {
    QObject::connect(&main, &TForm1::HelpWanted, &help, [&help, &main] { ShowOver(&help, &main); });
    QObject::connect(&main, &TForm1::AboutWanted, &about,
                     [&about, &main] { ShowOver(&about, &main); });
    QObject::connect(&main, &TForm1::Closing, &help, &TForm2::hide);
    QObject::connect(&main, &TForm1::Closing, &about, &TForm3::hide);
}

}  // namespace hexlife

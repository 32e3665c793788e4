#include "app/windows.h"

#include <QObject>
#include <QWidget>
#include <QWindow>

#include "platform/style/formstyle.h"
#include "ui/aboutwindow.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"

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

void ConnectWindows(MainWindow& main, HelpWindow& help, AboutWindow& about) {
    QObject::connect(&main, &MainWindow::HelpWanted, &help,
                     [&help, &main] { ShowOver(&help, &main); });
    QObject::connect(&main, &MainWindow::AboutWanted, &about,
                     [&about, &main] { ShowOver(&about, &main); });
    QObject::connect(&main, &MainWindow::Closing, &help, &HelpWindow::hide);
    QObject::connect(&main, &MainWindow::Closing, &about, &AboutWindow::hide);
}

}  // namespace hexlife

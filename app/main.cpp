#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QIcon>
#include <QString>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "app/commandline.h"
#include "app/windows.h"
#include "app/windowsystem.h"
#include "platform/desktop/application.h"
#include "ui/aboutwindow.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"

namespace {

// While the application object is being made, Qt's complaints about a missing display are
// held back and its fatal error becomes one clear line and a plain non-zero exit, not an abort.
// On a Wayland session without X, a Qt without its Wayland plugin cannot start either: the line
// says what is missing.
void StartUpMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = display != nullptr && *display != '\0';
    if (!x11 && wayland != nullptr && *wayland != '\0' && !hexlife::WaylandPluginInstalled()) {
        std::fprintf(stderr,
                     "hexlife: cannot open a display (WAYLAND_DISPLAY=%s, DISPLAY=not set): "
                     "Wayland support is missing; the package qt6-wayland brings it\n",
                     wayland);
    } else {
        std::fprintf(stderr,
                     "hexlife: cannot open a display (DISPLAY=%s); it needs a graphical session\n",
                     x11 ? display : "not set");
    }
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("hexlife"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HEXLIFE_VERSION));
    const hexlife::CommandLine command = hexlife::ReadCommandLine(argc, argv);
    if (command.exitStatus) return *command.exitStatus;

    // A write past the file size limit then fails with EFBIG, which a save reports in its error
    // box, instead of the signal ending the program and taking the board with it.
    std::signal(SIGXFSZ, SIG_IGN);

    // Qt gets the program's name and Qt's own options only, so that a file after "--" named
    // like one of them (-reverse, -style) stays a file; the window system first where the
    // program chooses it, so that a -platform given wins as it does in Qt.
    QByteArrayList qtArguments = {argv[0]};
    const QByteArray platform =
        hexlife::PlatformToStart(hexlife::CurrentStartSituation(command.platformNamed));
    if (!platform.isEmpty()) qtArguments << "-platform" << platform;
    qtArguments << command.qtOptions;
    std::vector<char*> qtArgv;
    for (QByteArray& argument : qtArguments) qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    // Qt keeps both for the application's life, and takes its options out of them.
    int qtArgc = static_cast<int>(qtArguments.size());
    const QtMessageHandler previous = qInstallMessageHandler(StartUpMessages);
    hexlife::Application app(qtArgc, qtArgv.data());
    qInstallMessageHandler(previous);
    // Lets a Wayland task bar match the windows to the installed desktop entry.
    app.setDesktopFileName(QStringLiteral("org.example.hexlife"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/hexlife.png")));

    try {
        hexlife::MainWindow main;
        hexlife::HelpWindow help;
        hexlife::AboutWindow about;
        hexlife::ConnectWindows(main, help, about);
        main.show();
        // Opened from the event loop, once the window is up, as a command chosen there would be.
        if (!command.file.isEmpty()) {
            QTimer::singleShot(0, &main,
                               [&main, &command] { main.OpenFileArgument(command.file); });
        }
        app.exec();
    } catch (...) {
        hexlife::ShowException(std::current_exception());
    }
    return 0;
}

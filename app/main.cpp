#include <QIcon>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/application.h"
#include "ui/tform1.h"
#include "ui/tform2.h"
#include "ui/tform3.h"

namespace {

// While the application object is being made, Qt's complaints about a missing display are
// held back and its fatal error becomes one clear line and a plain non-zero exit, not an abort.
void StartUpMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "hexlife: cannot open a display (DISPLAY=%s); it needs a graphical session\n",
                 display != nullptr && *display != '\0' ? display : "not set");
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(StartUpMessages);
    hexlife::Application app(argc, argv);
    qInstallMessageHandler(previous);
    app.setApplicationName(QStringLiteral("hexlife"));
    // Lets a Wayland task bar match the windows to the installed desktop entry.
    app.setDesktopFileName(QStringLiteral("org.example.hexlife"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/hexlife.png")));

    try {
        hexlife::TForm1 form1;
        hexlife::Form1 = &form1;
        hexlife::TForm2 form2;
        hexlife::Form2 = &form2;
        hexlife::TForm3 form3;
        hexlife::Form3 = &form3;
        form1.show();
        app.exec();
    } catch (...) {
        hexlife::ShowException(std::current_exception());
    }
    return 0;
}

#pragma once

#include <QByteArrayList>
#include <QString>
#include <optional>

namespace hexlife {

// What the command line asks of the program.
struct CommandLine {
    // Set when the program is to end at once with this status: --help and --version (0), or
    // a command line it does not understand (2, after an error line and the usage).
    std::optional<int> exitStatus;
    // The position file to open once the main window is up; empty for none.
    QString file;
    // Qt's own options with their values, as given (-platform wayland, -style Fusion, -reverse):
    // they go to Qt's application object, which takes them as every Qt program does.
    QByteArrayList qtOptions;
    // Whether one of them names the window system (-platform).
    bool platformNamed = false;
};

// Reads the options before the window system is reached, so that --help, --version and a
// mistake on the command line are answered without a display. Qt's own options are set apart
// for Qt; after "--" every argument is the program's, so a file named like an option is a file.
CommandLine ReadCommandLine(int argc, char** argv);

}  // namespace hexlife

#include "app/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace hexlife {

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int k = 0; k < argc; ++k) arguments << QString::fromLocal8Bit(argv[k]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Hexagonal Life: a two-state cellular automaton on a board of hexagonal "
                       "cells."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A position file (.lif) to open at start."),
                                 QStringLiteral("[file]"));

    // The parser takes the program's name for the usage line from an application object; made
    // only to print it, this one needs no display, and it is gone before the program's own.
    auto usage = [&parser, argv] {
        int count = 1;
        const QCoreApplication application(count, argv);
        return parser.helpText();
    };
    auto refuse = [&usage](const QString& error) {
        Print(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + error +
                          QLatin1Char('\n') + usage());
        return CommandLine{2, {}};
    };
    if (!parser.parse(arguments)) return refuse(parser.errorText());
    if (parser.isSet(help)) {
        Print(stdout, usage());
        return CommandLine{0, {}};
    }
    if (parser.isSet(version)) {
        Print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return CommandLine{0, {}};
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return refuse(QStringLiteral("Only one file can be opened."));
    if (files.size() == 1 && files.front().isEmpty()) {
        return refuse(QStringLiteral("The file name is empty."));
    }
    return CommandLine{std::nullopt, files.value(0)};
}

}  // namespace hexlife

#include "app/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace hexlife {

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

struct QtOption {
    const char* name;  // without its dash
    bool takesValue;   // the next argument is its value
};

// The options Qt's application objects and its X11 plugin take from the command line, each with
// one dash or two, as Qt reads them.
constexpr std::array<QtOption, 24> QtOptions = {{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"nograb", false},
    {"dograb", false},
    {"qdebug", false},
    {"qdevel", false},
}};
// Those Qt also takes as "-name=value": one argument, its value included.
constexpr std::array<QtOption, 3> QtOptionsWithValues = {
    {{"style=", false}, {"stylesheet=", false}, {"qmljsdebugger=", false}}};

// The Qt option an argument is, or nullptr.
const QtOption* FindQtOption(const char* argument) {
    if (argument[0] != '-') return nullptr;
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    for (const QtOption& option : QtOptions) {
        if (std::strcmp(name, option.name) == 0) return &option;
    }
    for (const QtOption& option : QtOptionsWithValues) {
        if (std::strncmp(name, option.name, std::strlen(option.name)) == 0) return &option;
    }
    return nullptr;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine command;
    // The program's own arguments go to the parser; Qt's options are set apart, up to "--".
    QStringList arguments = {QString::fromLocal8Bit(argv[0])};
    QString missingValue;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const QtOption* option = optionsEnded ? nullptr : FindQtOption(argv[k]);
        if (option == nullptr) {
            if (std::strcmp(argv[k], "--") == 0) optionsEnded = true;
            arguments << QString::fromLocal8Bit(argv[k]);
            continue;
        }
        command.qtOptions << QByteArray(argv[k]);
        if (!option->takesValue) continue;
        if (k + 1 == argc) {
            missingValue = QString::fromLocal8Bit(argv[k]);
            break;
        }
        command.qtOptions << QByteArray(argv[++k]);
        if (std::strcmp(option->name, "platform") == 0) command.platformNamed = true;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Hexagonal Life: a two-state cellular automaton on a board of hexagonal "
                       "cells.\nIt also takes Qt's own options, such as -platform NAME, -style "
                       "NAME, -display NAME and -reverse."));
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
        CommandLine refused;
        refused.exitStatus = 2;
        return refused;
    };
    if (!missingValue.isEmpty()) {
        return refuse(QStringLiteral("Missing value after '%1'.").arg(missingValue));
    }
    if (!parser.parse(arguments)) {
        // The parser names an unknown option without its dashes, and a word after one dash
        // letter by letter: the argument is named whole, as it was typed.
        const QStringList unknown = parser.unknownOptionNames();
        for (const QString& argument : arguments.mid(1)) {
            if (argument == QLatin1String("--")) break;
            if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2) continue;
            const bool isLong = argument.startsWith(QLatin1String("--"));
            const QString names = argument.mid(isLong ? 2 : 1).section(QLatin1Char('='), 0, 0);
            const bool named = isLong ? unknown.contains(names)
                                      : std::any_of(names.begin(), names.end(), [&](QChar c) {
                                            return unknown.contains(QString(c));
                                        });
            if (named) return refuse(QStringLiteral("Unknown option '%1'.").arg(argument));
        }
        return refuse(parser.errorText());
    }
    if (parser.isSet(help)) {
        Print(stdout, usage());
        command.exitStatus = 0;
        return command;
    }
    if (parser.isSet(version)) {
        Print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        command.exitStatus = 0;
        return command;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return refuse(QStringLiteral("Only one file can be opened."));
    if (files.size() == 1 && files.front().isEmpty()) {
        return refuse(QStringLiteral("The file name is empty."));
    }
    command.file = files.value(0);
    return command;
}

}  // namespace hexlife

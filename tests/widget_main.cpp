// Entry of the widget suites: one QApplication on the offscreen platform for all tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/desktop/application.h"

// Qt and its libraries keep caches alive until exit; leak checks would report them all.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// What the offscreen platform says of features it lacks; nothing the program does wrong.
constexpr const char* KnownOffscreenNotices[] = {
    "This plugin does not support propagateSizeHints()",
    "This plugin does not support raise()",
    "This plugin does not support grabbing the keyboard",
};

// What the desktops' platform themes (Qt's GTK theme, qt6ct, KDE's), under which the text tests
// also run, say of a test machine: no session bus to hear of setting changes on, no font set in
// a configuration that was never written.
constexpr const char* KnownThemeNotices[] = {
    "Session DBus not running.",
    "Application will not react to setting changes.\n Check your DBus installation.",
    "QFont::fromString: Invalid description '(empty)'",
};

QtMessageHandler qtHandler = nullptr;

// A warning from Qt is a fault of the program (a failed connection, a missing child, a bad
// geometry), so it fails the test that caused it; it is still printed as Qt prints it.
void FailOnQtWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qtHandler != nullptr) qtHandler(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    const auto is = [&](const char* notice) { return message == QLatin1String(notice); };
    const bool known =
        std::any_of(std::begin(KnownOffscreenNotices), std::end(KnownOffscreenNotices), is) ||
        std::any_of(std::begin(KnownThemeNotices), std::end(KnownThemeNotices), is);
    if (!known) ADD_FAILURE() << "Qt said: " << message.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    qtHandler = qInstallMessageHandler(FailOnQtWarning);
    // Qt's settings (the file dialogs' history of folders) in a folder of this process's own:
    // shared, a dialog would show, and watch, folders of tests that run beside it, which a
    // child that has dropped root may not read. It is made only when Qt writes the settings,
    // inside the folder the tests are given (scripts/test empties it), or else in a temporary
    // folder. A child test process gets one inside its parent's.
    std::optional<QTemporaryDir> temporary;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) {
        temporary.emplace(QDir::tempPath() + QStringLiteral("/hexlife-widget-config-XXXXXX"));
        base = temporary->path();
    }
    qputenv("XDG_CONFIG_HOME",
            QFile::encodeName(
                base + QStringLiteral("/widget-%1").arg(QCoreApplication::applicationPid())));
    hexlife::Application app(argc, argv);
    return RUN_ALL_TESTS();
}

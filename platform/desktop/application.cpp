/*
 * Sets up the application's font, style, Qt translation and fixed-size filter, shows in an error
 * box any exception that event delivery throws, and looks for Qt's Wayland plugin.
 */
#include "platform/desktop/application.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <exception>

#include "platform/controls/messagebox.h"
#include "platform/desktop/fixedsize.h"
#include "platform/desktop/qttranslation.h"
#include "platform/style/formstyle.h"
#include "platform/style/measuredstyle.h"

namespace hexlife {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Menus, message boxes and dialogs are windows of their own and take the application's
    // font, not the form's.
    setFont(FormFont(11));
    UseMeasuredStyle();
    LoadQtTranslation();
    // As the application's event filter it sees the events of every object; as the application's
    // child, it is deleted with it.
    installEventFilter(new FixedSizeKeeper(this));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        // The event counts as unhandled, and the event loop goes on.
        return false;
    }
}

bool WaylandPluginInstalled() {
    QStringList folders = {QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"};
    for (const QString& path :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts)) {
        folders << path + "/platforms";
    }
    // This variable names a platform-plugin folder itself, so no /platforms is appended; when
    // unset it is empty and skipped below.
    folders << qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && !QDir(folder).entryList({"libqwayland*"}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
}

void ShowException(const std::exception_ptr& error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Anything that is not a std::exception has no message to show.
    }
    // An exception that is not a std::exception leaves the text empty, so the box shows no
    // message.
    ShowError(nullptr, text);
}

}  // namespace hexlife

#include "platform/application.h"

#include <exception>

#include "platform/formstyle.h"
#include "platform/messagebox.h"

namespace hexlife {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Menus, message boxes and dialogs are windows of their own and take the application's
    // font, not the form's.
    setFont(FormFont(11));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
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
    ShowError(nullptr, text);
}

}  // namespace hexlife

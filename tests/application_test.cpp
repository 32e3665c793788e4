// The application object: an exception that escapes an event handler is shown in an error box
// and the program goes on; a fixed-size window that is maximised comes back to its own size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QTest>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/board.h"
#include "platform/controls/messagebox.h"
#include "tests/widget_helpers.h"

namespace hexlife::test {
namespace {

// Throws from its event handler, as a fault in any of the program's handlers would.
class Thrower : public QObject {
  public:
    int handled = 0;
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        ++handled;
        if (handled == 1) throw std::runtime_error("something went wrong");
        if (handled == 2) throw 42;
        return true;
    }
};

TEST(Application, ExceptionFromAnEventHandlerIsShownAndTheProgramGoesOn) {
    BoxSeen first;
    BoxSeen second;
    ModalScript script({AnswerMessageBox(&first), AnswerMessageBox(&second)});
    Thrower thrower;
    // One event at a time: a box's own event loop would deliver the next one meanwhile.
    for (int k = 1; k <= 3; ++k) {
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return thrower.handled == k && QApplication::activeModalWidget() == nullptr; },
            5000));
    }
    script.ExpectAllAnswered();

    EXPECT_EQ(first.caption, QStringLiteral("Error"));
    EXPECT_EQ(first.icon, QMessageBox::Critical);
    EXPECT_EQ(first.text, QStringLiteral("something went wrong"));
    EXPECT_EQ(first.buttonCount, 1);
    // Something that is no std::exception has no message, but is shown all the same.
    EXPECT_EQ(second.caption, QStringLiteral("Error"));
    EXPECT_TRUE(second.text.isEmpty());
}

// Qt's translation is loaded whatever the locale (the tests run in C.UTF-8): the file dialogs
// and Qt's buttons are Russian; the program's own captions and texts stay as they are.
TEST(Application, QtsOwnTextsAreRussianTheProgramsAsTheyAre) {
    ProgramWindows windows;
    DialogSeen save;
    DialogSeen open;
    BoxSeen error;
    ModalScript script({AnswerFileDialog(QStringLiteral("SaveDialog"), {}, &save),
                        AnswerFileDialog(QStringLiteral("OpenDialog"), {}, &open),
                        AnswerMessageBox(&error)});
    windows.form1->saveAction->trigger();
    windows.form1->openAction->trigger();
    ShowError(windows.form1.get(), QStringLiteral("Error! Can't read file /x.lif!"));
    script.ExpectAllAnswered();
    EXPECT_EQ(save.title, QStringLiteral("Сохранить как"));
    EXPECT_TRUE(save.buttonTexts.contains(QStringLiteral("&Сохранить")))
        << save.buttonTexts.join(',').toStdString();
    EXPECT_TRUE(save.buttonTexts.contains(QStringLiteral("Отмена")))
        << save.buttonTexts.join(',').toStdString();
    EXPECT_EQ(open.title, QStringLiteral("Открыть"));
    EXPECT_EQ(error.caption, QStringLiteral("Error"));
    EXPECT_EQ(error.text, QStringLiteral("Error! Can't read file /x.lif!"));
    EXPECT_EQ(error.okText, QStringLiteral("OK")) << error.okText.toStdString();
}

// Maximised by the window system (Qt's own title bar on Wayland offers it to every window), a
// window of one fixed size returns to its size, and the board is untouched. A window that may
// be resized stays maximised.
TEST(Application, AFixedSizeWindowThatIsMaximisedReturnsToItsSize) {
    ProgramWindows windows;
    QWidget resizable;
    resizable.resize(300, 200);
    const std::vector<std::pair<QWidget*, std::string>> cases = {{windows.form1.get(), "main"},
                                                                 {windows.form2.get(), "help"},
                                                                 {windows.form3.get(), "about"}};
    Cells[3][4] = 1;
    for (const auto& [window, name] : cases) {
        SCOPED_TRACE(name);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QSize size = window->size();
        ASSERT_EQ(window->minimumSize(), window->maximumSize());
        window->showMaximized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMaximized(); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 5000));
        EXPECT_EQ(window->minimumSize(), size);
        EXPECT_EQ(window->maximumSize(), size);
        window->hide();
    }
    EXPECT_EQ(Cells[3][4], 1);

    resizable.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&resizable));
    QTest::qWait(50);
    EXPECT_TRUE(resizable.isMaximized());
}

}  // namespace
}  // namespace hexlife::test

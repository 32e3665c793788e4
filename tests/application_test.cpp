// The application object: an exception that escapes an event handler is shown in an error box
// and the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QTest>
#include <stdexcept>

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

}  // namespace
}  // namespace hexlife::test

// A button's accelerator before the menu bar's: Alt and the letter both mark press the button,
// from whichever control of its window has the focus, without typing the letter; only while the
// button can be pressed, only in its own window, and for the letter its caption marks now.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "platform/controls/buttonaccelerator.h"

namespace hexlife {
namespace {

// Qt's key code for a letter is its upper-case code point; the event carries the typed letter.
void TypeAlt(QWidget* target, char16_t upper) {
    QTest::sendKeyEvent(QTest::Click, target, static_cast<Qt::Key>(upper),
                        QString(QChar(upper).toLower()), Qt::AltModifier);
}

void ClosePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// A window whose button and menu both mark С, with an edit box and a scroll bar to type from.
class ButtonAcceleratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* client = new QWidget(&window);
        window.setCentralWidget(client);
        menu = window.menuBar()->addMenu(QStringLiteral("&Справка"));
        menu->addAction(QStringLiteral("&Помощь"));
        button = new QPushButton(QStringLiteral("&Старт"), client);
        button->setGeometry(10, 10, 100, 25);
        edit = new QLineEdit(QStringLiteral("text"), client);
        edit->setGeometry(10, 50, 100, 21);
        scrollBar = new QScrollBar(Qt::Horizontal, client);
        scrollBar->setGeometry(10, 90, 100, 17);
        scrollBar->setFocusPolicy(Qt::StrongFocus);
        new ButtonAccelerator(&window, button);
        window.resize(200, 150);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { ClosePopups(); }

    QMainWindow window;
    QMenu* menu = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* edit = nullptr;
    QScrollBar* scrollBar = nullptr;
};

TEST_F(ButtonAcceleratorTest, PressesTheButtonFromAnyControlWithoutTypingTheLetter) {
    struct Case {
        const char* from;
        QWidget* focus;
    };
    const Case cases[] = {{"edit box", edit}, {"scroll bar", scrollBar}, {"the button", button}};
    QSignalSpy clicks(button, &QPushButton::clicked);
    int expected = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.from);
        test.focus->setFocus();
        TypeAlt(test.focus, u'С');
        EXPECT_EQ(clicks.count(), ++expected);
        EXPECT_EQ(edit->text().toStdString(), "text");
        EXPECT_FALSE(menu->isVisible());
        // Twice in a row: the second key is taken as well.
        TypeAlt(test.focus, u'С');
        EXPECT_EQ(clicks.count(), ++expected);
        EXPECT_EQ(edit->text().toStdString(), "text");
    }
    // The next plain key after all that is typed as ever.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->text().toStdString(), "textx");
}

// As in the main window, where stopping a run enables the rule selectors: the key comes to an
// edit box that was disabled, and so not focused, when the override was offered, and that the
// press enables.
TEST_F(ButtonAcceleratorTest, TheLetterIsNotTypedIntoAControlThatThePressEnables) {
    QObject::connect(button, &QPushButton::clicked, edit, [this] { edit->setEnabled(true); });
    edit->setEnabled(false);
    scrollBar->setFocus();
    TypeAlt(edit, u'С');
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->text().toStdString(), "text");
}

TEST_F(ButtonAcceleratorTest, FollowsTheCaptionAndLeavesOtherKeysAlone) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    edit->setFocus();
    button->setText(QStringLiteral("&Стоп"));
    TypeAlt(edit, u'С');
    EXPECT_EQ(clicks.count(), 1) << "the new caption marks the same letter";

    button->setText(QStringLiteral("&Go"));
    TypeAlt(edit, u'С');
    ClosePopups();
    EXPECT_EQ(clicks.count(), 1) << "С is no longer the button's";
    edit->setFocus();
    TypeAlt(edit, u'G');
    EXPECT_EQ(clicks.count(), 2);

    // Without Alt, the letter is typed.
    edit->setText(QString());
    edit->setFocus();
    QTest::sendKeyEvent(QTest::Click, edit, static_cast<Qt::Key>(u'С'), QStringLiteral("с"),
                        Qt::NoModifier);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(edit->text().toStdString(), "с");
}

TEST_F(ButtonAcceleratorTest, OnlyWhileTheButtonCanBePressed) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    button->setEnabled(false);
    edit->setFocus();
    TypeAlt(edit, u'С');
    ClosePopups();
    button->setEnabled(true);
    button->hide();
    edit->setFocus();
    TypeAlt(edit, u'С');
    ClosePopups();
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ButtonAcceleratorTest, KeysOfAnotherWindowAreLeftAlone) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.resize(120, 40);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    otherEdit->setFocus();
    TypeAlt(otherEdit, u'С');
    EXPECT_EQ(clicks.count(), 0);
}

// Qt's accessibility bridge, while an assistive client listens for keys, takes every key event
// the window system delivers, asks the client, and posts a copy back when the client does not
// keep the key; Qt offers that copy as a shortcut once more. Here an application filter does the
// same to the test's keys: the button is still pressed once per key press, and not at all for a
// key the client keeps.
class KeyReposter : public QObject {
  public:
    explicit KeyReposter(bool keep) : keep_(keep) { qApp->installEventFilter(this); }
    ~KeyReposter() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The bridge sees each key first where the window system delivers it: the window.
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (!key || !event->spontaneous() || watched->isWidgetType()) return false;
        const auto* original = static_cast<QKeyEvent*>(event);
        if (!keep_) {
            QCoreApplication::postEvent(
                watched,
                new QKeyEvent(original->type(), original->key(), original->modifiers(),
                              original->text(), original->isAutoRepeat(), original->count()));
        }
        return true;
    }

  private:
    bool keep_;
};

TEST_F(ButtonAcceleratorTest, OncePerKeyPressWhenTheAccessibilityBridgePostsKeysAgain) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    edit->setFocus();
    // As the window system delivers it: through the window, its shortcuts first.
    const auto TypeAlt = [this](QWidget*, char16_t upper) {
        QTest::sendKeyEvent(QTest::Click, window.windowHandle(), static_cast<Qt::Key>(upper),
                            QString(QChar(upper).toLower()), Qt::AltModifier);
    };
    {
        KeyReposter bridge(false);
        for (int press = 1; press <= 3; ++press) {
            TypeAlt(edit, u'С');
            QCoreApplication::processEvents();
            EXPECT_EQ(clicks.count(), press);
            EXPECT_EQ(edit->text().toStdString(), "text");
        }
    }
    {
        KeyReposter client(true);
        TypeAlt(edit, u'С');
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks.count(), 3) << "the client kept the key";
    }
    TypeAlt(edit, u'С');
    EXPECT_EQ(clicks.count(), 4);
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->text().toStdString(), "textx");
}

}  // namespace
}  // namespace hexlife

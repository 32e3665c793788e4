// The windows as laid out: every control of the main, help and about windows by name, kind,
// place, size, text and state; the menu; the tab order; showing and hiding the secondary windows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "platform/controls/fittinglabel.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/canvaswidget.h"
#include "platform/system/timer.h"
#include "tests/widget_helpers.h"

namespace hexlife {
namespace {

using test::ProgramWindows;

// The kinds of control a row of the layout table can name; IsKind turns each one into the class
// that a qobject_cast must find.
enum class Kind { CanvasWidget, GroupBox, Label, Selector, Button, Edit, DelayScrollBar };

// A qobject_cast succeeds for the class itself and for any subclass of it, so a Button row accepts
// any QPushButton subclass and a Label row accepts any QLabel subclass.
bool IsKind(QWidget* widget, Kind kind) {
    switch (kind) {
        case Kind::CanvasWidget:
            return qobject_cast<CanvasWidget*>(widget) != nullptr;
        case Kind::GroupBox:
            return qobject_cast<QGroupBox*>(widget) != nullptr;
        case Kind::Label:
            return qobject_cast<QLabel*>(widget) != nullptr;
        case Kind::Selector:
            return qobject_cast<RuleSelector*>(widget) != nullptr;
        case Kind::Button:
            return qobject_cast<QPushButton*>(widget) != nullptr;
        case Kind::Edit:
            return qobject_cast<QLineEdit*>(widget) != nullptr;
        case Kind::DelayScrollBar:
            return qobject_cast<QScrollBar*>(widget) != nullptr;
    }
    // Only a value outside the enumerators gets here, and it never matches any kind.
    return false;
}

// What a control shows as its caption or text.
QString ShownText(QWidget* widget) {
    // QLabel is tried first, then any QAbstractButton, group box, line edit and combo box, so each
    // kind reads the property its user sees.
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    // An editable combo box answers with the text of its current item, which the Selector rows
    // compare with startItems.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    // A canvas and a scroll bar have no caption, so they answer an empty string; their rows expect
    // "".
    return {};
}

// Every character of the text has a glyph in the font the control really uses.
void ExpectGlyphsFor(const QWidget* widget, const QString& text) {
    // The metrics come from the widget's own font, so a label with a bold or larger font is
    // checked in that font.
    const QFontMetrics metrics(widget->font());
    // toUcs4 yields each character as a single code point, so a character outside the BMP is
    // checked once and not as two surrogates.
    for (const uint ucs4 : text.toUcs4()) {
        // In a caption '&' marks the accelerator letter and is not drawn, so it needs no glyph.
        if (ucs4 == '&') continue;
        // QFontInfo names the family that was actually resolved, which may differ from the one
        // that was asked for.
        EXPECT_TRUE(metrics.inFontUcs4(ucs4)) << "no glyph for U+" << std::hex << ucs4 << " in "
                                              << QFontInfo(widget->font()).family().toStdString();
    }
}

// A label has exactly its place and size; one laid out without a size sizes to its text.
void ExpectLabelAt(QLabel* label, const QRect& geometry) {
    // QRect::isEmpty is true when the width or height is 0 or less. For {96, 88, 0, 0} only the
    // position (96, 88) is fixed, and the size must equal the label's own size hint.
    if (geometry.isEmpty()) {
        EXPECT_EQ(label->pos(), geometry.topLeft());
        EXPECT_EQ(label->size(), label->sizeHint());
    } else {
        EXPECT_EQ(label->geometry(), geometry);
    }
}

// One expected control of the main window, found by its object name and matched against the
// pointer the window keeps as a member.
struct ControlRow {
    std::string name;
    const char* parent;
    Kind kind;
    QRect geometry;
    QString text;
    bool enabled;
    QWidget* member;  // the window's member of that name
};

// Builds the table with the ten fixed controls first, then a numbered label and a selector for
// each rule inside RulesGroup.
std::vector<ControlRow> MainWindowControls(MainWindow& f) {
    // clang-format off
    std::vector<ControlRow> rows = {
        {"Field",         "ClientArea", Kind::CanvasWidget,  {8, 0, 594, 545},    "",             true,  f.field},
        {"RulesGroup",        "ClientArea", Kind::GroupBox,  {624, 0, 153, 193},  "Правила",      true,  f.rulesGroup},
        {"StartButton",  "ClientArea", Kind::Button,    {624, 208, 153, 25}, "&Старт",       true,  f.startButton},
        {"StepButton",   "ClientArea", Kind::Button,    {624, 248, 153, 25}, "По&шагово",    true,  f.stepButton},
        {"ClearButton",  "ClientArea", Kind::Button,    {624, 288, 153, 25}, "О&чистить",    true,  f.clearButton},
        {"RandomButton", "ClientArea", Kind::Button,    {624, 328, 153, 25}, "С&лучайно",    true,  f.randomButton},
        {"DelayLabel",    "ClientArea", Kind::Label,     {624, 376, 71, 13},  "Задержка, мс", true,  f.delayLabel},
        {"DelayBox",    "ClientArea", Kind::Edit,      {624, 392, 153, 21}, "200",          false, f.delayBox},
        {"DelayScrollBar",    "ClientArea", Kind::DelayScrollBar, {624, 424, 153, 17}, "",             true,  f.delayScrollBar},
        {"GenerationLabel",         "ClientArea", Kind::Label,     {624, 520, 62, 13},  "Поколение: ",  true,  f.generationLabel},
    };
    // clang-format on
    const auto boxes = f.ruleSelectors;
    // The text each selector shows at start, in rule order; these agree with the start indexes {1,
    // 1, 0, 2, 2, 1, 1} checked against the item list further down.
    const char* const startItems[RuleCount] = {"Смерть",   "Смерть", "Жизнь", "Рождение",
                                               "Рождение", "Смерть", "Смерть"};
    for (int k = 0; k < RuleCount; ++k) {
        // Rule rows lie 24 pixels apart, starting at 24: k = 0 sits at y 24 and k = 3 at 24 + 72 =
        // 96.
        const int top = 24 + 24 * k;
        // Each rule's label shows only its number, "0" to the last index.
        rows.push_back({"RuleCountLabel" + std::to_string(k),
                        "RulesGroup",
                        Kind::Label,
                        {24, top, 6, 13},
                        QString::number(k),
                        true,
                        f.ruleCountLabels[k]});
        // The selector sits beside its label in the same row and shows the text of its start item.
        rows.push_back({"RuleSelector" + std::to_string(k),
                        "RulesGroup",
                        Kind::Selector,
                        {56, top, 73, 21},
                        startItems[k],
                        true,
                        boxes[k]});
    }
    return rows;
}

// Every test gets fresh windows. form is declared after windows, so it is initialised after the
// windows have been built.
class MainWindowLayout : public ::testing::Test {
  protected:
    ProgramWindows windows;
    MainWindow& form = *windows.form1;
};

TEST_F(MainWindowLayout, EveryControlByNameKindPlaceSizeTextAndState) {
    // findChild searches every descendant by object name. SCOPED_TRACE adds the row's name to each
    // failure, and a failed ASSERT ends the whole test, not only that row.
    for (const ControlRow& row : MainWindowControls(form)) {
        SCOPED_TRACE(row.name);
        auto* widget = form.findChild<QWidget*>(QString::fromStdString(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget, row.member) << "the member of that name is another control";
        EXPECT_TRUE(IsKind(widget, row.kind));
        ASSERT_NE(widget->parentWidget(), nullptr);
        // The parent is compared by object name, so the control must sit directly in ClientArea or
        // RulesGroup.
        EXPECT_EQ(widget->parentWidget()->objectName(), row.parent);
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_EQ(ShownText(widget), row.text);
        ExpectGlyphsFor(widget, row.text);
        EXPECT_EQ(widget->isEnabled(), row.enabled);
        // Every control of the table has an 11-pixel font.
        EXPECT_EQ(QFontInfo(widget->font()).pixelSize(), 11);
        // isHidden and not isVisible: the window is not shown here, and isHidden is true only for
        // a widget that was hidden explicitly.
        EXPECT_FALSE(widget->isHidden());
    }
}

// Each selector holds the same three items in the same order, and its start index is also the
// value in the program-wide rule table.
TEST_F(MainWindowLayout, RuleSelectorsHoldTheThreeRulesAndTheStartSelection) {
    const int start[RuleCount] = {1, 1, 0, 2, 2, 1, 1};
    const auto boxes = form.ruleSelectors;
    for (int k = 0; k < RuleCount; ++k) {
        SCOPED_TRACE(k);
        RuleSelector* box = boxes[k];
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(0), "Жизнь");
        EXPECT_EQ(box->itemText(1), "Смерть");
        EXPECT_EQ(box->itemText(2), "Рождение");
        EXPECT_TRUE(box->isEditable());
        // Both the program's own index and Qt's current index are checked, so the two cannot
        // disagree.
        EXPECT_EQ(box->ItemIndex(), start[k]);
        EXPECT_EQ(box->currentIndex(), start[k]);
        // FormCreate copied the selectors into the rule table.
        EXPECT_EQ(Rules[k], start[k]);
    }
}

// The scroll bar starts at 200, the same value the DelayBox text shows and the RunTimer interval
// has. A single step and a page step both move it by 1 within 1 to 2000.
TEST_F(MainWindowLayout, DelayScrollBarRangePositionAndSteps) {
    QScrollBar* bar = form.delayScrollBar;
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 2000);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->pageStep(), 1);
}

TEST_F(MainWindowLayout, TimersStartDisabledWithTheirIntervals) {
    // Each timer is looked up as a Timer child by name and must be the object the window holds,
    // disabled, with its interval.
    const struct {
        const char* name;
        const Timer* member;
        int interval;
    } timers[] = {{"RunTimer", form.runTimer, 200},
                  {"InputPause", &form.field->Gate().PauseTimer(), 100}};
    for (const auto& t : timers) {
        SCOPED_TRACE(t.name);
        const Timer* found = form.findChild<Timer*>(QString::fromLatin1(t.name));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, t.member);
        EXPECT_FALSE(found->Enabled());
        EXPECT_EQ(found->Interval(), t.interval);
    }
    // Both file dialogs already exist when the window is created.
    EXPECT_NE(form.openDialog, nullptr);
    EXPECT_NE(form.saveDialog, nullptr);
}

TEST_F(MainWindowLayout, WindowCaptionClientAreaBorderAndFirstPosition) {
    EXPECT_EQ(form.objectName(), "MainWindow");
    EXPECT_EQ(form.windowTitle(), "Гексагональная игра \"Жизнь\"");
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // The window's background colour is its button colour.
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
    EXPECT_EQ(QFontInfo(form.font()).pixelSize(), 11);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The frame geometry includes the window border, so the top-left corner of the whole window is
    // placed at (186, 105).
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(186, 105));

    QWidget* client = form.centralWidget();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->objectName(), "ClientArea");
    EXPECT_EQ(client->size(), QSize(792, 554));
    QMenuBar* bar = form.menuBar();
    EXPECT_EQ(bar->objectName(), "MenuBar");
    EXPECT_EQ(bar->geometry().top(), 0);
    // QRect::bottom is top + height - 1, so the + 1 puts the client area on the first row below
    // the menu bar.
    EXPECT_EQ(client->geometry().top(), bar->geometry().bottom() + 1);
    // The window's height is the menu bar's height plus 554; a 21-pixel bar gives 575.
    EXPECT_EQ(form.size(), QSize(792, bar->height() + 554));

    // A fixed border: the window keeps its size whatever it is asked for.
    const QSize fixed = form.size();
    EXPECT_EQ(form.minimumSize(), fixed);
    EXPECT_EQ(form.maximumSize(), fixed);
    // A larger size is asked for. processEvents lets the request be handled, and the equal minimum
    // and maximum sizes keep the old size.
    form.resize(fixed + QSize(100, 60));
    QApplication::processEvents();
    EXPECT_EQ(form.size(), fixed);
    EXPECT_EQ(client->size(), QSize(792, 554));
}

TEST_F(MainWindowLayout, StartsWithAnEmptyBoard) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Converting to RGB32 makes pixel() return values in one format, whatever format the canvas
    // image has.
    const QImage image = form.field->Image().convertToFormat(QImage::Format_RGB32);
    const QRgb green = qRgb(0, 128, 0);
    const QRgb dead = DeadColour(form).rgb();
    int greenPixels = 0;
    int deadPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Setting the alpha byte to full makes the pixel comparable with qRgb values, which
            // always carry full alpha.
            const QRgb pixel = image.pixel(x, y) | 0xff000000;
            greenPixels += pixel == green;
            deadPixels += pixel == dead;
        }
    }
    // No pixel may have the green qRgb(0, 128, 0). More than half the image must be in the dead
    // colour; a 100 by 100 image would need over 5000 such pixels.
    EXPECT_EQ(greenPixels, 0);
    EXPECT_GT(deadPixels, image.width() * image.height() / 2);
}

// A row with an empty name and a null caption stands for a separator. Since enabled defaults to
// true, only the Edit menu rows spell it out.
struct MenuItemRow {
    const char* name;
    const char* caption;  // nullptr for a separator
    const char* shortcut;
    bool enabled = true;  // at start
};

struct MenuRow {
    const char* name;
    const char* caption;
    std::vector<MenuItemRow> items;
};

TEST_F(MainWindowLayout, MenuItemsCaptionsShortcutsAndSeparatorsInOrder) {
    const std::vector<MenuRow> menus = {
        {"FileMenu",
         "&Файл",
         {{"SaveAction", "&Сохранить", "Ctrl+S"},
          {"OpenAction", "&Открыть", "Ctrl+O"},
          {"", nullptr, ""},
          {"ExitAction", "&Выход", ""}}},
        // Nothing to undo or redo at start.
        {"EditMenu",
         "&Правка",
         {{"UndoAction", "&Отменить", "Ctrl+Z", false},
          {"RedoAction", "&Повторить", "Ctrl+Shift+Z", false}}},
        {"HelpMenu",
         "&Справка",
         {{"HelpAction", "&Помощь", ""}, {"", nullptr, ""}, {"AboutAction", "&О программе", ""}}},
    };
    const QList<QAction*> top = form.menuBar()->actions();
    // The menu bar holds exactly the three top-level menus, in order, and each top action carries
    // its menu.
    ASSERT_EQ(top.size(), static_cast<qsizetype>(menus.size()));
    const QMenu* members[] = {form.fileMenu, form.editMenu, form.helpMenu};
    for (std::size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE(menus[m].name);
        QMenu* menu = top[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu, members[m]);
        EXPECT_EQ(menu->objectName(), menus[m].name);
        EXPECT_EQ(top[m]->text(), menus[m].caption);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menus[m].items.size()));
        for (qsizetype k = 0; k < items.size(); ++k) {
            const MenuItemRow& row = menus[m].items[static_cast<std::size_t>(k)];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(items[k]->objectName(), row.name);
            if (row.caption != nullptr) {
                // Separators have no name to look up, so only named items are checked to be the
                // window's child of that name.
                EXPECT_EQ(items[k], form.findChild<QAction*>(QString::fromLatin1(row.name)));
            }
            EXPECT_EQ(items[k]->isSeparator(), row.caption == nullptr);
            if (row.caption != nullptr) {
                EXPECT_EQ(items[k]->text(), row.caption);
                // Glyphs are checked in the menu's font, the font the captions are drawn in.
                ExpectGlyphsFor(menu, QString::fromUtf8(row.caption));
            }
            // An empty shortcut text gives an empty key sequence, so an item without a listed
            // shortcut must have none.
            EXPECT_EQ(items[k]->shortcut(), QKeySequence(QString::fromLatin1(row.shortcut)));
            EXPECT_EQ(items[k]->isEnabled(), row.enabled);
        }
    }
    // The separators have no member: nothing but the menu knows them.
    const QAction* named[] = {form.saveAction, form.openAction, nullptr,
                              form.exitAction, form.undoAction, form.redoAction,
                              form.helpAction, nullptr,         form.aboutAction};
    // The three menus' actions are joined in menu order, separators included, so they line up
    // entry by entry with named.
    const QList<QAction*> all =
        form.fileMenu->actions() + form.editMenu->actions() + form.helpMenu->actions();
    ASSERT_EQ(all.size(), static_cast<qsizetype>(std::size(named)));
    for (std::size_t k = 0; k < std::size(named); ++k) {
        if (named[k] != nullptr) {
            EXPECT_EQ(all[k], named[k]);
        }
    }
}

// Qt's key code for a letter is its upper-case code point; the event carries the typed letter.
void TypeLetter(QWidget* target, char16_t upper, Qt::KeyboardModifiers modifiers) {
    // For u'Ф' the key code is that upper-case code point and the event text is its lower-case
    // form, which is how a real key press of that letter arrives.
    QTest::sendKeyEvent(QTest::Click, target, static_cast<Qt::Key>(upper),
                        QString(QChar(upper).toLower()), modifiers);
}

// Alt+Ф opens "&Файл", and "в" in it chooses "&Выход", which closes the window. ("&Справка"
// shares its letter with the "&Старт" button, whose accelerator Alt+С comes first.)
TEST_F(MainWindowLayout, AcceleratorsOpenTheFileMenuAndChooseExit) {
    // Accelerators reach only the active window, so the test waits until the window is active and
    // not merely exposed.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TypeLetter(&form, u'Ф', Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.fileMenu->isVisible(); }, 2000));
    // The second letter goes to the open menu itself and has no modifier held.
    TypeLetter(form.fileMenu, u'В', Qt::NoModifier);
    // Choosing the exit item hides the main window within two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
}

// The control that has the keyboard focus; an editable selector passes it to its text part.
QWidget* FocusedControl() {
    // An editable combo box gives the focus to its line edit child; this reports the combo box
    // instead, so names match the tab-order lists.
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && qobject_cast<QLineEdit*>(focus) != nullptr &&
        qobject_cast<QComboBox*>(focus->parentWidget()) != nullptr) {
        return focus->parentWidget();
    }
    return focus;
}

QString FocusedName() {
    QWidget* focus = FocusedControl();
    return focus != nullptr ? focus->objectName() : QStringLiteral("<none>");
}

class MainWindowTabOrder : public MainWindowLayout {
  protected:
    // Every sequence starts from StepButton, which is checked before any key is pressed.
    void SetUp() override {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.stepButton->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(FocusedName(), "StepButton");
    }

    // Presses the key as often as there are names and checks where the focus goes each time.
    void ExpectFocusSequence(Qt::Key key, const std::vector<const char*>& names) {
        for (const char* name : names) {
            // Each key goes to the widget that has the focus at that moment, as a real key press
            // would.
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_EQ(FocusedName(), name);
        }
    }
};

// After thirteen presses the focus is back at StepButton, so the chain closes into a loop. The
// disabled DelayBox never takes the focus.
TEST_F(MainWindowTabOrder, TabSkipsTheDisabledDelayBoxAndWrapsAround) {
    ExpectFocusSequence(Qt::Key_Tab,
                        {"StartButton", "RuleSelector0", "RuleSelector1", "RuleSelector2",
                         "RuleSelector3", "RuleSelector4", "RuleSelector5", "RuleSelector6",
                         "ClearButton", "DelayScrollBar", "RandomButton", "Field", "StepButton"});
}

TEST_F(MainWindowTabOrder, ShiftTabGoesBackTheSameWay) {
    // Backtab visits the same controls in exactly the reverse order and ends at StepButton too.
    ExpectFocusSequence(Qt::Key_Backtab,
                        {"Field", "RandomButton", "DelayScrollBar", "ClearButton", "RuleSelector6",
                         "RuleSelector5", "RuleSelector4", "RuleSelector3", "RuleSelector2",
                         "RuleSelector1", "RuleSelector0", "StartButton", "StepButton"});
}

// The window opens with the focus where it opened before the field took Tab stops.
TEST_F(MainWindowLayout, TheFirstFocusIsTheStepButton) {
    // No focus is set here, so the focus found is the one the window chose itself.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(FocusedName(), "StepButton");
}

TEST_F(MainWindowTabOrder, EnabledDelayBoxTakesItsPlaceBetweenClearAndScrollBar) {
    // Enabling the box puts it into the chain right after ClearButton.
    form.delayBox->setEnabled(true);
    form.clearButton->setFocus(Qt::OtherFocusReason);
    ExpectFocusSequence(Qt::Key_Tab, {"DelayBox", "DelayScrollBar"});
}

// ---- Help and about windows ----

struct LabelRow {
    const char* name;
    QRect geometry;  // a zero size means "sizes to its text"
    // A null string skips the text check; the label must still show some text.
    QString text;
    int pixelSize;
    bool bold;
};

struct ButtonRow {
    QRect geometry;
    QString caption;
};

void ExpectWindowLabels(QWidget* window, const std::vector<LabelRow>& rows) {
    for (const LabelRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(row.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), window);
        ExpectLabelAt(label, row.geometry);
        if (!row.text.isNull()) {
            EXPECT_EQ(label->text(), row.text);
        }
        EXPECT_FALSE(label->text().isEmpty());
        ExpectGlyphsFor(label, label->text());
        EXPECT_EQ(QFontInfo(label->font()).pixelSize(), row.pixelSize);
        EXPECT_EQ(label->font().bold(), row.bold);
        EXPECT_FALSE(label->isHidden());
    }
}

// The window is checked before it is first shown, because isHidden is asked before show(). Its
// size must then be fixed at the given value and its first frame position must match.
void ExpectSecondaryWindow(QWidget* window, const QString& caption, QSize client, QPoint first) {
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(window->parentWidget(), nullptr) << "an ordinary window of its own";
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
    EXPECT_EQ(QFontInfo(window->font()).pixelSize(), 11);
    EXPECT_TRUE(window->isHidden()) << "created hidden";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), client);
    EXPECT_EQ(window->minimumSize(), client);
    EXPECT_EQ(window->maximumSize(), client);
    EXPECT_EQ(window->frameGeometry().topLeft(), first);
}

void ExpectOkButton(QWidget* window, const ButtonRow& row) {
    // The OK button is found by its object name, so the name is part of what is checked.
    auto* button = window->findChild<QPushButton*>(QStringLiteral("OkButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), row.geometry);
    EXPECT_EQ(button->text(), row.caption);
    EXPECT_TRUE(button->isEnabled());
}

class SecondaryWindows : public ::testing::Test {
  protected:
    ProgramWindows windows;
};

TEST_F(SecondaryWindows, HelpWindowLayout) {
    HelpWindow& help = *windows.form2;
    EXPECT_EQ(help.objectName(), "HelpWindow");
    // A fixed 380 by 502 window whose frame is first placed at (327, 136).
    ExpectSecondaryWindow(&help, "Помощь", {380, 502}, {327, 136});
    // clang-format off
    const std::vector<LabelRow> labels = {
        {"Title",  {56, 16, 253, 20},   "Гексагональная игра \"Жизнь\"", 16, true},
        {"RulesLine",  {8, 56, 337, 13},    "В правой части экрана правила игры с возможностью изменения", 11, false},
        {"ButtonsHeading",  {8, 88, 40, 13},     "Кнопки:", 11, false},
        {"StartName",  {40, 112, 35, 13},   "Старт", 11, true},
        {"StartLine", {128, 112, 63, 13},  "начало игры", 11, false},
        {"StepName",  {40, 128, 60, 13},   "Пошагово", 11, true},
        {"StepLine", {128, 128, 115, 13}, "начало игры пошагово", 11, false},
        {"ClearName",  {40, 144, 56, 13},   "Очистить", 11, true},
        {"ClearLine", {128, 144, 67, 13},  "очистка поля", 11, false},
        {"RandomName", {40, 160, 56, 13},   "Случайно", 11, true},
        {"RandomLine", {128, 160, 142, 13}, "случайное заполнение поля", 11, false},
        {"DelayLine",  {8, 192, 275, 13},   "Полоса прокрутки изменяет задержку между шагами", 11, false},
        {"FilesLine",  {8, 224, 349, 13},   "Возможность сохранения текущей позиции и загрузки сохраненной", 11, false},
        {"CellsHeading", {8, 256, 39, 13},    "Клетки:", 11, false},
        {"DeadCellLine", {112, 296, 81, 13},  "мертвая клетка", 11, false},
        {"LiveCellLine",  {112, 336, 70, 13},  "живая клетка", 11, false},
        {"LeftButtonLine", {8, 384, 236, 13},   "Левой кнопкой мыши ставить \"живую\" клетку", 11, false},
        {"RightButtonLine", {8, 416, 253, 13},   "Правой кнопкой мыши ставить \"мертвую\" клетку", 11, false},
        {"KeyboardLine", {8, 432, 349, 13},   "С клавиатуры: Tab до поля, стрелки выбирают клетку, пробел меняет её", 11, false},
        {"UndoLine", {8, 448, 349, 13},   "Ctrl+Z отменяет действие, Ctrl+Shift+Z повторяет его", 11, false},
    };
    // clang-format on
    ExpectWindowLabels(&help, labels);
    // The title is centred across its width.
    EXPECT_TRUE(help.findChild<QLabel*>("Title")->alignment().testFlag(Qt::AlignHCenter));
    // The window has no label beyond the table: all its QLabel descendants are counted.
    EXPECT_EQ(help.findChildren<QLabel*>().size(), static_cast<qsizetype>(labels.size()));

    auto* samples = help.findChild<CanvasWidget*>(QStringLiteral("SampleCells"));
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples, help.sampleCells);
    // The canvas that shows a dead and a live sample cell.
    EXPECT_EQ(samples->geometry(), QRect(40, 288, 41, 73));
    ExpectOkButton(&help, {{152, 464, 75, 25}, "&OK"});
    EXPECT_EQ(help.findChild<QPushButton*>("OkButton"), help.okButton);
}

TEST_F(SecondaryWindows, AboutWindowLayout) {
    AboutWindow& about = *windows.form3;
    EXPECT_EQ(about.objectName(), "AboutWindow");
    ExpectSecondaryWindow(&about, "О программе", {371, 249}, {388, 185});
    ExpectWindowLabels(&about,
                       {
                           {"Title", {40, 16, 296, 24}, "Гексагональная игра \"Жизнь\"", 19, true},
                           {"AuthorHeading", {8, 88, 50, 16}, "Автор:", 13, true},
                           {"Author", {96, 88, 0, 0}, QString(), 11, false},
                           {"Licence", {96, 112, 0, 0}, QString(), 11, false},
                           {"EmailHeading", {8, 152, 48, 16}, "e-mail:", 13, true},
                           {"Email", {96, 152, 0, 0}, QString(), 11, false},
                           {"Year", {264, 184, 0, 0}, QString(), 11, false},
                       });
    // The credit names the program itself, no invented person or address, and the year.
    EXPECT_TRUE(about.findChild<QLabel*>("Author")->text().contains("hexlife"));
    // The Email label holds no '@'.
    EXPECT_FALSE(about.findChild<QLabel*>("Email")->text().contains('@'));
    // The year is exactly four digits beginning with 20.
    EXPECT_TRUE(QRegularExpression("^20\\d\\d$")
                    .match(about.findChild<QLabel*>("Year")->text())
                    .hasMatch());
    ExpectOkButton(&about, {{152, 216, 73, 25}, "&OK"});
    EXPECT_EQ(about.findChild<QPushButton*>("OkButton"), about.okButton);
}

// One secondary window. command points to the main window's action member, and window and ok pick
// the window and its OK button out of the fixture's ProgramWindows once the test runs.
struct ShownWindowRow {
    const char* name;
    QAction* MainWindow::*command;
    QWidget* (*window)(ProgramWindows&);
    QPushButton* (*ok)(ProgramWindows&);
};

// Counts the visible top-level windows with the name; a second copy of a window would make it 2.
int VisibleWindowsNamed(const QString& name) {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == name) ++count;
    }
    return count;
}

// gtest uses this to print the parameter by its name in failures.
void PrintTo(const ShownWindowRow& row, std::ostream* out) { *out << row.name; }

class SecondaryWindowShowing : public SecondaryWindows,
                               public ::testing::WithParamInterface<ShownWindowRow> {};

TEST_P(SecondaryWindowShowing, ShownOnceHiddenByOkAndCloseShownAgainInPlace) {
    MainWindow& main = *windows.form1;
    QWidget* window = GetParam().window(windows);
    // The member pointer applied to this test's main window gives the menu action.
    QAction* command = main.*(GetParam().command);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_FALSE(window->isVisible());

    // Triggered twice, the command must still show a single window and no modal one.
    command->trigger();
    command->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(VisibleWindowsNamed(window->objectName()), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(main.isVisible());
    const QRect place = window->frameGeometry();

    // A click on OK hides the window and leaves the main window open.
    QTest::mouseClick(GetParam().ok(windows), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible()) << "\"&OK\" hides the window";
    EXPECT_TRUE(main.isVisible());

    // Shown again, the window keeps the place it had before.
    command->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->frameGeometry(), place);

    // close() returns true when the close is accepted, and the window is then only hidden, so the
    // next trigger shows the same window.
    EXPECT_TRUE(window->close()) << "the close box";
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(main.isVisible());
    command->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->frameGeometry(), place);
    EXPECT_EQ(VisibleWindowsNamed(window->objectName()), 1);

    // Moved by the user, it comes back where it was last.
    window->move(place.topLeft() + QPoint(40, 30));
    // processEvents lets the move take effect before the frame geometry is read.
    QApplication::processEvents();
    const QRect moved = window->frameGeometry();
    window->close();
    command->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // After it is closed and shown again, the window returns to where it was moved.
    EXPECT_EQ(window->frameGeometry(), moved);
}

TEST_P(SecondaryWindowShowing, ClosingTheMainWindowTakesItAlong) {
    MainWindow& main = *windows.form1;
    QWidget* window = GetParam().window(windows);
    main.show();
    (main.*(GetParam().command))->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Exiting hides the main window and the open secondary window along with it.
    main.exitAction->trigger();
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(window->isVisible());
}

// Runs both showing tests for the help and the about window.
INSTANTIATE_TEST_SUITE_P(
    HelpAndAbout, SecondaryWindowShowing,
    ::testing::Values(ShownWindowRow{"Help", &MainWindow::helpAction,
                                     [](ProgramWindows& w) -> QWidget* { return w.form2.get(); },
                                     [](ProgramWindows& w) { return w.form2->okButton; }},
                      ShownWindowRow{"About", &MainWindow::aboutAction,
                                     [](ProgramWindows& w) -> QWidget* { return w.form3.get(); },
                                     [](ProgramWindows& w) { return w.form3->okButton; }}),
    [](const ::testing::TestParamInfo<ShownWindowRow>& info) {
        // The parameter's name becomes the test name, so the tests read as Help and About.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace hexlife

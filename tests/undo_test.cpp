// Undo and redo on the real main window: the menu "&Правка" and its two commands, their keys
// from wherever the focus is (the rule selectors' text part included), what each of the
// player's actions makes a step of, what undo and redo put back on the screen (board, selectors,
// generation label, for an open the delay) and what a reader is told, and the commands disabled
// during a run.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "files/position.h"
#include "game/history.h"
#include "platform/access/announcer.h"
#include "platform/access/fieldaccess.h"
#include "platform/controls/fittinglabel.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/fieldinput.h"
#include "platform/field/imagecanvas.h"
#include "platform/field/paintbox.h"
#include "platform/system/timer.h"
#include "tests/widget_helpers.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

using test::AnswerMessageBox;
using test::BoxSeen;
using test::ModalScript;
using test::ProgramWindows;

QPoint CellCentre(std::int32_t column, std::int32_t row) {
    return {15 * column + 12, 20 * row + (column % 2 == 0 ? 12 : 2)};
}

// What a player sees: every visible cell's colour on the field, the selectors, the label, the
// delay.
struct Screen {
    std::vector<bool> live;
    std::vector<int> selectors;
    QString label;
    int scrollBar = 0;
    QString delayBox;
    int interval = 0;
    bool operator==(const Screen&) const = default;
};

void PrintTo(const Screen& s, std::ostream* out) {
    int live = 0;
    for (bool cell : s.live) live += cell;
    *out << "{" << live << " live cells, selectors";
    for (int k : s.selectors) *out << ' ' << k;
    *out << ", \"" << s.label.toStdString() << "\", delay " << s.scrollBar << " / "
         << s.delayBox.toStdString() << " / " << s.interval << "}";
}

Screen Shown(TForm1& form) {
    Screen s;
    const QImage& image = form.Field->Image();
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (!IsVisibleCell(c, r)) continue;
            s.live.push_back(image.pixelColor(form.Field->ImagePixel(CellCentre(c, r))) ==
                             ToQColor(clGreen));
        }
    }
    for (RuleSelector* box : form.RuleBoxes()) s.selectors.push_back(box->ItemIndex());
    s.label = form.Iter1->text();
    s.scrollBar = form.ScrollBar1->value();
    s.delayBox = form.EditDelay1->text();
    s.interval = form.Timer1->Interval();
    return s;
}

// What the program says to a reader: Qt's announcements (6.8) or the notice that appears.
class Said {
  public:
    Said() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        texts_ = &texts;
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::Announcement) {
                texts_->push_back(static_cast<QAccessibleAnnouncementEvent*>(event)->message());
            }
        });
#endif
    }
    ~Said() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessible::installUpdateHandler(nullptr);
#endif
    }

    QString Last(TForm1& form) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        (void)form;
        return texts.empty() ? QString() : texts.back();
#else
        auto* notice = form.Field->findChild<Notice*>();
        return notice == nullptr ? QString() : notice->accessibleName();
#endif
    }

  private:
    std::vector<QString> texts;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    static inline std::vector<QString>* texts_ = nullptr;
#endif
};

class Undo : public ::testing::Test {
  protected:
    void SetUp() override {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QAccessible::setActive(true);
    }
    void TearDown() override {
        form.Timer1->SetEnabled(false);
        QAccessible::setActive(false);
    }

  public:
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The key at the widget that has the focus, through Qt's shortcut handling.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    void CtrlZ() { Key(Qt::Key_Z, Qt::ControlModifier); }
    void CtrlShiftZ() { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    void CtrlY() { Key(Qt::Key_Y, Qt::ControlModifier); }

    void ClickCell(std::int32_t column, std::int32_t row, Qt::MouseButton button) {
        QTest::mouseClick(form.Field, button, Qt::NoModifier, CellCentre(column, row));
    }
    // A left drag from one cell to another; the field sees the pointer where each event is.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(form.Field, Qt::LeftButton, Qt::NoModifier, from);
        const int steps = 8;
        for (int k = 1; k <= steps; ++k) {
            QTest::mouseMove(form.Field, from + (to - from) * k / steps);
        }
        QTest::mouseRelease(form.Field, Qt::LeftButton, Qt::NoModifier, to);
    }

  protected:
    ProgramWindows windows;
    TForm1& form = *windows.form1;
    Said said;
};

TEST_F(Undo, EditMenuStandsBetweenFileAndHelpWithItsTwoCommands) {
    const QList<QAction*> titles = form.menuBar()->actions();
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), "&Файл");
    EXPECT_EQ(titles[1]->text(), "&Правка");
    EXPECT_EQ(titles[2]->text(), "&Справка");
    EXPECT_EQ(titles[1], form.EditMenu->menuAction());
    const QList<QAction*> items = form.EditMenu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], form.UndoAction);
    EXPECT_EQ(items[1], form.RedoAction);
    EXPECT_EQ(form.UndoAction->text(), "&Отменить");
    EXPECT_EQ(form.RedoAction->text(), "&Повторить");
    EXPECT_EQ(form.UndoAction->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    EXPECT_EQ(form.RedoAction->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    // Nothing to undo or redo at start.
    EXPECT_FALSE(form.UndoAction->isEnabled());
    EXPECT_FALSE(form.RedoAction->isEnabled());
}

// ---- the keys from every control that takes the focus ----

struct FocusRow {
    const char* name;
    std::function<QWidget*(TForm1&)> control;
};

void PrintTo(const FocusRow& row, std::ostream* out) { *out << row.name; }

class UndoKeys : public Undo, public ::testing::WithParamInterface<FocusRow> {};

TEST_P(UndoKeys, WorkWhereverTheFocusIs) {
    Click(form.ButtonRandom1);
    const Screen random = Shown(form);
    Click(form.ButtonClear1);
    const Screen cleared = Shown(form);
    QWidget* control = GetParam().control(form);
    control->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control);

    CtrlZ();
    EXPECT_EQ(Shown(form), random) << "Ctrl+Z";
    CtrlShiftZ();
    EXPECT_EQ(Shown(form), cleared) << "Ctrl+Shift+Z";
    CtrlZ();
    CtrlY();
    EXPECT_EQ(Shown(form), cleared) << "Ctrl+Y";
    EXPECT_EQ(QApplication::focusWidget(), control);
}

RuleSelector* Selector(TForm1& form, int k) { return form.RuleBoxes()[k]; }

INSTANTIATE_TEST_SUITE_P(
    Controls, UndoKeys,
    ::testing::Values(FocusRow{"StepButton", [](TForm1& f) { return f.ButtonStep1; }},
                      FocusRow{"StartButton", [](TForm1& f) { return f.ButtonStart1; }},
                      FocusRow{"Selector0", [](TForm1& f) { return Selector(f, 0); }},
                      FocusRow{"Selector3", [](TForm1& f) { return Selector(f, 3); }},
                      FocusRow{"Selector6", [](TForm1& f) { return Selector(f, 6); }},
                      FocusRow{"ClearButton", [](TForm1& f) { return f.ButtonClear1; }},
                      FocusRow{"ScrollBar", [](TForm1& f) { return f.ScrollBar1; }},
                      FocusRow{"RandomButton", [](TForm1& f) { return f.ButtonRandom1; }},
                      FocusRow{"Field", [](TForm1& f) { return f.Field; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Typed into a selector's text part, Ctrl+Z is the window's undo of that rule change, not the
// text part's own undo of the typing: the selector shows its item again and reports nothing.
TEST_F(Undo, CtrlZInASelectorThatWasTypedInPutsBackItsRule) {
    RuleSelector* box = Selector(form, 2);
    box->setFocus(Qt::TabFocusReason);
    const QString item = box->lineEdit()->text();
    QTest::keyClicks(box, "ab");
    ASSERT_EQ(box->ItemIndex(), -1);
    ASSERT_EQ(Rules[2], -1);
    QSignalSpy changes(box, &RuleSelector::Change);

    CtrlZ();
    EXPECT_EQ(box->ItemIndex(), RuleKeep);
    EXPECT_EQ(Rules[2], RuleKeep);
    EXPECT_EQ(box->lineEdit()->text(), item);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(said.Last(form), "Отменено: правило");
    // Nothing more to undo: the key does nothing, the text part's own undo included.
    EXPECT_FALSE(form.UndoAction->isEnabled());
    CtrlZ();
    EXPECT_EQ(box->lineEdit()->text(), item);
    EXPECT_EQ(box->ItemIndex(), RuleKeep);

    CtrlShiftZ();
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(Rules[2], -1);
    EXPECT_EQ(said.Last(form), "Повторено: правило");
}

// ---- what each action makes a step of ----

struct ActionRow {
    const char* name;
    std::function<void(Undo&, TForm1&)> act;
    const char* said;  // the step's name, as a reader hears it undone
};

void PrintTo(const ActionRow& row, std::ostream* out) { *out << row.name; }

class UndoSteps : public Undo, public ::testing::WithParamInterface<ActionRow> {};

// A board of the player's own that keeps changing for hundreds of generations under the default
// rules (a block of 14 columns by 10 rows, one drag a column), and two steps on it.
void Prepare(Undo& test, TForm1& form) {
    for (std::int32_t c = 12; c < 26; ++c) test.Drag(CellCentre(c, 8), CellCentre(c, 17));
    QTest::mouseClick(form.ButtonStep1, Qt::LeftButton);
    QTest::mouseClick(form.ButtonStep1, Qt::LeftButton);
}

TEST_P(UndoSteps, OneStepThatUndoPutsBackAndRedoReplays) {
    ModalScript boxes({});
    Prepare(*this, form);
    const Screen before = Shown(form);
    const std::size_t steps = form.UndoHistory().UndoCount();
    GetParam().act(*this, form);
    const Screen after = Shown(form);
    ASSERT_NE(after, before) << "the action changed nothing";
    EXPECT_EQ(form.UndoHistory().UndoCount(), steps + 1);
    ASSERT_TRUE(form.UndoAction->isEnabled());
    EXPECT_FALSE(form.RedoAction->isEnabled());

    form.UndoAction->trigger();
    EXPECT_EQ(Shown(form), before);
    EXPECT_EQ(said.Last(form), QStringLiteral("Отменено: ") + QString::fromUtf8(GetParam().said));
    EXPECT_TRUE(form.RedoAction->isEnabled());
    form.RedoAction->trigger();
    EXPECT_EQ(Shown(form), after);
    EXPECT_EQ(said.Last(form), QStringLiteral("Повторено: ") + QString::fromUtf8(GetParam().said));
    EXPECT_FALSE(form.RedoAction->isEnabled());
    boxes.ExpectAllAnswered();
}

// A position file with its own delay, rules and board.
std::string PositionFile(const QTemporaryDir& folder) {
    const std::string name = folder.filePath("other.lif").toStdString();
    std::ostringstream text;
    text << "750\r\n2 0 1 2 0 2 1 ";
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) text << ((c + r) % 3 == 0 ? "1 " : "0 ");
    }
    std::ofstream(name, std::ios::binary) << text.str();
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, UndoSteps,
    ::testing::Values(
        ActionRow{"Drag", [](Undo& t, TForm1&) { t.Drag(CellCentre(3, 3), CellCentre(3, 12)); },
                  "рисование"},
        ActionRow{"LeftClick", [](Undo& t, TForm1&) { t.ClickCell(30, 20, Qt::LeftButton); },
                  "рисование"},
        ActionRow{"RightClick",
                  [](Undo& t, TForm1&) {
                      // a cell that the preparation's steps left live
                      for (std::int32_t c = 0; c < ColumnCount; ++c) {
                          for (std::int32_t r = 1; r < RowCount; ++r) {
                              if (Cells[c][r] != 0) return t.ClickCell(c, r, Qt::RightButton);
                          }
                      }
                  },
                  "рисование"},
        ActionRow{"Space",
                  [](Undo& t, TForm1& f) {
                      f.Field->setFocus(Qt::TabFocusReason);
                      t.Key(Qt::Key_Space);
                  },
                  "клетка"},
        ActionRow{"Random", [](Undo& t, TForm1& f) { t.Click(f.ButtonRandom1); },
                  "случайное заполнение"},
        ActionRow{"Clear", [](Undo& t, TForm1& f) { t.Click(f.ButtonClear1); }, "очистка"},
        ActionRow{"Step", [](Undo& t, TForm1& f) { t.Click(f.ButtonStep1); }, "шаг"},
        ActionRow{"Run",
                  [](Undo& t, TForm1& f) {
                      const std::uint64_t start = Generation;
                      f.ScrollBar1->setValue(1);
                      t.Click(f.ButtonStart1);
                      ASSERT_TRUE(QTest::qWaitFor([&] { return Generation >= start + 5; }));
                      t.Click(f.ButtonStart1);
                      f.ScrollBar1->setValue(200);
                  },
                  "запуск"},
        ActionRow{"RuleChosen",
                  [](Undo& t, TForm1& f) {
                      Selector(f, 4)->setFocus(Qt::TabFocusReason);
                      t.Key(Qt::Key_Up);
                  },
                  "правило"},
        ActionRow{"Open",
                  [](Undo&, TForm1& f) {
                      QTemporaryDir folder;
                      f.OpenPosition(QString::fromStdString(PositionFile(folder)));
                  },
                  "открытие файла"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Z during a run does nothing, and neither does the menu command; the run is one step,
// taken at its end, and undone it puts back the board and the number the run began from.
TEST_F(Undo, CtrlZDuringARunDoesNothing) {
    Prepare(*this, form);
    form.ScrollBar1->setValue(1);
    const Screen start = Shown(form);
    const std::uint64_t generation = Generation;
    const std::size_t steps = form.UndoHistory().UndoCount();
    Click(form.ButtonStart1);
    EXPECT_FALSE(form.UndoAction->isEnabled());
    EXPECT_FALSE(form.RedoAction->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Generation >= generation + 3; }));
    form.ButtonStart1->setFocus(Qt::TabFocusReason);
    CtrlZ();
    form.UndoAction->trigger();
    EXPECT_TRUE(form.Timer1->Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Generation >= generation + 6; }));
    Click(form.ButtonStart1);
    EXPECT_EQ(form.UndoHistory().UndoCount(), steps + 1);
    const Screen end = Shown(form);
    CtrlZ();
    EXPECT_EQ(Shown(form), start);
    EXPECT_EQ(Generation, generation);
    EXPECT_EQ(said.Last(form), "Отменено: запуск");
    CtrlShiftZ();
    EXPECT_EQ(Shown(form), end);
}

// A run that the board ends by itself is one step too, taken once the warning is closed, and
// the commands come back with "Открыть" and "Сохранить".
TEST_F(Undo, ARunThatStopsByItselfIsOneStep) {
    for (const auto& [c, r] : {std::pair{5, 5}, {20, 13}, {30, 20}}) {
        ClickCell(c, r, Qt::LeftButton);
    }
    form.ScrollBar1->setValue(1);
    const Screen start = Shown(form);
    BoxSeen warning;
    ModalScript boxes({[&](QWidget* modal) {
        EXPECT_FALSE(form.UndoAction->isEnabled());
        AnswerMessageBox (&warning)(modal);
    }});
    Click(form.ButtonStart1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning.shown && !form.Timer1->Enabled(); }));
    boxes.ExpectAllAnswered();
    EXPECT_TRUE(form.Open1->isEnabled());
    EXPECT_TRUE(form.UndoAction->isEnabled());
    EXPECT_EQ(form.Iter1->text(), "Поколение: 2");
    form.UndoAction->trigger();
    EXPECT_EQ(Shown(form), start);
    EXPECT_EQ(said.Last(form), "Отменено: запуск");
}

// A step that changes nothing makes no step, and neither does a click on a cell already in its
// state; the delay alone is no step either.
TEST_F(Undo, WhatChangesNothingMakesNoStep) {
    BoxSeen warning;
    ModalScript boxes({AnswerMessageBox(&warning)});
    Click(form.ButtonStep1);  // the empty board: the warning
    EXPECT_TRUE(warning.shown);
    ClickCell(7, 7, Qt::RightButton);
    Click(form.ButtonClear1);  // generation 1 back to 0: a step
    EXPECT_EQ(form.UndoHistory().UndoCount(), 1u);
    ClickCell(7, 7, Qt::LeftButton);
    ClickCell(7, 7, Qt::LeftButton);
    form.ScrollBar1->setValue(900);
    EXPECT_EQ(form.UndoHistory().UndoCount(), 2u);
    form.UndoAction->trigger();
    EXPECT_EQ(Cells[7][7], 0);
    EXPECT_EQ(form.ScrollBar1->value(), 900);
    form.UndoAction->trigger();
    EXPECT_EQ(form.Iter1->text(), "Поколение: 1");
    boxes.ExpectAllAnswered();
}

// Undone, an open puts back the delay it replaced (scroll bar, box and timer), the rules in their
// selectors and the board, and keeps the generation number; a new step clears what was undone.
TEST_F(Undo, AnUndoneOpenPutsBackTheDelay) {
    QTemporaryDir folder;
    Click(form.ButtonRandom1);
    form.ScrollBar1->setValue(333);
    const Screen before = Shown(form);
    form.OpenPosition(QString::fromStdString(PositionFile(folder)));
    const Screen opened = Shown(form);
    EXPECT_EQ(opened.scrollBar, 750);
    EXPECT_EQ(opened.label, before.label);
    form.ScrollBar1->setValue(20);
    form.UndoAction->trigger();
    EXPECT_EQ(Shown(form), before);
    form.RedoAction->trigger();
    EXPECT_EQ(Shown(form), opened);
    form.UndoAction->trigger();
    ClickCell(1, 1, Qt::LeftButton);
    EXPECT_FALSE(form.RedoAction->isEnabled());
}

}  // namespace
}  // namespace hexlife

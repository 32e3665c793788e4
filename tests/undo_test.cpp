// Undo and redo on the real main window: the menu "&Правка" and its two commands, their keys
// from wherever the focus is (the rule selectors' text part included), what each of the
// player's actions makes a step of, what undo and redo put back on the screen (board, selectors,
// generation label, for an open the delay) and what a reader is told, and the commands disabled
// during a run.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCursor>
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
#include "platform/controls/fittinglabel.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/editgate.h"
#include "platform/field/field.h"
#include "platform/field/imagecanvas.h"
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

Screen Shown(MainWindow& form) {
    Screen s;
    const QImage& image = form.field->Image();
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (!IsVisibleCell(c, r)) continue;
            s.live.push_back(image.pixelColor(form.field->ImagePixel(CellCentre(c, r))) ==
                             ToQColor(clGreen));
        }
    }
    for (RuleSelector* box : form.ruleSelectors) s.selectors.push_back(box->ItemIndex());
    s.label = form.generationLabel->text();
    s.scrollBar = form.delayScrollBar->value();
    s.delayBox = form.delayBox->text();
    s.interval = form.runTimer->Interval();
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

    QString Last(MainWindow& form) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        (void)form;
        return texts.empty() ? QString() : texts.back();
#else
        auto* notice = form.field->findChild<Notice*>();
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
        form.runTimer->SetEnabled(false);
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

    // The mouse as the window system delivers it: the pointer placed first, then the event to
    // the window, which hands it to the field.
    void Mouse(QTest::MouseAction action, Qt::MouseButton button, QPoint fieldPoint) {
        const QPoint global = form.field->mapToGlobal(fieldPoint);
        QCursor::setPos(global);
        const QPoint local = form.windowHandle()->mapFromGlobal(global);
        if (action == QTest::MouseMove) {
            QTest::mouseMove(form.windowHandle(), local);
        } else {
            QTest::mouseEvent(action, form.windowHandle(), button, {}, local);
        }
    }
    void ClickCell(std::int32_t column, std::int32_t row, Qt::MouseButton button) {
        Mouse(QTest::MousePress, button, CellCentre(column, row));
        Mouse(QTest::MouseRelease, button, CellCentre(column, row));
    }
    // A left drag from one point of the field to another, in small moves.
    void Drag(QPoint from, QPoint to) {
        Mouse(QTest::MousePress, Qt::LeftButton, from);
        const int steps = 8;
        for (int k = 1; k <= steps; ++k) {
            Mouse(QTest::MouseMove, Qt::LeftButton, from + (to - from) * k / steps);
        }
        Mouse(QTest::MouseRelease, Qt::LeftButton, to);
    }

  protected:
    ProgramWindows windows;
    MainWindow& form = *windows.form1;
    Said said;
};

TEST_F(Undo, editMenuStandsBetweenFileAndHelpWithItsTwoCommands) {
    const QList<QAction*> titles = form.menuBar()->actions();
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), "&Файл");
    EXPECT_EQ(titles[1]->text(), "&Правка");
    EXPECT_EQ(titles[2]->text(), "&Справка");
    EXPECT_EQ(titles[1], form.editMenu->menuAction());
    const QList<QAction*> items = form.editMenu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], form.undoAction);
    EXPECT_EQ(items[1], form.redoAction);
    EXPECT_EQ(form.undoAction->text(), "&Отменить");
    EXPECT_EQ(form.redoAction->text(), "&Повторить");
    EXPECT_EQ(form.undoAction->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    EXPECT_EQ(form.redoAction->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    // Nothing to undo or redo at start.
    EXPECT_FALSE(form.undoAction->isEnabled());
    EXPECT_FALSE(form.redoAction->isEnabled());
}

// ---- the keys from every control that takes the focus ----

struct FocusRow {
    const char* name;
    std::function<QWidget*(MainWindow&)> control;
};

void PrintTo(const FocusRow& row, std::ostream* out) { *out << row.name; }

class UndoKeys : public Undo, public ::testing::WithParamInterface<FocusRow> {};

TEST_P(UndoKeys, WorkWhereverTheFocusIs) {
    Click(form.randomButton);
    const Screen random = Shown(form);
    Click(form.clearButton);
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

RuleSelector* Selector(MainWindow& form, int k) { return form.ruleSelectors[k]; }

INSTANTIATE_TEST_SUITE_P(
    Controls, UndoKeys,
    ::testing::Values(FocusRow{"StepButton", [](MainWindow& f) { return f.stepButton; }},
                      FocusRow{"StartButton", [](MainWindow& f) { return f.startButton; }},
                      FocusRow{"Selector0", [](MainWindow& f) { return Selector(f, 0); }},
                      FocusRow{"Selector3", [](MainWindow& f) { return Selector(f, 3); }},
                      FocusRow{"Selector6", [](MainWindow& f) { return Selector(f, 6); }},
                      FocusRow{"ClearButton", [](MainWindow& f) { return f.clearButton; }},
                      FocusRow{"ScrollBar", [](MainWindow& f) { return f.delayScrollBar; }},
                      FocusRow{"RandomButton", [](MainWindow& f) { return f.randomButton; }},
                      FocusRow{"Field", [](MainWindow& f) { return f.field; }}),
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
    EXPECT_FALSE(form.undoAction->isEnabled());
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
    std::function<void(Undo&, MainWindow&)> act;
    const char* said;  // the step's name, as a reader hears it undone
};

void PrintTo(const ActionRow& row, std::ostream* out) { *out << row.name; }

class UndoSteps : public Undo, public ::testing::WithParamInterface<ActionRow> {};

// A board of the player's own that keeps changing for hundreds of generations under the default
// rules (a block of 14 columns by 10 rows, one drag a column), and two steps on it.
void Prepare(Undo& test, MainWindow& form) {
    for (std::int32_t c = 12; c < 26; ++c) test.Drag(CellCentre(c, 8), CellCentre(c, 17));
    QTest::mouseClick(form.stepButton, Qt::LeftButton);
    QTest::mouseClick(form.stepButton, Qt::LeftButton);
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
    ASSERT_TRUE(form.undoAction->isEnabled());
    EXPECT_FALSE(form.redoAction->isEnabled());

    form.undoAction->trigger();
    EXPECT_EQ(Shown(form), before);
    EXPECT_EQ(said.Last(form), QStringLiteral("Отменено: ") + QString::fromUtf8(GetParam().said));
    EXPECT_TRUE(form.redoAction->isEnabled());
    form.redoAction->trigger();
    EXPECT_EQ(Shown(form), after);
    EXPECT_EQ(said.Last(form), QStringLiteral("Повторено: ") + QString::fromUtf8(GetParam().said));
    EXPECT_FALSE(form.redoAction->isEnabled());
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
        ActionRow{"Drag", [](Undo& t, MainWindow&) { t.Drag(CellCentre(3, 3), CellCentre(3, 12)); },
                  "рисование"},
        ActionRow{"LeftClick", [](Undo& t, MainWindow&) { t.ClickCell(30, 20, Qt::LeftButton); },
                  "рисование"},
        ActionRow{"RightClick",
                  [](Undo& t, MainWindow&) {
                      // a cell that the preparation's steps left live
                      for (std::int32_t c = 0; c < ColumnCount; ++c) {
                          for (std::int32_t r = 1; r < RowCount; ++r) {
                              if (Cells[c][r] != 0) return t.ClickCell(c, r, Qt::RightButton);
                          }
                      }
                  },
                  "рисование"},
        ActionRow{"Space",
                  [](Undo& t, MainWindow& f) {
                      f.field->setFocus(Qt::TabFocusReason);
                      t.Key(Qt::Key_Space);
                  },
                  "клетка"},
        ActionRow{"Random", [](Undo& t, MainWindow& f) { t.Click(f.randomButton); },
                  "случайное заполнение"},
        ActionRow{"Clear", [](Undo& t, MainWindow& f) { t.Click(f.clearButton); }, "очистка"},
        ActionRow{"Step", [](Undo& t, MainWindow& f) { t.Click(f.stepButton); }, "шаг"},
        ActionRow{"Run",
                  [](Undo& t, MainWindow& f) {
                      const std::uint64_t start = Generation;
                      f.delayScrollBar->setValue(1);
                      t.Click(f.startButton);
                      ASSERT_TRUE(QTest::qWaitFor([&] { return Generation >= start + 5; }));
                      t.Click(f.startButton);
                      f.delayScrollBar->setValue(200);
                  },
                  "запуск"},
        ActionRow{"RuleChosen",
                  [](Undo& t, MainWindow& f) {
                      Selector(f, 4)->setFocus(Qt::TabFocusReason);
                      t.Key(Qt::Key_Up);
                  },
                  "правило"},
        ActionRow{"Open",
                  [](Undo&, MainWindow& f) {
                      QTemporaryDir folder;
                      f.OpenFileArgument(QString::fromStdString(PositionFile(folder)));
                  },
                  "открытие файла"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Z during a run does nothing, and neither does the menu command; the run is one step,
// taken at its end, and undone it puts back the board and the number the run began from.
TEST_F(Undo, CtrlZDuringARunDoesNothing) {
    Prepare(*this, form);
    form.delayScrollBar->setValue(1);
    const Screen start = Shown(form);
    const std::uint64_t generation = Generation;
    const std::size_t steps = form.UndoHistory().UndoCount();
    Click(form.startButton);
    EXPECT_FALSE(form.undoAction->isEnabled());
    EXPECT_FALSE(form.redoAction->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Generation >= generation + 3; }));
    form.startButton->setFocus(Qt::TabFocusReason);
    CtrlZ();
    form.undoAction->trigger();
    EXPECT_TRUE(form.runTimer->Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Generation >= generation + 6; }));
    Click(form.startButton);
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
    Click(form.clearButton);  // the label shows the number
    for (const auto& [c, r] : {std::pair{5, 5}, {20, 13}, {30, 20}}) {
        ClickCell(c, r, Qt::LeftButton);
    }
    form.delayScrollBar->setValue(1);
    const Screen start = Shown(form);
    BoxSeen warning;
    ModalScript boxes({[&](QWidget* modal) {
        EXPECT_FALSE(form.undoAction->isEnabled());
        AnswerMessageBox (&warning)(modal);
    }});
    Click(form.startButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning.shown && !form.runTimer->Enabled(); }));
    boxes.ExpectAllAnswered();
    EXPECT_TRUE(form.openAction->isEnabled());
    EXPECT_TRUE(form.undoAction->isEnabled());
    EXPECT_EQ(form.generationLabel->text(), "Поколение: 2");
    form.undoAction->trigger();
    EXPECT_EQ(Shown(form), start);
    EXPECT_EQ(said.Last(form), "Отменено: запуск");
}

// A step that changes nothing makes no step, and neither does a click on a cell already in its
// state; the delay alone is no step either.
TEST_F(Undo, WhatChangesNothingMakesNoStep) {
    BoxSeen warning;
    ModalScript boxes({AnswerMessageBox(&warning)});
    Click(form.stepButton);  // the empty board: the warning
    EXPECT_TRUE(warning.shown);
    ClickCell(7, 7, Qt::RightButton);
    Click(form.clearButton);  // generation 1 back to 0: a step
    EXPECT_EQ(form.UndoHistory().UndoCount(), 1u);
    ClickCell(7, 7, Qt::LeftButton);
    ClickCell(7, 7, Qt::LeftButton);
    form.delayScrollBar->setValue(900);
    EXPECT_EQ(form.UndoHistory().UndoCount(), 2u);
    form.undoAction->trigger();
    EXPECT_EQ(Cells[7][7], 0);
    EXPECT_EQ(form.delayScrollBar->value(), 900);
    form.undoAction->trigger();
    EXPECT_EQ(form.generationLabel->text(), "Поколение: 1");
    boxes.ExpectAllAnswered();
}

// Undone, an open puts back the delay it replaced (scroll bar, box and timer), the rules in their
// selectors and the board, and keeps the generation number; a new step clears what was undone.
TEST_F(Undo, AnUndoneOpenPutsBackTheDelay) {
    QTemporaryDir folder;
    Click(form.randomButton);
    form.delayScrollBar->setValue(333);
    const Screen before = Shown(form);
    form.OpenFileArgument(QString::fromStdString(PositionFile(folder)));
    const Screen opened = Shown(form);
    EXPECT_EQ(opened.scrollBar, 750);
    EXPECT_EQ(opened.label, before.label);
    form.delayScrollBar->setValue(20);
    form.undoAction->trigger();
    EXPECT_EQ(Shown(form), before);
    form.redoAction->trigger();
    EXPECT_EQ(Shown(form), opened);
    form.undoAction->trigger();
    // Once the open's pause of the field's edits is over, an edit clears what could be redone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.field->Gate().Paused(); }));
    // The button that changes the cell, whatever the random board made of it.
    ClickCell(1, 1, Cells[1][1] != 0 ? Qt::RightButton : Qt::LeftButton);
    EXPECT_FALSE(form.redoAction->isEnabled());
}

}  // namespace
}  // namespace hexlife

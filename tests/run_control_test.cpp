// Run control on the real main window: the idle and running states of the controls, step,
// clear and random with the generation label, runs that stop by themselves with the warning,
// the timer's first tick and its restart on a new delay, the delay scroll bar, the rule
// selectors and a generation counter that goes past 32 bits.
#include <gtest/gtest.h>

#include <QAction>
#include <QBackingStore>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/board.h"
#include "platform/controls/fittinglabel.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/fieldinput.h"
#include "platform/field/imagecanvas.h"
#include "platform/system/timer.h"
#include "tests/widget_helpers.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::AnswerMessageBox;
using test::BoxSeen;
using test::ModalScript;
using test::ProgramWindows;

const QString StoppedText =
    QStringLiteral("На поле перестали происходить изменения. Процесс остановлен.");

// Every computed cell has no live neighbour and is born, then every one has some and dies:
// a board that never settles, for runs that must not stop by themselves.
constexpr std::int32_t BlinkingRules[RuleCount] = {RuleBirth, RuleDeath, RuleDeath, RuleDeath,
                                                   RuleDeath, RuleDeath, RuleDeath};

long long Ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// What the state table covers, plus the controls that stay usable in both states.
struct Controls {
    QString startCaption;
    bool step = false;
    bool clear = false;
    bool random = false;
    bool field = false;
    std::array<bool, RuleCount> ruleBoxes{};
    bool open = false;
    bool save = false;
    bool scrollBar = false;
    bool helpMenu = false;
    bool exit = false;
    friend bool operator==(const Controls&, const Controls&) = default;
};

void PrintTo(const Controls& c, std::ostream* os) {
    *os << "{start \"" << c.startCaption.toStdString() << "\", step " << c.step << ", clear "
        << c.clear << ", random " << c.random << ", field " << c.field << ", rule boxes";
    for (const bool b : c.ruleBoxes) *os << ' ' << b;
    *os << ", open " << c.open << ", save " << c.save << ", scroll bar " << c.scrollBar
        << ", help menu " << c.helpMenu << ", exit " << c.exit << "}";
}

Controls ReadControls(MainWindow& form) {
    Controls c;
    c.startCaption = form.startButton->text();
    c.step = form.stepButton->isEnabled();
    c.clear = form.clearButton->isEnabled();
    c.random = form.randomButton->isEnabled();
    c.field = form.field->Gate().TakesNewEdits();
    const auto boxes = form.ruleSelectors;
    for (std::size_t k = 0; k < boxes.size(); ++k) c.ruleBoxes[k] = boxes[k]->isEnabled();
    c.open = form.openAction->isEnabled();
    c.save = form.saveAction->isEnabled();
    c.scrollBar = form.delayScrollBar->isEnabled();
    c.helpMenu = form.helpMenu->menuAction()->isEnabled() && form.helpAction->isEnabled() &&
                 form.aboutAction->isEnabled();
    c.exit = form.exitAction->isEnabled() && form.fileMenu->menuAction()->isEnabled();
    return c;
}

Controls StateControls(bool running) {
    Controls c;
    c.startCaption = running ? QStringLiteral("&Стоп") : QStringLiteral("&Старт");
    c.step = c.clear = c.random = c.field = !running;
    c.ruleBoxes.fill(!running);
    c.open = c.save = !running;
    c.scrollBar = c.helpMenu = c.exit = true;
    return c;
}
const Controls Idle = StateControls(false);
const Controls Running = StateControls(true);

std::vector<std::uint8_t> Plane() { return {&Cells[0][0], &Cells[0][0] + PlaneSize * PlaneSize}; }

QPoint CellCentre(std::int32_t column, std::int32_t row) {
    return {15 * column + 12, 20 * row + (column % 2 == 0 ? 12 : 2)};
}

// True when every visible cell on the field shows the colour of its state in Cells.
bool PictureShowsCells(MainWindow& form) {
    const QImage& image = form.field->Image();
    const QColor dead = DeadColour(form);
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (!IsVisibleCell(c, r)) continue;
            const QPoint p = form.field->ImagePixel(CellCentre(c, r));
            const QColor want = Cells[c][r] != 0 ? ToQColor(clGreen) : dead;
            if (image.pixelColor(p) != want) return false;
        }
    }
    return true;
}

void ExpectStoppedWarning(const BoxSeen& box) {
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.text, StoppedText);
    EXPECT_EQ(box.caption, QStringLiteral("Warning"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.buttonCount, 1);
}

// The program as it was while the warning was open.
struct WarningSeen {
    BoxSeen box;
    Clock::time_point at;
    Controls controls;
    bool timer1 = true;
    QString label;
    std::uint64_t generation = 0;
    bool pictureShowsCells = false;
    std::uint64_t generationWhenClosed = 0;
};

// Records the warning and the program around it, keeps the box open for `hold`, then presses OK.
ModalScript::Step AnswerWarning(MainWindow& form, WarningSeen* seen,
                                std::chrono::milliseconds hold = 0ms) {
    return [&form, seen, hold](QWidget* modal) {
        seen->at = Clock::now();
        seen->controls = ReadControls(form);
        seen->timer1 = form.runTimer->Enabled();
        seen->label = form.generationLabel->text();
        seen->generation = Generation;
        seen->pictureShowsCells = PictureShowsCells(form);
        auto answer = [modal, seen] {
            seen->generationWhenClosed = Generation;
            const ModalScript::Step pressOk = AnswerMessageBox(&seen->box);
            pressOk(modal);
        };
        if (hold > 0ms) {
            QTimer::singleShot(hold, modal, answer);
        } else {
            answer();
        }
    };
}

class RunControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Note the time of every tick before the program's own handler does all the work.
        QObject::disconnect(form.runTimer, &Timer::Tick, &form, nullptr);
        QObject::connect(form.runTimer, &Timer::Tick, &form, [this] {
            ticks.push_back(Clock::now());
            form.RunTick();
        });
    }

    void TearDown() override { form.runTimer->SetEnabled(false); }

    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    bool WaitForTicks(std::size_t count, std::chrono::milliseconds timeout) {
        return QTest::qWaitFor([&] { return ticks.size() >= count; },
                               static_cast<int>(timeout.count()));
    }
    bool WaitForAnswers(const ModalScript& script, std::size_t count,
                        std::chrono::milliseconds timeout) {
        return QTest::qWaitFor(
            [&] {
                return script.Answered() >= count && QApplication::activeModalWidget() == nullptr;
            },
            static_cast<int>(timeout.count()));
    }

    void SetDelay(int milliseconds) {
        form.delayScrollBar->setValue(milliseconds);
        ASSERT_EQ(form.runTimer->Interval(), milliseconds);
    }

    // Sets the delay and presses "&Старт" on the idle board; returns when it was pressed.
    Clock::time_point StartRun(int delay) {
        SetDelay(delay);
        EXPECT_EQ(ReadControls(form), Idle) << "a run starts from the idle state";
        const Clock::time_point pressed = Clock::now();
        Click(form.startButton);
        EXPECT_TRUE(form.runTimer->Enabled());
        return pressed;
    }

    // A run on a board that never settles, so that it never stops by itself.
    void StartEndlessRun(int delay) {
        std::copy(std::begin(BlinkingRules), std::end(BlinkingRules), std::begin(Rules));
        StartRun(delay);
    }

    ProgramWindows windows;
    MainWindow& form = *windows.form1;
    std::vector<Clock::time_point> ticks;
};

TEST_F(RunControlTest, StartAndStopSwitchTheControlsAndKeepTheBoard) {
    ModalScript noBox({});
    EXPECT_EQ(ReadControls(form), Idle);
    EXPECT_FALSE(form.runTimer->Enabled());

    RandomFill(12345);
    Generation = 5;
    form.ShowGeneration();
    form.field->ShowBoard();
    const auto board = Plane();
    auto expectKept = [&] {
        EXPECT_EQ(Plane(), board);
        EXPECT_EQ(Generation, 5u);
        EXPECT_EQ(form.generationLabel->text(), QStringLiteral("Поколение: 5"));
    };

    StartRun(2000);
    EXPECT_EQ(ReadControls(form), Running);
    EXPECT_TRUE(form.runTimer->Enabled());
    expectKept();

    // The disabled buttons do nothing; help and the delay stay usable.
    Click(form.stepButton);
    Click(form.clearButton);
    Click(form.randomButton);
    expectKept();
    form.helpAction->trigger();
    EXPECT_TRUE(windows.form2->isVisible());
    form.delayScrollBar->setFocus();
    QTest::keyClick(form.delayScrollBar, Qt::Key_Up);
    EXPECT_EQ(form.delayBox->text(), QStringLiteral("1999"));
    EXPECT_EQ(form.runTimer->Interval(), 1999);
    EXPECT_TRUE(form.runTimer->Enabled());

    Click(form.startButton);
    EXPECT_EQ(ReadControls(form), Idle);
    EXPECT_FALSE(form.runTimer->Enabled());
    expectKept();
    EXPECT_TRUE(ticks.empty());
}

// "&Старт" and the menu "&Справка" share the accelerator С; the button's comes first, from
// whichever control has the focus, and the key is not typed into a rule selector.
TEST_F(RunControlTest, AltEsStartsAndStopsTheRunFromAnyControl) {
    ModalScript noBox({});
    SetDelay(2000);
    const auto altEs = [this](QWidget* focus) {
        form.activateWindow();
        focus->setFocus();
        QTest::sendKeyEvent(QTest::Click, focus, static_cast<Qt::Key>(u'С'), QStringLiteral("с"),
                            Qt::AltModifier);
    };
    QLineEdit* const lineEdit = form.ruleSelectors[3]->lineEdit();
    const QString text = lineEdit->text();

    altEs(lineEdit);
    EXPECT_EQ(ReadControls(form), Running);
    EXPECT_TRUE(form.runTimer->Enabled());
    EXPECT_EQ(lineEdit->text(), text);
    EXPECT_FALSE(form.helpMenu->isVisible());

    altEs(form.delayScrollBar);
    EXPECT_EQ(ReadControls(form), Idle);
    EXPECT_FALSE(form.runTimer->Enabled());

    altEs(form.clearButton);
    EXPECT_EQ(ReadControls(form), Running);
    altEs(lineEdit);
    EXPECT_EQ(ReadControls(form), Idle);
    EXPECT_EQ(lineEdit->text(), text);
    EXPECT_EQ(form.ruleSelectors[3]->ItemIndex(), DefaultRules[3]);
    EXPECT_TRUE(ticks.empty());
}

TEST_F(RunControlTest, CreatingTheWindowReadsTheSelectorsIntoTheRules) {
    std::fill(std::begin(Rules), std::end(Rules), 7);
    MainWindow another;
    EXPECT_EQ(std::vector<std::int32_t>(std::begin(Rules), std::end(Rules)),
              std::vector<std::int32_t>(std::begin(DefaultRules), std::end(DefaultRules)));
}

TEST_F(RunControlTest, StepCountsEveryGenerationAndWarnsWhenNothingChanged) {
    Cells[10][10] = 1;  // alone, it dies by the default rules
    form.field->ShowBoard();
    {
        ModalScript noBox({});
        Click(form.stepButton);
        noBox.ExpectAllAnswered();
    }
    EXPECT_EQ(Generation, 1u);
    EXPECT_EQ(form.generationLabel->text(), QStringLiteral("Поколение: 1"));
    EXPECT_EQ(Cells[10][10], 0);
    EXPECT_TRUE(PictureShowsCells(form));
    EXPECT_EQ(ReadControls(form), Idle);

    // The empty board changes no more: every further step counts, and warns.
    for (std::uint64_t generation : {2u, 3u}) {
        WarningSeen seen;
        ModalScript script({AnswerWarning(form, &seen)});
        Click(form.stepButton);
        script.ExpectAllAnswered();
        ExpectStoppedWarning(seen.box);
        const QString label = QStringLiteral("Поколение: %1").arg(generation);
        EXPECT_EQ(seen.label, label) << "the label shows the generation before the box opens";
        EXPECT_EQ(seen.controls, Idle);
        EXPECT_FALSE(seen.timer1);
        EXPECT_EQ(Generation, generation);
        EXPECT_EQ(form.generationLabel->text(), label);
        EXPECT_EQ(ReadControls(form), Idle);
        EXPECT_FALSE(form.runTimer->Enabled());
    }
    EXPECT_TRUE(ticks.empty());
}

TEST_F(RunControlTest, ClearAndRandomStartTheCountAgain) {
    struct Case {
        const char* what;
        QPushButton* MainWindow::*button;
    };
    for (const Case& test :
         {Case{"clear", &MainWindow::clearButton}, Case{"random", &MainWindow::randomButton}}) {
        SCOPED_TRACE(test.what);
        ModalScript noBox({});
        RandomFill(7);
        Cells[5][RowCount] = 1;  // a live cell in the hidden row under the board
        Generation = 41;
        form.ShowGeneration();
        form.field->ShowBoard();
        const auto before = Plane();

        Click(form.*test.button);
        EXPECT_EQ(Generation, 0u);
        EXPECT_EQ(form.generationLabel->text(), QStringLiteral("Поколение: 0"));
        EXPECT_TRUE(PictureShowsCells(form));
        int live = 0;
        for (std::int32_t c = 0; c <= ColumnCount; ++c) {
            for (std::int32_t r = 0; r < RowCountWithHidden; ++r) live += Cells[c][r];
        }
        if (test.button == &MainWindow::clearButton) {
            EXPECT_EQ(live, 0);
        } else {
            EXPECT_NE(Plane(), before);
            EXPECT_GT(live, 40 * 28 / 10);
            EXPECT_LT(live, 40 * 28 * 3 / 10);
        }
        EXPECT_EQ(ReadControls(form), Idle);
        noBox.ExpectAllAnswered();
    }
}

TEST_F(RunControlTest, FirstGenerationComesOneDelayAfterStart) {
    ASSERT_EQ(form.runTimer->Interval(), 200);
    WarningSeen seen;
    ModalScript script({AnswerWarning(form, &seen)});
    const Clock::time_point start = StartRun(200);
    EXPECT_EQ(form.generationLabel->text(), QStringLiteral("Поколение: "));
    EXPECT_EQ(Generation, 0u);

    ASSERT_TRUE(WaitForAnswers(script, 1, 2000ms)) << "no generation within 2 s of a 200 ms delay";
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_GE(Ms(ticks[0] - start), 100) << "the first tick came at once, not one delay later";
    ExpectStoppedWarning(seen.box);
    EXPECT_EQ(seen.generation, 1u);
    EXPECT_EQ(seen.label, QStringLiteral("Поколение: 1"));
    EXPECT_EQ(ReadControls(form), Idle);
    EXPECT_FALSE(form.runTimer->Enabled());
}

TEST_F(RunControlTest, RunStopsByItselfWithTheWarning) {
    Cells[20][13] = 1;  // dies in the first generation; the second changes nothing
    form.field->ShowBoard();
    WarningSeen seen;
    // Held open for ten delays: no tick may come while the box is shown.
    ModalScript script({AnswerWarning(form, &seen, 100ms)});
    StartRun(10);
    ASSERT_TRUE(WaitForAnswers(script, 1, 5000ms));

    ExpectStoppedWarning(seen.box);
    EXPECT_EQ(seen.controls, Running)
        << "the controls stay in the running state while the box is open";
    EXPECT_FALSE(seen.timer1);
    EXPECT_EQ(seen.generation, 2u);
    EXPECT_EQ(seen.label, QStringLiteral("Поколение: 2"));
    EXPECT_TRUE(seen.pictureShowsCells) << "the board is drawn before the box opens";
    EXPECT_EQ(seen.generationWhenClosed, 2u);

    QTest::qWait(50);
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_EQ(Generation, 2u);
    EXPECT_EQ(ReadControls(form), Idle);
    EXPECT_FALSE(form.runTimer->Enabled());
}

// At 1 ms the ticks come eight a wake-up: the one whose generation changes nothing still ends
// the run there, with the warning over that generation, and none of the batch's later ticks
// makes another generation.
TEST_F(RunControlTest, AtOneMillisecondTheRunStopsAtTheGenerationThatChangedNothing) {
    Cells[20][13] = 1;
    Cells[5][5] = 1;
    form.field->ShowBoard();
    WarningSeen seen;
    ModalScript script({AnswerWarning(form, &seen, 20ms)});
    StartRun(1);
    ASSERT_TRUE(WaitForAnswers(script, 1, 5000ms));
    EXPECT_EQ(seen.generation, 2u);
    EXPECT_EQ(seen.label, QStringLiteral("Поколение: 2"));
    EXPECT_TRUE(seen.pictureShowsCells) << "the board is drawn before the box opens";
    QTest::qWait(30);
    EXPECT_EQ(ticks.size(), 2u) << "the batch went on after the run stopped";
    EXPECT_EQ(Generation, 2u);
    EXPECT_EQ(ReadControls(form), Idle);
}

// Counts the field's repaints and, between two of them, how often the cells held back were drawn.
class FramesOfTheField : public QObject {
  public:
    explicit FramesOfTheField(CanvasWidget* field) {
        field->installEventFilter(this);
        connect(field, &CanvasWidget::PendingDrawn, this, [this] {
            ++drawings;
            ++sinceRepaint;
            mostBetweenRepaints = std::max(mostBetweenRepaints, sinceRepaint);
        });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++repaints;
            sinceRepaint = 0;
        }
        return false;
    }
    int repaints = 0;
    int drawings = 0;
    int sinceRepaint = 0;
    int mostBetweenRepaints = 0;
};

// Each frame draws a changed cell once: at a 1 ms run, many generations to a frame, the cells
// held back are drawn at most once between two repaints of the field, just before the repaint.
TEST_F(RunControlTest, AtOneMillisecondTheHeldBackCellsAreDrawnOncePerRepaint) {
    RandomFill(1);
    form.field->ShowBoard();
    QTest::qWait(50);
    FramesOfTheField frames(form.field);
    StartEndlessRun(1);
    ASSERT_TRUE(WaitForTicks(300, 20000ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.repaints >= 10; }, 20000));
    Click(form.startButton);
    EXPECT_GT(frames.drawings, 0);
    EXPECT_EQ(frames.mostBetweenRepaints, 1)
        << frames.drawings << " drawings of held-back cells for " << frames.repaints << " repaints";
    EXPECT_LE(frames.drawings, frames.repaints + 1);
}

// Whether the window's backing store, the picture handed to the window system, shows every
// visible cell in the colour of its state.
bool ScreenShowsCells(MainWindow& form) {
    QPaintDevice* device = form.backingStore()->paintDevice();
    if (device->devType() != QInternal::Image) return false;
    const QImage& shown = *static_cast<QImage*>(device);
    const double ratio = form.field->Ratio();
    const QPoint origin = form.field->mapTo(&form, QPoint(0, 0));
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (!IsVisibleCell(c, r)) continue;
            const QPoint at = origin + CellCentre(c, r);
            const QPoint p(static_cast<int>(ToBuffer(at.x(), ratio)),
                           static_cast<int>(ToBuffer(at.y(), ratio)));
            const QColor want = Cells[c][r] != 0 ? ToQColor(clGreen) : DeadColour(form);
            if (shown.pixelColor(p) != want) return false;
        }
    }
    return true;
}

// Notes, when a message box is shown, whether the main window's screen shows the board.
class ScreenAtBox : public QObject {
  public:
    explicit ScreenAtBox(MainWindow& form) : form_(form) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr) {
            shown.push_back(ScreenShowsCells(form_));
        }
        return false;
    }
    std::vector<bool> shown;

  private:
    MainWindow& form_;
};

TEST_F(RunControlTest, TheLastGenerationIsOnTheScreenWhenTheWarningOpens) {
    // The window's updates wait for the display's next frame; the box must not open over an
    // older picture. Here the last change is still waiting (no event ran since) when the step
    // that changes nothing opens the box.
    std::fill(std::begin(Rules), std::end(Rules), RuleKeep);
    QTest::qWait(50);
    ASSERT_TRUE(ScreenShowsCells(form));
    ScreenAtBox screen(form);
    BoxSeen seen;
    ModalScript script({AnswerMessageBox(&seen)});
    Cells[20][13] = 1;
    test::DrawFieldCell(form, 20, 13);
    form.Step();
    EXPECT_TRUE(seen.shown);
    ASSERT_EQ(screen.shown.size(), 1u);
    EXPECT_TRUE(screen.shown[0]) << "the box opened over an older picture";
}

TEST_F(RunControlTest, StartRightAfterAnAutomaticStopWarnsAgainOneDelayLater) {
    WarningSeen first;
    WarningSeen second;
    ModalScript script({AnswerWarning(form, &first), AnswerWarning(form, &second)});
    StartRun(20);
    ASSERT_TRUE(WaitForAnswers(script, 1, 5000ms));
    ExpectStoppedWarning(first.box);
    EXPECT_EQ(first.generation, 1u);
    ASSERT_EQ(ReadControls(form), Idle);

    const Clock::time_point again = StartRun(20);
    EXPECT_EQ(ReadControls(form), Running);
    ASSERT_TRUE(WaitForAnswers(script, 2, 5000ms));
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_GE(Ms(ticks[1] - again), 10);
    ExpectStoppedWarning(second.box);
    EXPECT_EQ(second.generation, 2u);
    EXPECT_EQ(second.label, QStringLiteral("Поколение: 2"));
    EXPECT_EQ(second.controls, Running);
    EXPECT_EQ(ReadControls(form), Idle);
    script.ExpectAllAnswered();
}

TEST_F(RunControlTest, StopKeepsTheBoardAndTheCountGoesOnFromThere) {
    ModalScript noBox({});
    StartEndlessRun(20);
    ASSERT_TRUE(WaitForTicks(3, 5000ms));
    Click(form.startButton);
    ASSERT_EQ(ReadControls(form), Idle);
    const std::size_t ticked = ticks.size();
    const std::uint64_t generation = Generation;
    const auto board = Plane();
    EXPECT_EQ(generation, ticked);
    EXPECT_EQ(form.generationLabel->text(), QStringLiteral("Поколение: %1").arg(generation));

    QTest::qWait(100);
    EXPECT_EQ(ticks.size(), ticked);
    EXPECT_EQ(Generation, generation);
    EXPECT_EQ(Plane(), board);
    EXPECT_TRUE(PictureShowsCells(form));

    StartRun(20);
    ASSERT_TRUE(WaitForTicks(ticked + 1, 5000ms));
    Click(form.startButton);
    EXPECT_EQ(Generation, generation + (ticks.size() - ticked));
    EXPECT_EQ(form.generationLabel->text(), QStringLiteral("Поколение: %1").arg(Generation));
    noBox.ExpectAllAnswered();
}

TEST_F(RunControlTest, ScrollBarKeepsTheDelayWithinBounds) {
    struct Case {
        int set;
        int delay;
    };
    const Case cases[] = {{137, 137},   {0, 1},       {-5, 1},        {1, 1},
                          {2000, 2000}, {2001, 2000}, {100000, 2000}, {200, 200}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.set);
        form.delayScrollBar->setValue(test.set);
        EXPECT_EQ(form.delayScrollBar->value(), test.delay);
        EXPECT_EQ(form.delayBox->text(), QString::number(test.delay));
        EXPECT_EQ(form.runTimer->Interval(), test.delay);
    }
}

TEST_F(RunControlTest, ScrollBarFollowsTheKeyboard) {
    struct Case {
        Qt::Key key;
        int delay;
    };
    const Case cases[] = {{Qt::Key_Down, 201},     {Qt::Key_Up, 200},     {Qt::Key_Up, 199},
                          {Qt::Key_PageDown, 200}, {Qt::Key_PageUp, 199}, {Qt::Key_Home, 1},
                          {Qt::Key_Up, 1},         {Qt::Key_End, 2000},   {Qt::Key_Down, 2000},
                          {Qt::Key_Left, 1999},    {Qt::Key_Left, 1998},  {Qt::Key_Right, 1999}};
    form.delayScrollBar->setFocus();
    for (const Case& test : cases) {
        SCOPED_TRACE(QKeySequence(test.key).toString().toStdString());
        QTest::keyClick(form.delayScrollBar, test.key);
        EXPECT_EQ(form.delayScrollBar->value(), test.delay);
        EXPECT_EQ(form.delayBox->text(), QString::number(test.delay));
        EXPECT_EQ(form.runTimer->Interval(), test.delay);
    }
}

// A new delay while running restarts the wait: the next generation comes one new delay after
// the change, whatever was left of the old one.
TEST_F(RunControlTest, NewDelayWhileRunningRestartsTheWait) {
    struct Case {
        int before;
        int after;
        std::chrono::milliseconds changeAt;
    };
    // 600 -> 2000: without a restart the tick would come about 550 ms after the change.
    // 2000 -> 50: without a restart it would come about 1900 ms after the change.
    const Case cases[] = {{600, 2000, 50ms}, {2000, 50, 100ms}};
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.before) + " -> " + std::to_string(test.after));
        ticks.clear();
        Generation = 0;
        WarningSeen seen;
        ModalScript script({AnswerWarning(form, &seen)});
        StartRun(test.before);
        QTest::qWait(static_cast<int>(test.changeAt.count()));
        ASSERT_TRUE(ticks.empty()) << "the test stalled past the first delay";
        const Clock::time_point change = Clock::now();
        form.delayScrollBar->setValue(test.after);
        EXPECT_EQ(form.delayBox->text(), QString::number(test.after));
        EXPECT_EQ(form.runTimer->Interval(), test.after);
        EXPECT_TRUE(form.runTimer->Enabled());

        ASSERT_TRUE(WaitForAnswers(script, 1, std::max(5 * test.after, 1000) * 1ms));
        ASSERT_EQ(ticks.size(), 1u);
        EXPECT_GE(Ms(ticks[0] - change), test.after / 2);
        EXPECT_LT(Ms(ticks[0] - change), std::max(5 * test.after, 1000));
        ExpectStoppedWarning(seen.box);
        EXPECT_EQ(ReadControls(form), Idle);
    }
}

TEST_F(RunControlTest, NewDelayWhileRunningChangesThePace) {
    ModalScript noBox({});
    StartEndlessRun(20);
    ASSERT_TRUE(WaitForTicks(6, 5000ms));
    EXPECT_GE(Ms(ticks[5] - ticks[0]), 5 * 20 / 2);

    const Clock::time_point change = Clock::now();
    const std::size_t before = ticks.size();
    form.delayScrollBar->setValue(300);
    EXPECT_EQ(form.delayBox->text(), QStringLiteral("300"));
    ASSERT_TRUE(WaitForTicks(before + 2, 5000ms));
    EXPECT_GE(Ms(ticks[before] - change), 150);
    EXPECT_GE(Ms(ticks[before + 1] - ticks[before]), 150);
    Click(form.startButton);
    EXPECT_EQ(Generation, ticks.size());
    noBox.ExpectAllAnswered();
}

TEST_F(RunControlTest, GenerationGoesPastThirtyTwoBits) {
    struct Case {
        std::uint64_t before;
        const char* label;
    };
    const Case cases[] = {{4294967295u, "Поколение: 4294967296"},
                          {18446744073709551614u, "Поколение: 18446744073709551615"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        Generation = test.before;
        WarningSeen seen;
        ModalScript script({AnswerWarning(form, &seen)});
        Click(form.stepButton);
        script.ExpectAllAnswered();
        EXPECT_EQ(Generation, test.before + 1);
        EXPECT_EQ(seen.label, QString::fromUtf8(test.label));
        EXPECT_EQ(form.generationLabel->text(), QString::fromUtf8(test.label));
    }
}

// ---- Rule selectors ----

std::vector<std::int32_t> RuleTable() { return {std::begin(Rules), std::end(Rules)}; }

// Types into a selector's text part, one key per character (Cyrillic included).
void Type(RuleSelector* box, const QString& text) {
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Click, box->lineEdit(), Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
    }
}

std::vector<std::int32_t> ShownRules(MainWindow& form) {
    std::vector<std::int32_t> shown;
    for (RuleSelector* box : form.ruleSelectors) shown.push_back(box->currentIndex());
    return shown;
}

TEST_F(RunControlTest, RuleSelectionFromCodeReportsNothing) {
    std::fill(std::begin(Rules), std::end(Rules), 7);
    const std::vector<std::int32_t> junk(RuleCount, 7);

    form.ruleSelectors[2]->SetItemIndex(2);
    EXPECT_EQ(RuleTable(), junk);
    EXPECT_EQ(form.ruleSelectors[2]->ItemIndex(), 2);
    EXPECT_EQ(form.ruleSelectors[2]->currentText(), QStringLiteral("Рождение"));

    form.ruleSelectors[3]->SetItemIndex(3);  // no such item: none selected
    EXPECT_EQ(RuleTable(), junk);
    EXPECT_EQ(form.ruleSelectors[3]->ItemIndex(), -1);
    EXPECT_EQ(form.ruleSelectors[3]->currentIndex(), -1);

    form.ruleSelectors[4]->setCurrentIndex(0);
    EXPECT_EQ(RuleTable(), junk);
    EXPECT_EQ(form.ruleSelectors[4]->ItemIndex(), 0) << "the selector reads what it shows";
}

TEST_F(RunControlTest, TypingInARuleSelectorLeavesNoItemSelected) {
    Rules[5] = 7;
    Type(form.ruleSelectors[1], QStringLiteral("ab"));
    EXPECT_EQ(form.ruleSelectors[1]->ItemIndex(), -1);
    EXPECT_EQ(RuleTable(), (std::vector<std::int32_t>{1, -1, 0, 2, 2, 1, 1}))
        << "typing re-reads all seven selectors";

    // Even the exact text of an item is typed text, not a choice.
    form.ruleSelectors[5]->lineEdit()->selectAll();
    Type(form.ruleSelectors[5], QStringLiteral("Рождение"));
    EXPECT_EQ(form.ruleSelectors[5]->currentText(), QStringLiteral("Рождение"));
    EXPECT_EQ(form.ruleSelectors[5]->ItemIndex(), -1);
    EXPECT_EQ(Rules[5], -1);
    EXPECT_EQ(Rules[1], -1);
}

// Clicks an item in the selector's own drop-down list.
void ChooseInPopup(RuleSelector* box, int index) {
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
    const QRect item = view->visualRect(view->model()->index(index, 0));
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 2000));
}

void ChooseWithKeyboard(RuleSelector* box, int index) {
    box->setFocus();
    while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
}

TEST_F(RunControlTest, ChoosingAnItemReReadsAllSevenRules) {
    struct Case {
        const char* way;
        std::function<void(RuleSelector*, int)> choose;
    };
    const Case cases[] = {{"drop-down list", ChooseInPopup}, {"keyboard", ChooseWithKeyboard}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.way);
        const auto boxes = form.ruleSelectors;
        for (int k = 0; k < RuleCount; ++k) boxes[k]->SetItemIndex(DefaultRules[k]);
        std::copy(std::begin(DefaultRules), std::end(DefaultRules), std::begin(Rules));
        Type(form.ruleSelectors[3], QStringLiteral("x"));  // reads -1
        Rules[5] = 7;                                      // changed behind the selectors' back
        form.ruleSelectors[6]->setCurrentIndex(2);         // from code: reports nothing
        ASSERT_EQ(RuleTable(), (std::vector<std::int32_t>{1, 1, 0, -1, 2, 7, 1}));

        test.choose(form.ruleSelectors[0], 2);
        EXPECT_EQ(form.ruleSelectors[0]->ItemIndex(), 2);
        EXPECT_EQ(form.ruleSelectors[0]->currentText(), QStringLiteral("Рождение"));
        EXPECT_EQ(RuleTable(), (std::vector<std::int32_t>{2, 1, 0, -1, 2, 1, 2}));

        // Choosing an item in the selector typed in gives it an item again.
        test.choose(form.ruleSelectors[3], 0);
        EXPECT_EQ(form.ruleSelectors[3]->ItemIndex(), 0);
        EXPECT_EQ(RuleTable(), (std::vector<std::int32_t>{2, 1, 0, 0, 2, 1, 2}));
        EXPECT_EQ(RuleTable(), ShownRules(form));
    }
}

}  // namespace
}  // namespace hexlife

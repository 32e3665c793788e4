// Editing the board with the mouse on the real main window, through the window system's own
// mouse events with the pointer really placed (picking reads the pointer, not the event): the
// cell picked at the edge cases of the picking areas, release and drag with each button and
// with several held, the pause of mouse input, the field during a run, fast drags whose
// far-apart positions must still paint the whole line, a drag cut off by the open dialog, and
// the mouse as the field gets it: a left drag goes on into a run, a right or middle press holds
// nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/fieldinput.h"
#include "platform/field/imagecanvas.h"
#include "platform/system/timer.h"
#include "tests/field_cases.h"
#include "tests/widget_helpers.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

// The cell under the pointer now, as the field picks it: the pointer mapped into the field.
void LocateCell(MainWindow& form, std::int32_t& column, std::int32_t& row, bool& outside) {
    const QPoint pointer = form.field->mapFromGlobal(QCursor::pos());
    const LocatedCell cell = CellAtPoint(pointer.x(), pointer.y());
    column = cell.column;
    row = cell.row;
    outside = cell.outside;
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::AnswerFileDialog;
using test::DialogSeen;
using test::ModalScript;
using test::ProgramWindows;

using Cell = std::pair<std::int32_t, std::int32_t>;  // column, row

QPoint CellCentre(std::int32_t column, std::int32_t row) {
    return {15 * column + 12, 20 * row + (column % 2 == 0 ? 12 : 2)};
}
QPoint CellCentre(Cell cell) { return CellCentre(cell.first, cell.second); }

std::string Describe(QPoint p) {
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}
std::string Describe(Cell c) {
    return "cell (" + std::to_string(c.first) + ", " + std::to_string(c.second) + ")";
}

std::vector<std::uint8_t> Plane() { return {&Cells[0][0], &Cells[0][0] + PlaneSize * PlaneSize}; }

// Every cell the program may hold live, hidden ones included (column 39 only ever dies).
void FillBoard() {
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCountWithHidden; ++r) Cells[c][r] = 1;
    }
}

// The cells that differ from `value`, among the visible ones.
std::set<Cell> CellsAt(std::uint8_t value) {
    std::set<Cell> cells;
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (IsVisibleCell(c, r) && Cells[c][r] == value) cells.insert({c, r});
        }
    }
    return cells;
}

// Drops the test library's note about events placed outside their window: a drag that leaves
// the window is meant to.
class QuietOutsideWindow {
  public:
    QuietOutsideWindow() { previous_ = qInstallMessageHandler(&Filter); }
    ~QuietOutsideWindow() { qInstallMessageHandler(previous_); }
    QuietOutsideWindow(const QuietOutsideWindow&) = delete;
    QuietOutsideWindow& operator=(const QuietOutsideWindow&) = delete;

  private:
    static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QLatin1String("occurs outside target window"))) return;
        if (previous_ != nullptr) previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

// Counts the mouse moves that reach the field.
class MoveCounter : public QObject {
  public:
    int moves = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) ++moves;
        return false;
    }
};

// The mouse as the window system delivers it: the pointer is placed on the screen first, then
// each event goes to the main window, which hands it to the widget under the pointer or to the
// one that holds the mouse since a press. Every move is one event, however far it goes.
class Mouse {
  public:
    explicit Mouse(MainWindow& form) : form_(form) {}
    ~Mouse() {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (QGuiApplication::mouseButtons().testFlag(button)) Release(button);
        }
    }
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Puts the pointer over a point of the field, without a move event.
    void Place(QPoint fieldPoint) {
        global_ = form_.field->mapToGlobal(fieldPoint);
        QCursor::setPos(global_);
        ASSERT_EQ(QCursor::pos(), global_)
            << "pointer not placed at field " << Describe(fieldPoint);
    }
    void MoveTo(QPoint fieldPoint) {
        Place(fieldPoint);
        QTest::mouseMove(Window(), Local());
    }
    void Press(Qt::MouseButton button) { QTest::mousePress(Window(), button, {}, Local()); }
    void Release(Qt::MouseButton button) { QTest::mouseRelease(Window(), button, {}, Local()); }
    void Click(Qt::MouseButton button) {
        Press(button);
        Release(button);
    }
    // A release whose event names another point than the one under the pointer.
    void ReleaseWithEventAt(Qt::MouseButton button, QPoint fieldPoint) {
        QTest::mouseRelease(Window(), button, {},
                            Window()->mapFromGlobal(form_.field->mapToGlobal(fieldPoint)));
    }

  private:
    QWindow* Window() const { return form_.windowHandle(); }
    QPoint Local() const { return Window()->mapFromGlobal(global_); }

    MainWindow& form_;
    QPoint global_;
    QuietOutsideWindow quiet_;
};

class MouseEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.field->Image();  // the picture exists from here on and is only drawn on
        form.field->installEventFilter(&counter);
    }

    QColor Pixel(QPoint fieldPoint) {
        return form.field->Image().pixelColor(form.field->ImagePixel(fieldPoint));
    }
    QColor StateColour(Cell cell) const {
        return Cells[cell.first][cell.second] != 0 ? ToQColor(clGreen) : DeadColour(form);
    }
    // Every visible cell shows the colour of its state: each write was drawn.
    void ExpectPictureShowsCells() {
        for (std::int32_t c = 0; c < ColumnCount; ++c) {
            for (std::int32_t r = 0; r < RowCount; ++r) {
                if (!IsVisibleCell(c, r)) continue;
                ASSERT_EQ(Pixel(CellCentre(c, r)), StateColour({c, r})) << Describe(Cell{c, r});
            }
        }
    }
    // Paints a cell in a colour no state has, so that a repaint shows.
    void Smudge(Cell cell) {
        const auto corners = CellPolygon(cell.first, cell.second);
        form.field->GetCanvas().SetBrushColor(Rgb{255, 0, 0});
        form.field->GetCanvas().Polygon(corners);
        ASSERT_EQ(Pixel(CellCentre(cell)), QColor(Qt::red));
    }

    ProgramWindows windows;
    MainWindow& form = *windows.form1;
    MoveCounter counter;
    Mouse mouse{form};  // released before the windows go
};

// ---- Picking ----

// The shared picking points that lie on the field, with the pointer really there.
TEST_F(MouseEditTest, PointerIsPickedAtTheEdgesOfTheCells) {
    std::int32_t onField = 0;
    for (const test::PickCase& test : test::PickCases) {
        const QPoint point{test.x, test.y};
        if (!form.field->rect().contains(point)) continue;
        ++onField;
        SCOPED_TRACE(std::string(test.what) + " at " + Describe(point));
        mouse.Place(point);

        std::int32_t column = -1000, row = -1000;
        bool outside = !test.outside;
        LocateCell(form, column, row, outside);
        EXPECT_EQ(outside, test.outside);
        EXPECT_EQ(column, test.column);
        EXPECT_EQ(row, test.row);

        // A left click on an empty board makes exactly the picked cell live, a right click on
        // a full one makes exactly it dead; outside, neither changes a thing.
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            ClearField();
            if (button == Qt::RightButton) FillBoard();
            form.field->ShowBoard();
            auto expected = Plane();
            if (!test.outside) {
                expected[test.column * PlaneSize + test.row] = button == Qt::LeftButton ? 1 : 0;
            }
            mouse.Click(button);
            EXPECT_EQ(Plane(), expected) << (button == Qt::LeftButton ? "left" : "right");
            if (!test.outside) {
                EXPECT_EQ(Pixel(CellCentre(test.column, test.row)),
                          StateColour({test.column, test.row}));
            }
        }
    }
    // All but the three far out of the window.
    EXPECT_EQ(onField, static_cast<std::int32_t>(std::size(test::PickCases)) - 3);
}

TEST_F(MouseEditTest, CellComesFromThePointerNotFromTheEvent) {
    const Cell pointer{6, 6};
    const Cell event{20, 20};
    mouse.MoveTo(CellCentre(pointer));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {},
                      form.windowHandle()->mapFromGlobal(QCursor::pos()));
    mouse.ReleaseWithEventAt(Qt::LeftButton, CellCentre(event));
    EXPECT_EQ(Cells[pointer.first][pointer.second], 1);
    EXPECT_EQ(Cells[event.first][event.second], 0);
}

// ---- Touch and stylus ----

// Mouse events that Qt makes up from touch or a stylus move no pointer (on Wayland the pointer
// stays where the last real mouse event left it; offscreen it stays where the test put it): the
// cells edited are those touched, wherever the pointer is.
TEST_F(MouseEditTest, TouchPaintsTheTouchedCellsWhereverThePointerIs) {
    QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    const Cell pointer{30, 20};
    const std::vector<Cell> path = {{4, 4}, {5, 5}, {6, 4}, {7, 5}, {7, 6}};
    const Cell tapped{12, 9};
    mouse.Place(CellCentre(pointer));

    // Around a touch Qt makes up moves of its own, with the button held: the tapped cell may
    // turn live when the finger comes down, as under a mouse that moved while pressed.
    QTest::touchEvent(&form, screen).press(0, CellCentre(tapped), form.field);
    QTest::touchEvent(&form, screen).release(0, CellCentre(tapped), form.field);
    EXPECT_EQ(CellsAt(1), (std::set<Cell>{tapped})) << "a tap sets the cell tapped, and only it";

    QTest::touchEvent(&form, screen).press(0, CellCentre(path.front()), form.field);
    for (std::size_t k = 1; k < path.size(); ++k) {
        QTest::touchEvent(&form, screen).move(0, CellCentre(path[k]), form.field);
    }
    QTest::touchEvent(&form, screen).release(0, CellCentre(path.back()), form.field);

    std::set<Cell> expected(path.begin(), path.end());
    expected.insert(tapped);
    EXPECT_EQ(CellsAt(1), expected) << "the finger's path is painted, the pointer's cell not";
    ExpectPictureShowsCells();
}

// A stylus paints with its tip (left) and kills with its barrel button (right), as a mouse does.
// Qt hands the field mouse events made up from the stylus's own; they are sent here as such.
TEST_F(MouseEditTest, StylusEditsTheCellsUnderItsTipWhereverThePointerIs) {
    const QPointingDevice stylus(
        QStringLiteral("test stylus"), 9001, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position, 1, 2);
    const auto send = [&](QEvent::Type type, Cell cell, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        const QPointF global = form.field->mapToGlobal(QPointF(CellCentre(cell)));
        QMouseEvent event(type, form.windowHandle()->mapFromGlobal(global), global, button, held,
                          Qt::NoModifier, &stylus);
        QCoreApplication::sendEvent(form.windowHandle(), &event);
    };
    const Cell pointer{30, 20};
    const Cell a{8, 8}, b{9, 9}, c{10, 8};
    mouse.Place(CellCentre(pointer));

    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(CellsAt(1), (std::set<Cell>{a, b})) << "the tip's path, not the pointer's cell";

    Cells[c.first][c.second] = 1;
    form.field->ShowBoard();
    send(QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, a, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, a, Qt::RightButton, Qt::NoButton);
    send(QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, c, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, c, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(CellsAt(1), (std::set<Cell>{b})) << "the barrel button kills what it touches";
    ExpectPictureShowsCells();
}

// ---- Release ----

TEST_F(MouseEditTest, ReleaseSetsTheCellUnderThePointer) {
    struct Case {
        Qt::MouseButton button;
        std::uint8_t before;
        std::uint8_t after;
        bool repainted;
    };
    const Case cases[] = {
        {Qt::LeftButton, 0, 1, true},    {Qt::LeftButton, 1, 1, true},
        {Qt::RightButton, 1, 0, true},   {Qt::RightButton, 0, 0, true},
        {Qt::MiddleButton, 0, 0, false}, {Qt::MiddleButton, 1, 1, false},
    };
    const Cell cell{9, 7};
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(test.button)) + " on a cell that was " +
                     std::to_string(test.before));
        ClearField();
        Cells[cell.first][cell.second] = test.before;
        form.field->ShowBoard();
        auto expected = Plane();
        expected[cell.first * PlaneSize + cell.second] = test.after;
        Smudge(cell);

        mouse.MoveTo(CellCentre(cell));
        mouse.Press(test.button);
        EXPECT_EQ(Cells[cell.first][cell.second], test.before) << "a press alone changes nothing";
        mouse.Release(test.button);
        EXPECT_EQ(Plane(), expected);
        EXPECT_EQ(Pixel(CellCentre(cell)), test.repainted ? StateColour(cell) : QColor(Qt::red))
            << "the cell is drawn after every write, and only then";
    }
}

// ---- Drag ----

enum class Effect { Live, Dead, None };

TEST_F(MouseEditTest, MoveWithButtonsHeldPaintsOnlyWithExactlyLeftOrRight) {
    struct Case {
        std::vector<Qt::MouseButton> held;
        Effect effect;
        const char* what;
    };
    const Case cases[] = {
        {{}, Effect::None, "no button"},
        {{Qt::LeftButton}, Effect::Live, "left"},
        {{Qt::RightButton}, Effect::Dead, "right"},
        {{Qt::LeftButton, Qt::RightButton}, Effect::None, "left and right"},
        {{Qt::RightButton, Qt::LeftButton}, Effect::None, "right and left"},
        {{Qt::MiddleButton}, Effect::None, "middle"},
        {{Qt::LeftButton, Qt::MiddleButton}, Effect::Live, "left and middle"},
        {{Qt::RightButton, Qt::MiddleButton}, Effect::Dead, "right and middle"},
    };
    const Cell from{10, 10};
    const Cell to{11, 11};  // a neighbour
    for (const Case& test : cases) {
        for (const std::uint8_t before : {0, 1}) {
            SCOPED_TRACE(std::string(test.what) + " over cells that were " +
                         std::to_string(before));
            ClearField();
            Cells[from.first][from.second] = before;
            Cells[to.first][to.second] = before;
            form.field->ShowBoard();
            auto expected = Plane();
            const std::uint8_t after = test.effect == Effect::Live   ? 1
                                       : test.effect == Effect::Dead ? 0
                                                                     : before;
            expected[from.first * PlaneSize + from.second] = after;
            expected[to.first * PlaneSize + to.second] = after;

            mouse.MoveTo(CellCentre(from));
            for (const Qt::MouseButton button : test.held) mouse.Press(button);
            mouse.MoveTo(CellCentre(to));
            EXPECT_EQ(Plane(), expected);
            ExpectPictureShowsCells();
            for (const Qt::MouseButton button : test.held) mouse.Release(button);
        }
    }
}

TEST_F(MouseEditTest, SlowDragPaintsEveryCellPassed) {
    const std::vector<Cell> path = {{4, 4}, {5, 5}, {6, 4}, {7, 5}, {7, 6}, {7, 7}, {6, 7}, {5, 8}};
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "left" : "right");
        ClearField();
        if (button == Qt::RightButton) FillBoard();
        form.field->ShowBoard();
        auto expected = Plane();
        for (const Cell& cell : path) {
            expected[cell.first * PlaneSize + cell.second] = button == Qt::LeftButton ? 1 : 0;
        }
        mouse.MoveTo(CellCentre(path.front()));
        mouse.Press(button);
        for (std::size_t k = 1; k < path.size(); ++k) mouse.MoveTo(CellCentre(path[k]));
        mouse.Release(button);
        EXPECT_EQ(Plane(), expected);
        ExpectPictureShowsCells();
    }
}

TEST_F(MouseEditTest, RightButtonDuringALeftDragStopsPaintingAndItsReleaseKills) {
    const Cell a{10, 5}, b{11, 6}, c{12, 5}, d{13, 6}, e{14, 5};
    Cells[c.first][c.second] = 1;
    Cells[d.first][d.second] = 1;
    form.field->ShowBoard();

    mouse.MoveTo(CellCentre(a));
    mouse.Press(Qt::LeftButton);
    mouse.MoveTo(CellCentre(b));
    EXPECT_EQ(Cells[a.first][a.second], 1);
    EXPECT_EQ(Cells[b.first][b.second], 1);
    mouse.Press(Qt::RightButton);
    mouse.MoveTo(CellCentre(c));
    mouse.MoveTo(CellCentre(d));
    EXPECT_EQ(Cells[c.first][c.second], 1) << "both buttons held paint nothing";
    EXPECT_EQ(Cells[d.first][d.second], 1);
    mouse.Release(Qt::RightButton);
    EXPECT_EQ(Cells[d.first][d.second], 0) << "releasing the right button kills the cell";
    mouse.MoveTo(CellCentre(e));
    EXPECT_EQ(Cells[e.first][e.second], 1) << "the left button paints on";
    EXPECT_EQ(Cells[d.first][d.second], 0);
    mouse.Release(Qt::LeftButton);

    auto expected = std::vector<std::uint8_t>(PlaneSize * PlaneSize, 0);
    for (const Cell& live : {a, b, c, e}) expected[live.first * PlaneSize + live.second] = 1;
    EXPECT_EQ(Plane(), expected);
    ExpectPictureShowsCells();
}

// Squared distance from a point to the segment p-q, in the field's pixels.
double DistanceToSegment(QPointF point, QPointF p, QPointF q) {
    const QPointF d = q - p;
    const double length = QPointF::dotProduct(d, d);
    double t = length == 0 ? 0 : QPointF::dotProduct(point - p, d) / length;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF nearest = p + t * d;
    return std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
}

// Cells that share a side: two common corners.
bool Adjacent(Cell a, Cell b) {
    const auto pa = CellPolygon(a.first, a.second);
    const auto pb = CellPolygon(b.first, b.second);
    int shared = 0;
    for (const Point& x : pa) shared += std::count(pb.begin(), pb.end(), x) > 0 ? 1 : 0;
    return shared == 2;
}

// A drag with one button from one point to another in a single move event, then a release
// there.
struct FastDrag {
    QPoint from;
    QPoint to;
    bool onBoard;  // the whole segment lies over visible cells
    const char* what;
};

const FastDrag FastDrags[] = {
    {CellCentre(2, 5), CellCentre(30, 20), true, "down to the right"},
    {CellCentre(30, 20), CellCentre(2, 5), true, "back up to the left"},
    {CellCentre(0, 0), CellCentre(38, 26), true, "corner to corner"},
    {CellCentre(38, 0), CellCentre(0, 26), true, "the other diagonal"},
    {CellCentre(5, 1), CellCentre(5, 26), true, "straight down an odd column"},
    {CellCentre(1, 13), CellCentre(37, 13), true, "across through odd cells"},
    {CellCentre(8, 3), CellCentre(10, 24), true, "steep"},
    {CellCentre(36, 10), QPoint(900, 220), false, "out of the window to the right"},
    {CellCentre(3, 20), QPoint(-150, 120), false, "out of the window to the left"},
    {QPoint(300, -60), CellCentre(20, 12), false, "in from above the window"},
};

TEST_F(MouseEditTest, FastDragPaintsTheWholeLine) {
    for (const FastDrag& test : FastDrags) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            const bool left = button == Qt::LeftButton;
            SCOPED_TRACE(std::string(test.what) + (left ? ", left" : ", right"));
            ClearField();
            if (!left) FillBoard();
            form.field->ShowBoard();
            const auto before = Plane();
            const std::uint8_t painted = left ? 1 : 0;

            if (test.from.y() < 0) {
                // Outside the window a press reaches no widget: the drag starts on the field
                // and goes out before it comes in one long move.
                mouse.MoveTo(QPoint(300, 1));
                mouse.Press(button);
                mouse.MoveTo(test.from);
            } else {
                mouse.MoveTo(test.from);
                mouse.Press(button);
            }
            const int movesBefore = counter.moves;
            mouse.MoveTo(test.to);
            EXPECT_EQ(counter.moves - movesBefore, 1) << "one move event for the whole way";
            mouse.Release(button);

            if (!left && !test.onBoard) {
                // The right button holds no mouse: the field sees no position off itself and
                // joins none to one on it. Only the cell the drag ends on, if any, changes.
                std::set<Cell> expected;
                const LocatedCell end = CellAtPoint(test.to.x(), test.to.y());
                if (form.field->rect().contains(test.to) && !end.outside) {
                    expected.insert({end.column, end.row});
                }
                EXPECT_EQ(CellsAt(painted), expected);
                ExpectPictureShowsCells();
                continue;
            }

            // Hidden cells and cells far from the line keep their state.
            const auto after = Plane();
            for (std::int32_t c = 0; c < PlaneSize; ++c) {
                for (std::int32_t r = 0; r < PlaneSize; ++r) {
                    if (IsVisibleCell(c, r)) continue;
                    ASSERT_EQ(after[c * PlaneSize + r], before[c * PlaneSize + r])
                        << "hidden " << Describe(Cell{c, r});
                }
            }
            const std::set<Cell> changed = CellsAt(painted);
            for (const Cell& cell : changed) {
                EXPECT_LE(DistanceToSegment(CellCentre(cell), test.from, test.to), 15.0)
                    << Describe(cell) << " is off the line";
            }
            // No gap: every cell the line runs close to the middle of is painted...
            for (std::int32_t c = 0; c < ColumnCount; ++c) {
                for (std::int32_t r = 0; r < RowCount; ++r) {
                    if (!IsVisibleCell(c, r)) continue;
                    if (DistanceToSegment(CellCentre(c, r), test.from, test.to) <= 3.0) {
                        EXPECT_EQ(Cells[c][r], painted) << Describe(Cell{c, r}) << " was skipped";
                    }
                }
            }
            // ...and a line over the board paints one chain of neighbouring cells.
            if (test.onBoard) {
                const Cell first{CellAtPoint(test.from.x(), test.from.y()).column,
                                 CellAtPoint(test.from.x(), test.from.y()).row};
                const Cell last{CellAtPoint(test.to.x(), test.to.y()).column,
                                CellAtPoint(test.to.x(), test.to.y()).row};
                std::set<Cell> reached{first};
                std::vector<Cell> queue{first};
                while (!queue.empty()) {
                    const Cell cell = queue.back();
                    queue.pop_back();
                    for (const Cell& other : changed) {
                        if (!reached.count(other) && Adjacent(cell, other)) {
                            reached.insert(other);
                            queue.push_back(other);
                        }
                    }
                }
                EXPECT_TRUE(changed.count(first) && changed.count(last));
                EXPECT_EQ(reached, changed) << "the painted cells are not one chain";
            }
            ExpectPictureShowsCells();
        }
    }
}

// Along the strip above the board every odd column picks its hidden row 0: the even cells of
// row 0 are painted, the hidden ones between them keep their state.
TEST_F(MouseEditTest, FastDragAboveTheOddColumnsChangesNoHiddenCell) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        const bool left = button == Qt::LeftButton;
        SCOPED_TRACE(left ? "left" : "right");
        ClearField();
        if (!left) FillBoard();
        form.field->ShowBoard();
        auto expected = Plane();
        for (std::int32_t c = 0; c < ColumnCount; c += 2) expected[c * PlaneSize] = left ? 1 : 0;

        mouse.MoveTo(QPoint(12, 4));
        mouse.Press(button);
        mouse.MoveTo(QPoint(582, 4));
        mouse.Release(button);
        EXPECT_EQ(Plane(), expected);
        ExpectPictureShowsCells();
    }
}

TEST_F(MouseEditTest, DragFarOffTheFieldAndReleaseThereChangeNothingMore) {
    mouse.MoveTo(CellCentre(38, 10));
    mouse.Press(Qt::LeftButton);
    mouse.MoveTo(QPoint(3000, 2500));  // more than 1000 px from every cell
    std::int32_t column = 0, row = 0;
    bool outside = false;
    LocateCell(form, column, row, outside);
    EXPECT_TRUE(outside);
    const auto afterLeaving = Plane();
    mouse.MoveTo(QPoint(3000, 2600));
    mouse.Release(Qt::LeftButton);
    EXPECT_EQ(Plane(), afterLeaving);
    EXPECT_EQ(Cells[38][10], 1);
}

// ---- When the field takes no input ----

TEST_F(MouseEditTest, PausedInputIsIgnoredUntilThePauseEnds) {
    const Cell cell{12, 12};
    EXPECT_EQ(form.field->Gate().PauseTimer().Interval(), 100);
    EXPECT_FALSE(form.field->Gate().PauseTimer().Enabled());

    form.field->Gate().Pause();
    mouse.MoveTo(CellCentre(cell));
    mouse.Click(Qt::LeftButton);
    mouse.Press(Qt::LeftButton);
    mouse.MoveTo(CellCentre(15, 15));
    mouse.Release(Qt::LeftButton);
    EXPECT_EQ(Plane(), std::vector<std::uint8_t>(PlaneSize * PlaneSize, 0));

    const Clock::time_point start = Clock::now();
    form.field->Gate().ResumeSoon();
    ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_FALSE(form.field->Gate().PauseTimer().Enabled());

    mouse.MoveTo(CellCentre(cell));
    mouse.Click(Qt::LeftButton);
    EXPECT_EQ(Cells[cell.first][cell.second], 1);
}

TEST_F(MouseEditTest, CancelledOpenDialogPausesInputForAMoment) {
    const Cell cell{20, 4};
    mouse.Place(CellCentre(cell));
    DialogSeen seen;
    {
        ModalScript script({AnswerFileDialog(QStringLiteral("OpenDialog"), {}, &seen)});
        form.openAction->trigger();
        script.ExpectAllAnswered();
    }
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(seen.fieldInputEnabled);
    EXPECT_FALSE(FieldEditsOn());
    EXPECT_TRUE(form.field->Gate().PauseTimer().Enabled());

    // The end of a double-click in the dialog lands on the field: it changes nothing. Only a
    // stall of 100 ms before the release could end the pause first, and leave nothing to check.
    mouse.MoveTo(CellCentre(cell));
    mouse.Press(Qt::LeftButton);
    const bool paused = !FieldEditsOn();
    mouse.Release(Qt::LeftButton);
    if (paused) {
        EXPECT_EQ(Cells[cell.first][cell.second], 0);
    }

    ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    EXPECT_FALSE(form.field->Gate().PauseTimer().Enabled());
    mouse.Click(Qt::LeftButton);
    EXPECT_EQ(Cells[cell.first][cell.second], 1);
}

TEST_F(MouseEditTest, FieldTakesNoInputWhileRunning) {
    ModalScript noBox({});
    form.delayScrollBar->setValue(2000);
    QTest::mouseClick(form.startButton, Qt::LeftButton);
    ASSERT_TRUE(form.runTimer->Enabled());
    EXPECT_FALSE(form.field->Gate().TakesNewEdits());

    const Cell cell{14, 9};
    mouse.MoveTo(CellCentre(cell));
    mouse.Click(Qt::LeftButton);
    mouse.Press(Qt::LeftButton);
    mouse.MoveTo(CellCentre(20, 15));
    mouse.Release(Qt::LeftButton);
    EXPECT_EQ(Plane(), std::vector<std::uint8_t>(PlaneSize * PlaneSize, 0));

    QTest::mouseClick(form.startButton, Qt::LeftButton);
    ASSERT_FALSE(form.runTimer->Enabled());
    mouse.MoveTo(CellCentre(cell));
    mouse.Click(Qt::LeftButton);
    EXPECT_EQ(Cells[cell.first][cell.second], 1);
    noBox.ExpectAllAnswered();
}

// A left drag that the open dialog cuts off: its button comes up over the dialog, and a press on
// the field during the input pause that follows starts a drag of its own. Nothing joins the
// two drags: only the cell of the new one becomes live.
TEST_F(MouseEditTest, ADragCutOffByTheOpenDialogIsNotJoinedToTheNextDrag) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    mouse.MoveTo(CellCentre(4, 5));
    mouse.Press(Qt::LeftButton);
    {
        ModalScript script({[](QWidget* modal) {
            auto* dialog = test::ExpectModal<QFileDialog>(modal, QStringLiteral("OpenDialog"));
            if (dialog == nullptr) return;
            QTest::mouseRelease(dialog->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }});
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        script.ExpectAllAnswered();
    }
    ASSERT_FALSE(FieldEditsOn()) << "the test needs the pause";
    mouse.MoveTo(QPoint(20, 16));
    mouse.Press(Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    mouse.MoveTo(QPoint(22, 17));
    mouse.MoveTo(QPoint(23, 18));
    mouse.Release(Qt::LeftButton);

    auto expected = std::vector<std::uint8_t>(PlaneSize * PlaneSize, 0);
    expected[1 * PlaneSize + 1] = 1;  // (20, 16) to (23, 18) lie in cell (1, 1)
    EXPECT_EQ(Plane(), expected);
    EXPECT_EQ(CellsAt(1), (std::set<Cell>{{1, 1}}));
    ExpectPictureShowsCells();
}

// The field is disabled during a run, but a left drag that began before the run goes on until
// its button comes up; nothing that starts during the run edits the board.
TEST_F(MouseEditTest, ALeftDragUnderWayWhenARunStartsPaintsUntilItsRelease) {
    ModalScript noBox({});
    form.delayScrollBar->setValue(2000);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    mouse.MoveTo(CellCentre(10, 10));
    mouse.Press(Qt::LeftButton);
    QTest::sendKeyEvent(QTest::Click, &form, static_cast<Qt::Key>(u'С'), QStringLiteral("с"),
                        Qt::AltModifier);
    ASSERT_TRUE(form.runTimer->Enabled()) << "Alt+С started the run";
    EXPECT_FALSE(form.field->Gate().TakesNewEdits());
    mouse.MoveTo(CellCentre(11, 11));
    mouse.MoveTo(CellCentre(12, 10));
    mouse.MoveTo(CellCentre(13, 11));
    mouse.Release(Qt::LeftButton);
    const std::set<Cell> painted{{10, 10}, {11, 11}, {12, 10}, {13, 11}};
    EXPECT_EQ(CellsAt(1), painted);

    // New input during the run: a click and drags with either button change nothing.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        mouse.MoveTo(CellCentre(12, 10));
        mouse.Click(button);
        mouse.Press(button);
        mouse.MoveTo(CellCentre(20, 15));
        mouse.MoveTo(CellCentre(21, 16));
        mouse.Release(button);
    }
    EXPECT_EQ(CellsAt(1), painted);
    ExpectPictureShowsCells();

    QTest::mouseClick(form.startButton, Qt::LeftButton);
    ASSERT_FALSE(form.runTimer->Enabled());
    noBox.ExpectAllAnswered();
}

// A right or middle press holds no mouse, wherever it happens: a right drag that starts on the
// window's background or on another control kills the cells it passes once it is over the
// board, and its release over the field kills the cell under the pointer. A left press
// elsewhere keeps the mouse for what it pressed on.
TEST_F(MouseEditTest, ARightDragFromOffTheFieldEditsOnceItIsOverTheBoard) {
    const auto fieldPoint = [this](QWidget* widget) {
        return form.field->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    };
    struct Case {
        const char* what;
        QPoint start;  // in the field's pixels, off the field
        Qt::MouseButton button;
        bool edits;
    };
    const Case cases[] = {
        {"right from the background", QPoint(692, 480), Qt::RightButton, true},
        {"right from a button", fieldPoint(form.clearButton), Qt::RightButton, true},
        {"right from the delay box", fieldPoint(form.delayBox), Qt::RightButton, true},
        {"left from the background", QPoint(692, 480), Qt::LeftButton, false},
        {"left from a button", fieldPoint(form.clearButton), Qt::LeftButton, false},
    };
    const std::vector<Cell> path = {{36, 10}, {35, 11}, {34, 10}, {33, 11}, {32, 11}};
    const Cell released = path.back();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_FALSE(form.field->rect().contains(test.start));
        FillBoard();
        form.field->ShowBoard();
        std::set<Cell> killed;
        if (test.edits) killed.insert(path.begin(), path.end());

        mouse.MoveTo(test.start);
        mouse.Press(test.button);
        mouse.MoveTo(QPoint(600, 200));  // on the field's right edge, outside every cell
        for (const Cell& cell : path) mouse.MoveTo(CellCentre(cell));
        // The cell under the pointer lives again: only the release can kill it now.
        Cells[released.first][released.second] = 1;
        test::DrawFieldCell(form, released.first, released.second);
        mouse.Release(test.button);
        EXPECT_EQ(CellsAt(0), killed);
        ExpectPictureShowsCells();
    }
}

TEST_F(MouseEditTest, AMiddlePressOffTheFieldLeavesALeftDragOnTheFieldFree) {
    mouse.MoveTo(QPoint(692, 480));
    mouse.Press(Qt::MiddleButton);
    mouse.MoveTo(CellCentre(20, 20));
    mouse.Press(Qt::LeftButton);
    mouse.MoveTo(CellCentre(21, 21));
    mouse.MoveTo(CellCentre(22, 20));
    mouse.Release(Qt::LeftButton);
    mouse.Release(Qt::MiddleButton);
    EXPECT_EQ(CellsAt(1), (std::set<Cell>{{20, 20}, {21, 21}, {22, 20}}));
    ExpectPictureShowsCells();
}

// ---- Popups ----

// A press while a menu or a selector's list is open only closes it: a click, a right click and
// a drag from there edit nothing, and the next click edits as usual. Where a popup grabs no
// pointer (Wayland) the press comes to the main window itself; where it grabs the pointer (X11)
// the press goes to the popup's window, and only the moves and the release to the main window.
TEST_F(MouseEditTest, APressThatClosesAPopupEditsNothing) {
    struct Case {
        const char* popup;
        Qt::MouseButton button;
        bool drag;
        bool grabbed;
    };
    const Case cases[] = {
        {"menu", Qt::LeftButton, false, false},      {"menu", Qt::RightButton, false, false},
        {"menu", Qt::LeftButton, true, false},       {"selector", Qt::LeftButton, false, false},
        {"selector", Qt::RightButton, false, false}, {"selector", Qt::RightButton, true, false},
        {"selector", Qt::LeftButton, true, false},   {"menu", Qt::LeftButton, true, true},
        {"menu", Qt::RightButton, false, true},      {"selector", Qt::LeftButton, false, true},
        {"selector", Qt::LeftButton, true, true},    {"selector", Qt::RightButton, true, true},
    };
    const Cell pressed{10, 5};
    const std::vector<Cell> passed{{11, 5}, {12, 5}};
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.popup) + ", button " +
                     std::to_string(static_cast<int>(test.button)) +
                     (test.drag ? ", drag" : ", click") + (test.grabbed ? ", grabbed" : ""));
        ClearField();
        // Live under a right press, dead under a left one: either edit would show.
        const std::uint8_t state = test.button == Qt::RightButton ? 1 : 0;
        Cells[pressed.first][pressed.second] = state;
        for (const Cell& cell : passed) Cells[cell.first][cell.second] = state;
        form.field->ShowBoard();
        const std::set<Cell> before = CellsAt(1);

        if (std::string(test.popup) == "menu") {
            form.fileMenu->popup(form.mapToGlobal(QPoint(0, 0)));
        } else {
            form.ruleSelectors[1]->showPopup();
        }
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        mouse.MoveTo(CellCentre(pressed));
        if (test.grabbed) {
            QWindow* window = popup->window()->windowHandle();
            QTest::mousePress(window, test.button, {},
                              window->mapFromGlobal(form.field->mapToGlobal(CellCentre(pressed))));
        } else {
            mouse.Press(test.button);
        }
        if (test.drag) {
            for (const Cell& cell : passed) mouse.MoveTo(CellCentre(cell));
        }
        mouse.Release(test.button);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the press closes the popup";
        EXPECT_EQ(CellsAt(1), before);

        mouse.MoveTo(CellCentre(pressed));
        mouse.Click(test.button);
        EXPECT_EQ(Cells[pressed.first][pressed.second], 1 - state) << "the next click edits";
        ExpectPictureShowsCells();
    }
}

}  // namespace
}  // namespace hexlife

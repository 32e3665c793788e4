// Drawing on the real field of a shown main window (offscreen platform unless QT_QPA_PLATFORM
// says otherwise; run with QT_SCALE_FACTOR=2 for device pixel ratio 2), and the baselines that
// draw every cell as a polygon in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/step.h"
#include "platform/desktop/application.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/field.h"
#include "platform/field/imagecanvas.h"
#include "platform/style/colours.h"
#include "tests/plain_canvas.h"
#include "tests/qt_colour.h"
#include "ui/aboutwindow.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

void RandomBoard() {
    std::memcpy(Rules, DefaultRules, sizeof Rules);
    RandomFill(std::time_t{1001});
}

// Lets the window finish pending updates, so that each benchmark starts from a quiet loop.
void Settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The main window the benchmarks draw on.
MainWindow*& Window() {
    static MainWindow* window = nullptr;
    return window;
}

void ReportScale(benchmark::State& state) { state.counters["ratio"] = Window()->field->Ratio(); }

// Runs body() on the shown main window, from a quiet event loop.
template <typename Body>
void OnTheField(benchmark::State& state, Body body) {
    Settle();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    ReportScale(state);
    Settle();
}

// An image of the field's size at its ratio, dead-coloured, for the baselines.
QImage FieldImage() {
    QImage image(Window()->field->Image().size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(Window()->field->Ratio());
    image.fill(ToQColor(Window()->field->Colours().dead));
    return image;
}

// Two boards that the field shows by turns, so that every DrawAllCells has cells to draw.
struct TwoBoards {
    std::vector<std::uint8_t> boards[2];
    int next = 0;
    void ShowNext() {
        std::memcpy(Cells, boards[next].data(), sizeof Cells);
        next = 1 - next;
    }
};

std::vector<std::uint8_t> CurrentBoard() { return {&Cells[0][0], &Cells[0][0] + sizeof Cells}; }

// A random board and the generation after it: what one step changes.
TwoBoards AStep() {
    RandomBoard();
    TwoBoards two;
    two.boards[0] = CurrentBoard();
    NextGeneration();
    two.boards[1] = CurrentBoard();
    return two;
}

// A random board and its inverse: every cell changes.
TwoBoards EveryCellChanging() {
    RandomBoard();
    TwoBoards two;
    two.boards[0] = CurrentBoard();
    for (auto& column : Cells) {
        for (auto& cell : column) cell = cell != 0 ? 0 : 1;
    }
    two.boards[1] = CurrentBoard();
    return two;
}

// DrawAllCells as a step calls it, on the field's own canvas: the board changes by one
// generation of a random board each time (the canvas draws only the cells that changed). The
// canvas holds the changed cells' pixels back until the picture is looked at; the benchmarks
// below look at it after every call (Image()), so that the drawing is in their figures as it
// would be if every generation were shown.
void BM_DrawAllCells(benchmark::State& state) {
    TwoBoards two = AStep();
    OnTheField(state, [&two] {
        two.ShowNext();
        Window()->field->ShowBoard();
        benchmark::DoNotOptimize(Window()->field->Image().constBits());
    });
}
BENCHMARK(BM_DrawAllCells);

// A board and the same with a few cells changed (a glider's worth): what a generation of a
// quiet board changes.
TwoBoards FewCellsChanging() {
    RandomBoard();
    TwoBoards two;
    two.boards[0] = CurrentBoard();
    for (const auto& [c, r] : {std::pair{10, 10}, {11, 10}, {12, 11}, {20, 5}, {21, 6}}) {
        Cells[c][r] ^= 1;
    }
    two.boards[1] = CurrentBoard();
    return two;
}

// DrawAllCells when five cells changed: the 1092 calls, nearly all of them skipped.
void BM_DrawAllCellsFewCells(benchmark::State& state) {
    TwoBoards two = FewCellsChanging();
    OnTheField(state, [&two] {
        two.ShowNext();
        Window()->field->ShowBoard();
        benchmark::DoNotOptimize(Window()->field->Image().constBits());
    });
}
BENCHMARK(BM_DrawAllCellsFewCells);

// DrawAllCells when every cell has changed: all 1034 are drawn.
void BM_DrawAllCellsEveryCell(benchmark::State& state) {
    TwoBoards two = EveryCellChanging();
    OnTheField(state, [&two] {
        two.ShowNext();
        Window()->field->ShowBoard();
        benchmark::DoNotOptimize(Window()->field->Image().constBits());
    });
}
BENCHMARK(BM_DrawAllCellsEveryCell);

// The same drawing with every cell scan-converted as a polygon: an image canvas of the field's
// size and ratio with the pre-drawn cells switched off.
void BM_DrawAllCellsPolygonBaseline(benchmark::State& state) {
    RandomBoard();
    QImage image = FieldImage();
    test::PlainCanvas canvas;
    canvas.Attach({reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                   image.bytesPerLine() / 4, image.devicePixelRatio()});
    const Rgb dead = Window()->field->Colours().dead;
    OnTheField(state, [&] { DrawAllCells(canvas, dead); });
}
BENCHMARK(BM_DrawAllCellsPolygonBaseline);

// For comparison only: one QPainter::drawPolygon per cell (antialiasing off). Its pixels are not
// the canvas's, so the program cannot use it.
void BM_DrawAllCellsQPainterReference(benchmark::State& state) {
    RandomBoard();
    QImage image = FieldImage();
    const QColor dead = ToQColor(Window()->field->Colours().dead);
    OnTheField(state, [&] {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        for (std::int32_t c = 0; c < ColumnCount; ++c) {
            for (std::int32_t r = 0; r < RowCount; ++r) {
                if (!IsVisibleCell(c, r)) continue;
                const auto corners = CellPolygon(c, r);
                QPolygon polygon;
                for (const Point& p : corners) polygon << QPoint(p.x, p.y);
                painter.setBrush(Cells[c][r] != 0 ? ToQColor(clGreen) : dead);
                painter.drawPolygon(polygon);
            }
        }
    });
}
BENCHMARK(BM_DrawAllCellsQPainterReference);

// A step's drawing and a screen update that shows it at once (the window's repaint and its
// hand-over to the window system), as before the stop warning.
void BM_DrawAllCellsAndShow(benchmark::State& state) {
    TwoBoards two = AStep();
    OnTheField(state, [&two] {
        two.ShowNext();
        Window()->field->ShowBoard();
        Window()->field->ShowNow();
    });
}
BENCHMARK(BM_DrawAllCellsAndShow);

// The paint handler: frame, lattice and all cells.
void BM_PaintField(benchmark::State& state) {
    RandomBoard();
    OnTheField(state, [] {
        Field& field = *Window()->field;
        PaintField(field.GetCanvas(), field.width(), field.height(), field.Colours());
    });
}
BENCHMARK(BM_PaintField);

// The pointer's cell as mouse editing finds it: pointer position, mapped into the field, picked.
void BM_LocateCell(benchmark::State& state) {
    Field* field = Window()->field;
    QCursor::setPos(field->mapToGlobal(QPoint(300, 270)));
    for (auto _ : state) {
        const QPoint pointer = field->mapFromGlobal(QCursor::pos());
        benchmark::DoNotOptimize(CellAtPoint(pointer.x(), pointer.y()));
    }
}
BENCHMARK(BM_LocateCell);

}  // namespace
}  // namespace hexlife

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    hexlife::Application app(argc, argv);
    auto form1 = std::make_unique<hexlife::MainWindow>();
    hexlife::Window() = form1.get();
    auto form2 = std::make_unique<hexlife::HelpWindow>();
    auto form3 = std::make_unique<hexlife::AboutWindow>();
    form1->show();
    hexlife::Settle();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The frame pacer's promises to the window it paces: after an idle moment a repaint goes
// through at once; another one within the same frame, a synchronous repaint() included, waits
// for the frame's end; ShowNow repaints at once all the same; Repainting comes just before each
// repaint it lets through or makes, and not for one it holds.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <vector>

#include "platform/field/framepacer.h"

namespace hexlife {
namespace {

class PaintCount : public QWidget {
  public:
    using QWidget::QWidget;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class FramePacerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(100, 100);
        box->setGeometry(10, 10, 50, 50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frameMs = 1000.0 / window.screen()->refreshRate();
    }

    // Waits for longer than a frame with nothing to paint: the next repaint is the first after
    // an idle moment.
    void Idle() { QTest::qWait(static_cast<int>(3 * frameMs) + 5); }

    // Runs check right after a first repaint, where it is sure to be within that frame. A run
    // that a stalled machine took past a third of a frame is done once more.
    template <typename Check>
    void WithinOneFrame(Check check) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Idle();
            const int before = box->paints;
            QElapsedTimer clock;
            clock.start();
            box->repaint();
            ASSERT_EQ(box->paints, before + 1) << "the first repaint after an idle moment waited";
            const bool result = check();
            if (clock.elapsed() < frameMs / 3) {
                EXPECT_TRUE(result);
                return;
            }
        }
        GTEST_SKIP() << "no run stayed within a frame";
    }

    QWidget window;
    PaintCount* box = new PaintCount(&window);
    FramePacer* pacer = new FramePacer(&window);
    double frameMs = 0;
};

TEST_F(FramePacerTest, ASynchronousRepaintWithinAFrameWaitsForTheFramesEnd) {
    int held = 0;
    WithinOneFrame([&] {
        held = box->paints;
        box->repaint();
        return box->paints == held;
    });
    if (IsSkipped()) return;
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->paints == held + 1; }, 1000))
        << "the held repaint never came";
}

TEST_F(FramePacerTest, ShowNowRepaintsWithinAFrameAtOnce) {
    WithinOneFrame([&] {
        const int before = box->paints;
        box->update();
        pacer->ShowNow();
        return box->paints == before + 1;
    });
}

TEST_F(FramePacerTest, RepaintingComesJustBeforeEachRepaintAndNotForAHeldOne) {
    // The paints done when the signal came.
    std::vector<int> paintsAtSignal;
    QObject::connect(pacer, &FramePacer::Repainting,
                     [&] { paintsAtSignal.push_back(box->paints); });
    int held = 0;
    WithinOneFrame([&] {
        EXPECT_TRUE(!paintsAtSignal.empty() && paintsAtSignal.back() == box->paints - 1)
            << "the first repaint came unannounced";
        const std::size_t announced = paintsAtSignal.size();
        held = box->paints;
        box->repaint();
        return paintsAtSignal.size() == announced;
    });
    if (IsSkipped() || paintsAtSignal.empty()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->paints == held + 1; }, 1000));
    EXPECT_EQ(paintsAtSignal.back(), held) << "the held repaint came unannounced";
    const int before = box->paints;
    box->update();
    pacer->ShowNow();
    EXPECT_EQ(paintsAtSignal.back(), before);
    EXPECT_EQ(box->paints, before + 1);
}

}  // namespace
}  // namespace hexlife

// The board under the palettes desktops hand over: the contrast of the field's and the help
// samples' actual pixels, the classic pixels under the default palette, and a palette changed
// while the windows are up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMenuBar>
#include <QPalette>
#include <QTest>
#include <string>

#include "core/board.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/imagecanvas.h"
#include "tests/widget_helpers.h"
#include "view/fieldcolours.h"

namespace hexlife {
namespace {

struct PaletteCase {
    const char* name;
    QColor button, buttonText, window, windowText;
};

// Dark palettes as the desktops measured give them (KDE's BreezeDark, GTK's Adwaita dark,
// qt6ct's "darker"), a black high-contrast one, and others that leave clGreen or the lines no
// room: a mid grey, text nearly the face's colour, and two where no green stands 3:1 against
// both face and text: white on a dark green face, light grey on a dark grey one.
const PaletteCase Cases[] = {
    {"BreezeDark", QColor(41, 44, 48), QColor(252, 252, 252), QColor(32, 35, 38),
     QColor(252, 252, 252)},
    {"AdwaitaDark", QColor(50, 50, 50), QColor(240, 240, 240), QColor(36, 36, 36),
     QColor(255, 255, 255)},
    {"Qt6ctDarker", QColor(66, 66, 69), QColor(255, 255, 255), QColor(34, 32, 32),
     QColor(255, 255, 255)},
    {"HighContrastBlack", QColor(0, 0, 0), QColor(255, 255, 255), QColor(0, 0, 0),
     QColor(255, 255, 255)},
    {"MidGrey", QColor(128, 128, 128), QColor(0, 0, 0), QColor(128, 128, 128), QColor(0, 0, 0)},
    {"DarkGreenFace", QColor(0, 90, 0), QColor(255, 255, 255), QColor(0, 90, 0),
     QColor(255, 255, 255)},
    {"TextLikeTheFace", QColor(60, 60, 60), QColor(80, 80, 80), QColor(60, 60, 60),
     QColor(80, 80, 80)},
    {"GreyTextOnDarkGrey", QColor(64, 64, 64), QColor(188, 188, 188), QColor(64, 64, 64),
     QColor(188, 188, 188)},
};

// The case's colours in the active group. The other groups' faces and texts differ a little,
// as Adwaita-Dark's do: the field and the windows keep the active ones in every state.
QPalette PaletteOf(const PaletteCase& c) {
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool active = group == QPalette::Active;
        palette.setColor(group, QPalette::Button, active ? c.button : c.button.lighter(106));
        palette.setColor(group, QPalette::ButtonText,
                         active ? c.buttonText : QColor(145, 145, 144));
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, c.windowText);
    }
    return palette;
}

Rgb PixelAt(const QImage& image, int x, int y) {
    // Box pixels to image pixels, at the image's ratio (the pen's top-left pixel).
    const double ratio = image.devicePixelRatio();
    return ToRgb(image.pixelColor(static_cast<int>(ToBuffer(x, ratio)),
                                  static_cast<int>(ToBuffer(y, ratio))));
}

// The field's and the help samples' colours, read from the pictures the windows show.
struct Seen {
    Rgb fieldDead, fieldLive, lattice, frame, samplesDead, samplesLive, outline;
    Rgb mainBackground, helpBackground;
};

// The grabbed client area's pixel at a logical point.
Rgb GrabbedAt(QWidget& widget, QPoint point) {
    const QImage shot = widget.grab(QRect(point, QSize(1, 1))).toImage();
    return ToRgb(shot.pixelColor(0, 0));
}

class PaletteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        original_ = QApplication::palette();
        windows.form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.form1.get()));
        windows.form1->helpAction->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.form2.get()));
    }
    void TearDown() override { QApplication::setPalette(original_); }

    Seen Look() {
        QApplication::processEvents();
        MainWindow& main = *windows.form1;
        HelpWindow& help = *windows.form2;
        const QImage field = main.field->Image();
        const QImage samples = help.sampleCells->Image();
        Seen seen{};
        // Cell (4, 4) dead and (2, 2) live: their middles; the lattice's connecting line of row 5
        // between columns 6 and 8 at (117, 112); the frame's top row.
        seen.fieldDead = PixelAt(field, 15 * 4 + 12, 20 * 4 + 12);
        seen.fieldLive = PixelAt(field, 15 * 2 + 12, 20 * 2 + 12);
        seen.lattice = PixelAt(field, 30 * 3 + 27, 20 * 5 + 12);
        seen.frame = PixelAt(field, 300, 0);
        seen.samplesDead = PixelAt(samples, 12, 12);
        seen.samplesLive = PixelAt(samples, 12, 52);
        seen.outline = PixelAt(samples, 12, 2);
        // An empty spot of each window: right of the scroll bar's row, left of the samples.
        seen.mainBackground = GrabbedAt(main, QPoint(700, 480 + main.menuBar()->height()));
        seen.helpBackground = GrabbedAt(help, QPoint(20, 300));
        return seen;
    }

    test::ProgramWindows windows;
    QPalette original_;
};

TEST_F(PaletteTest, UnderEveryPaletteTheBoardAndTheSamplesStandThreeToOne) {
    Cells[2][2] = 1;
    windows.form1->field->ShowBoard();
    for (const PaletteCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // As a desktop hands over its palette: while the windows are up.
        QApplication::setPalette(PaletteOf(c));
        const Seen seen = Look();
        const Rgb face = ToRgb(c.button);
        EXPECT_EQ(seen.fieldDead, face);
        EXPECT_EQ(seen.samplesDead, face);
        EXPECT_EQ(seen.mainBackground, face) << "the main window stays in the button face";
        EXPECT_EQ(seen.helpBackground, face) << "the help window stays in the button face";
        EXPECT_EQ(seen.frame, seen.lattice);
        EXPECT_EQ(seen.outline, seen.lattice);
        EXPECT_EQ(seen.samplesLive, seen.fieldLive);
        EXPECT_GE(ContrastRatio(seen.lattice, seen.fieldDead), LeastContrast);
        EXPECT_GE(ContrastRatio(seen.fieldLive, seen.fieldDead), LeastContrast);
        EXPECT_GE(ContrastRatio(seen.outline, seen.samplesDead), LeastContrast);
        EXPECT_GE(ContrastRatio(seen.samplesLive, seen.samplesDead), LeastContrast);
        // Where a green can stand against both, it does; where none can, the one that stands
        // against dead cells and most against the lines.
        const std::string name = c.name;
        if (name != "GreyTextOnDarkGrey" && name != "DarkGreenFace") {
            EXPECT_GE(ContrastRatio(seen.fieldLive, seen.lattice), LeastContrast);
        } else {
            EXPECT_GT(ContrastRatio(seen.fieldLive, seen.lattice), 1.5);
        }
    }
}

TEST_F(PaletteTest, TheDefaultPaletteGivesTheClassicPicture) {
    Cells[2][2] = 1;
    windows.form1->field->ShowBoard();
    // Also after another palette came and went.
    for (const bool detour : {false, true}) {
        SCOPED_TRACE(detour ? "after a dark palette" : "at start");
        if (detour) {
            QApplication::setPalette(PaletteOf(Cases[0]));
            Look();
            QApplication::setPalette(original_);
        }
        const Seen seen = Look();
        const Rgb face = ToRgb(original_.color(QPalette::Button));
        EXPECT_EQ(seen.lattice, clBlack);
        EXPECT_EQ(seen.frame, clBlack);
        EXPECT_EQ(seen.outline, clBlack);
        EXPECT_EQ(seen.fieldLive, clGreen);
        EXPECT_EQ(seen.samplesLive, clGreen);
        EXPECT_EQ(seen.fieldDead, face);
        EXPECT_EQ(seen.samplesDead, face);
        EXPECT_EQ(seen.mainBackground, face);
        EXPECT_EQ(seen.helpBackground, face);
    }
}

}  // namespace
}  // namespace hexlife

// The windows as assistive technology gets them, through QAccessible: the board as a table of
// named cells with the keyboard cursor on it, what each edit and a run tell a reader, the labels
// tied to their controls, the help and about windows as dialogs with their keys.
//
// Offscreen no assistive client can connect, and Qt passes on no event without one: what edits
// and runs tell a reader is checked through a real AT-SPI bus (tests/e2e/atspi_e2e.py). Here
// the test tells the program that a client came (as Qt's bridge does), so that it does its work,
// and reads what a client would read.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "core/board.h"
#include "platform/access/announcer.h"
#include "platform/access/boardaccess.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/field.h"
#include "platform/field/keyboardcursor.h"
#include "platform/system/timer.h"
#include "tests/widget_helpers.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

using test::ProgramWindows;

class Accessibility : public ::testing::Test {
  protected:
    void SetUp() override {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // A client connects once the program runs.
        QAccessible::setActive(true);
        cursor = &form.field->Cursor();
    }
    void TearDown() override { QAccessible::setActive(false); }

    QAccessibleInterface* Table() { return QAccessible::queryAccessibleInterface(form.field); }
    QAccessibleInterface* CellAt(std::int32_t column, std::int32_t row) {
        return Table()->tableInterface()->cellAt(row, column);
    }
    void TabToField() {
        form.randomButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.randomButton, Qt::Key_Tab);
        ASSERT_TRUE(form.field->hasFocus());
        QApplication::processEvents();
    }
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    ProgramWindows windows;
    MainWindow& form = *windows.form1;
    KeyboardCursor* cursor = nullptr;
};

TEST_F(Accessibility, TheFieldIsATableOfTheVisibleCellsNamedByStateAndPlace) {
    QAccessibleInterface* table = Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Поле");
    EXPECT_TRUE(table->state().focusable);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 27);
    EXPECT_EQ(table->tableInterface()->columnCount(), 39);
    EXPECT_EQ(table->childCount(), 1034);

    // Every child once, each a cell the table gives for its place; the hidden ones are none.
    std::vector<bool> seen(39 * 27, false);
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* cell = table->child(i);
        ASSERT_NE(cell, nullptr);
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        ASSERT_NE(place, nullptr);
        const int c = place->columnIndex();
        const int r = place->rowIndex();
        ASSERT_TRUE(IsVisibleCell(c, r)) << c << ", " << r;
        EXPECT_FALSE(seen[c * 27 + r]);
        seen[c * 27 + r] = true;
        EXPECT_EQ(CellAt(c, r), cell);
        EXPECT_EQ(table->indexOfChild(cell), i);
        EXPECT_EQ(cell->parent(), table);
        EXPECT_EQ(place->table(), table);
    }
    for (int c = 1; c < 39; c += 2) EXPECT_EQ(CellAt(c, 0), nullptr) << c;
    EXPECT_EQ(CellAt(39, 1), nullptr);
    EXPECT_EQ(CellAt(0, 27), nullptr);

    QAccessibleInterface* cell = CellAt(11, 4);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), "мертвая, столбец 12, ряд 5");
    EXPECT_TRUE(cell->state().checkable);
    EXPECT_FALSE(cell->state().checked);
    Cells[11][4] = 1;
    EXPECT_EQ(cell->text(QAccessible::Name), "живая, столбец 12, ряд 5");
    EXPECT_TRUE(cell->state().checked);

    // The cell's place on the screen is where it is drawn, and a point there finds it.
    const auto corners = CellPolygon(11, 4);
    const QPoint centre = form.field->mapToGlobal(
        QPoint((corners[0].x + corners[3].x) / 2, (corners[1].y + corners[4].y) / 2));
    EXPECT_TRUE(cell->rect().contains(centre));
    EXPECT_EQ(table->childAt(centre.x(), centre.y()), cell);
}

TEST_F(Accessibility, TheCursorMovesByKeyAndItsCellIsTheFocusedOne) {
    EXPECT_FALSE(cursor->Ring()->isVisible());
    EXPECT_EQ(Table()->focusChild(), nullptr);
    TabToField();
    EXPECT_TRUE(cursor->Ring()->isVisible());
    EXPECT_EQ(Table()->focusChild(), CellAt(0, 0));
    EXPECT_TRUE(CellAt(0, 0)->state().focused);

    struct Case {
        Qt::Key key;
        CellPlace to;
    };
    // From (0, 0): Up stays, Right goes to the odd column's first row (its row 0 is hidden).
    const Case cases[] = {
        {Qt::Key_Up, {0, 0}},      {Qt::Key_Right, {1, 1}},      {Qt::Key_Down, {1, 2}},
        {Qt::Key_Right, {2, 2}},   {Qt::Key_Left, {1, 2}},       {Qt::Key_PageUp, {1, 1}},
        {Qt::Key_End, {38, 1}},    {Qt::Key_PageDown, {38, 26}}, {Qt::Key_Down, {38, 26}},
        {Qt::Key_Right, {38, 26}}, {Qt::Key_Home, {0, 26}},      {Qt::Key_Left, {0, 26}},
        {Qt::Key_PageUp, {0, 0}},
    };
    for (const Case& test : cases) {
        Key(test.key);
        SCOPED_TRACE(std::to_string(test.to.column) + ", " + std::to_string(test.to.row));
        EXPECT_EQ(cursor->Place(), test.to);
        EXPECT_EQ(Table()->focusChild(), CellAt(test.to.column, test.to.row));
        // The ring is over the cursor's cell.
        const auto corners = CellPolygon(test.to.column, test.to.row);
        EXPECT_EQ(cursor->Ring()->geometry().topLeft(), QPoint(corners[0].x, corners[1].y));
    }
    form.stepButton->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(cursor->Ring()->isVisible());
    EXPECT_EQ(Table()->focusChild(), nullptr);
}

TEST_F(Accessibility, SpaceFlipsTheCursorsCellAsAMouseEditWouldAndTellsIt) {
    TabToField();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);  // (0, 2)
    Key(Qt::Key_Space);
    EXPECT_EQ(Cells[0][2], 1);
    QAccessibleInterface* flipped = CellAt(0, 2);
    EXPECT_TRUE(flipped->state().checked);
    EXPECT_TRUE(flipped->state().focused);
    EXPECT_EQ(flipped->text(QAccessible::Name), "живая, столбец 1, ряд 3");
    // The picture shows it.
    EXPECT_EQ(form.field->Image().pixelColor(form.field->ImagePixel(QPoint(12, 52))),
              QColor(0, 128, 0));
    Key(Qt::Key_Space);
    EXPECT_EQ(Cells[0][2], 0);

    // Not in the pause after the open dialog, not while running.
    form.field->Gate().Pause();
    Key(Qt::Key_Space);
    EXPECT_EQ(Cells[0][2], 0);
    form.field->Gate().ResumeSoon();
    ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    form.field->Gate().SetRunning(true);
    Key(Qt::Key_Space);
    EXPECT_EQ(Cells[0][2], 0);
    form.field->Gate().SetRunning(false);
    Key(Qt::Key_Space);
    EXPECT_EQ(Cells[0][2], 1);

    // A reader's toggle action goes the same way, and takes the cursor there.
    QAccessibleInterface* cell = CellAt(5, 7);
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(Cells[5][7], 1);
    EXPECT_EQ(cursor->Place(), (CellPlace{5, 7}));
}

// Where Qt has no announcements, the stop, a step's generation and a cell flipped by Space are
// said by a notification that appears for a moment, and draws nothing.
TEST_F(Accessibility, WithoutAnnouncementsANoticeSaysWhatHappened) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    GTEST_SKIP() << "Qt announces it";
#else
    const QImage before = form.field->grab().toImage();
    form.delayScrollBar->setValue(2000);
    form.startButton->click();
    ++Generation;
    form.ShowGeneration();
    form.startButton->click();
    auto* notice = form.field->findChild<Notice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(notice)->role(), QAccessible::Notification);
    EXPECT_EQ(notice->accessibleName(), "Поколение: 1, остановлено");
    EXPECT_TRUE(notice->size().isEmpty());
    QApplication::processEvents();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(form.field->grab().toImage(), before);

    TabToField();
    Key(Qt::Key_Space);
    EXPECT_EQ(notice->accessibleName(), "живая, столбец 1, ряд 1");
#endif
}

TEST_F(Accessibility, EachControlIsTiedToTheTextThatSaysWhatItIsFor) {
    const auto boxes = form.ruleSelectors;
    const char* const counts[] = {"0 живых соседей", "1 живой сосед",  "2 живых соседа",
                                  "3 живых соседа",  "4 живых соседа", "5 живых соседей",
                                  "6 живых соседей"};
    for (int k = 0; k < RuleCount; ++k) {
        SCOPED_TRACE(k);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(boxes[k]);
        QStringList labels;
        for (const auto& [iface, relation] : box->relations(QAccessible::Label)) {
            labels << iface->text(QAccessible::Name);
        }
        EXPECT_TRUE(labels.contains(QString::fromUtf8(counts[k])))
            << labels.join('|').toStdString();
        // The label still shows only its digit.
        EXPECT_EQ(form.ruleCountLabels[k]->text(), QString::number(k));
    }
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.delayScrollBar);
    EXPECT_EQ(bar->text(QAccessible::Name), "Задержка, мс");
    bool labelled = false;
    for (const auto& [iface, relation] : bar->relations(QAccessible::Label)) {
        labelled = labelled || iface->object() == form.delayLabel;
    }
    EXPECT_TRUE(labelled);
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 200);
}

TEST_F(Accessibility, HelpAndAboutAreDialogsThatEscapeAndEnterClose) {
    struct Case {
        const char* name;
        QWidget* window;
        Qt::Key key;
    };
    const Case cases[] = {{"help, Escape", windows.form2.get(), Qt::Key_Escape},
                          {"help, Enter", windows.form2.get(), Qt::Key_Return},
                          {"about, Escape", windows.form3.get(), Qt::Key_Escape},
                          {"about, keypad Enter", windows.form3.get(), Qt::Key_Enter}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(test.window)->role(), QAccessible::Dialog);
        test.window->show();
        test.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(test.window));
        QTest::keyClick(QApplication::focusWidget(), test.key);
        EXPECT_FALSE(test.window->isVisible());
    }
}

TEST_F(Accessibility, FOneOpensTheHelpAndFTenTheMenuBar) {
    QTest::keyClick(form.stepButton, Qt::Key_F1);
    EXPECT_TRUE(windows.form2->isVisible());
    windows.form2->close();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([this] { return form.fileMenu->isVisible(); }, 2000));
    form.fileMenu->close();
}

// The focused control shows its focus from the window's activation on, the scroll bar too.
TEST_F(Accessibility, FocusIsVisibleFromTheStartAndOnTheScrollBar) {
    EXPECT_EQ(QApplication::focusWidget(), form.stepButton);
    const QImage focused = form.stepButton->grab().toImage();
    form.startButton->setFocus(Qt::OtherFocusReason);
    form.setAttribute(Qt::WA_KeyboardFocusChange);
    EXPECT_NE(form.stepButton->grab().toImage(), focused);

    const QImage barWithout = form.delayScrollBar->grab().toImage();
    form.delayScrollBar->setFocus(Qt::TabFocusReason);
    EXPECT_NE(form.delayScrollBar->grab().toImage(), barWithout);
}

}  // namespace
}  // namespace hexlife

// The save and open commands through their real dialogs, answered from the test: what a save
// writes and under which name, what an open restores or refuses and the message it shows, the
// pause of mouse input after the open dialog, the menu items during a run, and saves that fail
// on a real file system (missing folder, a file in place of a folder, a full disk).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "files/position.h"
#include "platform/canvas.h"
#include "platform/paintbox.h"
#include "platform/ruleselector.h"
#include "platform/timer.h"
#include "tests/widget_helpers.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {
namespace {

using test::AnswerFileDialog;
using test::AnswerMessageBox;
using test::BoxSeen;
using test::DialogSeen;
using test::ModalScript;
using test::ProgramWindows;

constexpr std::int32_t ColumnCount = 2 * EvenColumnCount - 1;

const QString BadFileText = QStringLiteral("Error! This file is bad!");
const QString BadFormatText = QStringLiteral("Ошибка! Этот файл не соответствует формату");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<no file " + QFile::encodeName(path) + ">";
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every entry of a folder, hidden ones included.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A position file as the writer makes it from the given delay and the current board.
QByteArray PositionBytes(std::int32_t delay) {
    std::ostringstream text;
    WritePosition(text, delay);
    return QByteArray::fromStdString(text.str());
}

// A file of the given delay and rules over an empty board, with one live cell at (4, 6).
QByteArray FileWith(std::int32_t delay, const std::vector<std::int32_t>& rules) {
    QByteArray bytes = QByteArray::number(delay) + "\r\n";
    for (const std::int32_t rule : rules) bytes += QByteArray::number(rule) + ' ';
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) bytes += (c == 4 && r == 6) ? "1 " : "0 ";
    }
    return bytes;
}

QPoint CellCentre(std::int32_t column, std::int32_t row) {
    return {15 * column + 12, 20 * row + (column % 2 == 0 ? 12 : 2)};
}

QColor FieldPixel(TForm1& form, QPoint point) {
    const std::int32_t scale = form.Field->Scale();
    return form.Field->Image().pixelColor(point.x() * scale, point.y() * scale);
}

// A click on a cell of the field, with the pointer really there (picking reads the pointer),
// delivered to the window as the window system does.
void ClickCell(TForm1& form, std::int32_t column, std::int32_t row, Qt::MouseButton button) {
    const QPoint global = form.Field->mapToGlobal(CellCentre(column, row));
    QCursor::setPos(global);
    QTest::mouseClick(form.windowHandle(), button, Qt::NoModifier,
                      form.windowHandle()->mapFromGlobal(global));
}

// A user's choice in a rule selector.
void Choose(RuleSelector* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Everything a command could change, as the program holds and shows it.
struct State {
    std::vector<std::uint8_t> cells;  // the whole plane, hidden cells included
    std::vector<std::int32_t> rules;
    std::vector<int> items;
    std::vector<int> indices;
    QStringList texts;
    int scroll = 0;
    QString box;
    int interval = 0;
    std::uint64_t generation = 0;
    QString iter;
    QImage field;
};

State Take(TForm1& form) {
    State s;
    s.cells.assign(&Cells[0][0], &Cells[0][0] + PlaneSize * PlaneSize);
    s.rules.assign(std::begin(Rules), std::end(Rules));
    for (RuleSelector* box : form.RuleBoxes()) {
        s.items.push_back(box->ItemIndex());
        s.indices.push_back(box->currentIndex());
        s.texts << box->currentText();
    }
    s.scroll = form.ScrollBar1->value();
    s.box = form.EditDelay1->text();
    s.interval = form.Timer1->Interval();
    s.generation = Generation;
    s.iter = form.Iter1->text();
    s.field = form.Field->Image().copy();
    return s;
}

void ExpectSame(const State& before, const State& after) {
    EXPECT_TRUE(before.cells == after.cells) << "the board changed";
    EXPECT_EQ(before.rules, after.rules);
    EXPECT_EQ(before.items, after.items);
    EXPECT_EQ(before.indices, after.indices);
    EXPECT_EQ(before.texts, after.texts);
    EXPECT_EQ(before.scroll, after.scroll);
    EXPECT_EQ(before.box, after.box);
    EXPECT_EQ(before.interval, after.interval);
    EXPECT_EQ(before.generation, after.generation);
    EXPECT_EQ(before.iter, after.iter);
    EXPECT_TRUE(before.field == after.field) << "the field's picture changed";
}

// Every visible cell shows green exactly when it is live.
void ExpectFieldShowsBoard(TForm1& form) {
    int wrong = 0;
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) {
            if (!IsVisibleCell(c, r)) continue;
            const bool green = FieldPixel(form, CellCentre(c, r)) == ToQColor(clGreen);
            if (green != (Cells[c][r] != 0) && ++wrong <= 5) {
                ADD_FAILURE() << "cell (" << c << ", " << r << ") shows "
                              << (green ? "live" : "dead");
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A modal error box with the program's caption and icon, one OK button and that text.
void ExpectErrorBox(const BoxSeen& box, const QString& text) {
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.objectName, QStringLiteral("ErrorBox"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons, QMessageBox::Ok);
    EXPECT_EQ(box.buttonCount, 1);
}

// Runs a file command from its menu item, with its dialog answered by typing a path (or
// cancelled when the path is empty), and then the modal windows the further steps answer.
DialogSeen RunFileCommand(QAction* item, const char* dialog, const QString& typed,
                          std::vector<ModalScript::Step> after) {
    DialogSeen seen;
    std::vector<ModalScript::Step> steps{AnswerFileDialog(dialog, typed, &seen)};
    steps.insert(steps.end(), after.begin(), after.end());
    ModalScript script(std::move(steps));
    item->trigger();
    script.ExpectAllAnswered();
    return seen;
}

class FileCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        form().show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }

    TForm1& form() { return *windows_.form1; }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A position unlike the start one: cells (hidden ones too), rules chosen in the selectors,
    // a delay set on the scroll bar and a generation number.
    void MakeDistinctPosition() {
        ClearField();
        for (const auto& [c, r] : {std::pair{3, 4},
                                   {3, 5},
                                   {10, 10},
                                   {11, 11},
                                   {38, 26},
                                   {0, 0},
                                   {1, 1},
                                   {17, 0},
                                   {22, 27}}) {
            Cells[c][r] = 1;
        }
        const int choices[7] = {2, 0, 1, 1, 0, 2, 2};
        const auto boxes = form().RuleBoxes();
        for (int k = 0; k < RuleCount; ++k) Choose(boxes[k], choices[k]);
        form().ScrollBar1->setValue(345);
        Generation = 12;
        form().ShowGeneration();
        form().DrawAllCells();
    }

    DialogSeen Save(const QString& typed, std::vector<ModalScript::Step> after = {}) {
        return RunFileCommand(form().Save1, "SaveDialog1", typed, std::move(after));
    }
    DialogSeen Open(const QString& typed, std::vector<ModalScript::Step> after = {}) {
        return RunFileCommand(form().Open1, "OpenDialog1", typed, std::move(after));
    }

    // Opens a file that must be refused with the given message, and checks that nothing
    // changed and that mouse input comes back afterwards.
    void ExpectRefused(const QString& path, const QString& message) {
        const State before = Take(form());
        BoxSeen box;
        Open(path, {AnswerMessageBox(&box)});
        ExpectErrorBox(box, message);
        // The box comes while mouse input is off and before the pause that follows it begins.
        EXPECT_FALSE(box.fieldInputEnabled);
        EXPECT_FALSE(box.timer2Enabled);
        ExpectSame(before, Take(form()));
        EXPECT_TRUE(form().Timer2->Enabled());
        EXPECT_TRUE(QTest::qWaitFor([] { return FieldInputEnabled; }, 2000));
    }

    ProgramWindows windows_;
    QTemporaryDir dir_;
};

TEST_F(FileCommands, DialogsHaveTheLifFilterAndTheProgramsOptions) {
    const DialogSeen save = Save({});
    EXPECT_EQ(save.acceptMode, QFileDialog::AcceptSave);
    EXPECT_TRUE(save.replacesWithoutAsking);
    // The save command leaves mouse input alone.
    EXPECT_TRUE(save.fieldInputEnabled);
    EXPECT_FALSE(form().Timer2->Enabled());

    const DialogSeen open = Open({});
    EXPECT_EQ(open.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_FALSE(open.fieldInputEnabled);

    for (const DialogSeen* seen : {&save, &open}) {
        EXPECT_EQ(seen->nameFilters, QStringList{QStringLiteral("*.lif")});
        EXPECT_EQ(seen->fileMode, QFileDialog::AnyFile);
        EXPECT_TRUE(seen->ownDialog);
    }
}

// Each dialog starts in the folder its last use ended in, also after a failed or cancelled one;
// the two dialogs keep a folder each.
TEST_F(FileCommands, EachDialogStartsInTheFolderItWasLastUsedIn) {
    for (const char* folder : {"saves", "opens", "elsewhere"}) {
        ASSERT_TRUE(QDir().mkpath(Path(QString::fromLatin1(folder))));
    }
    const std::string saves = Path(QStringLiteral("saves")).toStdString();
    const std::string opens = Path(QStringLiteral("opens")).toStdString();
    const auto folderOf = [](const DialogSeen& seen) { return seen.directory.toStdString(); };
    Save(Path(QStringLiteral("saves/one.lif")));
    Open(Path(QStringLiteral("saves/one.lif")));
    EXPECT_EQ(folderOf(Save({})), saves);
    EXPECT_EQ(folderOf(Open({})), saves);

    BoxSeen error;
    Open(Path(QStringLiteral("opens/missing.lif")), {AnswerMessageBox(&error)});
    EXPECT_TRUE(error.shown);
    EXPECT_EQ(folderOf(Open({})), opens) << "the open dialog moved on";
    EXPECT_EQ(folderOf(Save({})), saves) << "the save dialog did not";

    Save(Path(QStringLiteral("elsewhere/two")));
    EXPECT_EQ(folderOf(Save({})), Path(QStringLiteral("elsewhere")).toStdString());
    EXPECT_EQ(folderOf(Open({})), opens);
}

TEST_F(FileCommands, DefaultBoardIsSavedAsTheExampleFile) {
    // The window as it starts: delay 200, the default rules, an empty board.
    Save(Path(QStringLiteral("empty")));
    QByteArray expected = "200\r\n1 1 0 2 2 1 1 ";
    for (int k = 0; k < ColumnCount * RowCount; ++k) expected += "0 ";
    ASSERT_EQ(expected.size(), 2125);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("empty.lif"))), expected);
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("empty.lif")});
}

TEST_F(FileCommands, SaveThenOpenRestoresDelayRulesAndBoardAndKeepsTheGeneration) {
    RandomFill(20240601);  // hidden row 0 of odd columns and row 27 get live cells too
    const auto boxes = form().RuleBoxes();
    const int choices[7] = {0, 2, 2, 1, 0, 1, 2};
    for (int k = 0; k < RuleCount; ++k) Choose(boxes[k], choices[k]);
    form().ScrollBar1->setValue(777);
    form().DrawAllCells();
    std::vector<std::uint8_t> saved;
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) saved.push_back(Cells[c][r]);
    }
    ASSERT_TRUE(std::count(saved.begin(), saved.end(), 1) > 100);

    Save(Path(QStringLiteral("game")));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("game.lif"))), PositionBytes(777));

    // Everything changes before the file comes back.
    ClearField();
    Cells[5][5] = 1;
    Cells[3][27] = 1;  // below the board: a load leaves it alone
    for (int k = 0; k < RuleCount; ++k) Choose(boxes[k], (choices[k] + 1) % 3);
    form().ScrollBar1->setValue(50);
    Generation = 41;
    form().ShowGeneration();
    form().DrawAllCells();
    const QString label = form().Iter1->text();

    Open(Path(QStringLiteral("game.lif")));
    EXPECT_EQ(form().ScrollBar1->value(), 777);
    EXPECT_EQ(form().EditDelay1->text(), QStringLiteral("777"));
    EXPECT_EQ(form().Timer1->Interval(), 777);
    for (int k = 0; k < RuleCount; ++k) {
        EXPECT_EQ(Rules[k], choices[k]) << k;
        EXPECT_EQ(boxes[k]->ItemIndex(), choices[k]) << k;
        EXPECT_EQ(boxes[k]->currentIndex(), choices[k]) << k;
    }
    std::vector<std::uint8_t> loaded;
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) loaded.push_back(Cells[c][r]);
    }
    EXPECT_TRUE(loaded == saved);
    EXPECT_EQ(Cells[3][27], 1);
    EXPECT_EQ(Generation, 41u);
    EXPECT_EQ(form().Iter1->text(), label);
    ExpectFieldShowsBoard(form());
}

TEST_F(FileCommands, LifIsAppendedUnlessTheFullPathEndsInIt) {
    struct Row {
        QString typed;
        QString written;
    };
    const Row rows[] = {
        {QStringLiteral("glider"), QStringLiteral("glider.lif")},
        {QStringLiteral("glider.lif"), QStringLiteral("glider.lif")},
        {QStringLiteral("glider.LIF"), QStringLiteral("glider.LIF.lif")},
        {QStringLiteral("glider.li"), QStringLiteral("glider.li.lif")},
        {QStringLiteral("glider.lif.txt"), QStringLiteral("glider.lif.txt.lif")},
        // The rule looks at the whole path, so a bare extension is a full name.
        {QStringLiteral(".lif"), QStringLiteral(".lif")},
        {QStringLiteral("планер"), QStringLiteral("планер.lif")},
    };
    MakeDistinctPosition();
    const QByteArray expected = PositionBytes(345);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        const QString folder = Path(QString::number(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        Save(folder + '/' + row.typed);
        EXPECT_EQ(Entries(folder), QStringList{row.written});
        EXPECT_EQ(ReadAll(folder + '/' + row.written), expected);
    }
}

TEST_F(FileCommands, SavingOverAnExistingFileReplacesItWithoutAQuestion) {
    const QString path = Path(QStringLiteral("old.lif"));
    WriteAll(path, QByteArray(5000, 'x'));  // longer than the new position
    MakeDistinctPosition();
    // Any question would be a modal window the script does not expect.
    Save(path);
    EXPECT_EQ(ReadAll(path), PositionBytes(345));
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("old.lif")});
}

TEST_F(FileCommands, CancelChangesNothing) {
    MakeDistinctPosition();
    const State before = Take(form());

    Save({});
    ExpectSame(before, Take(form()));
    EXPECT_TRUE(FieldInputEnabled);
    EXPECT_FALSE(form().Timer2->Enabled());

    Open({});
    ExpectSame(before, Take(form()));
    // Only the pause of mouse input follows a cancelled open.
    EXPECT_FALSE(FieldInputEnabled);
    EXPECT_TRUE(form().Timer2->Enabled());
    EXPECT_TRUE(QTest::qWaitFor([] { return FieldInputEnabled; }, 2000));
    EXPECT_FALSE(form().Timer2->Enabled());
    EXPECT_TRUE(Entries(dir_.path()).isEmpty());
}

TEST_F(FileCommands, OpeningANameThatDoesNotExistSaysItCannotBeRead) {
    MakeDistinctPosition();
    const QString path = Path(QStringLiteral("nowhere.lif"));
    ExpectRefused(path, QStringLiteral("Error! Can't read file ") + path + QStringLiteral("!"));
}

TEST_F(FileCommands, BadFilesAreRefusedWithTheirMessageAndChangeNothing) {
    QByteArray good = FileWith(900, {2, 2, 2, 2, 2, 2, 2});
    QByteArray cellsCut = good.left(good.indexOf("\r\n") + 2 + 14 + 200);  // 100 cell values
    QByteArray letterAmongCells = good;
    letterAmongCells[letterAmongCells.size() - 2] = 'x';  // the last cell
    struct Row {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    const Row rows[] = {
        {"empty", "", BadFileText},
        {"white space only", " \r\n\t ", BadFileText},
        {"a word first", "delay 200", BadFileText},
        {"the delay alone", "900\r\n", BadFormatText},
        {"four rules", "900\r\n2 2 2 2 ", BadFormatText},
        {"a letter among the rules", "900\r\n2 2 2 x 2 2 2 ", BadFormatText},
        {"a rule beyond 32 bits", "900\r\n2 2 2 4294967296 2 2 2 ", BadFormatText},
        {"100 cells", cellsCut, BadFileText},
        {"a letter for the last cell", letterAmongCells, BadFileText},
    };
    MakeDistinctPosition();
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = Path(QStringLiteral("bad%1.lif").arg(n++));
        WriteAll(path, row.bytes);
        ExpectRefused(path, row.message);
    }
    // The good file itself loads: the failures above are the file's, not the setting's.
    WriteAll(Path(QStringLiteral("good.lif")), good);
    Open(Path(QStringLiteral("good.lif")));
    EXPECT_EQ(form().ScrollBar1->value(), 900);
    EXPECT_EQ(Cells[4][6], 1);
}

TEST_F(FileCommands, DelayOutsideTheScrollBarsRangeTakesTheNearerBoundEverywhere) {
    struct Row {
        std::int32_t inFile;
        int inEffect;
    };
    const Row rows[] = {{5000, 2000}, {2001, 2000}, {0, 1}, {-5, 1}, {1, 1}, {2000, 2000}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.inFile);
        form().ScrollBar1->setValue(200);
        const QString path = Path(QStringLiteral("delay%1.lif").arg(n++));
        WriteAll(path, FileWith(row.inFile, {1, 1, 0, 2, 2, 1, 1}));
        Open(path);
        EXPECT_EQ(form().ScrollBar1->value(), row.inEffect);
        EXPECT_EQ(form().EditDelay1->text(), QString::number(row.inEffect));
        EXPECT_EQ(form().Timer1->Interval(), row.inEffect);
        // A save right afterwards writes the delay in effect.
        const QString again = Path(QStringLiteral("again%1.lif").arg(n));
        Save(again);
        EXPECT_TRUE(ReadAll(again).startsWith(QByteArray::number(row.inEffect) + "\r\n"));
    }
}

TEST_F(FileCommands, RuleValueOutsideTheThreeLeavesItsSelectorWithNoItem) {
    const std::int32_t values[] = {5, -1, 3, 2147483647, -2147483647 - 1};
    int n = 0;
    for (const std::int32_t value : values) {
        for (const int index : {0, 3, 6}) {
            SCOPED_TRACE(testing::Message() << "value " << value << " at " << index);
            std::vector<std::int32_t> rules{1, 1, 0, 2, 2, 1, 1};
            rules[index] = value;
            const QString path = Path(QStringLiteral("rule%1.lif").arg(n++));
            WriteAll(path, FileWith(300, rules));
            Open(path);
            const auto boxes = form().RuleBoxes();
            for (int k = 0; k < RuleCount; ++k) {
                // Rules keeps the file's values: setting the selectors reported no change.
                EXPECT_EQ(Rules[k], rules[k]) << k;
                const int shown = k == index ? -1 : rules[k];
                EXPECT_EQ(boxes[k]->ItemIndex(), shown) << k;
                EXPECT_EQ(boxes[k]->currentIndex(), shown) << k;
            }
        }
    }
}

TEST_F(FileCommands, MouseInputPausesDuringTheOpenDialogAndForAMomentAfterIt) {
    EXPECT_EQ(form().Timer2->Interval(), 100);
    EXPECT_FALSE(form().Timer2->Enabled());
    WriteAll(Path(QStringLiteral("one.lif")), FileWith(200, {1, 1, 0, 2, 2, 1, 1}));

    struct Way {
        const char* what;
        QString typed;
        bool box;
    };
    const Way ways[] = {
        {"a file loaded", Path(QStringLiteral("one.lif")), false},
        {"the dialog cancelled", {}, false},
        {"after a message box", Path(QStringLiteral("missing.lif")), true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        BoxSeen box;
        std::vector<ModalScript::Step> after;
        if (way.box) after.push_back(AnswerMessageBox(&box));
        const DialogSeen seen = Open(way.typed, after);
        EXPECT_FALSE(seen.fieldInputEnabled);
        EXPECT_EQ(box.shown, way.box);
        EXPECT_FALSE(FieldInputEnabled);
        EXPECT_TRUE(form().Timer2->Enabled());

        // A click that reaches the field during the pause changes nothing...
        Cells[20][10] = 0;
        ClickCell(form(), 20, 10, Qt::LeftButton);
        EXPECT_EQ(Cells[20][10], 0);
        // ...and once Timer2 has turned input back on, the same click sets the cell.
        ASSERT_TRUE(QTest::qWaitFor([] { return FieldInputEnabled; }, 2000));
        EXPECT_FALSE(form().Timer2->Enabled());
        ClickCell(form(), 20, 10, Qt::LeftButton);
        EXPECT_EQ(Cells[20][10], 1);
        ClickCell(form(), 20, 10, Qt::RightButton);
        EXPECT_EQ(Cells[20][10], 0);
    }
}

TEST_F(FileCommands, BothItemsAndTheirShortcutsAreDeadWhileRunning) {
    // Idle, the shortcuts open the dialogs (cancelled here).
    for (const auto& [key, name] :
         {std::pair{Qt::Key_S, "SaveDialog1"}, {Qt::Key_O, "OpenDialog1"}}) {
        SCOPED_TRACE(name);
        // Closing a dialog gives the activation back to the window a moment later.
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        DialogSeen seen;
        ModalScript script({AnswerFileDialog(name, {}, &seen)});
        QTest::keyClick(&form(), key, Qt::ControlModifier);
        script.ExpectAllAnswered();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return FieldInputEnabled; }, 2000));

    // A run that never stops by itself and ticks rarely.
    Rules[0] = RuleBirth;
    form().ScrollBar1->setValue(2000);
    form().ButtonStart1Click();
    ASSERT_TRUE(form().Timer1->Enabled());
    EXPECT_FALSE(form().Save1->isEnabled());
    EXPECT_FALSE(form().Open1->isEnabled());
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    {
        ModalScript none({});
        QTest::keyClick(&form(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&form(), Qt::Key_O, Qt::ControlModifier);
        QTest::qWait(300);
        none.ExpectAllAnswered();
    }
    EXPECT_TRUE(FieldInputEnabled);
    form().ButtonStart1Click();
    EXPECT_TRUE(form().Save1->isEnabled());
    EXPECT_TRUE(form().Open1->isEnabled());
}

// ---- The file named on the command line ----

// Restores the working folder when the test leaves it.
class WorkingFolder {
  public:
    explicit WorkingFolder(const QString& path) : previous_(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(path)) << path.toStdString();
    }
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    QString previous_;
};

TEST_F(FileCommands, FileArgumentOpensAsTheOpenDialogDoesWithThatName) {
    QByteArray good = FileWith(900, {2, 0, 1, 1, 0, 2, 2});
    QByteArray cellsCut = good.left(good.indexOf("\r\n") + 2 + 14 + 200);
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("sub/folder.lif"))));
    struct Row {
        const char* what;
        QString argument;  // relative to the working folder, as typed on the command line
        QByteArray bytes;  // written to the file unless it is a folder or missing
        bool write;
        QString message;  // empty when the file loads
    };
    const QString missing = QStringLiteral("Error! Can't read file ") + Path("missing.lif") + '!';
    const QString folder = QStringLiteral("Error! Can't read file ") + Path("sub/folder.lif") + '!';
    const Row rows[] = {
        {"a saved position", QStringLiteral("good.lif"), good, true, {}},
        {"a name through a subfolder", QStringLiteral("./sub/../sub/deep.lif"), good, true, {}},
        {"a delay beyond the scroll bar",
         QStringLiteral("slow.lif"),
         FileWith(5000, {1, 1, 0, 2, 2, 1, 1}),
         true,
         {}},
        {"a rule outside the three",
         QStringLiteral("rule.lif"),
         FileWith(300, {1, 1, 0, 5, 2, 1, 1}),
         true,
         {}},
        {"a word first", QStringLiteral("word.lif"), "delay 200", true, BadFileText},
        {"four rules", QStringLiteral("rules.lif"), "900\r\n2 2 2 2 ", true, BadFormatText},
        {"100 cells", QStringLiteral("cells.lif"), cellsCut, true, BadFileText},
        {"no such file", QStringLiteral("missing.lif"), {}, false, missing},
        {"a folder", QStringLiteral("sub/folder.lif"), {}, false, folder},
    };
    const WorkingFolder working(dir_.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.write) WriteAll(Path(row.argument), row.bytes);
        const bool isFolder = QFileInfo(Path(row.argument)).isDir();

        // Once through the open dialog, given the full path (a folder's name there opens the
        // folder in the dialog, and a folder that cannot be read changes nothing)...
        MakeDistinctPosition();
        BoxSeen dialogBox;
        if (!isFolder) {
            std::vector<ModalScript::Step> after;
            if (!row.message.isEmpty()) after.push_back(AnswerMessageBox(&dialogBox));
            Open(QFileInfo(Path(row.argument)).absoluteFilePath(), after);
            ASSERT_TRUE(QTest::qWaitFor([] { return FieldInputEnabled; }, 2000));
        }
        const State byDialog = Take(form());

        // ...and once as the argument, from the same position.
        MakeDistinctPosition();
        BoxSeen argumentBox;
        {
            std::vector<ModalScript::Step> steps;
            if (!row.message.isEmpty()) steps.push_back(AnswerMessageBox(&argumentBox));
            ModalScript script(std::move(steps));
            form().OpenFileArgument(row.argument);
            script.ExpectAllAnswered();
        }
        const State byArgument = Take(form());
        // The same pause of mouse input follows.
        EXPECT_FALSE(FieldInputEnabled);
        EXPECT_TRUE(form().Timer2->Enabled());
        ExpectSame(byDialog, byArgument);
        if (row.message.isEmpty()) {
            EXPECT_FALSE(argumentBox.shown);
            EXPECT_EQ(Cells[4][6], 1);
            ExpectFieldShowsBoard(form());
        } else {
            ExpectErrorBox(argumentBox, row.message);
            if (!isFolder) {
                EXPECT_EQ(argumentBox.text, dialogBox.text);
            }
            // As after the dialog, the box comes while mouse input is off and before the pause.
            EXPECT_FALSE(argumentBox.fieldInputEnabled);
            EXPECT_FALSE(argumentBox.timer2Enabled);
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return FieldInputEnabled; }, 2000));
        EXPECT_FALSE(form().Timer2->Enabled());
    }
}

// ---- Saves that fail on a real file system ----

// Runs a save that must fail with the message for the given full path, and checks that nothing
// changed and the program goes on.
void ExpectSaveFails(TForm1& form, const QString& typed, const QString& target) {
    const State before = Take(form);
    BoxSeen box;
    RunFileCommand(form.Save1, "SaveDialog1", typed, {AnswerMessageBox(&box)});
    ExpectErrorBox(box, QStringLiteral("Error! Can't write file ") + target + QStringLiteral("!"));
    ExpectSame(before, Take(form));
    EXPECT_TRUE(FieldInputEnabled);
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_TRUE(form.Save1->isEnabled());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(FileCommands, SaveThatCannotCreateTheFileSaysSoAndLeavesWhatIsThere) {
    MakeDistinctPosition();
    const QByteArray notAFolder = "this is a plain file\n";
    WriteAll(Path(QStringLiteral("plain")), notAFolder);
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("taken.lif/inside"))));

    struct Row {
        const char* what;
        QString typed;
        QString target;
    };
    const Row rows[] = {
        {"the folder does not exist", Path(QStringLiteral("no/such/game")),
         Path(QStringLiteral("no/such/game.lif"))},
        {"the folder is a regular file", Path(QStringLiteral("plain/game.lif")),
         Path(QStringLiteral("plain/game.lif"))},
        // Fails for root as well: a folder cannot be replaced by a file.
        {"the name is a folder", Path(QStringLiteral("taken")), Path(QStringLiteral("taken.lif"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectSaveFails(form(), row.typed, row.target);
    }
    EXPECT_EQ(ReadAll(Path(QStringLiteral("plain"))), notAFolder);
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("taken.lif/inside"))).isDir());
    EXPECT_EQ(Entries(dir_.path()),
              (QStringList{QStringLiteral("plain"), QStringLiteral("taken.lif")}));
    EXPECT_EQ(Entries(Path(QStringLiteral("taken.lif"))), QStringList{QStringLiteral("inside")});
}

TEST_F(FileCommands, SaveIntoAFolderWithoutWritePermissionSaysSo) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from writing";
    MakeDistinctPosition();
    const QString folder = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray old = "old bytes";
    WriteAll(folder + QStringLiteral("/game.lif"), old);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0500), 0);
    ExpectSaveFails(form(), folder + QStringLiteral("/game.lif"),
                    folder + QStringLiteral("/game.lif"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/game.lif")), old);
    chmod(QFile::encodeName(folder).constData(), 0700);
}

// The full disk: the test runs itself again in a child process, whose file size limit is far
// below a position file's size, and the child does the save. One test in the list, not two.
constexpr const char* ChildTargetVariable = "HEXLIFE_FULL_DISK_TARGET";
constexpr rlim_t ChildFileSizeLimit = 1000;

QByteArray OldFileBytes() {
    QByteArray bytes;
    for (int k = 0; k < 300; ++k) bytes += "old " + QByteArray::number(k) + "\r\n";
    return bytes;
}

TEST_F(FileCommands, FullDiskKeepsTheOldFile) {
    if (const QString target = qEnvironmentVariable(ChildTargetVariable); !target.isEmpty()) {
        MakeDistinctPosition();
        // Past the limit a write fails with EFBIG instead of the signal killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{ChildFileSizeLimit, ChildFileSizeLimit};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
        ExpectSaveFails(form(), target, target);
        EXPECT_EQ(ReadAll(target), OldFileBytes());
        return;
    }

    const QString target = Path(QStringLiteral("game.lif"));
    WriteAll(target, OldFileBytes());
    ASSERT_GT(PositionBytes(2000).size(), static_cast<qsizetype>(ChildFileSizeLimit));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildTargetVariable), target);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FileCommands.FullDiskKeepsTheOldFile")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();

    EXPECT_EQ(ReadAll(target), OldFileBytes());
    // No half-written file is left beside it.
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("game.lif")});
}

}  // namespace
}  // namespace hexlife

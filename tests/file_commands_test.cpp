// The save and open commands through their real dialogs, answered from the test: what a save
// writes and under which name, what an open restores or refuses and the message it shows, the
// pause of mouse input after the open dialog, the menu items during a run, saves that fail
// on a real file system (missing folder, a file in place of a folder, a full disk), which file a
// name with quotes or a name of the longest length stands for, special files that must not be
// read, saves by an ordinary user (a folder without write permission, permission bits), and one
// table of saves over every kind of name (a file with an ACL and attributes of the user among
// them), by the owner, root and another user, in writable, read-only and sticky folders, with a
// file size limit and a full disk; and saves against the machine: a power cut right after a save
// (a loop-mounted ext4 shut down at once), a disk error on a sync (injected by strace), and what
// a save killed half way leaves, removed by the next one.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "files/position.h"
#include "platform/controls/fittinglabel.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/imagecanvas.h"
#include "platform/system/timer.h"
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

// The cells a position file holds: columns 0 to 38, rows 0 to 26.
std::vector<std::uint8_t> SavedCells() {
    std::vector<std::uint8_t> cells;
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
        for (std::int32_t r = 0; r < RowCount; ++r) cells.push_back(Cells[c][r]);
    }
    return cells;
}

QPoint CellCentre(std::int32_t column, std::int32_t row) {
    return {15 * column + 12, 20 * row + (column % 2 == 0 ? 12 : 2)};
}

QColor FieldPixel(MainWindow& form, QPoint point) {
    return form.field->Image().pixelColor(form.field->ImagePixel(point));
}

// A click on a cell of the field, with the pointer really there (picking reads the pointer),
// delivered to the window as the window system does.
void ClickCell(MainWindow& form, std::int32_t column, std::int32_t row, Qt::MouseButton button) {
    const QPoint global = form.field->mapToGlobal(CellCentre(column, row));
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

State Take(MainWindow& form) {
    State s;
    s.cells.assign(&Cells[0][0], &Cells[0][0] + PlaneSize * PlaneSize);
    s.rules.assign(std::begin(Rules), std::end(Rules));
    for (RuleSelector* box : form.ruleSelectors) {
        s.items.push_back(box->ItemIndex());
        s.indices.push_back(box->currentIndex());
        s.texts << box->currentText();
    }
    s.scroll = form.delayScrollBar->value();
    s.box = form.delayBox->text();
    s.interval = form.runTimer->Interval();
    s.generation = Generation;
    s.iter = form.generationLabel->text();
    s.field = form.field->Image().copy();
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
void ExpectFieldShowsBoard(MainWindow& form) {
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

    MainWindow& form() { return *windows_.form1; }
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
        const int choices[RuleCount] = {2, 0, 1, 1, 0, 2, 2};
        const auto boxes = form().ruleSelectors;
        for (int k = 0; k < RuleCount; ++k) Choose(boxes[k], choices[k]);
        form().delayScrollBar->setValue(345);
        Generation = 12;
        form().ShowGeneration();
        form().field->ShowBoard();
    }

    DialogSeen Save(const QString& typed, std::vector<ModalScript::Step> after = {}) {
        return RunFileCommand(form().saveAction, "SaveDialog", typed, std::move(after));
    }
    DialogSeen Open(const QString& typed, std::vector<ModalScript::Step> after = {}) {
        return RunFileCommand(form().openAction, "OpenDialog", typed, std::move(after));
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
        EXPECT_TRUE(form().field->Gate().PauseTimer().Enabled());
        EXPECT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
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
    EXPECT_FALSE(form().field->Gate().PauseTimer().Enabled());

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
    const auto boxes = form().ruleSelectors;
    const int choices[RuleCount] = {0, 2, 2, 1, 0, 1, 2};
    for (int k = 0; k < RuleCount; ++k) Choose(boxes[k], choices[k]);
    form().delayScrollBar->setValue(777);
    form().field->ShowBoard();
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
    form().delayScrollBar->setValue(50);
    Generation = 41;
    form().ShowGeneration();
    form().field->ShowBoard();
    const QString label = form().generationLabel->text();

    Open(Path(QStringLiteral("game.lif")));
    EXPECT_EQ(form().delayScrollBar->value(), 777);
    EXPECT_EQ(form().delayBox->text(), QStringLiteral("777"));
    EXPECT_EQ(form().runTimer->Interval(), 777);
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
    EXPECT_EQ(form().generationLabel->text(), label);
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
    EXPECT_TRUE(FieldEditsOn());
    EXPECT_FALSE(form().field->Gate().PauseTimer().Enabled());

    Open({});
    ExpectSame(before, Take(form()));
    // Only the pause of mouse input follows a cancelled open.
    EXPECT_FALSE(FieldEditsOn());
    EXPECT_TRUE(form().field->Gate().PauseTimer().Enabled());
    EXPECT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    EXPECT_FALSE(form().field->Gate().PauseTimer().Enabled());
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
    EXPECT_EQ(form().delayScrollBar->value(), 900);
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
        form().delayScrollBar->setValue(200);
        const QString path = Path(QStringLiteral("delay%1.lif").arg(n++));
        WriteAll(path, FileWith(row.inFile, {1, 1, 0, 2, 2, 1, 1}));
        Open(path);
        EXPECT_EQ(form().delayScrollBar->value(), row.inEffect);
        EXPECT_EQ(form().delayBox->text(), QString::number(row.inEffect));
        EXPECT_EQ(form().runTimer->Interval(), row.inEffect);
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
            const auto boxes = form().ruleSelectors;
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
    EXPECT_EQ(form().field->Gate().PauseTimer().Interval(), 100);
    EXPECT_FALSE(form().field->Gate().PauseTimer().Enabled());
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
        EXPECT_FALSE(FieldEditsOn());
        EXPECT_TRUE(form().field->Gate().PauseTimer().Enabled());

        // A click that reaches the field during the pause changes nothing...
        Cells[20][10] = 0;
        ClickCell(form(), 20, 10, Qt::LeftButton);
        EXPECT_EQ(Cells[20][10], 0);
        // ...and once the input pause is over, the same click sets the cell.
        ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
        EXPECT_FALSE(form().field->Gate().PauseTimer().Enabled());
        ClickCell(form(), 20, 10, Qt::LeftButton);
        EXPECT_EQ(Cells[20][10], 1);
        ClickCell(form(), 20, 10, Qt::RightButton);
        EXPECT_EQ(Cells[20][10], 0);
    }
}

TEST_F(FileCommands, BothItemsAndTheirShortcutsAreDeadWhileRunning) {
    // Idle, the shortcuts open the dialogs (cancelled here).
    for (const auto& [key, name] :
         {std::pair{Qt::Key_S, "SaveDialog"}, {Qt::Key_O, "OpenDialog"}}) {
        SCOPED_TRACE(name);
        // Closing a dialog gives the activation back to the window a moment later.
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        DialogSeen seen;
        ModalScript script({AnswerFileDialog(name, {}, &seen)});
        QTest::keyClick(&form(), key, Qt::ControlModifier);
        script.ExpectAllAnswered();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));

    // A run that never stops by itself and ticks rarely.
    Rules[0] = RuleBirth;
    form().delayScrollBar->setValue(2000);
    form().StartOrStop();
    ASSERT_TRUE(form().runTimer->Enabled());
    EXPECT_FALSE(form().saveAction->isEnabled());
    EXPECT_FALSE(form().openAction->isEnabled());
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    {
        // A shortcut acts within the key's delivery: an enabled item would have opened its
        // dialog (and been counted) before keyClick returns.
        ModalScript none({});
        QSignalSpy saves(form().saveAction, &QAction::triggered);
        QSignalSpy opens(form().openAction, &QAction::triggered);
        QTest::keyClick(&form(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&form(), Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(saves.count(), 0);
        EXPECT_EQ(opens.count(), 0);
        none.ExpectAllAnswered();
    }
    EXPECT_TRUE(FieldEditsOn());
    form().StartOrStop();
    EXPECT_TRUE(form().saveAction->isEnabled());
    EXPECT_TRUE(form().openAction->isEnabled());
}

// ---- The file named on the command line ----

// Restores the working folder when the test leaves it.
class WorkingFolder {
  public:
    explicit WorkingFolder(const QString& path) : previousFolder_(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(path)) << path.toStdString();
    }
    ~WorkingFolder() { QDir::setCurrent(previousFolder_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    QString previousFolder_;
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
            ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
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
        EXPECT_FALSE(FieldEditsOn());
        EXPECT_TRUE(form().field->Gate().PauseTimer().Enabled());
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
        ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
        EXPECT_FALSE(form().field->Gate().PauseTimer().Enabled());
    }
}

// ---- Saves that fail on a real file system ----

// Runs a save that must fail with the message for the given full path, and checks that nothing
// changed and the program goes on.
void ExpectSaveFails(MainWindow& form, const QString& typed, const QString& target) {
    const State before = Take(form);
    BoxSeen box;
    RunFileCommand(form.saveAction, "SaveDialog", typed, {AnswerMessageBox(&box)});
    ExpectErrorBox(box, QStringLiteral("Error! Can't write file ") + target + QStringLiteral("!"));
    ExpectSame(before, Take(form));
    EXPECT_TRUE(FieldEditsOn());
    EXPECT_FALSE(form.field->Gate().PauseTimer().Enabled());
    EXPECT_TRUE(form.saveAction->isEnabled());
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

// Cases run in a child process: a test runs itself again in the same test binary, with variables
// that tell it to do the child's part; so each case is one test in the list, none skipped.
// What such a child run did.
struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// The child runs through the launcher when one is given (its program and arguments first).
ChildRun RunChildTest(const QString& test, const std::vector<std::pair<QString, QString>>& vars,
                      int timeoutMs, QStringList launcher = {}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : vars) env.insert(name, value);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=FileCommands.") + test};
    if (!launcher.isEmpty()) arguments = launcher + arguments;
    child.start(arguments.takeFirst(), arguments);
    ChildRun run;
    run.finished = child.waitForFinished(timeoutMs);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.output = child.readAll();
    if (child.exitStatus() == QProcess::NormalExit) run.exitCode = child.exitCode();
    return run;
}

void ExpectChildPassed(const ChildRun& run) {
    const std::string output = run.output.toStdString();
    EXPECT_TRUE(run.finished) << "the child did not finish in time: the program hung\n" << output;
    EXPECT_EQ(run.exitCode, 0) << output;
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test.")) << output;
}

mode_t PermissionBits(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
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

    ExpectChildPassed(RunChildTest(QStringLiteral("FullDiskKeepsTheOldFile"),
                                   {{QString::fromLatin1(ChildTargetVariable), target}}, 120000));
    EXPECT_EQ(ReadAll(target), OldFileBytes());
    // No half-written file is left beside it.
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("game.lif")});
}

// ---- Which file a command reads or writes ----

QString CantReadText(const QString& path) {
    return QStringLiteral("Error! Can't read file ") + path + QStringLiteral("!");
}

QFileDialog* FileDialogNamed(QWidget* modal, const char* dialog) {
    return test::ExpectModal<QFileDialog>(modal, QString::fromLatin1(dialog));
}

// Answers the file dialog as a user who first goes to the folder in it and then types a name
// into its name box and presses Enter.
ModalScript::Step TypeInFolder(const char* dialog, QString folder, QString typed) {
    return [dialog, folder, typed](QWidget* modal) {
        QFileDialog* fileDialog = FileDialogNamed(modal, dialog);
        if (fileDialog == nullptr) return;
        fileDialog->setDirectory(folder);
        auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr) {
            ADD_FAILURE() << "the file dialog has no file name box";
            fileDialog->reject();
            return;
        }
        // Typing puts the focus there; without it Qt would put the name of a file that its own
        // reading of the name selects in the list into the box.
        edit->setFocus(Qt::MouseFocusReason);
        if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000)) {
            ADD_FAILURE() << "the file name box never got the focus";
        }
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// Answers the file dialog as a user who goes to the folder in it and double-clicks the file in
// its list.
ModalScript::Step PickInFolder(const char* dialog, QString folder, QString fileName) {
    return [dialog, folder, fileName](QWidget* modal) {
        QFileDialog* fileDialog = FileDialogNamed(modal, dialog);
        if (fileDialog == nullptr) return;
        fileDialog->setDirectory(folder);
        // The list or the detail view, whichever the dialog shows.
        QAbstractItemView* list = nullptr;
        for (const char* name : {"listView", "treeView"}) {
            auto* view = fileDialog->findChild<QAbstractItemView*>(QString::fromLatin1(name));
            if (view != nullptr && view->isVisible()) list = view;
        }
        auto* model = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
        if (model == nullptr) {
            ADD_FAILURE() << "the file dialog shows no list of files";
            fileDialog->reject();
            return;
        }
        // The folder is read in the background; the file shows once it has been.
        const QString path = QDir(folder).filePath(fileName);
        QRect place;
        const bool listed = QTest::qWaitFor(
            [&] {
                place = list->visualRect(model->index(path));
                return !place.isEmpty() && list->viewport()->rect().contains(place.center());
            },
            5000);
        if (!listed) {
            ADD_FAILURE() << "the dialog never listed " << fileName.toStdString();
            fileDialog->reject();
            return;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    };
}

TEST_F(FileCommands, NamesWithQuotesAreTheFilesTheUserNamed) {
    // Each name beside a file that Qt's reading of '"' would take instead. The decoys hold a
    // position of their own, so that opening one of them would show.
    struct Row {
        const char* what;
        QString typed;    // in the dialog, which shows the test's folder
        QString written;  // relative to that folder
        QString decoy;
    };
    const QString folder = dir_.path();
    const Row rows[] = {
        {"a quote in the file name, another folder", folder + QStringLiteral("/other/a\"b.lif"),
         QStringLiteral("other/a\"b.lif"), QStringLiteral("b.lif")},
        {"a quoted name with a space, deeper down", folder + QStringLiteral("/q/sub/\"x y\".lif"),
         QStringLiteral("q/sub/\"x y\".lif"), QStringLiteral("x y.lif")},
        {"quote and apostrophe, relative", QStringLiteral("quote\"s'.lif"),
         QStringLiteral("quote\"s'.lif"), QStringLiteral("s'.lif")},
        {"quoted Cyrillic without the extension", QStringLiteral("\"планер\""),
         QStringLiteral("\"планер\".lif"), QStringLiteral("планер.lif")},
        {"a quote at the end", QStringLiteral("игра\""), QStringLiteral("игра\".lif"), {}},
        {"nothing but a quote", QStringLiteral("\""), QStringLiteral("\".lif"), {}},
    };
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("other"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("q/sub"))));
    const QByteArray decoyBytes = FileWith(900, {2, 2, 2, 2, 2, 2, 2});
    for (const Row& row : rows) {
        if (!row.decoy.isEmpty()) WriteAll(Path(row.decoy), decoyBytes);
    }
    const QStringList before = Entries(folder);

    MakeDistinctPosition();
    const std::vector<std::uint8_t> saved = SavedCells();
    const QByteArray position = PositionBytes(345);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModalScript save({TypeInFolder("SaveDialog", folder, row.typed)});
        form().saveAction->trigger();
        save.ExpectAllAnswered();
        EXPECT_EQ(ReadAll(Path(row.written)), position);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A board unlike the saved one, so that the open has something to restore.
        ClearField();
        form().delayScrollBar->setValue(50);
        form().field->ShowBoard();
        const QString typed = row.typed.endsWith(QStringLiteral(".lif"))
                                  ? row.typed
                                  : row.typed + QStringLiteral(".lif");
        ModalScript open({TypeInFolder("OpenDialog", folder, typed)});
        form().openAction->trigger();
        open.ExpectAllAnswered();
        EXPECT_EQ(form().delayScrollBar->value(), 345);
        EXPECT_TRUE(SavedCells() == saved);
        ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    }
    // The decoys are as they were and nothing else was made.
    for (const Row& row : rows) {
        if (!row.decoy.isEmpty()) {
            EXPECT_EQ(ReadAll(Path(row.decoy)), decoyBytes) << row.what;
        }
    }
    QStringList expected = before;
    for (const Row& row : rows) {
        if (!row.written.contains('/')) expected << row.written;
    }
    expected.sort();
    QStringList after = Entries(folder);
    after.sort();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Entries(Path(QStringLiteral("other"))), QStringList{QStringLiteral("a\"b.lif")});
    EXPECT_EQ(Entries(Path(QStringLiteral("q/sub"))), QStringList{QStringLiteral("\"x y\".lif")});
}

TEST_F(FileCommands, PickedNamesWithQuotesAreTheFilesTheUserPicked) {
    const QString folder = dir_.path();
    const QByteArray decoyBytes = FileWith(900, {2, 2, 2, 2, 2, 2, 2});
    WriteAll(Path(QStringLiteral("y.lif")), decoyBytes);
    WriteAll(Path(QStringLiteral("s'.lif")), decoyBytes);
    WriteAll(Path(QStringLiteral("x\"y.lif")), "old bytes");
    WriteAll(Path(QStringLiteral("quote\"s'.lif")), FileWith(1234, {0, 1, 2, 0, 1, 2, 0}));

    // Saving over a file picked in the list writes that file.
    MakeDistinctPosition();
    {
        ModalScript save({PickInFolder("SaveDialog", folder, QStringLiteral("x\"y.lif"))});
        form().saveAction->trigger();
        save.ExpectAllAnswered();
    }
    EXPECT_EQ(ReadAll(Path(QStringLiteral("x\"y.lif"))), PositionBytes(345));

    // Opening a file picked in the list reads that file.
    {
        ModalScript open({PickInFolder("OpenDialog", folder, QStringLiteral("quote\"s'.lif"))});
        form().openAction->trigger();
        open.ExpectAllAnswered();
    }
    EXPECT_EQ(form().delayScrollBar->value(), 1234);
    EXPECT_EQ(form().ruleSelectors[1]->ItemIndex(), 1);
    EXPECT_EQ(Cells[4][6], 1);

    EXPECT_EQ(ReadAll(Path(QStringLiteral("y.lif"))), decoyBytes);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("s'.lif"))), decoyBytes);
    EXPECT_EQ(Entries(folder).size(), 4);
}

TEST_F(FileCommands, APathTypedKeyByKeyIsTheFileTheDialogTakes) {
    // The whole path of a file in the folder shown, typed key by key, then selected and typed
    // again over itself, as a user who mistyped would. At every key the dialog's choice is the
    // text typed so far (Qt's dialog had also chosen the folders named on the way, at last the
    // shown folder itself, and then greyed "Открыть" out and took Enter as going into that
    // folder); at the end Enter opens the file.
    const QString folder = dir_.path();
    const QString path = Path(QStringLiteral("game.lif"));
    MakeDistinctPosition();
    {
        ModalScript save({TypeInFolder("SaveDialog", folder, path)});
        form().saveAction->trigger();
        save.ExpectAllAnswered();
    }
    ASSERT_EQ(ReadAll(path), PositionBytes(345));
    ClearField();
    form().delayScrollBar->setValue(50);

    ModalScript open({[folder, path](QWidget* modal) {
        QFileDialog* fileDialog = FileDialogNamed(modal, "OpenDialog");
        if (fileDialog == nullptr) return;
        fileDialog->setDirectory(folder);
        auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        auto* list = fileDialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        auto* model = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
        if (edit == nullptr || buttons == nullptr || model == nullptr) {
            ADD_FAILURE() << "the file dialog has no name box, buttons or list";
            fileDialog->reject();
            return;
        }
        // The folder is read in the background: the file is listed once it has been.
        if (!QTest::qWaitFor([&] { return model->index(path).parent() == list->rootIndex(); },
                             5000)) {
            ADD_FAILURE() << "the dialog never listed the file";
        }
        edit->setFocus(Qt::MouseFocusReason);
        if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000)) {
            ADD_FAILURE() << "the file name box never got the focus";
        }
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            for (qsizetype k = 0; k < path.size(); ++k) {
                QTest::keyClicks(edit, path.mid(k, 1));
                const QString typed = path.left(k + 1);
                ASSERT_EQ(edit->text(), typed);
                QStringList chosen = fileDialog->selectedFiles();
                for (QString& name : chosen) name = QDir::cleanPath(name);
                EXPECT_EQ(chosen, QStringList{QDir::cleanPath(typed)}) << "round " << round;
            }
        }
        QPushButton* accept = nullptr;
        for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                accept = qobject_cast<QPushButton*>(button);
            }
        }
        EXPECT_TRUE(accept != nullptr && accept->isEnabled());
        // The completer's list, where it shows, closes as a click in the box would close it.
        if (edit->completer() != nullptr) edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
        if (fileDialog->isVisible()) {
            ADD_FAILURE() << "Enter left the dialog open";
            fileDialog->reject();
        }
    }});
    form().openAction->trigger();
    open.ExpectAllAnswered();
    EXPECT_EQ(form().delayScrollBar->value(), 345);
    ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
}

TEST_F(FileCommands, ATildeAtTheStartIsTheHomeFolderWithOrWithoutQuotes) {
    // A home folder of the test's own, so that nothing is written into the real one.
    const QByteArray realHome = qgetenv("HOME");
    const QString home = Path(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    struct RestoreHome {
        QByteArray value;
        ~RestoreHome() { qputenv("HOME", value); }
    } restore{realHome};

    struct Row {
        const char* what;
        QString typed;    // in the dialog, which shows the test's folder
        QString written;  // relative to that folder
    };
    const Row rows[] = {
        {"a quote in the name", QStringLiteral("~/x\"y.lif"), QStringLiteral("home/x\"y.lif")},
        {"no quote", QStringLiteral("~/plain.lif"), QStringLiteral("home/plain.lif")},
        {"a quoted name in a folder of home", QStringLiteral("~/sub/\"q\".lif"),
         QStringLiteral("home/sub/\"q\".lif")},
        // The folder's own entry of that name comes first, as Qt decides without quotes.
        {"the folder holds ~ itself", QStringLiteral("~/own\".lif"), QStringLiteral("~/own\".lif")},
    };
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("home/sub"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("~"))));
    WriteAll(Path(QStringLiteral("~/own\".lif")), "old bytes");

    MakeDistinctPosition();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModalScript save({TypeInFolder("SaveDialog", dir_.path(), row.typed)});
        form().saveAction->trigger();
        save.ExpectAllAnswered();
        EXPECT_EQ(ReadAll(Path(row.written)), PositionBytes(345));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearField();
        form().delayScrollBar->setValue(50);
        ModalScript open({TypeInFolder("OpenDialog", dir_.path(), row.typed)});
        form().openAction->trigger();
        open.ExpectAllAnswered();
        EXPECT_EQ(form().delayScrollBar->value(), 345);
        ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    }
    EXPECT_EQ(Entries(Path(QStringLiteral("~"))), QStringList{QStringLiteral("own\".lif")});
}

TEST_F(FileCommands, OnlyRegularFilesAreOpenedAndLinksToThemAre) {
    // A socket bound in the folder, for as long as the test runs.
    const QString socketPath = Path(QStringLiteral("socket.lif"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketBytes = QFile::encodeName(socketPath);
    ASSERT_LT(static_cast<std::size_t>(socketBytes.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketBytes.constData(), socketBytes.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
        << std::strerror(errno);

    struct Row {
        const char* what;
        QString path;
    };
    const Row rows[] = {
        {"a socket", socketPath},
        {"a character device", QStringLiteral("/dev/null")},
    };
    MakeDistinctPosition();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectRefused(row.path, CantReadText(row.path));
    }
    ::close(sock);

    // A link to a regular file opens the file it points to.
    WriteAll(Path(QStringLiteral("real.lif")), FileWith(900, {2, 2, 2, 2, 2, 2, 2}));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("real.lif")), Path(QStringLiteral("link.lif"))));
    Open(Path(QStringLiteral("link.lif")));
    EXPECT_EQ(form().delayScrollBar->value(), 900);
    EXPECT_EQ(Cells[4][6], 1);
    EXPECT_EQ(Rules[0], RuleBirth);
}

TEST_F(FileCommands, NamesAsLongAsTheFileSystemAllowsAreSavedAndOpened) {
    const long nameMax = ::pathconf(QFile::encodeName(dir_.path()).constData(), _PC_NAME_MAX);
    if (nameMax != 255) GTEST_SKIP() << "the file system's longest name is " << nameMax;
    const QChar zhe(0x436);  // two bytes in UTF-8
    struct Row {
        const char* what;
        QString typed;
        QString written;
    };
    const Row rows[] = {
        {"251 bytes, .lif appended", QString(251, 'n'), QString(251, 'n') + ".lif"},
        {"255 bytes typed in full", QString(251, 't') + ".lif", QString(251, 't') + ".lif"},
        {"254 bytes of Cyrillic", QString(125, zhe) + ".lif", QString(125, zhe) + ".lif"},
        {"249 bytes", QString(245, 'p') + ".lif", QString(245, 'p') + ".lif"},
    };
    MakeDistinctPosition();
    const QByteArray position = PositionBytes(345);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = Path(QString::number(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + '/' + row.written;
        ASSERT_LE(QFile::encodeName(row.written).size(), 255);
        Save(folder + '/' + row.typed);
        EXPECT_EQ(ReadAll(target), position);
        // Saving over it again replaces what it holds; nothing is left beside it.
        WriteAll(target, QByteArray(4000, 'x'));
        Save(folder + '/' + row.typed);
        EXPECT_EQ(ReadAll(target), position);
        EXPECT_EQ(Entries(folder), QStringList{row.written});

        form().delayScrollBar->setValue(50);
        Open(target);
        EXPECT_EQ(form().delayScrollBar->value(), 345);
        ASSERT_TRUE(QTest::qWaitFor([] { return FieldEditsOn(); }, 2000));
    }

    // One byte more than the file system takes: the save says so and makes nothing.
    const QString folder = Path(QStringLiteral("toolong"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QString(126, zhe) + ".lif";
    ASSERT_EQ(QFile::encodeName(name).size(), 256);
    ExpectSaveFails(form(), folder + '/' + name, folder + '/' + name);
    EXPECT_TRUE(Entries(folder).isEmpty());
}

TEST_F(FileCommands, ReplacedFileKeepsItsPermissionBits) {
    // Root may write over a read-only file; an ordinary user's files are in SavesAsAnOrdinaryUser.
    if (geteuid() != 0) GTEST_SKIP() << "the read-only files here need root";
    MakeDistinctPosition();
    const mode_t modes[] = {0444, 0400, 0600, 0640, 0755, 0604};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const QString path = Path(QString::number(mode, 8) + QStringLiteral(".lif"));
        WriteAll(path, "old bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        Save(path);
        EXPECT_EQ(ReadAll(path), PositionBytes(345));
        EXPECT_EQ(PermissionBits(path), mode);
    }
    EXPECT_EQ(Entries(dir_.path()).size(), static_cast<qsizetype>(std::size(modes)));
}

// ---- What a save does to the name it is given: one table ----

// Each row saves over one kind of name, by one kind of user, in one kind of folder, under one
// fault; the save either writes the new bytes or leaves the old ones whole and shows the error
// box, and either way the file stays what it was: its owner, group, mode, other names, the link
// to it, and its inode where it is written in place. Each (user, fault) pair runs in a child that
// makes its folders as root and then, unless root saves, gives root up; the full disk is a small
// file system mounted in a mount namespace of the child's own.
//
// Rows left out: FIFOs, links to a FIFO or a device and link loops are refused before anything is
// written, so they are tried without a fault only; a new name has no owner yet, so "another
// user" saving it would repeat "the owner" saving it.
enum class Saver { Owner, Root, OtherUser };
enum class Fault { None, SizeLimit, FullDisk };
enum class FolderKind { Writable, ReadOnly, Sticky };
enum class Kind {
    NewName,
    Regular,
    WithAttributes,
    LinkToFile,
    HardLinked,
    Fifo,
    LinkToFifo,
    LinkToDevice,
    LinkLoop
};

constexpr Saver Savers[] = {Saver::Owner, Saver::Root, Saver::OtherUser};
constexpr Fault Faults[] = {Fault::None, Fault::SizeLimit, Fault::FullDisk};
constexpr FolderKind FolderKinds[] = {FolderKind::Writable, FolderKind::ReadOnly,
                                      FolderKind::Sticky};
constexpr Kind Kinds[] = {Kind::NewName,    Kind::Regular,      Kind::WithAttributes,
                          Kind::LinkToFile, Kind::HardLinked,   Kind::Fifo,
                          Kind::LinkToFifo, Kind::LinkToDevice, Kind::LinkLoop};

const char* SaverName(Saver saver) {
    switch (saver) {
        case Saver::Owner:
            return "the owner";
        case Saver::Root:
            return "root";
        case Saver::OtherUser:
            return "another user with write permission";
    }
    return "";
}
const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "no fault";
        case Fault::SizeLimit:
            return "a file size limit below the file's size";
        case Fault::FullDisk:
            return "a full file system";
    }
    return "";
}
const char* FolderName(FolderKind folder) {
    switch (folder) {
        case FolderKind::Writable:
            return "writable";
        case FolderKind::ReadOnly:
            return "read-only";
        case FolderKind::Sticky:
            return "sticky";
    }
    return "";
}

// The name saved for each kind, and the other names whose files must stay as they were (the
// link's end, the file's other name).
struct KindNames {
    const char* what;
    QString saved;
    QStringList others;
};
KindNames NamesOf(Kind kind) {
    switch (kind) {
        case Kind::NewName:
            return {"a new name", "new.lif", {}};
        case Kind::Regular:
            return {"a regular file", "file.lif", {}};
        case Kind::WithAttributes:
            return {"a file with an ACL and attributes of the user", "acl.lif", {}};
        case Kind::LinkToFile:
            return {"a link to a file", "link.lif", {"linked.lif"}};
        case Kind::HardLinked:
            return {"a hard-linked file with an ACL and attributes", "hard.lif", {"hard-too.lif"}};
        case Kind::Fifo:
            return {"a FIFO", "fifo.lif", {}};
        case Kind::LinkToFifo:
            return {"a link to a FIFO", "pipe-link.lif", {"pipe.lif"}};
        case Kind::LinkToDevice:
            return {"a link to a device", "device.lif", {"null-device"}};
        case Kind::LinkLoop:
            return {"a link loop", "loop.lif", {"loop-too.lif"}};
    }
    return {};
}

bool IsRefusedKind(Kind kind) {
    return kind == Kind::Fifo || kind == Kind::LinkToFifo || kind == Kind::LinkToDevice ||
           kind == Kind::LinkLoop;
}

bool RowTried(Saver saver, Fault fault, Kind kind) {
    if (IsRefusedKind(kind) && fault != Fault::None) return false;
    return !(kind == Kind::NewName && saver == Saver::OtherUser);
}

// What the save must do in a row: write the new bytes or refuse; and where it writes over an
// old file, whether into that file (the same inode) or as a new one renamed over it.
struct RowOutcome {
    bool written;
    bool inPlace;
};
RowOutcome ExpectedOutcome(Saver saver, Fault fault, FolderKind folder, Kind kind) {
    if (IsRefusedKind(kind)) return {false, false};
    // Root makes files in a folder without write permission too.
    const bool canMakeFiles = saver == Saver::Root || folder != FolderKind::ReadOnly;
    if (kind == Kind::NewName) return {fault == Fault::None && canMakeFiles, false};
    // Above the size limit nothing can be written. On the full disk the new bytes fit in the
    // page the old file already holds, so they are written there instead of in a new file.
    if (fault == Fault::SizeLimit) return {false, false};
    // Another user can give the new file neither the owner nor the ACL.
    const bool newFileKeepsIt = kind != Kind::HardLinked && saver != Saver::OtherUser;
    return {true, fault == Fault::FullDisk || !newFileKeepsIt || !canMakeFiles};
}

// Every extended attribute of the node itself (a link's own, not its end's), as
// "name = value in hex", in the order of the names.
std::vector<std::string> AttributesOf(const QByteArray& path) {
    std::vector<std::string> attributes;
    char names[65536];
    const ssize_t length = ::llistxattr(path.constData(), names, sizeof names);
    if (length < 0) {
        attributes.push_back(std::string("<not listed: ") + std::strerror(errno) + ">");
        return attributes;
    }
    for (const char* name = names; name < names + length; name += std::strlen(name) + 1) {
        char value[65536];
        const ssize_t size = ::lgetxattr(path.constData(), name, value, sizeof value);
        attributes.push_back(std::string(name) + " = " +
                             (size < 0 ? std::string("<unreadable>")
                                       : QByteArray(value, size).toHex().toStdString()));
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// A node as lstat sees it, with the text of a link, the bytes of a regular file and its
// extended attributes.
struct Node {
    bool exists = false;
    struct stat info {};
    QByteArray link;
    QByteArray bytes;
    std::vector<std::string> attributes;
};

Node Look(const QString& path) {
    Node node;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &node.info) != 0) return node;
    node.exists = true;
    if (S_ISLNK(node.info.st_mode)) {
        char text[4096];
        const ssize_t length = ::readlink(name.constData(), text, sizeof text);
        if (length > 0) node.link = QByteArray(text, length);
    } else if (S_ISREG(node.info.st_mode)) {
        node.bytes = ReadAll(path);
        node.attributes = AttributesOf(name);
    }
    return node;
}

// Everything that makes the node what it is, for a readable comparison.
std::string Identity(const Node& node, bool withTimes) {
    if (!node.exists) return "missing";
    const struct stat& s = node.info;
    std::ostringstream text;
    text << "inode " << s.st_ino << ", owner " << s.st_uid << ":" << s.st_gid << ", mode "
         << std::oct << s.st_mode << std::dec << ", links " << s.st_nlink << ", device "
         << s.st_rdev;
    if (!node.link.isEmpty()) text << ", link to " << node.link.toStdString();
    if (withTimes) text << ", changed " << s.st_mtim.tv_sec << "." << s.st_mtim.tv_nsec;
    return text.str();
}

const QString SaveTableFolderVariable = QStringLiteral("HEXLIFE_SAVE_TABLE_FOLDER");
const QString SaveTableCaseVariable = QStringLiteral("HEXLIFE_SAVE_TABLE_CASE");

// The users of the table: "nobody" saves as an ordinary user; "daemon" owns the files that
// another user or root saves over, and its group is the group the other user shares.
struct TableUsers {
    uid_t ordinary;
    gid_t ordinaryGroup;
    uid_t other;
    gid_t shared;
};

std::optional<TableUsers> FindTableUsers() {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return std::nullopt;
    TableUsers users{nobody->pw_uid, nobody->pw_gid, 0, 0};
    const passwd* daemon = ::getpwnam("daemon");
    if (daemon == nullptr) return std::nullopt;
    users.other = daemon->pw_uid;
    users.shared = daemon->pw_gid;
    return users;
}

// Makes one folder of the table, as root: every kind's names with old bytes, owned and
// permitted as the saver's row asks, and then the folder's own mode.
void MakeTableFolder(const QString& folder, FolderKind kind, Saver saver, const TableUsers& users) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const uid_t owner = saver == Saver::Owner ? users.ordinary : users.other;
    const gid_t group = saver == Saver::Owner ? users.ordinaryGroup : users.shared;
    const mode_t mode = saver == Saver::Owner ? 0644 : saver == Saver::Root ? 0640 : 0664;
    const auto own = [&](const QString& name, mode_t bits) {
        const QByteArray path = QFile::encodeName(folder + '/' + name);
        ASSERT_EQ(::chown(path.constData(), owner, group), 0) << path.data();
        ASSERT_EQ(::chmod(path.constData(), bits), 0) << path.data();
    };
    const auto link = [&](const char* to, const QString& name) {
        ASSERT_EQ(::symlink(to, QFile::encodeName(folder + '/' + name).constData()), 0)
            << std::strerror(errno);
    };
    const auto fifo = [&](const QString& name) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + '/' + name).constData(), 0600), 0)
            << std::strerror(errno);
        own(name, 0666);
    };
    for (const QString& name :
         {QStringLiteral("file.lif"), QStringLiteral("linked.lif"), QStringLiteral("hard.lif")}) {
        WriteAll(folder + '/' + name, OldFileBytes());
        own(name, mode);
    }
    // Named user 4242 may read and write: the ACL's mask shows as the group's write bit, which
    // the group itself does not have. Attributes as a browser and a user set them. The
    // hard-linked file has them too, for its own way of being written in place.
    WriteAll(folder + QStringLiteral("/acl.lif"), OldFileBytes());
    own(QStringLiteral("acl.lif"), mode);
    for (const QString& withAcl :
         {folder + QStringLiteral("/acl.lif"), folder + QStringLiteral("/hard.lif")}) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("setfacl"),
                                    {QStringLiteral("-m"), QStringLiteral("u:4242:rw"), withAcl}),
                  0)
            << "setfacl (Debian's acl) on " << withAcl.toStdString();
        for (const auto& [name, value] :
             {std::pair{"user.comment", "a glider gun"},
              {"user.xdg.origin.url", "https://example.org/positions/gun.lif"}}) {
            ASSERT_EQ(::setxattr(QFile::encodeName(withAcl).constData(), name, value,
                                 std::strlen(value), 0),
                      0)
                << name << ": " << std::strerror(errno);
        }
        ASSERT_EQ(PermissionBits(withAcl) & 070, 060u) << "the mask is not in the group bits";
        ASSERT_EQ(AttributesOf(QFile::encodeName(withAcl)).size(), 3u);
    }
    link("linked.lif", QStringLiteral("link.lif"));
    ASSERT_EQ(::link(QFile::encodeName(folder + "/hard.lif").constData(),
                     QFile::encodeName(folder + "/hard-too.lif").constData()),
              0);
    fifo(QStringLiteral("fifo.lif"));
    fifo(QStringLiteral("pipe.lif"));
    link("pipe.lif", QStringLiteral("pipe-link.lif"));
    // A device of the test's own, with the null device's numbers: a save that went wrong replaces
    // this one, never the machine's /dev/null.
    ASSERT_EQ(::mknod(QFile::encodeName(folder + "/null-device").constData(), S_IFCHR | 0666,
                      makedev(1, 3)),
              0)
        << std::strerror(errno);
    link("null-device", QStringLiteral("device.lif"));
    link("loop-too.lif", QStringLiteral("loop.lif"));
    link("loop.lif", QStringLiteral("loop-too.lif"));
    const mode_t folderMode = kind == FolderKind::Writable   ? 0777
                              : kind == FolderKind::ReadOnly ? 0555
                                                             : 01777;
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
}

// Fills the file system the path is on, as root, until not one more page fits.
void FillFileSystem(const QString& path) {
    QFile filler(path);
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    struct statvfs free {};
    ASSERT_EQ(::statvfs(QFile::encodeName(path).constData(), &free), 0);
    ASSERT_EQ(free.f_bavail, 0u);
}

// The child's part of the table: one user and one fault, every folder and kind.
void RunSaveTableRows(MainWindow& form, const QString& base, Saver saver, Fault fault,
                      const QString& ownFolder) {
    const std::optional<TableUsers> users = FindTableUsers();
    ASSERT_TRUE(users);
    ::umask(022);
    if (fault == Fault::FullDisk) {
        ASSERT_EQ(
            ::mount("tmpfs", QFile::encodeName(base).constData(), "tmpfs", 0, "size=1m,mode=0755"),
            0)
            << "a private file system for the full disk: " << std::strerror(errno);
    }
    for (const FolderKind folder : FolderKinds) {
        MakeTableFolder(base + '/' + FolderName(folder), folder, saver, *users);
        if (testing::Test::HasFatalFailure()) return;
    }
    if (fault == Fault::FullDisk) {
        // What the rows expect of the full disk rests on this.
        ASSERT_LE(PositionBytes(345).size(), 4096) << "a position no longer fits in one page";
        FillFileSystem(base + QStringLiteral("/filler"));
        if (testing::Test::HasFatalFailure()) return;
    }
    if (saver != Saver::Root) {
        // The fixture's own folder goes to that user as well, so that it can still be removed.
        ASSERT_EQ(::chown(QFile::encodeName(ownFolder).constData(), users->ordinary,
                          users->ordinaryGroup),
                  0);
        const gid_t groups[] = {users->shared};
        ASSERT_EQ(::setgroups(saver == Saver::OtherUser ? 1 : 0, groups), 0)
            << std::strerror(errno);
        ASSERT_EQ(::setgid(users->ordinaryGroup), 0) << std::strerror(errno);
        ASSERT_EQ(::setuid(users->ordinary), 0) << std::strerror(errno);
        ASSERT_NE(::geteuid(), 0u);
    }
    if (fault == Fault::SizeLimit) {
        // Past the limit a write fails with EFBIG instead of the signal ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{ChildFileSizeLimit, ChildFileSizeLimit};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
        ASSERT_LT(ChildFileSizeLimit, static_cast<rlim_t>(OldFileBytes().size()));
    }

    const QByteArray position = PositionBytes(345);
    const uid_t saverUid = ::geteuid();
    const gid_t saverGid = ::getegid();
    for (const FolderKind folderKind : FolderKinds) {
        const QString folder = base + '/' + FolderName(folderKind);
        for (const Kind kind : Kinds) {
            if (!RowTried(saver, fault, kind)) continue;
            const KindNames names = NamesOf(kind);
            SCOPED_TRACE(testing::Message()
                         << names.what << ", in a " << FolderName(folderKind)
                         << " folder, saved by " << SaverName(saver) << ", " << FaultName(fault));
            const auto full = [&folder](const QString& name) { return folder + '/' + name; };
            const QString saved = full(names.saved);
            const QStringList entries = Entries(folder);
            const Node before = Look(saved);
            std::vector<Node> othersBefore;
            for (const QString& other : names.others) othersBefore.push_back(Look(full(other)));
            // The file the bytes go to: the link's end, or the name itself.
            const QString file = kind == Kind::LinkToFile ? full(names.others.front()) : saved;
            const Node fileBefore = Look(file);

            const RowOutcome expected = ExpectedOutcome(saver, fault, folderKind, kind);
            // Typed in the dialog's own folder: a full path typed in another folder that holds
            // the same name could let the dialog's list pick that one. No box may come where
            // the save writes: ModalScript fails on one it does not expect.
            const State state = Take(form);
            BoxSeen box;
            std::vector<ModalScript::Step> steps{TypeInFolder("SaveDialog", folder, names.saved)};
            if (!expected.written) steps.push_back(AnswerMessageBox(&box));
            {
                ModalScript script(std::move(steps));
                form.saveAction->trigger();
                script.ExpectAllAnswered();
            }
            if (!expected.written) {
                ExpectErrorBox(box, QStringLiteral("Error! Can't write file ") + saved + '!');
                ExpectSame(state, Take(form));
                EXPECT_EQ(Identity(Look(saved), true), Identity(before, true));
                EXPECT_TRUE(Look(saved).bytes == before.bytes) << "the old bytes changed";
                EXPECT_EQ(Look(saved).attributes, before.attributes);
                for (std::size_t k = 0; k < othersBefore.size(); ++k) {
                    const Node after = Look(full(names.others[k]));
                    EXPECT_EQ(Identity(after, true), Identity(othersBefore[k], true));
                    EXPECT_TRUE(after.bytes == othersBefore[k].bytes) << "the old bytes changed";
                }
                EXPECT_EQ(Entries(folder), entries) << "something was left beside it";
                continue;
            }
            const Node after = Look(file);
            EXPECT_TRUE(after.bytes == position) << "the new bytes are not there";
            if (kind == Kind::NewName) {
                ASSERT_TRUE(after.exists);
                EXPECT_EQ(after.info.st_uid, saverUid);
                EXPECT_EQ(after.info.st_gid, saverGid);
                EXPECT_EQ(after.info.st_mode, S_IFREG | 0644);
                EXPECT_EQ(after.info.st_nlink, 1u);
                QStringList more = entries;
                more << names.saved;
                more.sort();
                EXPECT_EQ(Entries(folder), more);
                continue;
            }
            EXPECT_EQ(after.info.st_uid, fileBefore.info.st_uid);
            EXPECT_EQ(after.info.st_gid, fileBefore.info.st_gid);
            EXPECT_EQ(after.info.st_mode, fileBefore.info.st_mode);
            EXPECT_EQ(after.info.st_nlink, fileBefore.info.st_nlink);
            // The ACL (system.posix_acl_access) and the user's attributes, byte for byte.
            EXPECT_EQ(after.attributes, fileBefore.attributes);
            if (expected.inPlace) {
                EXPECT_EQ(after.info.st_ino, fileBefore.info.st_ino) << "written as a new file";
            } else {
                EXPECT_NE(after.info.st_ino, fileBefore.info.st_ino) << "written in place";
            }
            if (kind == Kind::LinkToFile) {
                EXPECT_EQ(Identity(Look(saved), true), Identity(before, true)) << "the link";
            }
            if (kind == Kind::HardLinked) {
                const Node other = Look(full(names.others.front()));
                EXPECT_EQ(other.info.st_ino, after.info.st_ino);
                EXPECT_TRUE(other.bytes == position) << "the other name holds other bytes";
            }
            EXPECT_EQ(Entries(folder), entries) << "something was left beside it";
        }
    }
}

TEST_F(FileCommands, SavesKeepTheFileTheyNameOrLeaveItWhole) {
    const QString base = qEnvironmentVariable(SaveTableFolderVariable.toLatin1().constData());
    if (!base.isEmpty()) {
        const QStringList which =
            qEnvironmentVariable(SaveTableCaseVariable.toLatin1().constData()).split(',');
        ASSERT_EQ(which.size(), 2);
        MakeDistinctPosition();
        RunSaveTableRows(form(), base, Savers[which[0].toInt()], Faults[which[1].toInt()],
                         dir_.path());
        return;
    }

    if (geteuid() != 0) GTEST_SKIP() << "the children need root to make the files and users";
    ASSERT_TRUE(FindTableUsers()) << "the users nobody and daemon";
    // The users reach their folders through the fixture's own.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    for (std::size_t s = 0; s < std::size(Savers); ++s) {
        for (std::size_t f = 0; f < std::size(Faults); ++f) {
            SCOPED_TRACE(testing::Message()
                         << SaverName(Savers[s]) << ", " << FaultName(Faults[f]));
            const QString base = Path(QStringLiteral("%1-%2").arg(s).arg(f));
            ASSERT_TRUE(QDir().mkpath(base));
            // The full disk's file system is mounted in the child's own mount namespace, so it
            // goes away with the child whatever happens to it.
            const QStringList launcher =
                Faults[f] == Fault::FullDisk
                    ? QStringList{QStringLiteral("unshare"), QStringLiteral("--mount"),
                                  QStringLiteral("--propagation"), QStringLiteral("private")}
                    : QStringList{};
            ExpectChildPassed(
                RunChildTest(QStringLiteral("SavesKeepTheFileTheyNameOrLeaveItWhole"),
                             {{SaveTableFolderVariable, base},
                              {SaveTableCaseVariable, QStringLiteral("%1,%2").arg(s).arg(f)}},
                             180000, launcher));
        }
    }
}

// ---- Special files and other users, in child processes ----

const QString SpecialFileVariable = QStringLiteral("HEXLIFE_SPECIAL_FILE");

const QString ByArgumentVariable = QStringLiteral("HEXLIFE_SPECIAL_FILE_AS_ARGUMENT");

// In a child, so that a program that hangs on the FIFO fails the test instead of stopping it.
TEST_F(FileCommands, FifoIsRefusedAtOnce) {
    const QString path = qEnvironmentVariable(SpecialFileVariable.toLatin1().constData());
    if (!path.isEmpty()) {
        // The child of a row below: the open runs here.
        MakeDistinctPosition();
        if (!qEnvironmentVariableIsSet(ByArgumentVariable.toLatin1().constData())) {
            ExpectRefused(path, CantReadText(path));
            return;
        }
        const State before = Take(form());
        BoxSeen box;
        ModalScript script({AnswerMessageBox(&box)});
        form().OpenFileArgument(path);
        script.ExpectAllAnswered();
        ExpectErrorBox(box, CantReadText(path));
        ExpectSame(before, Take(form()));
        return;
    }

    const QString fifo = Path(QStringLiteral("pipe.lif"));
    const QByteArray fifoBytes = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(fifoBytes.constData(), 0644), 0) << std::strerror(errno);
    const QString link = Path(QStringLiteral("link.lif"));
    ASSERT_TRUE(QFile::link(fifo, link));

    struct Row {
        const char* what;
        QString path;
        bool writer;
        bool argument;  // named on the command line instead of in the dialog
    };
    const Row rows[] = {
        {"no writer", fifo, false, false},
        {"a writer that never stops sending spaces", fifo, true, false},
        {"a link to the FIFO", link, false, false},
        {"no writer, named on the command line", fifo, false, true},
        {"a writer, named on the command line", fifo, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int reader = -1;
        QProcess writer;
        if (row.writer) {
            // Held open for reading here, so that the writer starts at once and fills the FIFO.
            reader = ::open(fifoBytes.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0) << std::strerror(errno);
            writer.setStandardOutputFile(fifo);
            writer.start(QStringLiteral("yes"), {QStringLiteral(" ")});
            ASSERT_TRUE(writer.waitForStarted());
            ASSERT_TRUE(QTest::qWaitFor(
                [reader] {
                    int queued = 0;
                    return ::ioctl(reader, FIONREAD, &queued) == 0 && queued > 0;
                },
                5000));
        }
        std::vector<std::pair<QString, QString>> variables{{SpecialFileVariable, row.path}};
        if (row.argument) variables.emplace_back(ByArgumentVariable, QStringLiteral("1"));
        ExpectChildPassed(RunChildTest(QStringLiteral("FifoIsRefusedAtOnce"), variables, 60000));
        if (row.writer) {
            writer.kill();
            writer.waitForFinished();
            ::close(reader);
        }
    }
    EXPECT_EQ(Entries(dir_.path()),
              (QStringList{QStringLiteral("link.lif"), QStringLiteral("pipe.lif")}));
}

// An ordinary user: root passes every permission check, so the child gives root up for good.
const QString OrdinaryUserVariable = QStringLiteral("HEXLIFE_ORDINARY_USER_FOLDER");
const mode_t OrdinaryUserModes[] = {0600, 0640, 0604, 0660, 0700, 0755};

TEST_F(FileCommands, SavesAsAnOrdinaryUser) {
    const QString folder = qEnvironmentVariable(OrdinaryUserVariable.toLatin1().constData());
    if (!folder.isEmpty()) {
        // The child, started below as root: it gives root up and saves.
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        // The fixture's own folder goes to that user as well, so that it can still be removed.
        ASSERT_EQ(
            ::chown(QFile::encodeName(dir_.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::setgroups(0, nullptr), 0) << std::strerror(errno);
        ASSERT_EQ(::setgid(nobody->pw_gid), 0) << std::strerror(errno);
        ASSERT_EQ(::setuid(nobody->pw_uid), 0) << std::strerror(errno);
        ASSERT_NE(::geteuid(), 0u);

        MakeDistinctPosition();
        const QByteArray position = PositionBytes(345);

        // A folder without write permission: no new file can be made in it, so an existing file
        // there is written in place...
        const QString locked = folder + QStringLiteral("/locked");
        ASSERT_NE(::access(QFile::encodeName(locked).constData(), W_OK), 0);
        Save(locked + QStringLiteral("/game.lif"));
        EXPECT_EQ(ReadAll(locked + QStringLiteral("/game.lif")), position);
        EXPECT_EQ(PermissionBits(locked + QStringLiteral("/game.lif")), 0644u);
        // ...while a new name cannot be made there and a read-only file cannot be written.
        ExpectSaveFails(form(), locked + QStringLiteral("/new"),
                        locked + QStringLiteral("/new.lif"));
        ExpectSaveFails(form(), locked + QStringLiteral("/readonly.lif"),
                        locked + QStringLiteral("/readonly.lif"));
        EXPECT_EQ(ReadAll(locked + QStringLiteral("/readonly.lif")), QByteArray("read-only bytes"));
        EXPECT_EQ(Entries(locked),
                  (QStringList{QStringLiteral("game.lif"), QStringLiteral("readonly.lif")}));

        // A writable folder: each replaced file keeps its permission bits; a read-only file is not
        // replaced either.
        const QString open = folder + QStringLiteral("/open");
        for (const mode_t mode : OrdinaryUserModes) {
            SCOPED_TRACE(testing::Message() << std::oct << mode);
            const QString path = open + '/' + QString::number(mode, 8) + QStringLiteral(".lif");
            Save(path);
            EXPECT_EQ(ReadAll(path), position);
            EXPECT_EQ(PermissionBits(path), mode);
        }
        ExpectSaveFails(form(), open + QStringLiteral("/readonly.lif"),
                        open + QStringLiteral("/readonly.lif"));
        EXPECT_EQ(ReadAll(open + QStringLiteral("/readonly.lif")), QByteArray("read-only bytes"));
        EXPECT_EQ(Entries(open).size(), static_cast<qsizetype>(std::size(OrdinaryUserModes) + 1));
        return;
    }

    if (geteuid() != 0) GTEST_SKIP() << "the child needs root to become another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const auto give = [nobody](const QString& path, mode_t mode) {
        const QByteArray bytes = QFile::encodeName(path);
        ASSERT_EQ(::chown(bytes.constData(), nobody->pw_uid, nobody->pw_gid), 0) << bytes.data();
        ASSERT_EQ(::chmod(bytes.constData(), mode), 0) << bytes.data();
    };
    give(dir_.path(), 0755);
    const QString locked = Path(QStringLiteral("locked"));
    const QString open = Path(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QDir().mkpath(open));
    for (const QString& folder : {locked, open}) {
        WriteAll(folder + QStringLiteral("/readonly.lif"), "read-only bytes");
        give(folder + QStringLiteral("/readonly.lif"), 0444);
    }
    WriteAll(locked + QStringLiteral("/game.lif"), OldFileBytes());
    give(locked + QStringLiteral("/game.lif"), 0644);
    give(locked, 0555);
    for (const mode_t mode : OrdinaryUserModes) {
        const QString path = open + '/' + QString::number(mode, 8) + QStringLiteral(".lif");
        WriteAll(path, OldFileBytes());
        give(path, mode);
    }
    give(open, 0755);

    ExpectChildPassed(RunChildTest(QStringLiteral("SavesAsAnOrdinaryUser"),
                                   {{OrdinaryUserVariable, dir_.path()}}, 120000));
}

// ---- Power cuts, failing disks and cut-off saves ----

// What a child of these tests works on.
const QString PowerCutVariable = QStringLiteral("HEXLIFE_POWER_CUT_IMAGE");
const QString DiskErrorVariable = QStringLiteral("HEXLIFE_DISK_ERROR_TARGET");

// Runs a program to its end; its output is shown should it fail.
void RunTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    ASSERT_TRUE(tool.waitForFinished(120000)) << program.toStdString() << " did not finish";
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit) << program.toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << program.toStdString() << " "
                                  << arguments.join(' ').toStdString() << ":\n"
                                  << tool.readAll().toStdString();
}

// A tool of the test packages (scripts/setup), looked for where root's tools are too.
QString TestTool(const char* name) {
    return QStandardPaths::findExecutable(
        QString::fromLatin1(name),
        {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
         QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
         QStringLiteral("/bin")});
}

// A free loop device over the image, reached through a node made in the given folder (the
// Debian 13 chroot's /dev holds only a few nodes bound in from the host); -1 on failure. It lets
// go of the image once the descriptor is closed and nothing has it mounted.
int AttachLoopDevice(const QString& image, const QString& node) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        ADD_FAILURE() << "/dev/loop-control: " << std::strerror(errno);
        return -1;
    }
    const int backing = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    if (backing < 0) {
        ADD_FAILURE() << "the image: " << std::strerror(errno);
        ::close(control);
        return -1;
    }
    int device = -1;
    // Another program may take the free device first; then the next free one is asked for.
    for (int attempt = 0; attempt < 20 && device < 0; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            ADD_FAILURE() << "no free loop device: " << std::strerror(errno);
            break;
        }
        QFile numbers(QStringLiteral("/sys/block/loop%1/dev").arg(number));
        unsigned major = 0;
        unsigned minor = 0;
        if (!numbers.open(QIODevice::ReadOnly) ||
            std::sscanf(numbers.readAll().constData(), "%u:%u", &major, &minor) != 2) {
            ADD_FAILURE() << "the numbers of loop" << number;
            break;
        }
        const QByteArray path = QFile::encodeName(node);
        ::unlink(path.constData());
        if (::mknod(path.constData(), S_IFBLK | 0600, makedev(major, minor)) != 0) {
            ADD_FAILURE() << "the loop device's node: " << std::strerror(errno);
            break;
        }
        device = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (device < 0) {
            ADD_FAILURE() << "loop" << number << ": " << std::strerror(errno);
            break;
        }
        loop_config config{};
        config.fd = static_cast<__u32>(backing);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(device, LOOP_CONFIGURE, &config) != 0) {
            const int error = errno;
            ::close(device);
            device = -1;
            if (error != EBUSY) {
                ADD_FAILURE() << "loop" << number << ": " << std::strerror(error);
                break;
            }
        }
    }
    ::close(backing);
    ::close(control);
    return device;
}

// Unmounts the file system for real (not lazily, so that the next mount reads the device
// again). The file dialog's background reading of the folder may hold it for a moment.
void Unmount(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    int error = 0;
    const bool done = QTest::qWaitFor(
        [&] {
            if (::umount(path.constData()) == 0) return true;
            error = errno;
            return error != EBUSY;
        },
        30000);
    ASSERT_TRUE(done && error == 0)
        << "umount " << folder.toStdString() << ": " << std::strerror(error);
}

// A save that said it was done is there after a power cut: the file system is shut down at once
// after the save, without writing its journal (as xfstests simulate a power cut), and mounted
// again, so that only what had reached the disk comes back. Its journal's timer is set far
// beyond the test, so that only the save's own syncs put anything on the disk.
TEST_F(FileCommands, FinishedSavesSurviveAPowerCut) {
    if (const QString image = qEnvironmentVariable(PowerCutVariable.toLatin1().constData());
        !image.isEmpty()) {
        const QString nodes = Path(QStringLiteral("nodes"));
        const QString mounted = Path(QStringLiteral("mounted"));
        ASSERT_TRUE(QDir().mkpath(nodes) && QDir().mkpath(mounted));
        // A folder of device nodes of the child's own, gone with its mount namespace.
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(nodes).constData(), "tmpfs", 0, "mode=0700"),
                  0)
            << std::strerror(errno);
        const QString node = nodes + QStringLiteral("/loop");
        const int device = AttachLoopDevice(image, node);
        ASSERT_GE(device, 0);
        const auto mount = [&] {
            ASSERT_EQ(
                ::mount(QFile::encodeName(node).constData(), QFile::encodeName(mounted).constData(),
                        "ext4", 0, "data=ordered,commit=3000"),
                0)
                << "mount ext4: " << std::strerror(errno);
        };
        struct Row {
            const char* what;
            QString typed;
            QString written;
            bool existing;
        };
        const Row rows[] = {
            {"over an existing file", QStringLiteral("over.lif"), QStringLiteral("over.lif"), true},
            {"a new name", QStringLiteral("fresh"), QStringLiteral("fresh.lif"), false},
        };
        MakeDistinctPosition();
        const QByteArray position = PositionBytes(345);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            mount();
            if (testing::Test::HasFatalFailure()) break;
            const QString written = mounted + '/' + row.written;
            if (row.existing) WriteAll(written, OldFileBytes());
            // What was there before the save is on the disk.
            const int whole =
                ::open(QFile::encodeName(mounted).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(whole, 0);
            ASSERT_EQ(::syncfs(whole), 0) << std::strerror(errno);
            ::close(whole);

            ModalScript save({TypeInFolder("SaveDialog", mounted, row.typed)});
            form().saveAction->trigger();
            save.ExpectAllAnswered();
            RunTool(TestTool("xfs_io"), {QStringLiteral("-x"), QStringLiteral("-c"),
                                         QStringLiteral("shutdown"), mounted});
            Unmount(mounted);
            mount();
            if (testing::Test::HasFatalFailure()) break;
            EXPECT_TRUE(ReadAll(written) == position)
                << "after the power cut the file holds "
                << (ReadAll(written) == OldFileBytes() ? std::string("the old bytes")
                                                       : ReadAll(written).left(60).toStdString());
            for (const QString& entry : Entries(mounted)) {
                EXPECT_FALSE(entry.contains(QStringLiteral(".hexlife-"))) << entry.toStdString();
            }
            Unmount(mounted);
        }
        ::close(device);
        Unmount(nodes);
        return;
    }

    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system image needs root";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        GTEST_SKIP() << "no loop devices here (/dev/loop-control: " << std::strerror(errno) << ")";
    }
    for (const char* tool : {"mkfs.ext4", "xfs_io"}) {
        ASSERT_FALSE(TestTool(tool).isEmpty()) << tool << " is missing: run scripts/setup";
    }
    const QString image = Path(QStringLiteral("ext4.img"));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(64 << 20));
    }
    // Made whole at once, so that no background initialisation writes to it during the test.
    RunTool(TestTool("mkfs.ext4"),
            {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-E"),
             QStringLiteral("lazy_itable_init=0,lazy_journal_init=0"), image});
    ExpectChildPassed(RunChildTest(QStringLiteral("FinishedSavesSurviveAPowerCut"),
                                   {{PowerCutVariable, image}}, 180000,
                                   {QStringLiteral("unshare"), QStringLiteral("--mount"),
                                    QStringLiteral("--propagation"), QStringLiteral("private")}));
}

// The lines of strace's log that tell of an injected fault.
QStringList InjectedCalls(const QString& log) {
    QStringList injected;
    for (const QString& line : QString::fromUtf8(ReadAll(log)).split('\n')) {
        if (line.contains(QStringLiteral("(INJECTED)"))) injected << line;
    }
    return injected;
}

QStringList StraceLauncher(const QString& log, const QString& injection) {
    return {TestTool("strace"),    QStringLiteral("-f"),
            QStringLiteral("-qq"), QStringLiteral("-y"),
            QStringLiteral("-o"),  log,
            QStringLiteral("-e"),  QStringLiteral("trace=fsync"),
            QStringLiteral("-e"),  QStringLiteral("inject=fsync:") + injection};
}

// A disk that fails to keep the new bytes: the save says so and never falls back to writing the
// user's file in place. The error is a real one, injected by strace into the real save.
TEST_F(FileCommands, DiskErrorOnASyncFailsTheSaveAndKeepsTheOldFile) {
    if (const QString target = qEnvironmentVariable(DiskErrorVariable.toLatin1().constData());
        !target.isEmpty()) {
        MakeDistinctPosition();
        ExpectSaveFails(form(), target, target);
        return;
    }
    ASSERT_FALSE(TestTool("strace").isEmpty()) << "strace is missing: run scripts/setup";
    struct Row {
        const char* what;
        const char* when;  // which fsync of the child fails
        bool existing;
        QString injectedOn;  // a part of the failing descriptor's name
        bool newBytes;       // the name holds the new bytes all the same
    };
    const Row rows[] = {
        {"the new bytes' sync, over an existing file", "1", true,
         QStringLiteral("/.game.lif.hexlife-"), false},
        {"the new bytes' sync, a new name", "1", false, QStringLiteral("/.game.lif.hexlife-"),
         false},
        // Renamed already: the new bytes have the name, but the save may not survive a power cut.
        {"the folder's sync after the rename", "2", true, dir_.path() + '>', true},
    };
    const QString target = Path(QStringLiteral("game.lif"));
    const QString log = Path(QStringLiteral("strace.log"));
    MakeDistinctPosition();  // the position the child saves
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(target);
        if (row.existing) WriteAll(target, OldFileBytes());
        ExpectChildPassed(RunChildTest(
            QStringLiteral("DiskErrorOnASyncFailsTheSaveAndKeepsTheOldFile"),
            {{DiskErrorVariable, target}}, 120000,
            StraceLauncher(log, QStringLiteral("error=EIO:when=") + QLatin1String(row.when))));
        const QStringList injected = InjectedCalls(log);
        ASSERT_EQ(injected.size(), 1) << injected.join('\n').toStdString();
        EXPECT_TRUE(injected.front().contains(row.injectedOn)) << injected.front().toStdString();
        QFile::remove(log);
        if (row.newBytes) {
            EXPECT_TRUE(ReadAll(target) == PositionBytes(345));
        } else if (row.existing) {
            EXPECT_TRUE(ReadAll(target) == OldFileBytes()) << "the old bytes changed";
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
        // Nothing is left beside it.
        EXPECT_EQ(Entries(dir_.path()), row.existing || row.newBytes
                                            ? QStringList{QStringLiteral("game.lif")}
                                            : QStringList{});
    }
}

// Sets a node's times a minute and a half back, as though it had been left that long ago.
void MakeOld(const QString& path) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const struct timespec times[2] = {{now.tv_sec - 90, 0}, {now.tv_sec - 90, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString() << ": " << std::strerror(errno);
}

// A save killed before it finished leaves its new file; the next save of that name removes it,
// and nothing that could be another's or another save's.
TEST_F(FileCommands, TheNextSaveRemovesWhatACutOffSaveLeft) {
    if (const QString target = qEnvironmentVariable(DiskErrorVariable.toLatin1().constData());
        !target.isEmpty()) {
        // Killed by the injection before it can end.
        MakeDistinctPosition();
        Save(target);
        ADD_FAILURE() << "the save was not cut off";
        return;
    }
    ASSERT_FALSE(TestTool("strace").isEmpty()) << "strace is missing: run scripts/setup";
    const QString target = Path(QStringLiteral("game.lif"));
    WriteAll(target, OldFileBytes());
    const QString log = Path(QStringLiteral("strace.log"));
    const ChildRun cut = RunChildTest(QStringLiteral("TheNextSaveRemovesWhatACutOffSaveLeft"),
                                      {{DiskErrorVariable, target}}, 120000,
                                      StraceLauncher(log, QStringLiteral("signal=KILL:when=1")));
    ASSERT_TRUE(cut.finished);
    ASSERT_FALSE(cut.output.contains("[  PASSED  ]")) << cut.output.toStdString();
    // Killed at the sync of its new file.
    const QString calls = QString::fromUtf8(ReadAll(log));
    ASSERT_TRUE(calls.contains(QStringLiteral("/.game.lif.hexlife-")) &&
                calls.contains(QStringLiteral("+++ killed by SIGKILL +++")))
        << calls.toStdString();
    QFile::remove(log);
    MakeDistinctPosition();  // the position the child saved
    EXPECT_TRUE(ReadAll(target) == OldFileBytes());
    QStringList leftover = Entries(dir_.path());
    leftover.removeOne(QStringLiteral("game.lif"));
    ASSERT_EQ(leftover.size(), 1) << leftover.join(' ').toStdString();
    ASSERT_TRUE(leftover.front().startsWith(QStringLiteral(".game.lif.hexlife-")))
        << leftover.front().toStdString();
    EXPECT_TRUE(ReadAll(Path(leftover.front())) == PositionBytes(345))
        << "the cut-off save had written its bytes";
    MakeOld(Path(leftover.front()));

    // Beside it, what the next save must leave alone: all left a while ago but the first.
    const QStringList kept = {
        QStringLiteral(".game.lif.hexlife-Young1"),   // another save's, at this moment
        QStringLiteral(".other.lif.hexlife-Other1"),  // another name's
        QStringLiteral(".game.lif.hexlife-Seven77"),  // not the pattern
        QStringLiteral(".game.lif.hexlife-Owned1"),   // another user's
        QStringLiteral(".game.lif.hexlife-Link01"),   // a link
        QStringLiteral(".game.lif.hexlife-Fold01"),   // a folder
        QStringLiteral(".game.lif.hexlife-a_b-c!"),   // not the pattern
    };
    for (const QString& name : kept) {
        const QString path = Path(name);
        if (name.contains(QStringLiteral("Link"))) {
            ASSERT_TRUE(QFile::link(target, path));
        } else if (name.contains(QStringLiteral("Fold"))) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            WriteAll(path, "kept");
        }
        if (name.contains(QStringLiteral("Owned"))) {
            const passwd* daemon = ::getpwnam("daemon");
            if (geteuid() != 0 || daemon == nullptr) continue;
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), daemon->pw_uid, daemon->pw_gid),
                      0);
        }
        if (!name.contains(QStringLiteral("Young"))) MakeOld(path);
    }

    Save(target);
    EXPECT_TRUE(ReadAll(target) == PositionBytes(345));
    QStringList expected = kept;
    expected << QStringLiteral("game.lif");
    expected.sort();
    QStringList after = Entries(dir_.path());
    after.sort();
    EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace hexlife

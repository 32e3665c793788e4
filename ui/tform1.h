#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/board.h"
#include "game/history.h"
#include "view/fieldcolours.h"
#include "view/mouseedit.h"

class QAction;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace hexlife {

class FieldAccess;
class FieldInput;
class FileDialog;
class FittingLabel;
class FramePacer;
class PaintBox;
class RuleSelector;
class Timer;

// The main window: the field, the rule selectors, the run controls and the menu.
class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, named as in the window's layout (objectName is the same name).
    PaintBox* Field;
    // The field's mouse, routed as the field expects it.
    FieldInput* FieldMouseInput;
    QGroupBox* Rules1;
    std::array<QLabel*, RuleCount> RuleLabels;  // Label1..Label7
    RuleSelector* ComboBox1;
    RuleSelector* ComboBox2;
    RuleSelector* ComboBox3;
    RuleSelector* ComboBox4;
    RuleSelector* ComboBox5;
    RuleSelector* ComboBox6;
    RuleSelector* ComboBox7;
    QPushButton* ButtonStart1;
    QPushButton* ButtonStep1;
    QPushButton* ButtonClear1;
    QPushButton* ButtonRandom1;
    QLabel* LabelDelay;
    QLineEdit* EditDelay1;
    QScrollBar* ScrollBar1;
    FittingLabel* Iter1;
    Timer* Timer1;
    Timer* Timer2;
    std::unique_ptr<FileDialog> OpenDialog1;
    std::unique_ptr<FileDialog> SaveDialog1;

    QMenu* File1;
    QAction* Save1;
    QAction* Open1;
    QAction* N3;
    QAction* Exit1;
    // "&Правка": undo and redo of the board's and the rules' changes.
    QMenu* EditMenu;
    QAction* UndoAction;
    QAction* RedoAction;
    QMenu* HelpMain;
    QAction* Help1;
    QAction* N5;
    QAction* About1;

    std::array<RuleSelector*, RuleCount> RuleBoxes() const;
    // The colour of dead cells and of the window's background.
    QColor DeadColor() const;
    // The colours the field is painted in under the window's palette.
    FieldColours Colours() const;

    // Run control.
    void FormCreate();
    void ReadRulesFromBoxes();
    void ShowGeneration();
    void EnableRuleBoxes(bool enabled);
    void SetIdleControls();
    void SetRunningControls();
    void MakeGeneration();
    // Puts the field and the generation label on the screen now rather than at the end of the
    // display's frame: before the stop warning opens over them.
    void ShowFieldNow();
    void ButtonStep1Click();
    void ButtonStart1Click();
    void Timer1Timer();
    void ButtonClear1Click();
    void ButtonRandom1Click();
    void ScrollBarChange();
    void ResetLife();

    // Field painting, on the field's canvas.
    void PaintField();
    void DrawAllCells();

    // Mouse editing: the handlers hand where the pointer is now (in the field's pixels) and the
    // buttons to FieldMouse, with the field's canvas to draw on. LocateCell picks the cell under
    // the pointer now, from the same place (FieldPointer) that FieldMouse picks with.
    void LocateCell(std::int32_t& column, std::int32_t& row, bool& outside);
    void FieldMouseDown(Qt::MouseButtons buttons);
    void FieldMouseUp(Qt::MouseButton button, Qt::MouseButtons held);
    void FieldMouseMove(Qt::MouseButtons buttons);
    void FieldMouseLeave();
    // Space on the field, or a reader's toggle of a cell: flips it as a mouse edit would.
    void FieldKeyToggle(std::int32_t column, std::int32_t row);
    void Timer2Timer();

    // Menu commands.
    void Save1Click();
    void Open1Click();
    // What "&Открыть" does with the name its dialog returned: reads the file and shows it.
    void OpenPosition(const QString& name);
    // The file named on the command line, opened as "&Открыть" opens that name chosen in its
    // dialog, with the same pause of mouse input.
    void OpenFileArgument(const QString& argument);
    void Exit1Click();
    // Undo and redo: the board, the rules, the generation number and, for an open, the delay.
    void UndoClick();
    void RedoClick();
    const History& UndoHistory() const { return *history_; }
    void Help1Click();
    void About1Click();

  signals:
    // "&Помощь" and "&О программе" were chosen: the help or the about window is to be shown.
    void HelpWanted();
    void AboutWanted();
    // The main window closes, and the program ends with it.
    void Closing();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    void CreateMenu();
    void ConnectEvents();
    FieldMouse::Surface FieldSurface();
    Point FieldPointer() const;
    // The player's action of this kind is over: a step of the history if it changed anything.
    void RecordStep(StepKind kind);
    // Edits the field has not ended (a drag still held, or one a dialog cut off) are a drawing
    // of their own, before a command changes the board.
    void RecordEdits();
    void ShowRestored(const std::optional<Restored>& restored, const char* done);
    // Undo and redo are there when there is a step and no run.
    void EnableUndoCommands(bool idle);

    FieldMouse fieldMouse_;
    std::optional<History> history_;
    // The field's keyboard cursor and its face to assistive technology.
    FieldAccess* fieldAccess_;
    // Holds the window's screen updates to the display's frames.
    FramePacer* framePacer_;
};

extern TForm1* Form1;

}  // namespace hexlife

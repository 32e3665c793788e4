#pragma once

#include <QMainWindow>
#include <QPoint>
#include <array>
#include <cstdint>
#include <memory>

#include "core/board.h"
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

class FileDialog;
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
    QLabel* Iter1;
    Timer* Timer1;
    Timer* Timer2;
    std::unique_ptr<FileDialog> OpenDialog1;
    std::unique_ptr<FileDialog> SaveDialog1;

    QMenu* File1;
    QAction* Save1;
    QAction* Open1;
    QAction* N3;
    QAction* Exit1;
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
    void DrawCell(std::int32_t column, std::int32_t row);
    void DrawAllCells();

    // Mouse editing: the handlers hand the pointer's place at the event (in the field's pixels)
    // and the buttons to FieldMouse, with the field's canvas to draw on. LocateCell picks the
    // cell under the pointer now.
    void LocateCell(std::int32_t& column, std::int32_t& row, bool& outside);
    void FieldMouseDown(Qt::MouseButtons buttons, QPoint pointer);
    void FieldMouseUp(Qt::MouseButton button, Qt::MouseButtons held, QPoint pointer);
    void FieldMouseMove(Qt::MouseButtons buttons, QPoint pointer);
    void FieldMouseLeave();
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

    FieldMouse fieldMouse_;
    // Holds the window's screen updates to the display's frames.
    FramePacer* framePacer_;
};

extern TForm1* Form1;

}  // namespace hexlife

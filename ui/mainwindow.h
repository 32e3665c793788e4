#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <array>
#include <memory>
#include <optional>

#include "core/board.h"
#include "game/history.h"
#include "game/positiondocument.h"
#include "game/runmodel.h"
#include "view/geometry.h"

class QAction;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace hexlife {

class Field;
class FileDialog;
class FittingLabel;
class RuleSelector;
class Timer;

// The main window's layout, in its client area's pixels.
namespace MainLayout {
inline constexpr QSize Client{792, 554};
inline constexpr QRect Field{8, 0, FieldWidth, FieldHeight};
// The generation label's place; it widens as the number grows.
inline constexpr QRect GenerationLabel{624, 520, 62, 13};
}  // namespace MainLayout

// The main window: the field, the rule selectors, the run controls and the menu. It builds them,
// shows what the run model and the position document say and forwards the user's commands to
// them; the field edits itself.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The controls (each one's objectName is its name here, capitalised).
    Field* field;
    QGroupBox* rulesGroup;
    // By the count of live neighbours each is for: the digit's label and the rule's selector.
    std::array<QLabel*, RuleCount> ruleCountLabels;
    std::array<RuleSelector*, RuleCount> ruleSelectors;
    QPushButton* startButton;
    QPushButton* stepButton;
    QPushButton* clearButton;
    QPushButton* randomButton;
    QLabel* delayLabel;
    QLineEdit* delayBox;
    QScrollBar* delayScrollBar;
    FittingLabel* generationLabel;
    // One generation per tick while running.
    Timer* runTimer;
    std::unique_ptr<FileDialog> openDialog;
    std::unique_ptr<FileDialog> saveDialog;

    QMenu* fileMenu;
    QAction* saveAction;
    QAction* openAction;
    QAction* exitAction;
    // Undo and redo of the board's and the rules' changes.
    QMenu* editMenu;
    QAction* undoAction;
    QAction* redoAction;
    QMenu* helpMenu;
    QAction* helpAction;
    QAction* aboutAction;

    const RunModel& Run() const { return run_; }
    const PositionDocument& Document() const { return document_; }
    const History& UndoHistory() const { return *history_; }

    // The user's commands.
    void Step();
    void StartOrStop();
    // The run's timer ticked: the run's next generation.
    void RunTick();
    void Clear();
    void Random();
    void Save();
    void Open();
    // The file named on the command line, opened as "&Открыть" opens that name chosen in its
    // dialog, with the same pause of the field's edits.
    void OpenFileArgument(const QString& argument);
    // "&Отменить" and "&Повторить": the board, the rules, the generation number and, for an
    // open, the delay as they were before the last step, or after the step undone last.
    void Undo();
    void Redo();
    // Shows the run model's generation count in the label.
    void ShowGeneration();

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
    void ConnectControls();

    void MakeGeneration();
    void ShowCommands();
    void ReadRulesFromSelectors();
    void ShowRules();
    void DelayMoved(int delay);
    void ShowDelay();
    // What "&Открыть" does with the name its dialog returned: reads the file and shows it.
    void OpenPosition(const QString& name);
    // The user's action of this kind is over: a step of the history if it changed anything.
    void RecordStep(StepKind kind);
    void ShowRestored(const std::optional<Restored>& restored, const char* done);

    RunModel run_;
    PositionDocument document_;
    std::optional<History> history_;
};

}  // namespace hexlife

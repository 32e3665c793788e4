#include "ui/mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>

#include "platform/access/boardaccess.h"
#include "platform/access/dialogkeys.h"
#include "platform/controls/buttonaccelerator.h"
#include "platform/controls/delayscrollbar.h"
#include "platform/controls/filedialog.h"
#include "platform/controls/fittinglabel.h"
#include "platform/controls/messagebox.h"
#include "platform/controls/ruleselector.h"
#include "platform/field/editgate.h"
#include "platform/field/field.h"
#include "platform/style/formstyle.h"
#include "platform/system/positionfile.h"
#include "platform/system/timer.h"

namespace hexlife {

namespace {

const char* const PositionFilter = "*.lif|*.lif";
const char* const StoppedText = "На поле перестали происходить изменения. Процесс остановлен.";

// What a reader says for a rule's digit: the count of live neighbours it is for.
QString NeighbourCount(int count) {
    static const char* const texts[] = {"0 живых соседей", "1 живой сосед",  "2 живых соседа",
                                        "3 живых соседа",  "4 живых соседа", "5 живых соседей",
                                        "6 живых соседей"};
    return QString::fromUtf8(texts[count]);
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    CreateControls();
    CreateMenu();
    ConnectControls();
    SetUpForm(this, QStringLiteral("Гексагональная игра \"Жизнь\""),
              QSize(MainLayout::Client.width(),
                    MainLayout::Client.height() + menuBar()->sizeHint().height()));
    move(186, 105);
    // "&Старт" and the menu "&Справка" both mark С; the button comes first.
    new ButtonAccelerator(this, startButton);
    ShowFocusOnActivation(this);
    ReadRulesFromSelectors();
    history_.emplace(CurrentPosition(), document_.Delay());
    ShowCommands();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(MainLayout::Client);
    setCentralWidget(client);

    field = new Field(client);
    field->setObjectName(QStringLiteral("Field"));
    field->setGeometry(MainLayout::Field);

    rulesGroup = new QGroupBox(QStringLiteral("Правила"), client);
    rulesGroup->setObjectName(QStringLiteral("RulesGroup"));
    rulesGroup->setGeometry(624, 0, 153, 193);

    for (int count = 0; count < RuleCount; ++count) {
        const QByteArray labelName = "RuleCountLabel" + QByteArray::number(count);
        QLabel* label = AddLabel(rulesGroup, labelName.constData(), QString::number(count),
                                 QRect(24, 24 + 24 * count, 6, 13));
        auto* selector = new RuleSelector(rulesGroup);
        selector->setObjectName(QStringLiteral("RuleSelector%1").arg(count));
        selector->addItems(
            {QStringLiteral("Жизнь"), QStringLiteral("Смерть"), QStringLiteral("Рождение")});
        selector->setGeometry(56, 24 + 24 * count, 73, 21);
        selector->SetItemHeight(13);
        selector->SetItemIndex(DefaultRules[count]);
        // A reader says the count with the rule: the digit's label names the selector.
        label->setBuddy(selector);
        label->setAccessibleName(NeighbourCount(count));
        ruleCountLabels[count] = label;
        ruleSelectors[count] = selector;
    }

    startButton =
        AddButton(client, "StartButton", QStringLiteral("&Старт"), QRect(624, 208, 153, 25));
    stepButton =
        AddButton(client, "StepButton", QStringLiteral("По&шагово"), QRect(624, 248, 153, 25));
    clearButton =
        AddButton(client, "ClearButton", QStringLiteral("О&чистить"), QRect(624, 288, 153, 25));
    randomButton =
        AddButton(client, "RandomButton", QStringLiteral("С&лучайно"), QRect(624, 328, 153, 25));

    delayLabel =
        AddLabel(client, "DelayLabel", QStringLiteral("Задержка, мс"), QRect(624, 376, 71, 13));

    delayBox = new QLineEdit(QString::number(document_.Delay()), client);
    delayBox->setObjectName(QStringLiteral("DelayBox"));
    delayBox->setGeometry(624, 392, 153, 21);
    delayBox->setEnabled(false);

    delayScrollBar = new DelayScrollBar(Qt::Horizontal, client);
    delayScrollBar->setObjectName(QStringLiteral("DelayScrollBar"));
    delayScrollBar->setGeometry(624, 424, 153, 17);
    delayScrollBar->setRange(PositionDocument::MinDelay, PositionDocument::MaxDelay);
    delayScrollBar->setValue(document_.Delay());
    delayScrollBar->setSingleStep(1);
    delayScrollBar->setPageStep(1);
    delayScrollBar->setFocusPolicy(Qt::StrongFocus);
    delayLabel->setBuddy(delayScrollBar);
    delayScrollBar->setAccessibleName(delayLabel->text());

    generationLabel = new FittingLabel(QStringLiteral("Поколение: "), client);
    generationLabel->setObjectName(QStringLiteral("GenerationLabel"));
    generationLabel->setGeometry(MainLayout::GenerationLabel);

    runTimer = new Timer(this);
    runTimer->setObjectName(QStringLiteral("RunTimer"));
    runTimer->SetInterval(document_.Delay());

    openDialog =
        std::make_unique<FileDialog>(this, FileDialog::Kind::Open, QStringLiteral("OpenDialog"));
    openDialog->SetFilter(QString::fromLatin1(PositionFilter));
    saveDialog =
        std::make_unique<FileDialog>(this, FileDialog::Kind::Save, QStringLiteral("SaveDialog"));
    saveDialog->SetFilter(QString::fromLatin1(PositionFilter));

    // Tab order: step, start, the rule selectors, clear, (the disabled delay box), scroll bar,
    // random, the field.
    std::vector<QWidget*> order = {stepButton, startButton};
    order.insert(order.end(), ruleSelectors.begin(), ruleSelectors.end());
    order.insert(order.end(), {clearButton, delayBox, delayScrollBar, randomButton, field});
    for (std::size_t k = 0; k + 1 < order.size(); ++k) setTabOrder(order[k], order[k + 1]);
    // The field, made first, comes first in Qt's chain (Tab still reaches it after random, as
    // the chain wraps): the window's first focus is named.
    stepButton->setFocus(Qt::OtherFocusReason);
}

void MainWindow::CreateMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    bar->setFont(FormFont(11));

    fileMenu = bar->addMenu(QStringLiteral("&Файл"));
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    saveAction = AddItem(fileMenu, "SaveAction", QStringLiteral("&Сохранить"));
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    openAction = AddItem(fileMenu, "OpenAction", QStringLiteral("&Открыть"));
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileMenu->addSeparator();
    exitAction = AddItem(fileMenu, "ExitAction", QStringLiteral("&Выход"));

    editMenu = bar->addMenu(QStringLiteral("&Правка"));
    editMenu->setObjectName(QStringLiteral("EditMenu"));
    undoAction = AddItem(editMenu, "UndoAction", QStringLiteral("&Отменить"));
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = AddItem(editMenu, "RedoAction", QStringLiteral("&Повторить"));
    redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});

    helpMenu = bar->addMenu(QStringLiteral("&Справка"));
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    helpAction = AddItem(helpMenu, "HelpAction", QStringLiteral("&Помощь"));
    helpMenu->addSeparator();
    aboutAction = AddItem(helpMenu, "AboutAction", QStringLiteral("&О программе"));

    // The desktops' keys for the menu bar and the help, whatever the style makes of Alt alone;
    // the menus show no shortcut for them.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, bar,
            [this] { menuBar()->setActiveAction(fileMenu->menuAction()); });
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, &MainWindow::HelpWanted);
}

void MainWindow::ConnectControls() {
    for (RuleSelector* selector : ruleSelectors) {
        connect(selector, &RuleSelector::Change, this, [this] {
            ReadRulesFromSelectors();
            RecordStep(StepKind::Rule);
        });
    }
    // A drag during a run goes with the run's step.
    connect(field, &Field::EditFinished, this, [this](Field::Edit edit) {
        if (!run_.Running()) {
            RecordStep(edit == Field::Edit::Gesture ? StepKind::Drawing : StepKind::Cell);
        }
    });
    connect(startButton, &QPushButton::clicked, this, &MainWindow::StartOrStop);
    connect(stepButton, &QPushButton::clicked, this, &MainWindow::Step);
    connect(clearButton, &QPushButton::clicked, this, &MainWindow::Clear);
    connect(randomButton, &QPushButton::clicked, this, &MainWindow::Random);
    connect(delayScrollBar, &QScrollBar::valueChanged, this, &MainWindow::DelayMoved);
    connect(runTimer, &Timer::Tick, this, &MainWindow::RunTick);
    connect(saveAction, &QAction::triggered, this, &MainWindow::Save);
    connect(openAction, &QAction::triggered, this, &MainWindow::Open);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    connect(undoAction, &QAction::triggered, this, &MainWindow::Undo);
    connect(redoAction, &QAction::triggered, this, &MainWindow::Redo);
    connect(helpAction, &QAction::triggered, this, &MainWindow::HelpWanted);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::AboutWanted);
}

// ---- Run control ----

void MainWindow::ReadRulesFromSelectors() {
    for (int count = 0; count < RuleCount; ++count)
        Rules[count] = ruleSelectors[count]->ItemIndex();
}

void MainWindow::ShowRules() {
    // Setting a selection from code reports no change: the rules are not read back.
    for (int count = 0; count < RuleCount; ++count)
        ruleSelectors[count]->SetItemIndex(Rules[count]);
}

void MainWindow::ShowGeneration() {
    generationLabel->setText(
        QStringLiteral("Поколение: %1").arg(static_cast<qulonglong>(run_.GenerationNumber())));
    generationLabel->FitWidth(MainLayout::GenerationLabel.width());
}

void MainWindow::ShowCommands() {
    const EnabledCommands commands = run_.Commands();
    startButton->setText(run_.Running() ? QStringLiteral("&Стоп") : QStringLiteral("&Старт"));
    stepButton->setEnabled(commands.editing);
    clearButton->setEnabled(commands.editing);
    randomButton->setEnabled(commands.editing);
    field->Gate().SetRunning(!commands.editing);
    for (RuleSelector* selector : ruleSelectors) selector->setEnabled(commands.editing);
    openAction->setEnabled(commands.fileItems);
    saveAction->setEnabled(commands.fileItems);
    // Undo and redo answer when the file commands do, and when there is a step to take.
    undoAction->setEnabled(commands.fileItems && history_->CanUndo());
    redoAction->setEnabled(commands.fileItems && history_->CanRedo());
    if (run_.Running()) {
        field->Reader().RunStarted();
    } else {
        field->Reader().RunStopped(generationLabel->text());
    }
}

void MainWindow::MakeGeneration() {
    const bool stopped = run_.MakeGeneration();
    ShowGeneration();
    field->ShowBoard();
    if (stopped) {
        runTimer->SetEnabled(false);
        // The last generation is on the screen before the warning opens over it; the controls
        // show the run until the warning is closed.
        field->ShowNow();
        ShowWarning(this, QString::fromUtf8(StoppedText));
        ShowCommands();
    }
}

void MainWindow::Step() {
    MakeGeneration();
    RecordStep(StepKind::Step);
    field->Reader().Stepped(generationLabel->text());
}

void MainWindow::StartOrStop() {
    // A drag still held when the run starts: its cells so far are a drawing of their own.
    if (!run_.Running()) RecordStep(StepKind::Drawing);
    run_.StartOrStop();
    runTimer->SetEnabled(run_.Running());
    // A run is one step, taken at its end, however many generations it made.
    if (!run_.Running()) RecordStep(StepKind::Run);
    ShowCommands();
}

void MainWindow::RunTick() {
    MakeGeneration();
    if (!run_.Running()) RecordStep(StepKind::Run);
}

void MainWindow::Clear() {
    run_.Clear();
    ShowGeneration();
    field->ShowBoard();
    RecordStep(StepKind::Clear);
}

void MainWindow::Random() {
    run_.RandomFill();
    ShowGeneration();
    field->ShowBoard();
    RecordStep(StepKind::RandomFill);
}

void MainWindow::DelayMoved(int delay) {
    document_.SetDelay(delay);
    delayBox->setText(QString::number(document_.Delay()));
    runTimer->SetInterval(document_.Delay());
}

void MainWindow::ShowDelay() {
    delayScrollBar->setValue(document_.Delay());
    // The box shows the delay in effect, also when the file's was out of range.
    delayBox->setText(QString::number(document_.Delay()));
}

// ---- Menu commands ----

void MainWindow::Save() {
    if (!saveDialog->Execute()) return;
    const SaveOutcome outcome = SavePosition(saveDialog->FileName(), document_);
    if (!outcome.written) ShowError(this, outcome.message);
}

void MainWindow::Open() {
    field->Gate().Pause();
    if (openDialog->Execute()) OpenPosition(openDialog->FileName());
    field->Gate().ResumeSoon();
}

void MainWindow::OpenFileArgument(const QString& argument) {
    field->Gate().Pause();
    // The dialog hands over a full path; a relative name here is taken from the working folder.
    OpenPosition(QFileInfo(argument).absoluteFilePath());
    field->Gate().ResumeSoon();
}

void MainWindow::OpenPosition(const QString& name) {
    // Undoing the open puts back the delay it replaced, wherever the scroll bar was moved to.
    history_->SetDelay(document_.Delay());
    const bool read = hexlife::OpenPosition(
        name, document_, [this](const QString& message) { ShowError(this, message); });
    if (!read) {
        // Nothing was read, and the board is not drawn again; a reader may look again all the same.
        field->Reader().BoardChanged();
        return;
    }
    ShowDelay();
    ShowRules();
    field->ShowBoard();
    RecordStep(StepKind::Open);
}

// ---- Undo and redo ----

void MainWindow::RecordStep(StepKind kind) {
    history_->Record(kind, CurrentPosition(), document_.Delay());
    ShowCommands();
}

void MainWindow::Undo() {
    if (run_.Running()) return;
    ShowRestored(history_->Undo(), "Отменено: ");
}

void MainWindow::Redo() {
    if (run_.Running()) return;
    ShowRestored(history_->Redo(), "Повторено: ");
}

void MainWindow::ShowRestored(const std::optional<Restored>& restored, const char* done) {
    if (!restored) return;
    RestorePosition(restored->position);
    ShowRules();
    if (restored->delay) {
        document_.SetDelay(*restored->delay);
        ShowDelay();
    }
    ShowGeneration();
    field->ShowBoard();
    ShowCommands();
    field->Reader().Said(QString::fromUtf8(done) + QString::fromUtf8(StepName(restored->kind)));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit Closing();
    event->accept();
}

}  // namespace hexlife

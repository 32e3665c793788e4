/*
 * The program's main window: it builds the controls and the menu, connects each control's event to
 * a handler, and the handlers drive the board through shared state such as Generation,
 * FieldStable, Rules and FieldInputEnabled, and free functions such as NextGeneration, ClearField,
 * RandomFill and ReadPosition. After each change the handlers redraw the cells, tell fieldAccess_
 * so a screen reader learns of it, and record a step in history_ for undo and redo. Timer1 makes
 * one generation per tick at the scroll bar's delay, and Timer1->Enabled() is the only "running"
 * flag. Timer2 switches field input back on a short pause after a file is opened. history_ is
 * filled by FormCreate, the constructor's last call, and every handler that records a step needs
 * it.
 */
#include "ui/tform1.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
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
#include <sstream>
#include <string>

#include "core/board.h"
#include "core/step.h"
#include "files/lifname.h"
#include "files/position.h"
#include "game/history.h"
#include "platform/access/dialogkeys.h"
#include "platform/access/fieldaccess.h"
#include "platform/controls/buttonaccelerator.h"
#include "platform/controls/filedialog.h"
#include "platform/controls/fittinglabel.h"
#include "platform/controls/messagebox.h"
#include "platform/controls/ruleselector.h"
#include "platform/controls/scrollbar.h"
#include "platform/field/fieldinput.h"
#include "platform/field/framepacer.h"
#include "platform/field/paintbox.h"
#include "platform/style/fieldpalette.h"
#include "platform/style/formstyle.h"
#include "platform/system/regularfile.h"
#include "platform/system/timer.h"
#include "platform/system/wholefile.h"
#include "view/boardcursor.h"
#include "view/fieldpaint.h"
#include "view/geometry.h"

namespace hexlife {

// The destructor clears this pointer only while it still points at the window being destroyed.
TForm1* Form1 = nullptr;

namespace {

// The client area's fixed size; the window adds the menu bar's height to it.
constexpr int ClientWidth = 792;
constexpr int ClientHeight = 554;
// The delay scroll bar's range and starting value, in the delay box's milliseconds; the value is
// also Timer1's interval.
constexpr int MinDelay = 1;
constexpr int MaxDelay = 2000;
constexpr int StartDelay = 200;
// Timer2's interval: how long field input stays off after an open.
constexpr int InputPause = 100;
// Both file dialogs share this filter.
const char* const PositionFilter = "*.lif|*.lif";
// The generation label's place; it widens as the number grows.
constexpr QRect IterPlace(624, 520, 62, 13);

// What a reader says for a rule's digit: the count of live neighbours it is for.
QString NeighbourCount(int count) {
    // Indexed by count, so count must lie in 0..6; CreateControls passes each k below RuleCount.
    static const char* const texts[] = {"0 живых соседей", "1 живой сосед",  "2 живых соседа",
                                        "3 живых соседа",  "4 живых соседа", "5 живых соседей",
                                        "6 живых соседей"};
    return QString::fromUtf8(texts[count]);
}

// Shown by MakeGeneration when a generation leaves FieldStable set.
const char* const StoppedText = "На поле перестали происходить изменения. Процесс остановлен.";

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // Strong focus lets the buttons take focus from Tab as well as from a click, which the tab
    // order set in CreateControls relies on.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Returns the separator's action so it can be named and kept like a menu item.
QAction* AddSeparator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    CreateControls();
    CreateMenu();
    ConnectEvents();
    // Comes after CreateMenu because the window's height adds the menu bar's size hint, which
    // depends on the menus built there.
    SetUpForm(this, QStringLiteral("Гексагональная игра \"Жизнь\""),
              QSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height()));
    move(186, 105);
    // While running, the field and the generation label change every millisecond or so.
    framePacer_ = new FramePacer(this);
    // The cells held back are drawn once a frame, just before the field is repainted.
    connect(framePacer_, &FramePacer::Repainting, Field, &PaintBox::DrawPending);
    // "&Старт" and the menu "&Справка" both mark С; the button comes first.
    new ButtonAccelerator(this, ButtonStart1);
    ShowFocusOnActivation(this);
    // Last, as it reads the rule selectors and takes the history's first snapshot, and both need
    // the controls in place.
    FormCreate();
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    Field = new PaintBox(client);
    Field->setObjectName(QStringLiteral("Field"));
    Field->setGeometry(8, 0, 594, 545);
    // Mouse events on the field arrive through this object; its pointer position is read by
    // FieldPointer.
    FieldMouseInput = new FieldInput(Field);
    // Before anything else reports a change to Qt, which may make the field's interface then.
    fieldAccess_ = new FieldAccess(Field);

    Rules1 = new QGroupBox(QStringLiteral("Правила"), client);
    Rules1->setObjectName(QStringLiteral("Rules1"));
    Rules1->setGeometry(624, 0, 153, 193);

    // Pointers to the members, so the loop can fill ComboBox1 to ComboBox7 by index.
    RuleSelector** boxes[RuleCount] = {&ComboBox1, &ComboBox2, &ComboBox3, &ComboBox4,
                                       &ComboBox5, &ComboBox6, &ComboBox7};
    for (int k = 0; k < RuleCount; ++k) {
        // Names count from 1 while the digits count from 0: for k = 0 the label is "Label1" and
        // shows "0".
        const std::string labelName = "Label" + std::to_string(k + 1);
        RuleLabels[k] =
            AddLabel(Rules1, labelName.c_str(), QString::number(k), QRect(24, 24 + 24 * k, 6, 13));
        auto* box = new RuleSelector(Rules1);
        box->setObjectName(QStringLiteral("ComboBox%1").arg(k + 1));
        box->addItems(
            {QStringLiteral("Жизнь"), QStringLiteral("Смерть"), QStringLiteral("Рождение")});
        // Rows are 24 px apart: for k = 6 the selector's top is 24 + 144 = 168, inside the group's
        // 193 px.
        box->setGeometry(56, 24 + 24 * k, 73, 21);
        box->SetItemHeight(13);
        // The starting rules; FormCreate copies these selections into Rules.
        box->SetItemIndex(DefaultRules[k]);
        // A reader says the count with the rule: the digit's label names the selector.
        RuleLabels[k]->setBuddy(box);
        RuleLabels[k]->setAccessibleName(NeighbourCount(k));
        *boxes[k] = box;
    }

    ButtonStart1 =
        AddButton(client, "ButtonStart1", QStringLiteral("&Старт"), QRect(624, 208, 153, 25));
    ButtonStep1 =
        AddButton(client, "ButtonStep1", QStringLiteral("По&шагово"), QRect(624, 248, 153, 25));
    ButtonClear1 =
        AddButton(client, "ButtonClear1", QStringLiteral("О&чистить"), QRect(624, 288, 153, 25));
    ButtonRandom1 =
        AddButton(client, "ButtonRandom1", QStringLiteral("С&лучайно"), QRect(624, 328, 153, 25));

    LabelDelay =
        AddLabel(client, "LabelDelay", QStringLiteral("Задержка, мс"), QRect(624, 376, 71, 13));

    EditDelay1 = new QLineEdit(QString::number(StartDelay), client);
    EditDelay1->setObjectName(QStringLiteral("EditDelay1"));
    EditDelay1->setGeometry(624, 392, 153, 21);
    // The box only shows the delay; it is changed through the scroll bar, and ScrollBarChange
    // keeps the box's text in step.
    EditDelay1->setEnabled(false);

    ScrollBar1 = new ScrollBar(Qt::Horizontal, client);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(624, 424, 153, 17);
    ScrollBar1->setRange(MinDelay, MaxDelay);
    ScrollBar1->setValue(StartDelay);
    ScrollBar1->setSingleStep(1);
    // A page step of 1 makes every key on the bar move the delay by one millisecond.
    ScrollBar1->setPageStep(1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);
    LabelDelay->setBuddy(ScrollBar1);
    ScrollBar1->setAccessibleName(LabelDelay->text());

    Iter1 = new FittingLabel(QStringLiteral("Поколение: "), client);
    Iter1->setObjectName(QStringLiteral("Iter1"));
    Iter1->setGeometry(IterPlace);

    Timer1 = new Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(StartDelay);
    Timer2 = new Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->SetInterval(InputPause);

    OpenDialog1 =
        std::make_unique<FileDialog>(this, FileDialog::Kind::Open, QStringLiteral("OpenDialog1"));
    OpenDialog1->SetFilter(QString::fromLatin1(PositionFilter));
    SaveDialog1 =
        std::make_unique<FileDialog>(this, FileDialog::Kind::Save, QStringLiteral("SaveDialog1"));
    SaveDialog1->SetFilter(QString::fromLatin1(PositionFilter));

    // Tab order: step, start, the rule selectors, clear, (the disabled delay box), scroll bar,
    // random, the field.
    QWidget* order[] = {ButtonStep1, ButtonStart1, ComboBox1,     ComboBox2, ComboBox3,
                        ComboBox4,   ComboBox5,    ComboBox6,     ComboBox7, ButtonClear1,
                        EditDelay1,  ScrollBar1,   ButtonRandom1, Field};
    // Each widget is chained to the next: 14 widgets give 13 calls.
    for (std::size_t k = 0; k + 1 < std::size(order); ++k) setTabOrder(order[k], order[k + 1]);
    // The field, made first, comes first in Qt's chain (Tab still reaches it after random, as
    // the chain wraps): the window's first focus is named.
    ButtonStep1->setFocus(Qt::OtherFocusReason);
}

void TForm1::CreateMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setFont(FormFont(11));

    File1 = bar->addMenu(QStringLiteral("&Файл"));
    File1->setObjectName(QStringLiteral("File1"));
    Save1 = AddItem(File1, "Save1", QStringLiteral("&Сохранить"));
    Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Open1 = AddItem(File1, "Open1", QStringLiteral("&Открыть"));
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N3 = AddSeparator(File1, "N3");
    Exit1 = AddItem(File1, "Exit1", QStringLiteral("&Выход"));

    EditMenu = bar->addMenu(QStringLiteral("&Правка"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    UndoAction = AddItem(EditMenu, "UndoAction", QStringLiteral("&Отменить"));
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = AddItem(EditMenu, "RedoAction", QStringLiteral("&Повторить"));
    RedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});

    HelpMain = bar->addMenu(QStringLiteral("&Справка"));
    HelpMain->setObjectName(QStringLiteral("HelpMain"));
    Help1 = AddItem(HelpMain, "Help1", QStringLiteral("&Помощь"));
    N5 = AddSeparator(HelpMain, "N5");
    About1 = AddItem(HelpMain, "About1", QStringLiteral("&О программе"));

    // The desktops' keys for the menu bar and the help, whatever the style makes of Alt alone;
    // the menus show no shortcut for them.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // The bar is the connection's context, so the shortcut stops acting if the bar is destroyed.
    connect(menuKey, &QShortcut::activated, bar,
            [this] { menuBar()->setActiveAction(File1->menuAction()); });
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 goes to the same handler as the help menu's item.
    connect(helpKey, &QShortcut::activated, this, &TForm1::Help1Click);
}

// Every event of the window's controls, and the handler it goes to.
void TForm1::ConnectEvents() {
    // Each paint of the field redraws it whole through PaintField.
    connect(Field, &PaintBox::Paint, this, &TForm1::PaintField);
    connect(FieldMouseInput, &FieldInput::MouseDown, this, &TForm1::FieldMouseDown);
    connect(FieldMouseInput, &FieldInput::MouseMove, this, &TForm1::FieldMouseMove);
    connect(FieldMouseInput, &FieldInput::MouseUp, this, &TForm1::FieldMouseUp);
    connect(FieldMouseInput, &FieldInput::MouseLeave, this, &TForm1::FieldMouseLeave);
    connect(fieldAccess_, &FieldAccess::ToggleWanted, this, &TForm1::FieldKeyToggle);
    // A change in any selector reads all the rules again and records one step.
    for (RuleSelector* box : RuleBoxes()) {
        connect(box, &RuleSelector::Change, this, &TForm1::ResetLife);
    }
    connect(ButtonStart1, &QPushButton::clicked, this, &TForm1::ButtonStart1Click);
    connect(ButtonStep1, &QPushButton::clicked, this, &TForm1::ButtonStep1Click);
    connect(ButtonClear1, &QPushButton::clicked, this, &TForm1::ButtonClear1Click);
    connect(ButtonRandom1, &QPushButton::clicked, this, &TForm1::ButtonRandom1Click);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm1::ScrollBarChange);
    connect(Timer1, &Timer::Tick, this, &TForm1::Timer1Timer);
    connect(Timer2, &Timer::Tick, this, &TForm1::Timer2Timer);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(UndoAction, &QAction::triggered, this, &TForm1::UndoClick);
    connect(RedoAction, &QAction::triggered, this, &TForm1::RedoClick);
    connect(Help1, &QAction::triggered, this, &TForm1::Help1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

// The selectors in the order of the neighbour counts 0 to 6; every loop over the rules goes
// through this order.
std::array<RuleSelector*, RuleCount> TForm1::RuleBoxes() const {
    return {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6, ComboBox7};
}

QColor TForm1::DeadColor() const { return palette().color(QPalette::Active, QPalette::Button); }

// Built from the palette on each call, so a palette change shows at the next draw.
FieldColours TForm1::Colours() const { return FieldColoursOf(palette()); }

// ---- Run control ----

void TForm1::FormCreate() {
    // Rules must match the selectors before the first snapshot, so that undoing back to the start
    // shows the same rules.
    ReadRulesFromBoxes();
    // The first snapshot carries the scroll bar's delay, StartDelay at this point.
    history_.emplace(CurrentPosition(), ScrollBar1->value());
    EnableUndoCommands(true);
}

void TForm1::ReadRulesFromBoxes() {
    const auto boxes = RuleBoxes();
    for (int k = 0; k < RuleCount; ++k) Rules[k] = boxes[k]->ItemIndex();
}

void TForm1::ShowGeneration() {
    // Generation is widened to qulonglong for arg; for 12 the label reads the caption followed by
    // "12".
    Iter1->setText(QStringLiteral("Поколение: %1").arg(static_cast<qulonglong>(Generation)));
    // Fitted against IterPlace's width, so the label can grow past its starting place as the
    // number gets longer.
    Iter1->FitWidth(IterPlace.width());
}

void TForm1::EnableRuleBoxes(bool enabled) {
    for (RuleSelector* box : RuleBoxes()) box->setEnabled(enabled);
}

// Open, Save and the undo commands are not touched here; each caller sets them, as their enabling
// differs between stopping and stepping.
void TForm1::SetIdleControls() {
    ButtonStart1->setText(QStringLiteral("&Старт"));
    ButtonStep1->setEnabled(true);
    ButtonClear1->setEnabled(true);
    ButtonRandom1->setEnabled(true);
    FieldMouseInput->SetAcceptsNewInput(true);
    EnableRuleBoxes(true);
    fieldAccess_->RunStopped(Iter1->text());
}

void TForm1::SetRunningControls() {
    ButtonStart1->setText(QStringLiteral("&Стоп"));
    ButtonStep1->setEnabled(false);
    ButtonClear1->setEnabled(false);
    ButtonRandom1->setEnabled(false);
    FieldMouseInput->SetAcceptsNewInput(false);
    EnableRuleBoxes(false);
    fieldAccess_->RunStarted();
}

void TForm1::MakeGeneration() {
    // The count and the label are advanced before the board's next generation is made; FieldStable
    // is read only after NextGeneration.
    ++Generation;
    ShowGeneration();
    NextGeneration();
    DrawAllCells();
    fieldAccess_->BoardChanged();
    if (FieldStable) {
        // The timer goes off before the modal warning, so no tick makes a further generation while
        // it is open.
        Timer1->SetEnabled(false);
        // Paints the last generation now, so it is on screen beneath the warning.
        ShowFieldNow();
        ShowWarning(this, QString::fromUtf8(StoppedText));
        SetIdleControls();
    }
}

void TForm1::ShowFieldNow() { framePacer_->ShowNow(); }

// Cells drawn since the last recorded step are recorded first as a drawing of their own, so the
// generation's step holds only the generation.
void TForm1::ButtonStep1Click() {
    RecordEdits();
    MakeGeneration();
    RecordStep(StepKind::Step);
    fieldAccess_->Stepped(Iter1->text());
}

void TForm1::ButtonStart1Click() {
    // The running branch: idle controls and the file items come back, and the timer goes off
    // before RecordStep, because RecordStep enables undo only when Timer1 is off.
    if (Timer1->Enabled()) {
        SetIdleControls();
        Open1->setEnabled(true);
        Save1->setEnabled(true);
        Timer1->SetEnabled(false);
        // The run is one step, taken at its end, whatever its length.
        RecordStep(StepKind::Run);
    } else {
        // Pending cells are recorded while the timer is still off; from then on the undo commands
        // stay disabled until the run ends.
        RecordEdits();
        SetRunningControls();
        Open1->setEnabled(false);
        Save1->setEnabled(false);
        EnableUndoCommands(false);
        Timer1->SetEnabled(true);
    }
}

void TForm1::Timer1Timer() {
    MakeGeneration();
    // MakeGeneration has already stopped the timer and set idle controls; here the file items come
    // back and the run's single step is recorded.
    if (FieldStable) {
        Open1->setEnabled(true);
        Save1->setEnabled(true);
        Timer1->SetEnabled(false);
        RecordStep(StepKind::Run);
    }
}

void TForm1::ButtonClear1Click() {
    // Pending cells become their own step before the board is cleared; the same order holds in
    // ButtonRandom1Click.
    RecordEdits();
    ClearField();
    ShowGeneration();
    DrawAllCells();
    // The board has been redrawn; readers are told it changed.
    fieldAccess_->BoardChanged();
    RecordStep(StepKind::Clear);
}

void TForm1::ButtonRandom1Click() {
    RecordEdits();
    RandomFill();
    ShowGeneration();
    DrawAllCells();
    fieldAccess_->BoardChanged();
    RecordStep(StepKind::RandomFill);
}

// Also runs when code sets the scroll bar's value, as in OpenPosition and ShowRestored, so the box
// and Timer1 follow any delay put back.
void TForm1::ScrollBarChange() {
    EditDelay1->setText(QString::number(ScrollBar1->value()));
    Timer1->SetInterval(ScrollBar1->value());
}

void TForm1::ResetLife() {
    ReadRulesFromBoxes();
    RecordStep(StepKind::Rule);
}

// ---- Field painting ----

void TForm1::PaintField() {
    // Paints the background of the field's current size in the palette's colours.
    hexlife::PaintField(Field->GetCanvas(), Field->width(), Field->height(), Colours());
}

void TForm1::DrawAllCells() { hexlife::DrawAllCells(Field->GetCanvas(), Colours()); }

// ---- Mouse editing ----

Point TForm1::FieldPointer() const {
    const QPoint pointer = FieldMouseInput->Pointer();
    return {pointer.x(), pointer.y()};
}

// Finds the cell under the pointer; outside reports a pointer that is on no cell.
void TForm1::LocateCell(std::int32_t& column, std::int32_t& row, bool& outside) {
    const Point pointer = FieldPointer();
    const LocatedCell cell = CellAtPoint(pointer.x, pointer.y);
    column = cell.column;
    row = cell.row;
    outside = cell.outside;
}

namespace {
// Only the left and right buttons take part in editing; any other button held counts as neither.
HeldButtons Held(Qt::MouseButtons buttons) {
    return {buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton)};
}
}  // namespace

// Built anew for each event, so edits draw with the palette's current colours.
FieldMouse::Surface TForm1::FieldSurface() { return {Field->GetCanvas(), Colours()}; }

void TForm1::FieldMouseDown(Qt::MouseButtons buttons) {
    fieldMouse_.Press(FieldPointer(), Held(buttons));
}

void TForm1::FieldMouseUp(Qt::MouseButton button, Qt::MouseButtons held) {
    const MouseButton released = button == Qt::LeftButton    ? MouseButton::Left
                                 : button == Qt::RightButton ? MouseButton::Right
                                                             : MouseButton::Other;
    // The release is passed on first; readers are then told the cells may have changed.
    fieldMouse_.Release(FieldPointer(), released, Held(held), FieldSurface());
    fieldAccess_->CellsEdited();
    // A gesture ends with its last edit button; during a run its cells go with the run.
    const HeldButtons still = Held(held);
    // With left and right both pressed, releasing left records nothing as right is still held;
    // releasing right then records the drawing.
    if (!still.left && !still.right && !Timer1->Enabled()) RecordStep(StepKind::Drawing);
}

void TForm1::FieldMouseMove(Qt::MouseButtons buttons) {
    fieldMouse_.Move(FieldPointer(), Held(buttons), FieldSurface());
    // Readers are told after each move, as a drag can change cells on any move.
    fieldAccess_->CellsEdited();
}

void TForm1::FieldKeyToggle(std::int32_t column, std::int32_t row) {
    // ToggleCell is given whether the field takes new input, which is false during a run; only a
    // toggle that happened is announced and recorded.
    if (ToggleCell({column, row}, FieldMouseInput->AcceptsNewInput(), FieldSurface())) {
        fieldAccess_->CellToggled({column, row});
        RecordStep(StepKind::Cell);
    }
}

// Leaving the field interrupts the gesture held in fieldMouse_.
void TForm1::FieldMouseLeave() { fieldMouse_.Interrupt(); }

// A one-shot: the first tick after an open lets the field take input again and stops the timer.
void TForm1::Timer2Timer() {
    FieldInputEnabled = true;
    Timer2->SetEnabled(false);
}

// ---- Menu commands ----

void TForm1::Save1Click() {
    if (!SaveDialog1->Execute()) return;
    QString name = SaveDialog1->FileName();
    // The check looks at the name's file-system bytes; the extension is appended only when
    // NeedsLifExtension asks for it.
    if (NeedsLifExtension(QFile::encodeName(name).toStdString())) {
        name += QString::fromLatin1(LifExtension.data(), LifExtension.size());
    }

    std::ostringstream text;
    // The position is written with the scroll bar's delay into memory, then to the file in one
    // write; a failed write changes nothing in the window or history.
    WritePosition(text, ScrollBar1->value());
    if (!WriteWholeFile(name, QByteArray::fromStdString(text.str()))) {
        ShowError(this, QStringLiteral("Error! Can't write file ") + name + QStringLiteral("!"));
    }
}

void TForm1::Open1Click() {
    // Pending cells are recorded before the dialog; field input stays off until Timer2's first
    // tick, InputPause ms after the dialog closes.
    RecordEdits();
    FieldInputEnabled = false;
    if (OpenDialog1->Execute()) OpenPosition(OpenDialog1->FileName());
    // Readers are told of a change even when the dialog was cancelled or the read failed.
    fieldAccess_->BoardChanged();
    Timer2->SetEnabled(true);
}

void TForm1::OpenPosition(const QString& name) {
    RegularFileReader file(name);
    // A file that cannot be opened records no step and leaves the history's delay as it was.
    if (!file.IsOpen()) {
        ShowError(this, QStringLiteral("Error! Can't read file ") + name + QStringLiteral("!"));
        return;
    }
    // Undoing the open puts back the delay it replaced, wherever the scroll bar was moved to.
    history_->SetDelay(ScrollBar1->value());
    const ReadResult result = ReadPosition(file.Stream(), [this](std::int32_t delay) {
        // setValue clamps to the range: a file delay of 5000 leaves the bar at 2000, and the box
        // then shows 2000.
        ScrollBar1->setValue(delay);
        // The box shows the delay in effect, also when the file's was out of range.
        EditDelay1->setText(QString::number(ScrollBar1->value()));
    });
    switch (result) {
        case ReadResult::BadFile:
        case ReadResult::BadCells:
            ShowError(this, QStringLiteral("Error! This file is bad!"));
            file.Close();
            break;
        case ReadResult::BadFormat:
            ShowError(this, QStringLiteral("Ошибка! Этот файл не соответствует формату"));
            file.Close();
            break;
        case ReadResult::Success: {
            file.Close();
            const auto boxes = RuleBoxes();
            // The selectors show the rules the file set; changed from code, they report no change,
            // so ResetLife adds no rule step.
            for (int k = 0; k < RuleCount; ++k) boxes[k]->SetItemIndex(Rules[k]);
            DrawAllCells();
            break;
        }
    }
    // A failed read leaves what it read before the failure in effect, a step too.
    RecordStep(StepKind::Open);
}

// The same sequence as Open1Click, without the dialog.
void TForm1::OpenFileArgument(const QString& argument) {
    RecordEdits();
    FieldInputEnabled = false;
    // The dialog hands over a full path; a relative name here is taken from the working folder.
    OpenPosition(QFileInfo(argument).absoluteFilePath());
    fieldAccess_->BoardChanged();
    Timer2->SetEnabled(true);
}

void TForm1::Exit1Click() { close(); }

// ---- Undo and redo ----

void TForm1::RecordStep(StepKind kind) {
    // The step keeps the scroll bar's current delay; undo and redo are enabled only while Timer1
    // is off.
    history_->Record(kind, CurrentPosition(), ScrollBar1->value());
    EnableUndoCommands(!Timer1->Enabled());
}

void TForm1::RecordEdits() { RecordStep(StepKind::Drawing); }

// Both commands need the window idle and a step in that direction.
void TForm1::EnableUndoCommands(bool idle) {
    UndoAction->setEnabled(idle && history_->CanUndo());
    RedoAction->setEnabled(idle && history_->CanRedo());
}

void TForm1::UndoClick() {
    // Refused while running, whatever state the action is in.
    if (Timer1->Enabled()) return;
    ShowRestored(history_->Undo(), "Отменено: ");
}

void TForm1::RedoClick() {
    if (Timer1->Enabled()) return;
    ShowRestored(history_->Redo(), "Повторено: ");
}

void TForm1::ShowRestored(const std::optional<Restored>& restored, const char* done) {
    // An empty result means no step in that direction; the window is left as it is.
    if (!restored) return;
    RestorePosition(restored->position);
    // The selectors show the rules put back; set from code, they report no change.
    const auto boxes = RuleBoxes();
    for (int k = 0; k < RuleCount; ++k) boxes[k]->SetItemIndex(Rules[k]);
    if (restored->delay) {
        // Present only for a step that carried a delay; setValue also runs ScrollBarChange, so
        // Timer1's interval follows.
        ScrollBar1->setValue(*restored->delay);
        EditDelay1->setText(QString::number(ScrollBar1->value()));
    }
    ShowGeneration();
    DrawAllCells();
    fieldAccess_->BoardChanged();
    // Undo and redo only reach here with the timer off, so the window counts as idle.
    EnableUndoCommands(true);
    // Readers hear the prefix passed in, followed by the restored step's name.
    fieldAccess_->Said(QString::fromUtf8(done) + QString::fromUtf8(StepName(restored->kind)));
}

void TForm1::Help1Click() { emit HelpWanted(); }

void TForm1::About1Click() { emit AboutWanted(); }

void TForm1::closeEvent(QCloseEvent* event) {
    // Listeners hear of the close before the window accepts it.
    emit Closing();
    event->accept();
}

}  // namespace hexlife

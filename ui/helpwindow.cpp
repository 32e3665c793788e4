/*
 * Builds the help window, with fixed-position labels for the buttons, delay bar, files, cells,
 * mouse and keyboard. A small canvas repaints sample cells through its Paint signal, and an OK
 * button closes the window.
 */
#include "ui/helpwindow.h"

#include <QLabel>
#include <QPushButton>

#include "platform/access/dialogkeys.h"
#include "platform/field/canvaswidget.h"
#include "platform/style/fieldpalette.h"
#include "platform/style/formstyle.h"
#include "view/fieldpaint.h"

namespace hexlife {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    auto* keys = new DialogKeys(this);
    SetUpForm(this, QStringLiteral("Помощь"), QSize(380, 502));
    // As in the about window, closing help is kept out of Qt's decision to quit when the last
    // window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    const QFont titleFont = FormFont(16, true);
    const QFont bold = FormFont(11, true);
    QLabel* title = AddLabel(this, "Title", QStringLiteral("Гексагональная игра \"Жизнь\""),
                             QRect(56, 16, 253, 20), &titleFont);
    // Centres the text inside its 253-pixel box, which itself starts at x 56 in the 380-pixel
    // form.
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    AddLabel(this, "RulesLine",
             QStringLiteral("В правой части экрана правила игры с возможностью изменения"),
             QRect(8, 56, 337, 13));
    AddLabel(this, "ButtonsHeading", QStringLiteral("Кнопки:"), QRect(8, 88, 40, 13));
    AddLabel(this, "StartName", QStringLiteral("Старт"), QRect(40, 112, 35, 13), &bold);
    AddLabel(this, "StartLine", QStringLiteral("начало игры"), QRect(128, 112, 63, 13));
    AddLabel(this, "StepName", QStringLiteral("Пошагово"), QRect(40, 128, 60, 13), &bold);
    AddLabel(this, "StepLine", QStringLiteral("начало игры пошагово"), QRect(128, 128, 115, 13));
    AddLabel(this, "ClearName", QStringLiteral("Очистить"), QRect(40, 144, 56, 13), &bold);
    AddLabel(this, "ClearLine", QStringLiteral("очистка поля"), QRect(128, 144, 67, 13));
    AddLabel(this, "RandomName", QStringLiteral("Случайно"), QRect(40, 160, 56, 13), &bold);
    AddLabel(this, "RandomLine", QStringLiteral("случайное заполнение поля"),
             QRect(128, 160, 142, 13));
    AddLabel(this, "DelayLine", QStringLiteral("Полоса прокрутки изменяет задержку между шагами"),
             QRect(8, 192, 275, 13));
    AddLabel(this, "FilesLine",
             QStringLiteral("Возможность сохранения текущей позиции и загрузки сохраненной"),
             QRect(8, 224, 349, 13));
    AddLabel(this, "CellsHeading", QStringLiteral("Клетки:"), QRect(8, 256, 39, 13));

    // The canvas spans y 288 to 361, and the dead-cell and live-cell labels at y 296 and 336 sit
    // beside its upper and lower parts.
    sampleCells = new CanvasWidget(this);
    sampleCells->setObjectName(QStringLiteral("SampleCells"));
    sampleCells->setGeometry(40, 288, 41, 73);
    // Colours are read from palette() on every paint, so a palette change shows on the next
    // repaint. With this as the context object, the connection is dropped when the window is
    // destroyed.
    connect(sampleCells, &CanvasWidget::Paint, this,
            [this] { DrawSampleCells(sampleCells->GetCanvas(), FieldColoursOf(palette())); });

    AddLabel(this, "DeadCellLine", QStringLiteral("мертвая клетка"), QRect(112, 296, 81, 13));
    AddLabel(this, "LiveCellLine", QStringLiteral("живая клетка"), QRect(112, 336, 70, 13));
    AddLabel(this, "LeftButtonLine", QStringLiteral("Левой кнопкой мыши ставить \"живую\" клетку"),
             QRect(8, 384, 236, 13));
    AddLabel(this, "RightButtonLine",
             QStringLiteral("Правой кнопкой мыши ставить \"мертвую\" клетку"),
             QRect(8, 416, 253, 13));
    // The board from the keyboard and undo, in the free lines between the mouse's lines and the
    // button.
    AddLabel(this, "KeyboardLine",
             QStringLiteral("С клавиатуры: Tab до поля, стрелки выбирают клетку, пробел меняет её"),
             QRect(8, 432, 349, 13));
    // Rows 416, 432 and 448 are 16 pixels apart, so each 13-pixel line ends before the next, and
    // the last ends at 461, above the button at 464.
    AddLabel(this, "UndoLine",
             QStringLiteral("Ctrl+Z отменяет действие, Ctrl+Shift+Z повторяет его"),
             QRect(8, 448, 349, 13));

    // At x 152 the 75-pixel button is centred, since (380 − 75) / 2 = 152.5, and its bottom at 489
    // stays inside the 502-pixel height.
    okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("OkButton"));
    okButton->setGeometry(152, 464, 75, 25);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
    keys->PressWithKeys(okButton);

    move(327, 136);
}

}  // namespace hexlife

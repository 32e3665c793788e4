/*
 * Builds the help window: a fixed-size form of labels at set places, a small paint box that shows
 * a dead and a live cell in the field's colours, and an OK button that closes the window. The
 * global Form2 points at this window while it lives, and the destructor clears it only when it
 * still points here, so destroying an older window never clears a newer one. Closing the window
 * leaves the program running.
 */
#include "ui/tform2.h"

#include <QLabel>
#include <QPushButton>

#include "platform/access/dialogkeys.h"
#include "platform/style/fieldpalette.h"
#include "platform/style/formstyle.h"
#include "platform/field/paintbox.h"
#include "view/fieldpaint.h"

namespace hexlife {

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    // The key handler is a child of the window, so Qt's parent ownership deletes it with the
    // window.
    auto* keys = new DialogKeys(this);
    SetUpForm(this, QStringLiteral("Помощь"), QSize(380, 502));
    // Without this, closing the help window while it is the last one visible would end the
    // application under Qt's quit-on-last-window rule.
    setAttribute(Qt::WA_QuitOnClose, false);

    const QFont title = FormFont(16, true);
    const QFont bold = FormFont(11, true);
    QLabel* label1 = AddLabel(this, "Label1", QStringLiteral("Гексагональная игра \"Жизнь\""),
                              QRect(56, 16, 253, 20), &title);
    label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    AddLabel(this, "Label2",
             QStringLiteral("В правой части экрана правила игры с возможностью изменения"),
             QRect(8, 56, 337, 13));
    AddLabel(this, "Label3", QStringLiteral("Кнопки:"), QRect(8, 88, 40, 13));
    AddLabel(this, "Label4", QStringLiteral("Старт"), QRect(40, 112, 35, 13), &bold);
    AddLabel(this, "Label12", QStringLiteral("начало игры"), QRect(128, 112, 63, 13));
    AddLabel(this, "Label5", QStringLiteral("Пошагово"), QRect(40, 128, 60, 13), &bold);
    AddLabel(this, "Label13", QStringLiteral("начало игры пошагово"), QRect(128, 128, 115, 13));
    AddLabel(this, "Label6", QStringLiteral("Очистить"), QRect(40, 144, 56, 13), &bold);
    AddLabel(this, "Label14", QStringLiteral("очистка поля"), QRect(128, 144, 67, 13));
    AddLabel(this, "Label11", QStringLiteral("Случайно"), QRect(40, 160, 56, 13), &bold);
    AddLabel(this, "Label15", QStringLiteral("случайное заполнение поля"),
             QRect(128, 160, 142, 13));
    AddLabel(this, "Label7", QStringLiteral("Полоса прокрутки изменяет задержку между шагами"),
             QRect(8, 192, 275, 13));
    AddLabel(this, "Label8",
             QStringLiteral("Возможность сохранения текущей позиции и загрузки сохраненной"),
             QRect(8, 224, 349, 13));
    AddLabel(this, "Label16", QStringLiteral("Клетки:"), QRect(8, 256, 39, 13));

    PaintBox1 = new PaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(40, 288, 41, 73);
    // The sample cells are drawn again on each paint rather than once, so they always match
    // whatever the field's canvas currently asks for.
    connect(PaintBox1, &PaintBox::Paint, this, &TForm2::PaintBox1Paint);

    AddLabel(this, "Label10", QStringLiteral("мертвая клетка"), QRect(112, 296, 81, 13));
    AddLabel(this, "Label9", QStringLiteral("живая клетка"), QRect(112, 336, 70, 13));
    AddLabel(this, "Label17", QStringLiteral("Левой кнопкой мыши ставить \"живую\" клетку"),
             QRect(8, 384, 236, 13));
    AddLabel(this, "Label18", QStringLiteral("Правой кнопкой мыши ставить \"мертвую\" клетку"),
             QRect(8, 416, 253, 13));
    // The board from the keyboard, in the free line between the mouse's lines and the button.
    AddLabel(this, "Label19",
             QStringLiteral("С клавиатуры: Tab до поля, стрелки выбирают клетку, пробел меняет её"),
             QRect(8, 440, 349, 13));

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(152, 464, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    keys->PressWithKeys(Button1);

    move(327, 136);
}

TForm2::~TForm2() {
    // The check keeps a newer window that has already been stored in Form2 from being cleared by
    // this one's destruction.
    if (Form2 == this) Form2 = nullptr;
}

void TForm2::Button1Click() { close(); }

void TForm2::PaintBox1Paint() {
    // The colours come from the window's palette at paint time, so a palette change shows at the
    // next repaint.
    DrawSampleCells(PaintBox1->GetCanvas(), FieldColoursOf(palette()));
}

}  // namespace hexlife

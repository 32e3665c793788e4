/*
 * Builds the about window: a fixed-size form of title and credit labels and an OK button that
 * closes it. Form3 points at the window while it lives; the destructor clears it only when it
 * still points here. Closing the window does not end the program.
 */
#include "ui/tform3.h"

#include <QLabel>
#include <QPushButton>

#include "platform/access/dialogkeys.h"
#include "platform/style/formstyle.h"

namespace hexlife {

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3"));
    auto* keys = new DialogKeys(this);
    SetUpForm(this, QStringLiteral("О программе"), QSize(371, 249));
    // The program keeps running when this is the last visible window and it is closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    const QFont title = FormFont(19, true);
    const QFont heading = FormFont(13, true);
    AddLabel(this, "Label1", QStringLiteral("Гексагональная игра \"Жизнь\""),
             QRect(40, 16, 296, 24), &title);
    AddLabel(this, "Label2", QStringLiteral("Автор:"), QRect(8, 88, 50, 16), &heading);
    AddLabel(this, "Label3", QStringLiteral("разработчики hexlife"), QRect(96, 88, 0, 0));
    AddLabel(this, "Label5", QStringLiteral("свободная программа"), QRect(96, 112, 0, 0));
    AddLabel(this, "Label6", QStringLiteral("e-mail:"), QRect(8, 152, 48, 16), &heading);
    AddLabel(this, "Label7", QStringLiteral("не указан"), QRect(96, 152, 0, 0));
    AddLabel(this, "Label8", QStringLiteral("2026"), QRect(264, 184, 0, 0));

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(152, 216, 73, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    keys->PressWithKeys(Button1);

    move(388, 185);
}

TForm3::~TForm3() {
    // This leaves a newer window stored in Form3 untouched when an older one is destroyed.
    if (Form3 == this) Form3 = nullptr;
}

void TForm3::Button1Click() { close(); }

}  // namespace hexlife

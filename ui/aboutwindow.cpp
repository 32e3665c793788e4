/*
 * Builds a fixed-size about window from labels placed at set coordinates and one OK button that
 * closes it. All text, fonts and positions are set once, in the constructor.
 */
#include "ui/aboutwindow.h"

#include <QLabel>
#include <QPushButton>

#include "platform/access/dialogkeys.h"
#include "platform/style/formstyle.h"

namespace hexlife {

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AboutWindow"));
    auto* keys = new DialogKeys(this);
    SetUpForm(this, QStringLiteral("О программе"), QSize(371, 249));
    // Leaves this window out of Qt's quit-on-last-window check, so closing it does not by itself
    // end the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    const QFont title = FormFont(19, true);
    const QFont heading = FormFont(13, true);
    AddLabel(this, "Title", QStringLiteral("Гексагональная игра \"Жизнь\""), QRect(40, 16, 296, 24),
             &title);
    AddLabel(this, "AuthorHeading", QStringLiteral("Автор:"), QRect(8, 88, 50, 16), &heading);
    AddLabel(this, "Author", QStringLiteral("разработчики hexlife"), QRect(96, 88, 0, 0));
    AddLabel(this, "Licence", QStringLiteral("свободная программа"), QRect(96, 112, 0, 0));
    AddLabel(this, "EmailHeading", QStringLiteral("e-mail:"), QRect(8, 152, 48, 16), &heading);
    AddLabel(this, "Email", QStringLiteral("не указан"), QRect(96, 152, 0, 0));
    AddLabel(this, "Year", QStringLiteral("2026"), QRect(264, 184, 0, 0));

    // The & makes Alt+O a mnemonic. At x 152 the 73-pixel button sits near the middle of the
    // 371-pixel form, since (371 − 73) / 2 = 149.
    okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("OkButton"));
    okButton->setGeometry(152, 216, 73, 25);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
    keys->PressWithKeys(okButton);

    move(388, 185);
}

}  // namespace hexlife

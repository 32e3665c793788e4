#include "app/windows.h"

#include <QObject>

#include "platform/formstyle.h"
#include "ui/tform1.h"
#include "ui/tform2.h"
#include "ui/tform3.h"

namespace hexlife {

void ConnectWindows(TForm1& main, TForm2& help, TForm3& about) {
    QObject::connect(&main, &TForm1::HelpWanted, &help, [&help] { ShowInFront(&help); });
    QObject::connect(&main, &TForm1::AboutWanted, &about, [&about] { ShowInFront(&about); });
    QObject::connect(&main, &TForm1::Closing, &help, &TForm2::hide);
    QObject::connect(&main, &TForm1::Closing, &about, &TForm3::hide);
}

}  // namespace hexlife

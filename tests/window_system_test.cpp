// The window system the program starts on: X where a Qt before 6.5 would run natively on a
// Wayland session that also offers X, Qt's own choice everywhere else.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QVersionNumber>
#include <vector>

#include "app/windowsystem.h"

namespace hexlife::test {
namespace {

struct Case {
    const char* what;
    QVersionNumber qt;
    bool platformNamed;
    const char* display;
    const char* waylandDisplay;
    const char* sessionType;
    const char* platform;  // what the program names to Qt; "" leaves it to Qt
};

TEST(WindowSystem, XOnlyWhereAnOldQtWouldRunNativelyBesideX) {
    const QVersionNumber debian12(6, 4, 2), fixed(6, 5, 0), debian13(6, 8, 2);
    const std::vector<Case> cases = {
        {"GNOME, KDE, sway session on Qt 6.4", debian12, false, ":0", "wayland-0", "wayland",
         "xcb;wayland"},
        {"a compositor's socket without the session type", debian12, false, ":1", "wayland-1", "",
         "xcb;wayland"},
        {"a Wayland session type without the socket's name", debian12, false, ":0", "", "wayland",
         "xcb;wayland"},
        {"a later Qt 6.4", QVersionNumber(6, 4, 3), false, ":0", "wayland-0", "wayland",
         "xcb;wayland"},
        {"the user named the platform", debian12, true, ":0", "wayland-0", "wayland", ""},
        {"Wayland without X", debian12, false, "", "wayland-0", "wayland", ""},
        {"X11", debian12, false, ":0", "", "x11", ""},
        {"X11 without a session type", debian12, false, ":0", "", "", ""},
        {"no display at all", debian12, false, "", "", "", ""},
        {"Qt 6.5", fixed, false, ":0", "wayland-0", "wayland", ""},
        {"Qt 6.8", debian13, false, ":0", "wayland-0", "wayland", ""},
    };
    for (const Case& c : cases) {
        const StartSituation situation{c.qt, c.platformNamed, c.display, c.waylandDisplay,
                                       c.sessionType};
        EXPECT_EQ(PlatformToStart(situation), QByteArray(c.platform)) << c.what;
    }
}

}  // namespace
}  // namespace hexlife::test

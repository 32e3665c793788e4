#pragma once

#include <QByteArray>
#include <QVersionNumber>

namespace hexlife {

// What the choice of the window system depends on at start.
struct StartSituation {
    QVersionNumber qt;          // the Qt the program runs with, not the one it was built with
    bool platformNamed;         // QT_QPA_PLATFORM set, or -platform given
    QByteArray display;         // DISPLAY: an X server (Xwayland on a Wayland session)
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray sessionType;     // XDG_SESSION_TYPE
};

// The situation of this process, with whether the command line named a platform.
StartSituation CurrentStartSituation(bool platformOption);

// The platform to name to Qt (as -platform), or an empty string to leave the choice to Qt.
//
// Before Qt 6.5 the Wayland client handles each window's frame callbacks on a thread of its own
// that nothing orders against the main thread destroying the window: a dialog or message box
// that closes while its last frame is handled is freed under that thread, and the program dies.
// So where the session also offers X, such a Qt starts on X; natively only when asked for.
QByteArray PlatformToStart(const StartSituation& situation);

}  // namespace hexlife

#include "app/windowsystem.h"

#include <QtGlobal>

namespace hexlife {

StartSituation CurrentStartSituation(bool platformOption) {
    return {QVersionNumber::fromString(QLatin1String(qVersion())),
            platformOption || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
            qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")};
}

QByteArray PlatformToStart(const StartSituation& situation) {
    const bool waylandSession =
        !situation.waylandDisplay.isEmpty() || situation.sessionType == "wayland";
    if (situation.platformNamed || situation.qt >= QVersionNumber(6, 5) ||
        situation.display.isEmpty() || !waylandSession) {
        return {};
    }
    // Natively all the same should X fail to open, rather than not at all.
    return "xcb;wayland";
}

}  // namespace hexlife

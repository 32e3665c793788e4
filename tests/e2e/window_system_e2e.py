#!/usr/bin/env python3
"""The window system the real program takes on a Wayland session that also offers X.

Runs on the sway that scripts/sway starts with HEXLIFE_SWAY_XWAYLAND=1 (WAYLAND_DISPLAY,
SWAYSOCK and DISPLAY, its Xwayland, set), as a desktop's Wayland session is: XDG_SESSION_TYPE is
wayland for every start. Each start is judged from outside, once its main window is on the
screen: sway's tree says whether the window is a native Wayland toplevel (xdg_shell, with the
program's app_id) or an X client (xwayland, with its X11 class), and the X server itself must
list it, or not.

Covered: left to itself, a Qt before 6.5 (whose Wayland client can free a closing dialog's
window under its frame-callback thread) takes X, a later one runs natively; QT_QPA_PLATFORM and
Qt's own -platform option are obeyed either way, and -platform wins over the variable, as in
any Qt program.

Only the standard library is used; the helpers come from e2elib.
"""

import os
import re
import subprocess
import tempfile

import e2elib as e2e
from e2elib import MAIN_TITLE, fail, log

APP_ID = "org.example.hexlife"  # the desktop file's name, which Qt gives as the app_id


def runtime_qt(binary):
    """The version of the Qt library the program loads (its file name), not the one it was built
    with: (major, minor, patch)."""
    ldd = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=e2e.TIMEOUT)
    found = re.search(r"libQt6Core\.so\.6 => (\S+)", ldd.stdout)
    if not found:
        fail(f"{binary} loads no libQt6Core")
    version = re.search(r"\.so\.(\d+)\.(\d+)\.(\d+)$", os.path.realpath(found[1]))
    if not version:
        fail(f"no version in {os.path.realpath(found[1])}")
    return tuple(int(part) for part in version.groups())


def x_windows():
    """The titles of the X server's mapped windows."""
    return [name for window in e2e.visible_windows(".*")
            for name in [e2e.xdo("getwindowname", window)[1].strip()]]


def started_on(binary, work, arguments, environment):
    """Starts the program, waits for its main window in sway's tree and says which window system
    shows it ("wayland" or "x11"), after checking that sway and the X server agree; then ends it
    and waits until the window has gone."""
    env = e2e.program_env(work, "unused", XDG_SESSION_TYPE="wayland")
    env.pop("QT_QPA_PLATFORM")
    env.update(environment)
    app = e2e.start([binary, *arguments], env=env, cwd=work)
    window = e2e.sway_window(MAIN_TITLE[1:], focused=False)
    on_x = any(re.match(MAIN_TITLE, name) for name in x_windows())
    if window.get("shell") == "xdg_shell":
        if window.get("app_id") != APP_ID or on_x:
            fail(f"a native window with app_id {window.get('app_id')!r}, "
                 f"{'also' if on_x else 'not'} on the X server")
        taken = "wayland"
    elif window.get("shell") == "xwayland":
        x_class = (window.get("window_properties") or {}).get("class")
        if x_class != "hexlife" or not on_x:
            fail(f"an Xwayland window of class {x_class!r}, "
                 f"{'' if on_x else 'not '}listed by the X server")
        taken = "x11"
    else:
        fail(f"a window of shell {window.get('shell')!r}")
    app.terminate()
    app.wait(timeout=e2e.TIMEOUT)
    e2e.sway_gone(MAIN_TITLE[1:])
    return taken


def main(binary):
    if not (os.environ.get("SWAYSOCK") and os.environ.get("WAYLAND_DISPLAY") and
            os.environ.get("DISPLAY")):
        fail("no sway with Xwayland: run it as HEXLIFE_SWAY_XWAYLAND=1 scripts/sway "
             "window_system_e2e.py ...")
    work = tempfile.mkdtemp(prefix="hexlife-window-system-")
    e2e.work_folders.append(work)
    qt = runtime_qt(binary)
    by_default = "x11" if qt < (6, 5) else "wayland"
    log(f"Qt {'.'.join(map(str, qt))}: expected {by_default} when nothing is asked for")
    cases = [
        ("nothing asked for", [], {}, by_default),
        ("QT_QPA_PLATFORM=wayland", [], {"QT_QPA_PLATFORM": "wayland"}, "wayland"),
        ("-platform wayland", ["-platform", "wayland"], {}, "wayland"),
        ("--platform wayland", ["--platform", "wayland"], {}, "wayland"),
        ("QT_QPA_PLATFORM=xcb", [], {"QT_QPA_PLATFORM": "xcb"}, "x11"),
        ("-platform xcb", ["-platform", "xcb"], {}, "x11"),
        ("-platform wayland over QT_QPA_PLATFORM=xcb", ["-platform", "wayland"],
         {"QT_QPA_PLATFORM": "xcb"}, "wayland"),
    ]
    for what, arguments, environment, expected in cases:
        taken = started_on(os.path.abspath(binary), work, arguments, environment)
        if taken != expected:
            fail(f"{what}: the program took {taken}, not {expected}")
        log(f"{what}: {taken}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(main, "PATH_TO_HEXLIFE")

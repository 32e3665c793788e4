#!/usr/bin/env python3
"""Dialogs and message boxes opened and closed again and again, with the program's Wayland
frame-callback thread slowed down (frame_delay.so through LD_PRELOAD): whether the program
survives the closes.

Runs on the sway that scripts/sway starts with HEXLIFE_SWAY_XWAYLAND=1, and reports for one way
of starting the program: "native" (QT_QPA_PLATFORM=wayland) or "default" (nothing asked for, as
on a desktop's Wayland session with Xwayland). Each cycle opens the open dialog with Ctrl+O and
the save dialog with Ctrl+S and closes each with Escape, then steps the empty board with a click
on "По&шагово" and closes the warning that the step changed nothing with Enter; every window is waited for in
sway's tree (with the keyboard) before its key, and gone before the next. The run ends at the
first window that does not come or go, or when the program ends.

Prints one line "RESULT <mode>: ..." and exits 0 if the program lived through every cycle, 1 if
it died (its status and the first lines of its error output are printed), 2 if the run could
not go on while the program lived (a window that did not come).
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2elib as e2e  # noqa: E402
from e2elib import MAIN_TITLE, SwayMainWindow, WaylandKeyboard, WaylandPointer, log  # noqa: E402

WINDOW_WAIT = 20.0  # seconds for a window to come or go on a loaded machine


def until(state, app):
    """True once state() holds; False if the program ends first or the time is up."""
    deadline = time.monotonic() + WINDOW_WAIT
    while time.monotonic() < deadline:
        if app.poll() is not None:
            return False
        if state():
            return True
        time.sleep(0.02)
    return False


def focused(title):
    return any((w.get("name") or "").startswith(title) and w["focused"]
               for w in e2e.sway_windows())


def gone(title):
    return not any((w.get("name") or "").startswith(title) for w in e2e.sway_windows())


def main(binary, pointer_binary, keyboard_binary, mode, cycles, shim):
    if mode not in ("native", "default"):
        e2e.fail("the mode is native or default")
    work = tempfile.mkdtemp(prefix="hexlife-stress-")
    e2e.work_folders.append(work)
    pointer = WaylandPointer(pointer_binary)
    pointer.move(e2e.SWAY_OUTPUT[0] - 1, e2e.SWAY_OUTPUT[1] - 1)
    keyboard = WaylandKeyboard(keyboard_binary)
    env = e2e.program_env(work, "wayland", XDG_SESSION_TYPE="wayland",
                          LD_PRELOAD=os.path.abspath(shim))
    # The shim comes before the sanitizer's runtime.
    env["ASAN_OPTIONS"] += ":verify_asan_link_order=0"
    if mode == "default":
        env.pop("QT_QPA_PLATFORM")
        env["DISPLAY"] = os.environ["DISPLAY"]
    errors = open(os.path.join(work, "stderr"), "w+", encoding="utf-8", errors="replace")
    app = e2e.start([os.path.abspath(binary)], env=env, cwd=work, stderr=errors)
    main_title = MAIN_TITLE[1:]
    # Keys only once the window shows its board: a key that comes before was seen lost.
    form = SwayMainWindow(pointer, keyboard)
    form.dead_colour()
    x, y, width, height = e2e.STEP_BUTTON
    step_button = (x + width // 2, y + height // 2)
    shell = None
    closes = 0
    # The step is a click (the keyboard's one keymap has no Alt key for X to know Alt by).
    steps = ((lambda: keyboard.key("ctrl+o"), "Открыть", "Escape"),
             (lambda: keyboard.key("ctrl+s"), "Сохранить как", "Escape"),
             (lambda: pointer.click(*form.client_point(*step_button)), "Warning", "Return"))
    for cycle in range(1, int(cycles) + 1):
        for opening, title, closing in steps:
            if not until(lambda: focused(main_title), app):
                break
            if shell is None:
                shell = next(w.get("shell") for w in e2e.sway_windows()
                             if (w.get("name") or "").startswith(main_title))
                log(f"{mode}: the main window is {shell}")
            opening()
            if not until(lambda: focused(title), app):
                break
            keyboard.key(closing)
            if not until(lambda: gone(title), app):
                break
            closes += 1
        else:
            continue
        break
    else:
        app.terminate()
        app.wait(timeout=e2e.TIMEOUT)
        print(f"RESULT {mode} ({shell}): no crash in {cycles} cycles, {closes} closes", flush=True)
        return 0
    if app.poll() is None:
        print(f"RESULT {mode} ({shell}): stuck in cycle {cycle} after {closes} closes: a window "
              f"did not come or go; the program still runs", flush=True)
        for window in e2e.sway_windows():
            print(f"    window {window.get('name')!r} {window['rect']} "
                  f"focused={window['focused']}", flush=True)
        return 2
    errors.seek(0)
    lines = [line.rstrip() for line in errors
             if any(word in line for word in ("QMutex", "QWaitCondition", "ERROR:", "SEGV",
                                              "Assertion", "#0 ", "#1 ", "#2 ", "#3 "))]
    print(f"RESULT {mode} ({shell}): crashed in cycle {cycle} after {closes} closes, "
          f"status {app.returncode}", flush=True)
    for line in lines[:12]:
        print(f"    {line}", flush=True)
    return 1


if __name__ == "__main__":
    status = [0]

    def run(*arguments):
        status[0] = main(*arguments)
    e2e.run_test(run, "PATH_TO_HEXLIFE PATH_TO_VIRTUAL_POINTER PATH_TO_VIRTUAL_KEYBOARD native|default CYCLES SHIM")
    sys.exit(status[0])

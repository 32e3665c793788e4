#!/usr/bin/env python3
"""The real program on a real Wayland compositor, with real input through the compositor.

Runs on the sway that WAYLAND_DISPLAY and SWAYSOCK name, one of its own (scripts/sway starts
it, and ctest runs the test that way). The program runs natively (QT_QPA_PLATFORM=wayland);
the pointer and the keyboard are the compositor's virtual ones, driven by the small clients
given as the second and third arguments (tests/wayland), screenshots come from grim, and where
the windows are and which one has the keyboard comes from sway's own tree (swaymsg).

Covered: the scenario every compositor's test plays (e2elib.run_scenario: cells by clicks and
drags, clicks that close popups, saving, clearing, opening, a run started and stopped). Keys go
to a window only once sway says it has the keyboard; a popup, which is not in sway's tree, is
waited for on the screen.

Only the standard library is used; the helpers come from e2elib. Every process started here is
ended by its id on the way out.
"""

import os
import tempfile

import e2elib as e2e
from e2elib import SwayMainWindow, WaylandKeyboard, WaylandPointer, fail, log


def main(binary, pointer_binary, keyboard_binary):
    if not os.environ.get("WAYLAND_DISPLAY") or not os.environ.get("SWAYSOCK"):
        fail("no sway: run it on a compositor of its own, as scripts/sway wayland_e2e.py ...")
    os.environ.pop("DISPLAY", None)
    work = tempfile.mkdtemp(prefix="hexlife-wayland-")
    e2e.work_folders.append(work)
    log(f"sway on {os.environ['WAYLAND_DISPLAY']}")
    # The pointer and the keyboard exist before the program connects, so that the seat has
    # both, with the keyboard's one keymap, from the start.
    pointer = WaylandPointer(pointer_binary)
    pointer.move(e2e.SWAY_OUTPUT[0] - 1, e2e.SWAY_OUTPUT[1] - 1)
    keyboard = WaylandKeyboard(keyboard_binary)
    app = e2e.start([binary], env=e2e.program_env(work, "wayland"), cwd=work)
    form = SwayMainWindow(pointer, keyboard)
    dead = form.dead_colour()

    e2e.run_scenario(form, work, dead)

    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary, pointer, keyboard: main(*map(os.path.abspath,
                                                             (binary, pointer, keyboard))),
                 "PATH_TO_HEXLIFE PATH_TO_VIRTUAL_POINTER PATH_TO_VIRTUAL_KEYBOARD")

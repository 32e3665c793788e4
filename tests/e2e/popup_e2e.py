#!/usr/bin/env python3
"""The scenario every compositor's test plays, on a real X server: clicks that close a popup
edit nothing among the rest.

Runs on the X server that DISPLAY names (scripts/xvfb starts one), starts the hexlife binary
given as the only argument and drives it with xdotool, with the helpers of e2elib
(e2elib.run_scenario): cells by clicks and drags; a rule selector's list and the file menu
opened, and a left click, a right click, a left drag and a right drag on the field that close
them: under X11 the popup's pointer grab takes the press, and the main window gets the moves and
the release that follow it. None of them edits the board; the click after them does. Then the
board saved, cleared, opened and saved again, and a run started and stopped. The board is read
from the screen, and saved to be compared byte for byte.
"""

import os
import tempfile

import e2elib as e2e
from e2elib import MAIN_TITLE, MainWindow, log


def main(binary):
    work = tempfile.mkdtemp(prefix="hexlife-e2e-")
    e2e.work_folders.append(work)
    if not os.environ.get("DISPLAY"):
        e2e.fail("no DISPLAY: run it on a private X server, as scripts/xvfb popup_e2e.py ...")
    app = e2e.start([binary], env=e2e.program_env(work, "xcb"), cwd=work)
    form = MainWindow(e2e.wait_window(MAIN_TITLE))
    dead = form.dead_colour()

    e2e.run_scenario(form, work, dead)

    if app.poll() is not None:
        e2e.fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

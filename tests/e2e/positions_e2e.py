#!/usr/bin/env python3
"""Positions saved and opened through the real program on a real X server.

Runs on the X server that DISPLAY names, one of its own (scripts/xvfb starts it, and ctest runs
the test that way), starts the hexlife binary given as the only argument, and drives it with real
X input events from xdotool: cells set with left and right clicks and a left drag, a rule chosen
from a selector's popup, the delay moved with the scroll bar's arrow, two steps with the step
button's accelerator (the second one ends in the warning box), Ctrl+S with a path typed into the
dialog, the board cleared with its accelerator, the rule and the delay changed again, Ctrl+O
with the path typed again, and a save; last, a left drag cut off by the open dialog, and a new
drag right after it that must not be joined to it. The saved bytes are checked against the positions
computed here from the cells set, the rules and the steps; the screen is checked against the
board through screenshots, cell by cell.

With no window manager the keyboard goes to the window under the pointer, so the pointer is put
over the window that should get each key. Qt does not count the window under the pointer as
active after a dialog closed, though, and window shortcuts only work in the active window: before
every shortcut the driver clicks an empty spot of the main window, as a user would. The
Cyrillic accelerator letters get keys of their own in the server's keymap before the program
starts (see e2elib.bind_keys).

Only the standard library is used. Every process started here is ended by its id on the way
out, and is told by the kernel to end should this driver be killed.
"""

import os
import tempfile
import time

from e2elib import (DEATH, DEFAULT_DELAY, DEFAULT_RULES, FIELD_LEFT, KEEP, MAIN_TITLE, TIMEOUT,
                    check_keys, fail, file_dialog, keys, log, MainWindow, pointer_over,
                    position_bytes, program_env, read, run_test, start, step, visible_windows,
                    wait_file, wait_focus, wait_gone, wait_window, work_folders, xdo_ok)


def main(binary):
    work = tempfile.mkdtemp(prefix="hexlife-e2e-")
    work_folders.append(work)
    display = os.environ.get("DISPLAY", "")
    if not display:
        fail("no DISPLAY: run it on a private X server, as scripts/xvfb positions_e2e.py ...")
    log(f"X server on {display}")
    app = start([binary], env=program_env(work, "xcb"), cwd=work)
    form = MainWindow(wait_window(MAIN_TITLE))
    background = form.dead_colour()

    # Cells: two lone ones (they die in the first step), a pair, and a column of six made by a
    # drag, of which a right click kills the third.
    for cell in [(20, 10), (25, 15), (30, 20), (30, 21)]:
        form.click_cell(*cell, 1)
    form.drag_cells((10, 3), (10, 8), 1)
    form.click_cell(10, 5, 3)
    form.click_cell(36, 2, 3)  # a right click on a dead cell changes nothing
    board = {(20, 10), (25, 15), (30, 20), (30, 21)} | {(10, r) for r in range(3, 9)}
    board.discard((10, 5))
    form.wait_board(board, background, "the cells set with the mouse")

    # One neighbour: "Смерть" (death) becomes "Жизнь" (keep).
    rules = list(DEFAULT_RULES)
    form.choose_rule(1, KEEP)
    rules[1] = KEEP
    # One click on the scroll bar's right arrow: the delay goes from 200 to 201.
    form.click_scroll_right()
    delay = DEFAULT_DELAY + 1

    # Two steps with Alt+ш ("По&шагово"): the first kills the lone cells, the second changes
    # nothing and so ends in the warning box.
    stable = []
    for number in (1, 2):
        after = step(board, rules)
        stable.append(after == board)
        form.key("alt+Cyrillic_sha")
        if stable[-1]:
            box = wait_window("^Warning$")
            pointer_over(box)
            wait_focus(box, "the warning box")
            keys("Return")
            wait_gone(box)
        board = after
        form.wait_board(board, background, f"the board after step {number}")
    if stable != [False, True]:
        fail(f"the scenario lost its shape: stable steps {stable}")

    # Ctrl+S, typing the path without its extension: the program adds ".lif".
    saved = os.path.join(work, "glider.lif")
    expected = position_bytes(delay, rules, board)
    file_dialog(form, "ctrl+s", "^Сохранить как$", os.path.join(work, "glider"))
    wait_file(saved, len(expected))
    if read(saved) != expected:
        fail(f"saved bytes differ from the position expected:\n{read(saved)[:200]!r}\n"
             f"{expected[:200]!r}")
    log(f"saved {len(expected)} bytes as expected")

    # Alt+ч ("О&чистить") clears the board.
    form.key("alt+Cyrillic_che")
    form.wait_board(set(), background, "the cleared board")

    # The rule and the delay change too, so that the open has everything to bring back.
    form.choose_rule(1, DEATH)
    form.click_scroll_right()
    changed = os.path.join(work, "changed.lif")
    file_dialog(form, "ctrl+s", "^Сохранить как$", changed)
    wait_file(changed, len(expected))
    if read(changed) != position_bytes(delay + 1, DEFAULT_RULES, set()):
        fail(f"the cleared board with the changed rule and delay saves differently: {read(changed)[:30]!r}")

    # Ctrl+O brings the position back on the screen.
    file_dialog(form, "ctrl+o", "^Открыть$", saved)
    form.wait_board(board, background, "the opened position")
    if visible_windows("^Error$"):
        fail("opening the saved file showed an error box")

    # The delay, the rule and the board are back: saved again, they give the same bytes.
    again = os.path.join(work, "again.lif")
    file_dialog(form, "ctrl+s", "^Сохранить как$", again)
    wait_file(again, len(expected))
    if read(again) != expected:
        fail("the opened position saves differently")

    # A left drag that the open dialog cuts off is not joined to the next drag: the button comes
    # up over the dialog, Escape closes it, and a press on the field follows at once, within
    # the pause of mouse input after the dialog. Moved a little once the pause is over, that
    # drag makes only its own cell live, not the cells between it and the first drag.
    form.key("alt+Cyrillic_che")
    form.wait_board(set(), background, "the board cleared once more")
    form.activate()
    xdo_ok("mousemove", *form.cell_point(4, 5))
    xdo_ok("mousedown", "1")
    keys("ctrl+o")
    dialog = wait_window("^Открыть$")
    pointer_over(dialog)
    xdo_ok("mouseup", "1")
    wait_focus(dialog, "the open dialog")
    fx, fy = form.client_point(FIELD_LEFT + 20, 16)  # in cell (1, 1)
    check_keys("Escape")
    xdo_ok("key", "Escape", "mousemove", fx, fy, "mousedown", "1")
    wait_gone(dialog)
    # Small moves within the cell, the button held, until the cell shows live: the moves inside
    # the pause edit nothing, the first one after it edits that cell alone.
    deadline = time.monotonic() + TIMEOUT
    wiggle = 0
    while form.shown_board(background) != {(1, 1)} and time.monotonic() < deadline:
        wiggle += 1
        xdo_ok("mousemove", fx + 1 + wiggle % 3, fy + 1)
        time.sleep(0.05)
    xdo_ok("mouseup", "1")
    form.wait_board({(1, 1)}, background, "only the cell of the drag after the dialog")
    last = os.path.join(work, "after-dialog.lif")
    file_dialog(form, "ctrl+s", "^Сохранить как$", last)
    wait_file(last, len(expected))
    if read(last) != position_bytes(delay, rules, {(1, 1)}):
        fail("the drag after the dialog saved other cells than (1, 1)")

    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

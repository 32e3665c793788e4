#!/usr/bin/env python3
"""Clicks that close a popup edit nothing, on a real X server.

Runs on the X server that DISPLAY names (scripts/xvfb starts one), starts the hexlife binary
given as the only argument and drives it with xdotool, with the helpers of e2elib: a
rule selector's list and the file menu are opened, and a left click, a right click, a left drag
and a right drag on the field close them. Under X11 the popup's pointer grab takes the press, and
the main window gets the moves and the release that follow it. None of them edits the board;
the click after them does. The board is read from the screen, and saved to be compared byte for
byte.
"""

import os
import tempfile

import e2elib as e2e
from e2elib import DEFAULT_DELAY, DEFAULT_RULES, MAIN_TITLE, MainWindow, log


def main(binary):
    work = tempfile.mkdtemp(prefix="hexlife-e2e-")
    e2e.work_folders.append(work)
    if not os.environ.get("DISPLAY"):
        e2e.fail("no DISPLAY: run it on a private X server, as scripts/xvfb popup_e2e.py ...")
    e2e.start([binary], env=e2e.program_env(work, "xcb"), cwd=work)
    form = MainWindow(e2e.wait_window(MAIN_TITLE))
    dead = form.dead_colour()

    board = {(20, 10), (10, 3), (10, 4)}
    for cell in board:
        form.click_cell(*cell, 1)
    form.wait_board(board, dead, "the cells set with the mouse")

    # Each popup is waited for before the click that closes it, and gone before the next opens.
    popup = form.open_selector(1)
    form.click_cell(30, 20, 1)
    e2e.wait_gone(popup)
    popup = form.open_file_menu()
    form.click_cell(20, 10, 3)
    e2e.wait_gone(popup)
    popup = form.open_selector(2)
    form.drag_cells((32, 3), (32, 6), 1)
    e2e.wait_gone(popup)
    popup = form.open_file_menu()
    form.drag_cells((10, 3), (10, 4), 3)
    e2e.wait_gone(popup)
    form.wait_board(board, dead, "the board untouched by the clicks that closed popups")
    form.click_cell(30, 20, 1)
    board.add((30, 20))
    form.wait_board(board, dead, "the cell of the click after the popups")

    saved = os.path.join(work, "after-popups.lif")
    expected = e2e.position_bytes(DEFAULT_DELAY, DEFAULT_RULES, board)
    e2e.file_dialog(form, "ctrl+s", "^Сохранить как$", saved)
    e2e.wait_file(saved, len(expected))
    if e2e.read(saved) != expected:
        e2e.fail("the board after the popups saves differently")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

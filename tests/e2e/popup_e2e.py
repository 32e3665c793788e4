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
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2elib as e2e  # noqa: E402
from e2elib import DEFAULT_RULES, MAIN_TITLE, MainWindow, log, xdo_ok  # noqa: E402


def open_menu(form):
    xdo_ok("mousemove", *form.client_point(15, -form.menu_height // 2))
    xdo_ok("click", 1)


def open_selector(form, neighbours):
    before = set(e2e.visible_windows(".*"))
    xdo_ok("mousemove", *form.client_point(624 + 56 + 73 - 8, 24 + 24 * neighbours + 10))
    xdo_ok("click", 1)
    return e2e.wait_new_window(before)


def main(binary):
    work = tempfile.mkdtemp(prefix="hexlife-e2e-")
    e2e.work_folders.append(work)
    display = os.environ.get("DISPLAY", "")
    if not display:
        e2e.fail("no DISPLAY: run it on a private X server, as scripts/xvfb popup_e2e.py ...")
    e2e.bind_cyrillic_keys(display)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", HOME=work,
               XDG_RUNTIME_DIR=work, ASAN_OPTIONS="detect_leaks=0")
    e2e.start([binary], env=env, cwd=work)
    form = MainWindow(e2e.wait_window(MAIN_TITLE))
    dead = form.dead_colour()

    board = {(20, 10), (10, 3), (10, 4)}
    for cell in board:
        form.click_cell(*cell, 1)
    form.wait_board(board, dead, "the cells set with the mouse")

    popup = open_selector(form, 1)
    form.click_cell(30, 20, 1)
    e2e.wait_gone(popup)
    open_menu(form)
    form.click_cell(20, 10, 3)
    popup = open_selector(form, 2)
    form.drag_cells((32, 3), (32, 6), 1)
    e2e.wait_gone(popup)
    open_menu(form)
    form.drag_cells((10, 3), (10, 4), 3)
    form.wait_board(board, dead, "the board untouched by the clicks that closed popups")
    form.click_cell(30, 20, 1)
    board.add((30, 20))
    form.wait_board(board, dead, "the cell of the click after the popups")

    saved = os.path.join(work, "after-popups.lif")
    expected = e2e.position_bytes(200, DEFAULT_RULES, board)
    e2e.file_dialog(form, "ctrl+s", "^Сохранить как$", saved)
    e2e.wait_file(saved, len(expected))
    if e2e.read(saved) != expected:
        e2e.fail("the board after the popups saves differently")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

#!/usr/bin/env python3
"""The real program on a real Wayland compositor, with real input through the compositor.

Runs on the sway that WAYLAND_DISPLAY and SWAYSOCK name, one of its own (scripts/sway starts
it, and ctest runs the test that way). The program runs natively (QT_QPA_PLATFORM=wayland);
the pointer and the keyboard are the compositor's virtual ones, driven by the small clients
given as the second and third arguments (tests/wayland), screenshots come from grim, and where
the windows are and which one has the keyboard comes from sway's own tree (swaymsg).

Covered: clicks at cells across the board, a left drag and a right drag; a click, a right click
and a drag that close a menu or a selector's list edit nothing, and the next click edits; Ctrl+S
with a path typed into the dialog, the board cleared with Alt+ч, Ctrl+O, and the same bytes saved
again; Alt+С starts a run, whose generations show on the screen, and stops it again, and the
board it stopped on is the one saved. Keys go to a window only once sway says it has the
keyboard.

Only the standard library is used; the helpers come from e2elib. Every process started here is
ended by its id on the way out.
"""

import os
import tempfile
import time

import e2elib as e2e
from e2elib import (DEFAULT_DELAY, DEFAULT_RULES, TIMEOUT, SwayMainWindow, WaylandKeyboard,
                    WaylandPointer, fail, log, position_bytes, read, selector_arrow, step,
                    wait_file)

RUN_DELAY = DEFAULT_DELAY / 1000  # seconds


def popup_closed_by(form, open_popup, close):
    """Opens a popup, waits until the window's pixels change (a popup is not in sway's tree),
    closes it with a click or a drag on the field and waits until the window shows what it
    showed before: the popup gone, the board as it was. The menu bar, the selectors themselves,
    one of which may keep the focus, and the step button, whose focus ring the click on a
    selector takes, may look different; the rows between the selectors, which an open list
    covers, may not."""
    def blank(rows, left, top, width, height):
        for y in range(top, top + height):
            rows[y] = rows[y][:left * 3] + bytes(3 * width) + rows[y][(left + width) * 3:]

    def pixels():
        width, data = form.shot()
        height = len(data) // (width * 3)
        rows = [data[y * width * 3:(y + 1) * width * 3]
                for y in range(form.menu_height, height)]
        for neighbours in range(7):
            blank(rows, e2e.RULES_LEFT + e2e.BOX_LEFT, e2e.BOX_TOP + e2e.BOX_STEP * neighbours,
                  e2e.BOX_WIDTH, e2e.BOX_HEIGHT)
        blank(rows, *e2e.STEP_BUTTON)
        return rows

    before = pixels()
    open_popup()
    e2e.wait_for(lambda: pixels() != before, "the popup on the screen")
    close()
    deadline = time.monotonic() + TIMEOUT
    while (after := pixels()) != before:
        if time.monotonic() > deadline:
            rows = [y for y, (a, b) in enumerate(zip(after, before)) if a != b]
            columns = [x for y in rows for x in range(len(after[y]) // 3)
                       if after[y][x * 3:x * 3 + 3] != before[y][x * 3:x * 3 + 3]]
            fail(f"the popup gone and the board unchanged: not within {TIMEOUT:.0f} s (client "
                 f"rows {rows[0]}..{rows[-1]}, columns {min(columns)}..{max(columns)} differ)")
        time.sleep(0.05)


def file_dialog(form, key, title, path):
    """Opens a file dialog with its shortcut, types the full path once the dialog has the
    keyboard, and accepts it (see e2elib.file_dialog). The completer's list, which is not in
    sway's tree, shows on the screen over the row of the file type, below the name; a click on
    the name field closes it. Typing the path over itself once left Qt's Open dialog with the
    shown folder chosen and "Открыть" greyed out (Qt 6.8); platform/filedialog.cpp keeps the
    list's choice to the typed name, and FileCommands.APathTypedKeyByKeyIsTheFileTheDialogTakes
    types the same way."""
    form.key(key)
    rect = e2e.sway_window(title)["rect"]
    file_type_row = {"x": rect["x"] + rect["width"] // 5, "y": rect["y"] + rect["height"] - 30,
                     "width": rect["width"] * 2 // 5, "height": 10}

    def shot():
        return e2e.dialog_shot(e2e.sway_region, rect["x"], rect["y"], rect["width"],
                               rect["height"], e2e.SWAY_OUTPUT[1])
    e2e.held_still(shot, f"the {title} dialog drawn")
    before = e2e.grim(file_type_row)
    for _ in range(2):
        form.keyboard.key("ctrl+a")
        form.keyboard.type_text(path)
        e2e.held_still(shot, f"the {title} dialog holding still")
    form.pointer.tap(*e2e.dialog_name_field(rect["x"], rect["y"], rect["width"],
                                            rect["height"]))
    form.pointer_away()  # sway draws the pointer into the screenshots
    e2e.wait_for(lambda: e2e.grim(file_type_row) == before, "the completer's list closing")
    form.keyboard.key("Return")
    e2e.sway_gone(title)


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

    # Cells across the board, at its corners too; a left drag down one column, a right click
    # that kills one of its cells, a right drag that kills two more, a right click on a dead
    # cell that changes nothing; and four cells that keep changing in a run.
    lone = [(20, 10), (0, 0), (38, 26), (37, 26), (1, 1), (37, 1)]
    runner = [(20, 15), (21, 14), (21, 15), (22, 15)]
    for cell in lone + runner:
        form.click_cell(*cell)
    form.drag_cells((10, 3), (10, 9), 1)
    form.click_cell(10, 5, 3)
    form.drag_cells((10, 6), (10, 7), 3)
    form.click_cell(36, 2, 3)
    board = set(lone) | set(runner) | {(10, 3), (10, 4), (10, 8), (10, 9)}
    form.wait_board(board, dead, "the cells set with the mouse")

    # Clicks that close a popup: they edit nothing, and the next click does.
    def open_selector(neighbours):
        return lambda: pointer.click(*form.client_point(*selector_arrow(neighbours)))

    def open_menu():
        pointer.click(*form.client_point(e2e.FILE_MENU, -form.menu_height // 2))

    popup_closed_by(form, open_selector(1), lambda: form.click_cell(30, 20))
    popup_closed_by(form, open_menu, lambda: form.click_cell(20, 10, 3))
    popup_closed_by(form, open_selector(2), lambda: form.drag_cells((32, 3), (32, 6), 1))
    popup_closed_by(form, open_menu, lambda: form.drag_cells((10, 3), (10, 4), 3))
    form.wait_board(board, dead, "the board untouched by the clicks that closed popups")
    form.click_cell(30, 20)
    board.add((30, 20))
    form.wait_board(board, dead, "the cell of the click after the popups")

    # Ctrl+S with the path typed without its extension: the program adds ".lif".
    saved = os.path.join(work, "board.lif")
    expected = position_bytes(DEFAULT_DELAY, DEFAULT_RULES, board)
    file_dialog(form, "ctrl+s", "Сохранить как", os.path.join(work, "board"))
    wait_file(saved, len(expected))
    if read(saved) != expected:
        fail(f"saved bytes differ from the position expected:\n{read(saved)[:200]!r}")
    log(f"saved {len(expected)} bytes as expected")

    # Alt+ч clears the board; Ctrl+O brings it back; saved again, it gives the same bytes.
    form.key("alt+ч")
    form.wait_board(set(), dead, "the cleared board")
    file_dialog(form, "ctrl+o", "Открыть", saved)
    form.wait_board(board, dead, "the opened position")
    again = os.path.join(work, "again.lif")
    file_dialog(form, "ctrl+s", "Сохранить как", again)
    wait_file(again, len(expected))
    if read(again) != read(saved):
        fail("the opened position saves differently")

    # Alt+С starts a run: the screen shows later generations. Alt+С again stops it: the board
    # holds still for five delays, and it is a generation of the run, the one that is saved.
    generations = [board]
    for _ in range(400):
        generations.append(step(generations[-1], DEFAULT_RULES))
    later = [frozenset(g) for g in generations[2:]]
    form.key("alt+с")
    form.wait_board(lambda shown: frozenset(shown) in later, dead, "a generation of the run")
    form.key("alt+с")

    def held_still():
        first = form.shown_board(dead)
        time.sleep(5 * RUN_DELAY)  # the window watched: five delays of the run
        return first if first is not None and form.shown_board(dead) == first else None

    stopped = e2e.wait_for(held_still, "the board holding still after Alt+С", every=0)
    if frozenset(stopped) not in later:
        fail("the run did not stop on a generation of its own")
    last = os.path.join(work, "stopped.lif")
    file_dialog(form, "ctrl+s", "Сохранить как", last)
    wait_file(last, len(expected))
    if read(last) != position_bytes(DEFAULT_DELAY, DEFAULT_RULES, stopped):
        fail("the board the run stopped on saves differently from the screen")

    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary, pointer, keyboard: main(*map(os.path.abspath,
                                                             (binary, pointer, keyboard))),
                 "PATH_TO_HEXLIFE PATH_TO_VIRTUAL_POINTER PATH_TO_VIRTUAL_KEYBOARD")

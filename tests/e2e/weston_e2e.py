#!/usr/bin/env python3
"""Maximise on weston: the program's window stays, at its size, with its board.

Runs on the sway that scripts/sway starts, like wayland_e2e, and starts weston nested in it
(weston's Wayland backend, drawn with pixman, black background, no panel): weston gives its
windows no decorations of their own, so Qt draws the title bar with its maximise button. The
same virtual pointer reaches weston's windows through sway.

The program opens a position given on its command line. Its window is found on the screen by
its face colour; Qt's title bar is the part above the window's own size (e2elib's client area
and menu bar). Then the maximise button is pressed and the title bar double-clicked, each
followed by a click on a cell (a repaint, which is where weston ended the connection when the
window kept its size in the maximised state). The program must still run, the window keep its
place and size, and the screen show the board with that cell. (Keys from a virtual keyboard of
sway's did not reach weston's windows through weston 10's Wayland backend, so nothing here is
typed.)
"""

import os
import subprocess
import sys
import tempfile
import time

import e2elib as e2e
from e2elib import (CLIENT_HEIGHT, CLIENT_WIDTH, DEFAULT_DELAY, DEFAULT_RULES, GREEN, MENU_HEIGHT,
                    SWAY_OUTPUT, TIMEOUT, fail, log, position_bytes)

WESTON_SIZE = (1200, 960)
FACE = bytes((239, 239, 239))  # the window's face colour, which Qt's title bar shares
CLIENT = (CLIENT_WIDTH, MENU_HEIGHT + CLIENT_HEIGHT)  # the window without Qt's title bar
WESTON_INI = """[core]
idle-time=0
[shell]
background-color=0xff000000
panel-position=none
locking=false
"""


def window_box():
    """The program's window with Qt's title bar, as (x, y, width, height) on sway's output: the
    rows with a long run of the face colour. None while there is none."""
    width, height, pixels = e2e.grim({"x": 0, "y": 0, "width": SWAY_OUTPUT[0],
                                      "height": SWAY_OUTPUT[1]})
    rows, left, right = [], width, -1
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        if row.count(FACE) < 200:
            continue
        rows.append(y)
        first = row.find(FACE)
        while first % 3:
            first = row.find(FACE, first + 1)
        last = row.rfind(FACE)
        while last % 3:
            last = row.rfind(FACE, 0, last + 2)
        left, right = min(left, first // 3), max(right, last // 3)
    if not rows:
        return None
    return left, rows[0], right - left + 1, rows[-1] - rows[0] + 1


class WestonWindow(e2e.Board):
    """The main window on weston: where it is comes from the screen, not from sway."""

    def __init__(self, pointer):
        self.pointer = pointer
        self.box = self.wait_box()
        x, y, w, h = self.box
        side = (w - CLIENT[0]) // 2
        top = h - CLIENT[1] - side
        if side < 0 or top <= 0:
            fail(f"the window on weston is {w}x{h}, too small for the main window")
        self.client = (x + side, y + top)
        self.menu_height = MENU_HEIGHT

    def wait_box(self):
        """The window's box once two screenshots a moment apart agree on it."""
        last = [None]

        def steady():
            box = window_box()
            agreed = box is not None and box == last[0] and box[2] > CLIENT[0]
            last[0] = box
            return box if agreed else None
        return e2e.wait_for(steady, "a steady window on weston", every=0.2)

    def origin(self):
        return self.client[0], self.client[1] + self.menu_height

    def shot(self):
        # weston draws its own pointer where it last was on its output: that is moved to a
        # corner of the output that the window leaves free first.
        x, y, w, h = self.box
        for corner in ((60, 80), (1180, 80), (60, 980), (1180, 980)):
            if not (x - 30 <= corner[0] <= x + w + 30 and y - 30 <= corner[1] <= y + h + 30):
                self.pointer.move(*corner)
                break
        width, _, pixels = e2e.grim({"x": self.client[0], "y": self.client[1],
                                     "width": CLIENT[0], "height": CLIENT[1]})
        return width, pixels

    def title_point(self, from_right):
        """A point in the title bar's middle row, from_right pixels left of its right end."""
        x, y, w, _ = self.box
        return x + w - from_right, y + (self.client[1] - y) // 2


def start_weston(work):
    runtime = tempfile.mkdtemp(prefix="hexlife-weston-")
    e2e.work_folders.append(runtime)
    os.chmod(runtime, 0o700)
    with open(os.path.join(runtime, "weston.ini"), "w", encoding="ascii") as ini:
        ini.write(WESTON_INI)
    log_file = open(os.path.join(work, "weston.log"), "w", encoding="utf-8")
    e2e.start(["weston", "--config=" + os.path.join(runtime, "weston.ini"),
               "--backend=wayland-backend.so", "--use-pixman",
               f"--width={WESTON_SIZE[0]}", f"--height={WESTON_SIZE[1]}",
               "--socket=hexlife-weston"],
              env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=log_file,
              stderr=subprocess.STDOUT)
    socket = os.path.join(runtime, "hexlife-weston")
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(socket):
        if time.monotonic() > deadline:
            with open(os.path.join(work, "weston.log"), encoding="utf-8") as text:
                sys.stderr.write(text.read())
            fail("weston did not start")
        time.sleep(0.05)
    return socket


def main(binary, pointer_binary):
    if not os.environ.get("WAYLAND_DISPLAY") or not os.environ.get("SWAYSOCK"):
        fail("no sway: run it on a compositor of its own, as scripts/sway weston_e2e.py ...")
    os.environ.pop("DISPLAY", None)
    work = tempfile.mkdtemp(prefix="hexlife-weston-work-")
    e2e.work_folders.append(work)
    pointer = e2e.WaylandPointer(pointer_binary)
    pointer.move(SWAY_OUTPUT[0] - 1, SWAY_OUTPUT[1] - 1)
    socket = start_weston(work)
    log(f"weston on {socket}")

    board = {(5, 5), (6, 5), (20, 13), (38, 26)}
    position = os.path.join(work, "start.lif")
    with open(position, "wb") as handle:
        handle.write(position_bytes(DEFAULT_DELAY, DEFAULT_RULES, board))
    env = e2e.program_env(work, "wayland", WAYLAND_DISPLAY=socket)
    app = e2e.start([binary, position], env=env, cwd=work)
    form = WestonWindow(pointer)
    # The board is not empty: the dead colour is the other one on it.
    colours = set(form.cell_colours().values())
    if len(colours) != 2:
        fail(f"the opened board shows {len(colours)} colours, not two")
    dead = next(c for c in colours if c != GREEN)
    form.wait_board(board, dead, "the position opened from the command line")

    # The maximise button: the third from the right of Qt's title bar. The click on a cell that
    # follows is handled after the press, and shows on the screen.
    for what, press, cell in (("the maximise button", "button", (30, 3)),
                              ("a double click on the title bar", "double", (31, 4))):
        x, y = form.title_point(40) if press == "button" else form.title_point(form.box[2] // 2)
        if press == "button":
            pointer.click(x, y)
        else:
            pointer.send(f"move {x} {y}", "down 1", "up 1", "down 1", "up 1")
        form.click_cell(*cell)
        board.add(cell)
        form.wait_board(board, dead, f"the board after {what} and a click")
        if app.poll() is not None:
            fail(f"after {what}, hexlife ended with {app.returncode}")
        box = form.wait_box()
        if box != form.box:
            fail(f"after {what}, the window is at {box}, not at {form.box}")
        log(f"{what}: the window and its board stay")

    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(
        lambda binary, pointer: main(os.path.abspath(binary), os.path.abspath(pointer)),
        "PATH_TO_HEXLIFE PATH_TO_VIRTUAL_POINTER")

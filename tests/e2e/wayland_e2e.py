#!/usr/bin/env python3
"""The real program on a real Wayland compositor, with real input through the compositor.

Runs on the sway that WAYLAND_DISPLAY and SWAYSOCK name, one of its own (scripts/sway starts
it, and ctest runs the test that way). The program runs natively (QT_QPA_PLATFORM=wayland);
the pointer is the compositor's virtual pointer, driven by the small client given as the second
argument (tests/wayland), keys come from wtype, screenshots from grim, and where the windows
are and which one has the keyboard comes from sway's own tree (swaymsg).

Covered: clicks at cells across the board, a left drag and a right drag; a click, a right click
and a drag that close a menu or a selector's list edit nothing, and the next click edits; Ctrl+S
with a path typed into the dialog, the board cleared with Alt+ч, Ctrl+O, and the same bytes saved
again; Alt+С starts a run, whose generations show on the screen, and stops it again, and the
board it stopped on is the one saved. Keys go to a window only once sway says it has the
keyboard.

Only the standard library is used; the board's rules and the position format come from
e2elib. Every process started here is ended by its id on the way out.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2elib as e2e  # noqa: E402  (the board as the program computes it, processes)
from e2elib import (COLUMNS, DEFAULT_RULES, GREEN, ROWS, log, position_bytes,  # noqa: E402
                           read, step, visible, wait_file)

CLIENT_HEIGHT = 554
FIELD_LEFT = 8
LAYOUT = (1280, 1024)  # sway's output, as scripts/sway sets it
MAIN_TITLE = "Гексагональная игра"
TIMEOUT = 10.0


def fail(message):
    """Ends the run; first lists the windows sway shows and, when HEXLIFE_E2E_SHOT names a file,
    saves a screenshot of the output there."""
    try:
        for window in windows():
            print(f"{e2e.NAME}: window {window['name']!r} {window['rect']} "
                  f"focused={window['focused']}", file=sys.stderr)
        if os.environ.get("HEXLIFE_E2E_SHOT"):
            subprocess.run(["grim", os.environ["HEXLIFE_E2E_SHOT"]], timeout=TIMEOUT)
    except Exception:  # the report of a failure must not hide it
        pass
    print(f"{e2e.NAME}: FAIL: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


e2e.fail = fail  # the shared helpers report the same way


def start(args, **kw):
    process = subprocess.Popen(args, preexec_fn=e2e.end_with_parent, **kw)
    e2e.started.append(process)
    return process


# ---- sway ----

def windows():
    """Every window in sway's tree: name, rect (the surface on the output) and focus."""
    out = subprocess.run(["swaymsg", "-r", "-t", "get_tree"], capture_output=True, text=True,
                         timeout=TIMEOUT).stdout
    found = []

    def walk(node):
        if node.get("type") in ("con", "floating_con") and node.get("pid"):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(json.loads(out))
    return found


def wait_window(title, focused=True, timeout=TIMEOUT):
    """The window of that title once it is mapped and, unless told otherwise, has the keyboard."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in windows():
            if (window.get("name") or "").startswith(title) and window["rect"]["width"] > 0:
                if window["focused"] or not focused:
                    return window
        time.sleep(0.05)
    fail(f"no window {title!r}{' with the keyboard' if focused else ''} within {timeout} s")


def gone(title, timeout=TIMEOUT):
    """Whether no window of that title is left within the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not any((w.get("name") or "").startswith(title) for w in windows()):
            return True
        time.sleep(0.05)
    return False


def wait_gone(title, timeout=TIMEOUT):
    if not gone(title, timeout):
        fail(f"window {title!r} did not close")


# ---- input and pixels ----

class Pointer:
    """The compositor's virtual pointer: every command is answered once sway has handled it."""

    def __init__(self, binary):
        self.process = start([binary, str(LAYOUT[0]), str(LAYOUT[1])], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)

    def send(self, *commands):
        for command in commands:
            self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        for _ in commands:
            if self.process.stdout.readline().strip() != "ok":
                fail(f"the virtual pointer failed at {commands}")

    def move(self, x, y):
        self.send(f"move {x} {y}")

    def click(self, x, y, button=1):
        self.send(f"move {x} {y}", f"down {button}", f"up {button}")

    def drag(self, start_point, end_point, button):
        """Presses at one point, moves in small steps to the other and releases there."""
        (x0, y0), (x1, y1) = start_point, end_point
        steps = max(abs(x1 - x0), abs(y1 - y0)) // 7 + 1
        self.send(f"move {x0} {y0}", f"down {button}",
                  *[f"move {x0 + (x1 - x0) * k // steps} {y0 + (y1 - y0) * k // steps}"
                    for k in range(1, steps + 1)],
                  f"up {button}")


def keys(*args):
    """One wtype call. wtype brings a keymap with the letters it types, and a key that follows
    the keymap at once is lost now and then (measured: the first of a typed path, every time):
    it waits first, 100 ms being enough on an idle machine and 300 ms leaving room for a busy
    one."""
    if subprocess.run(["wtype", "-s", "300", *args], timeout=TIMEOUT).returncode != 0:
        fail("wtype " + " ".join(args) + " failed")


def shortcut(modifier, key):
    keys("-M", modifier, key, "-m", modifier)


def screenshot(rect):
    """The pixels of a part of the output as (width, height, rgb bytes), from grim as PPM."""
    geometry = f"{rect['x']},{rect['y']} {rect['width']}x{rect['height']}"
    data = subprocess.run(["grim", "-t", "ppm", "-g", geometry, "-"], capture_output=True,
                          timeout=TIMEOUT).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if header is None:
        fail("unexpected screenshot format")
    width, height = int(header[1]), int(header[2])
    pixels = data[header.end():]
    if len(pixels) < width * height * 3:
        fail("short screenshot")
    return width, height, pixels


# ---- the main window ----

class MainWindow:
    def __init__(self, pointer):
        self.pointer = pointer
        self.window = wait_window(MAIN_TITLE)
        rect = self.window["rect"]
        self.menu_height = rect["height"] - CLIENT_HEIGHT
        if rect["width"] != 792 or not 8 <= self.menu_height <= 80:
            fail(f"unexpected main window size {rect['width']}x{rect['height']}")

    def rect(self):
        return wait_window(MAIN_TITLE, focused=False)["rect"]

    def client_point(self, x, y):
        rect = self.rect()
        return rect["x"] + x, rect["y"] + self.menu_height + y

    @staticmethod
    def centre(c, r):
        return 15 * c + 12, 20 * r + (12 if c % 2 == 0 else 2)

    def cell_point(self, c, r):
        fx, fy = self.centre(c, r)
        return self.client_point(FIELD_LEFT + fx, fy)

    def click_cell(self, cell, button=1):
        self.pointer.click(*self.cell_point(*cell), button)

    def drag_cells(self, start_cell, end_cell, button):
        self.pointer.drag(self.cell_point(*start_cell), self.cell_point(*end_cell), button)

    def open_selector(self, neighbours):
        """Clicks the arrow of a rule selector: its list opens."""
        self.pointer.click(*self.client_point(624 + 56 + 73 - 8, 24 + 24 * neighbours + 10))
        time.sleep(0.3)  # a popup is not in sway's tree; give it time to map

    def open_menu(self):
        """Clicks the menu bar's first title: its menu opens."""
        rect = self.rect()
        self.pointer.click(rect["x"] + 15, rect["y"] + self.menu_height // 2)
        time.sleep(0.3)

    def key(self, modifier, key):
        wait_window(MAIN_TITLE)
        shortcut(modifier, key)

    def shot(self):
        """The window's pixels as (width, rgb bytes)."""
        # sway draws the pointer into the output's pixels: it rests off the window meanwhile.
        self.pointer.move(LAYOUT[0] - 1, LAYOUT[1] - 1)
        width, _, pixels = screenshot(self.rect())
        return width, pixels

    def cell_colours(self, shot=None):
        width, pixels = shot or self.shot()
        colours = {}
        for c in range(COLUMNS):
            for r in range(ROWS):
                if visible(c, r):
                    fx, fy = self.centre(c, r)
                    i = ((self.menu_height + fy) * width + FIELD_LEFT + fx) * 3
                    colours[(c, r)] = tuple(pixels[i:i + 3])
        return colours

    def dead_colour(self):
        """The colour of every cell on the empty board at start, once the field is painted: its
        frame's corner and a cell's outline black. Until the window's first picture is on the
        output, grim sees sway's background there, all of one colour too."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            width, pixels = self.shot()
            colours = set(self.cell_colours((width, pixels)).values())

            def at(fx, fy):
                i = ((self.menu_height + fy) * width + FIELD_LEFT + fx) * 3
                return tuple(pixels[i:i + 3])

            painted = at(0, 0) == (0, 0, 0) and at(2, 12) == (0, 0, 0)  # frame, cell (0, 0)
            if painted and len(colours) == 1 and colours != {(0, 0, 0)} and colours != {GREEN}:
                return colours.pop()
            time.sleep(0.1)
        fail("the field does not show the empty board at start")

    def shown_board(self, dead):
        live = set()
        for cell, colour in self.cell_colours().items():
            if colour == GREEN:
                live.add(cell)
            elif colour != dead:
                return None
        return live

    def wait_input(self, cell, dead):
        """Clicks a cell until the screen shows it live: a window that has just come up on a busy
        machine can be on the screen before it takes its first mouse event. Between tries the
        pointer leaves the window and comes back, so that each try starts with the pointer
        entering the window afresh. Says how many tries it took."""
        for attempt in range(1, 4):
            self.pointer.move(LAYOUT[0] - 1, LAYOUT[1] - 1)
            time.sleep(0.2)
            self.click_cell(cell)
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                shown = self.shown_board(dead)
                if shown is not None and cell in shown:
                    if attempt > 1:
                        e2e.log(f"the first click on the field showed at try {attempt}")
                    return
                time.sleep(0.1)
            e2e.log(f"try {attempt}: cell {cell} not shown live "
                    f"({'a cell in neither colour' if shown is None else 'the board unchanged'})")
        fail(f"the program takes no click on the field: cell {cell} never became live")

    def wait_board(self, expected, dead, what):
        """Waits until the screen shows a board that is expected (a set, or a test of one)."""
        test = expected if callable(expected) else (lambda shown: shown == expected)
        deadline = time.monotonic() + TIMEOUT
        shown = None
        while time.monotonic() < deadline:
            shown = self.shown_board(dead)
            if shown is not None and test(shown):
                return shown
            time.sleep(0.1)
        if callable(expected):
            fail(f"the screen does not show {what}: it shows {sorted(shown or set())}")
        fail(f"the screen does not show {what}: missing {sorted(expected - (shown or set()))}, "
             f"extra {sorted((shown or set()) - expected)}")


def file_dialog(form, key, title, path):
    """Opens a file dialog with its shortcut, types the full path once the dialog has the
    keyboard, and presses Enter."""
    form.key("ctrl", key)
    wait_window(title)
    # The name and Enter in one wtype call, under one keymap. A dialog still open (seen once in
    # the Debian 13 chroot on a busy machine, with the whole name typed) gets the whole name
    # again, over what its field holds.
    for attempt in range(3):
        keys("-M", "ctrl", "a", "-m", "ctrl", path, "-k", "Return")
        if gone(title, timeout=5):
            return
        e2e.log(f"the {title!r} dialog is still open after try {attempt + 1}: the name again")
    wait_gone(title)


def start_program(binary, work, pointer):
    # The pointer exists before the program connects, so that the seat has a pointer then.
    pointer.move(LAYOUT[0] - 1, LAYOUT[1] - 1)
    env = dict(os.environ, QT_QPA_PLATFORM="wayland", LC_ALL="C.UTF-8", HOME=work,
               ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)
    env.setdefault("XDG_RUNTIME_DIR", work)
    return start([binary], env=env, cwd=work, stdin=subprocess.DEVNULL)


def main(binary, pointer_binary):
    if not os.environ.get("WAYLAND_DISPLAY") or not os.environ.get("SWAYSOCK"):
        fail("no sway: run it on a compositor of its own, as scripts/sway wayland_e2e.py ...")
    os.environ.pop("DISPLAY", None)
    work = tempfile.mkdtemp(prefix="hexlife-wayland-")
    e2e.work_folders.append(work)
    log(f"sway on {os.environ['WAYLAND_DISPLAY']}")
    pointer = Pointer(pointer_binary)
    app = start_program(binary, work, pointer)
    form = MainWindow(pointer)
    dead = form.dead_colour()

    # Cells across the board, at its corners too; a left drag down one column, a right click
    # that kills one of its cells, a right drag that kills two more, a right click on a dead
    # cell that changes nothing; and four cells that keep changing in a run.
    lone = [(20, 10), (0, 0), (38, 26), (37, 26), (1, 1), (37, 1)]
    form.wait_input(lone[0], dead)
    runner = [(20, 15), (21, 14), (21, 15), (22, 15)]
    for cell in lone + runner:
        form.click_cell(cell)
    form.drag_cells((10, 3), (10, 9), 1)
    form.click_cell((10, 5), 3)
    form.drag_cells((10, 6), (10, 7), 3)
    form.click_cell((36, 2), 3)
    board = set(lone) | set(runner) | {(10, 3), (10, 4), (10, 8), (10, 9)}
    form.wait_board(board, dead, "the cells set with the mouse")

    # Clicks that close a popup: they edit nothing, and the next click does.
    form.open_selector(1)
    form.click_cell((30, 20))
    form.open_menu()
    form.click_cell((20, 10), 3)
    form.open_selector(2)
    form.drag_cells((32, 3), (32, 6), 1)
    form.open_menu()
    form.drag_cells((10, 3), (10, 4), 3)
    form.wait_board(board, dead, "the board untouched by the clicks that closed popups")
    form.click_cell((30, 20))
    board.add((30, 20))
    form.wait_board(board, dead, "the cell of the click after the popups")

    # Ctrl+S with the path typed without its extension: the program adds ".lif".
    saved = os.path.join(work, "board.lif")
    expected = position_bytes(200, DEFAULT_RULES, board)
    file_dialog(form, "s", "Сохранить как", os.path.join(work, "board"))
    wait_file(saved, len(expected))
    if read(saved) != expected:
        fail(f"saved bytes differ from the position expected:\n{read(saved)[:200]!r}")
    log(f"saved {len(expected)} bytes as expected")

    # Alt+ч clears the board; Ctrl+O brings it back; saved again, it gives the same bytes.
    form.key("alt", "ч")
    form.wait_board(set(), dead, "the cleared board")
    file_dialog(form, "o", "Открыть", saved)
    form.wait_board(board, dead, "the opened position")
    again = os.path.join(work, "again.lif")
    file_dialog(form, "s", "Сохранить как", again)
    wait_file(again, len(expected))
    if read(again) != read(saved):
        fail("the opened position saves differently")

    # Alt+С starts a run: the screen shows later generations. Alt+С again stops it: the board
    # stays, and it is a generation of the run, the one that is saved.
    generations = [board]
    for _ in range(200):
        generations.append(step(generations[-1], DEFAULT_RULES))
    later = [frozenset(g) for g in generations[2:]]
    form.key("alt", "с")
    form.wait_board(lambda shown: frozenset(shown) in later, dead, "a generation of the run")
    form.key("alt", "с")
    time.sleep(0.5)
    stopped = form.shown_board(dead)
    time.sleep(1.0)  # five delays of 200 ms
    if form.shown_board(dead) != stopped or frozenset(stopped or ()) not in later:
        fail("the run did not stop on a generation of its own")
    last = os.path.join(work, "stopped.lif")
    file_dialog(form, "s", "Сохранить как", last)
    wait_file(last, len(expected))
    if read(last) != position_bytes(200, DEFAULT_RULES, stopped):
        fail("the board the run stopped on saves differently from the screen")

    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary, pointer: main(os.path.abspath(binary), os.path.abspath(pointer)),
                 "PATH_TO_HEXLIFE PATH_TO_VIRTUAL_POINTER")

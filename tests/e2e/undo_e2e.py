#!/usr/bin/env python3
"""Undo and redo through the real program, with real input, judged on the board's pixels.

On X (DISPLAY, a private Xvfb: scripts/xvfb) with xdotool, or on sway (WAYLAND_DISPLAY and
SWAYSOCK: scripts/sway) with the compositor's virtual pointer and keyboard, given as the second
and third arguments (tests/wayland). The first argument is the hexlife binary.

Covered: a drag undone with Ctrl+Z and redone with Ctrl+Shift+Z, undone again and redone with
Ctrl+Y; "Очистить" and "Случайно" undone; a rule changed by typing in its selector and a step,
both undone with the focus left in the selector, and the step then taken under the old rule
gives that rule's generation; a random board, a step and a run, with Ctrl+Z during the run doing
nothing, the run undone to the board and the generation number it began from (the generation
label's pixels as they were before the run) and redone. The boards drawn here are computed
here; a random board is read from the screen.

Only the standard library is used; the helpers come from e2elib. Every process started here is
ended by its id on the way out.
"""

import os
import tempfile
import time

import e2elib as e2e
from e2elib import DEFAULT_RULES, KEEP, MAIN_TITLE, fail, log, step

# The generation label: its place in the client area, wide enough for any number shown here.
LABEL = (624, 520, 160, 13)
# The rule changed, by typing in its selector: "Смерть" for no neighbour becomes no selection,
# which acts as keep, so a lone cell lives on.
RULE = 0


class Player:
    """The main window and its keys, on X or on sway."""

    def __init__(self, binary, work, wayland_clients):
        if wayland_clients:
            os.environ.pop("DISPLAY", None)
            pointer = e2e.WaylandPointer(wayland_clients[0])
            pointer.move(e2e.SWAY_OUTPUT[0] - 1, e2e.SWAY_OUTPUT[1] - 1)
            self.keyboard = e2e.WaylandKeyboard(wayland_clients[1])
            self.app = e2e.start([binary], env=e2e.program_env(work, "wayland"), cwd=work)
            self.form = e2e.SwayMainWindow(pointer, self.keyboard)
        else:
            self.keyboard = None
            self.app = e2e.start([binary], env=e2e.program_env(work, "xcb"), cwd=work)
            self.form = e2e.MainWindow(e2e.wait_window(MAIN_TITLE))
        self.dead = self.form.dead_colour()

    def do(self, command):
        self.form.shortcut(command)

    def shown(self):
        return self.form.shown_board(self.dead)

    def wait_board(self, board, what):
        return self.form.wait_board(board, self.dead, what)

    def label(self):
        """The generation label's pixels."""
        width, pixels = self.form.shot()
        x, y, w, h = LABEL
        top = self.form.menu_height + y
        return b"".join(pixels[((top + k) * width + x) * 3:((top + k) * width + x + w) * 3]
                        for k in range(h))

    def settled(self, what, differs_from=None):
        """The board once it differs from differs_from (when given) and holds still."""
        def still():
            first = self.shown()
            if first is None or first == differs_from:
                return None
            time.sleep(0.3)
            return first if self.shown() == first else None
        return e2e.wait_for(still, what, every=0)

    def type_in_selector(self, neighbours, text):
        """A click into the selector's text part, then the text typed; the focus stays there."""
        x = e2e.RULES_LEFT + e2e.BOX_LEFT + 20
        y = e2e.BOX_TOP + e2e.BOX_STEP * neighbours + 10
        self.form.pointer.click(*self.form.client_point(x, y))
        if self.keyboard:
            self.keyboard.type_text(text)
        else:
            e2e.type_text(text)


def main(binary, wayland_clients):
    work = tempfile.mkdtemp(prefix="hexlife-undo-")
    e2e.work_folders.append(work)
    if not wayland_clients and not os.environ.get("DISPLAY"):
        fail("no DISPLAY: run it on a private X server, as scripts/xvfb undo_e2e.py ...")
    player = Player(binary, work, wayland_clients)
    form = player.form

    # A drag down one column: undone, redone, undone, redone with the other key.
    drawn = {(10, r) for r in range(3, 9)}
    form.drag_cells((10, 3), (10, 8), 1)
    player.wait_board(drawn, "the drag")
    player.do("undo")
    player.wait_board(set(), "the drag undone")
    player.do("redo")
    player.wait_board(drawn, "the drag redone with Ctrl+Shift+Z")
    player.do("undo")
    player.wait_board(set(), "the drag undone again")
    player.do("redo again")
    player.wait_board(drawn, "the drag redone with Ctrl+Y")
    log("a drag undone and redone")

    # "Очистить" and "Случайно", each undone.
    player.do("clear")
    player.wait_board(set(), "the board cleared")
    player.do("undo")
    player.wait_board(drawn, "the clear undone")
    player.do("random")
    player.settled("the random board", differs_from=drawn)
    player.do("undo")
    player.wait_board(drawn, "the random fill undone")
    log("clear and random undone")

    # A lone cell more; a rule changed and a step under it, both undone with the focus in the
    # selector; the step again, under the old rule.
    form.click_cell(30, 20)
    drawn = drawn | {(30, 20)}
    player.wait_board(drawn, "the lone cell")
    changed = list(DEFAULT_RULES)
    changed[RULE] = KEEP
    if len({frozenset(drawn), frozenset(step(drawn, changed)),
            frozenset(step(drawn, DEFAULT_RULES))}) != 3:
        fail("the scenario lost its shape: the rule changes nothing for the drawn board")
    player.type_in_selector(RULE, "x")
    player.do("step")
    player.wait_board(step(drawn, changed), "the step under the changed rule")
    player.do("undo")
    player.wait_board(drawn, "the step undone")
    player.do("undo")  # the rule: the selector shows "Смерть" again
    player.do("step")
    player.wait_board(step(drawn, DEFAULT_RULES), "the step under the old rule, after its undo")
    log("a rule and a step undone, and the step under the old rule")

    # A random board and a step; a run, with Ctrl+Z while it runs; the run undone to its start.
    player.do("random")
    random_board = player.settled("the random board before the run", differs_from=drawn)
    player.do("step")
    start = player.settled("the step before the run", differs_from=random_board)
    number = player.label()
    player.do("start")
    running = e2e.wait_for(lambda: (shown := player.shown()) not in (None, start) and shown,
                           "a generation of the run")
    player.do("undo")
    e2e.wait_for(lambda: player.shown() not in (None, running, start),
                 "the run going on after Ctrl+Z")
    player.do("start")
    stopped = player.settled("the board the run stopped on")
    if stopped == start:
        fail("Ctrl+Z during the run took the board back")
    if player.label() == number:
        fail("the run stopped without counting a generation")
    log("Ctrl+Z during the run did nothing")
    player.do("undo")
    player.wait_board(start, "the run undone to the board it began from")
    e2e.wait_for(lambda: player.label() == number, "the generation number the run began from")
    player.do("redo")
    player.wait_board(stopped, "the run redone")
    player.do("undo")
    player.do("undo")
    player.wait_board(random_board, "the step before the run undone")
    log("the run undone to its start board and number, and redone")

    if player.app.poll() is not None:
        fail(f"hexlife ended with {player.app.returncode}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary, *clients: main(os.path.abspath(binary),
                                               [os.path.abspath(c) for c in clients]),
                 "PATH_TO_HEXLIFE" + (" PATH_TO_VIRTUAL_POINTER PATH_TO_VIRTUAL_KEYBOARD"
                                      if e2e.on_sway() else ""))

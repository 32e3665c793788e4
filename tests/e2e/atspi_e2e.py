#!/usr/bin/env python3
"""The real program through a real AT-SPI bus, as a screen reader gets it.

Runs on the X server that DISPLAY names (scripts/xvfb starts one), starts a private D-Bus session
bus and the AT-SPI bus on it (at-spi-bus-launcher, which starts the registry), turns
accessibility on as a desktop does when a screen reader starts (org.a11y.Status IsEnabled), and
then the hexlife binary given as the first argument, with a position file of its own: rules
under which the board never settles, a 50 ms delay. The tree is read with pyatspi and keys are
real X key events from xdotool; a keystroke listener is attached all along, as a screen reader's
is, so that Qt's bridge holds every key for it and posts it back.

Checked: the tree (the board a table "Поле" of 27 rows and 39 columns whose cells are named by
state and place, the hidden cells absent; the selectors labelled by their counts, the scroll bar
named and labelled by "Задержка, мс"; the help and about windows dialogs); Tab from the first
focus to the board, whose first cell is then the focused one; arrows and Space setting the
right cell, on the screen's pixels and in the tree, with its state change told and its new name
said (an announcement, or before Qt 6.8 a notification); Alt+С starting a run that goes on, no
cell's state change told during the run, Alt+С stopping it, and the stop said with the
generation; F1 and Escape, Enter, F10 and the menu's letter to the about window
and Escape again.

Needs Debian's python3 with python3-pyatspi (ctest runs it with /usr/bin/python3), dbus-daemon
and at-spi2-core.
"""

import os
import subprocess
import tempfile
import time

from e2elib import (MAIN_TITLE, MainWindow, check_keys, fail, log, position_bytes,
                    pointer_over, program_env, run_test, start, visible_windows, wait_focus,
                    wait_gone, wait_window, work_folders, TIMEOUT)

BLINKING_RULES = [2, 1, 1, 1, 1, 1, 1]  # no live neighbour: born; any: dies
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def start_buses(work):
    """A session bus of its own, and the AT-SPI bus on it, with accessibility turned on."""
    daemon = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                   stdout=subprocess.PIPE, text=True)
    address = daemon.stdout.readline().strip()
    if not address:
        fail("dbus-daemon gave no address")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    start([LAUNCHER, "--launch-immediately"], cwd=work)
    deadline = time.monotonic() + TIMEOUT
    # Asked without activating it: the bus's service file would start a second launcher.
    while b"true" not in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.a11y.Bus"], capture_output=True).stdout:
        if time.monotonic() > deadline:
            fail("the AT-SPI bus did not come up")
        time.sleep(0.05)
    for name in ("IsEnabled", "ScreenReaderEnabled"):
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                        "string:org.a11y.Status", f"string:{name}", "variant:boolean:true"],
                       check=True, capture_output=True)
    log(f"session bus {address}")


class Reader:
    """pyatspi with an event and a keystroke listener, pumped while keys are typed."""

    def __init__(self):
        import pyatspi
        from gi.repository import GLib
        self.at = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []
        self.keys = 0
        pyatspi.Registry.registerEventListener(
            self.on_event, "object:state-changed:checked", "object:state-changed:focused",
            "object:state-changed:showing", "object:announcement")
        pyatspi.Registry.registerKeystrokeListener(
            self.on_key, mask=pyatspi.allModifiers(),
            kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT), synchronous=True,
            preemptive=True)

    def on_event(self, event):
        try:
            role = event.source.getRole()
            name = event.source.name
            # What a notification says is its name (before Qt 6.8, which announces).
            data = name if role == self.at.ROLE_NOTIFICATION else str(event.any_data)
        except Exception:  # the object may be gone already
            role, name, data = None, "", ""
        self.events.append((event.type, event.detail1, role, name, data))

    def on_key(self, _event):
        self.keys += 1
        return False  # not kept: the program gets it

    def pump(self, seconds=0.0):
        end = time.monotonic() + seconds
        while True:
            while self.context.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(0.005)

    def wait(self, condition, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                fail(f"no {what} within {timeout} s")
            time.sleep(0.02)

    def type(self, *keys):
        """Real key events, of keys bound in the keymap before the program started (as
        e2elib.keys sends them); the listener answers the bridge meanwhile, and then what has
        come in for it. (Qt's bridge holds each key for the listener and passes it on to the
        program after 100 ms without an answer, so a key that comes later is late, not lost;
        and every wait of the reader's answers it.)"""
        check_keys(*keys)
        process = subprocess.Popen(["xdotool", "key", "--delay", "30", *keys])
        while process.poll() is None:
            self.pump(0.01)
        if process.returncode != 0:
            fail("xdotool key " + " ".join(keys) + " failed")
        self.pump()

    def application(self):
        for app in self.at.Registry.getDesktop(0):
            if app is not None and app.name == "hexlife":
                return app
        return None

    def find(self, root, role, name=None):
        """The first object of the role (and name) below root, not looking into tables."""
        stack = [root]
        while stack:
            node = stack.pop(0)
            if node is None:
                continue
            if node.getRole() == role and (name is None or node.name == name):
                return node
            if node.getRole() != self.at.ROLE_TABLE:
                stack.extend(node[i] for i in range(node.childCount))
        return None

    def labels(self, node):
        names = []
        for relation in node.getRelationSet():
            if relation.getRelationType() == self.at.RELATION_LABELLED_BY:
                names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return names


def check_tree(reader, frame):
    at = reader.at
    table = reader.find(frame, at.ROLE_TABLE, "Поле")
    if table is None:
        fail("no table named Поле")
    grid = table.queryTable()
    if (grid.nRows, grid.nColumns) != (27, 39):
        fail(f"the table is {grid.nRows} x {grid.nColumns}")
    if table.childCount != 1034:
        fail(f"the table offers {table.childCount} cells, not the 1034 visible ones")
    cell = grid.getAccessibleAt(4, 11)
    if cell is None or cell.name != "мертвая, столбец 12, ряд 5" or \
            cell.getRole() != at.ROLE_TABLE_CELL:
        fail(f"cell (11, 4) reads {cell and cell.name!r}")
    if grid.getAccessibleAt(0, 1) is not None:
        fail("the hidden cell (1, 0) is offered")
    if not table.getState().contains(at.STATE_FOCUSABLE):
        fail("the table cannot take the focus")

    counts = ["0 живых соседей", "1 живой сосед", "2 живых соседа", "3 живых соседа",
              "4 живых соседа", "5 живых соседей", "6 живых соседей"]
    boxes = []
    stack = [frame]
    while stack:
        node = stack.pop(0)
        if node.getRole() == at.ROLE_COMBO_BOX:
            boxes.append(node)
        elif node.getRole() != at.ROLE_TABLE:
            stack.extend(node[i] for i in range(node.childCount))
    if len(boxes) != 7:
        fail(f"{len(boxes)} selectors")
    labelled = sorted(label for box in boxes for label in reader.labels(box) if label in counts)
    if labelled != sorted(counts):
        fail(f"the selectors are labelled {labelled}")

    bar = reader.find(frame, at.ROLE_SCROLL_BAR, "Задержка, мс")
    if bar is None:
        fail("no scroll bar named Задержка, мс")
    if "Задержка, мс" not in reader.labels(bar) or bar.queryValue().currentValue != 50:
        fail(f"the scroll bar: labels {reader.labels(bar)}, value {bar.queryValue().currentValue}")
    for name in ("Старт", "Пошагово", "Очистить", "Случайно"):
        if reader.find(frame, at.ROLE_PUSH_BUTTON, name) is None:
            fail(f"no button {name}")
    log("the tree reads as it should")
    return table


def main(binary):
    work = tempfile.mkdtemp(prefix="hexlife-atspi-")
    work_folders.append(work)
    display = os.environ.get("DISPLAY", "")
    if not display:
        fail("no DISPLAY: run it on a private X server, as scripts/xvfb atspi_e2e.py ...")
    start_buses(work)
    reader = Reader()
    at = reader.at

    position = os.path.join(work, "blink.lif")
    with open(position, "wb") as handle:
        handle.write(position_bytes(50, BLINKING_RULES, set()))
    start([binary, position], env=program_env(work, "xcb"), cwd=work)
    form = MainWindow(wait_window(MAIN_TITLE))
    background = form.dead_colour()
    app = reader.wait(reader.application, "hexlife on the AT-SPI bus")
    frame = reader.wait(lambda: reader.find(app, at.ROLE_FRAME), "the main window's frame")
    # The delay from the file is in place once the file was read.
    bar = reader.find(frame, at.ROLE_SCROLL_BAR)
    reader.wait(lambda: bar.queryValue().currentValue == 50, "the file's delay")
    table = check_tree(reader, frame)
    grid = table.queryTable()

    # From the first focus ("Пошагово") Tab goes through start, the seven selectors, clear,
    # the scroll bar and random to the board.
    form.activate()
    step_button = reader.find(frame, at.ROLE_PUSH_BUTTON, "Пошагово")
    reader.wait(lambda: step_button.getState().contains(at.STATE_FOCUSED),
                "the first focus on Пошагово")
    reader.type(*["Tab"] * 12)
    reader.wait(lambda: table.getState().contains(at.STATE_FOCUSED), "focus on the board")
    reader.wait(lambda: any(e[0].startswith("object:state-changed:focused") and e[1] == 1 and
                            e[2] == at.ROLE_TABLE_CELL and e[3] == "мертвая, столбец 1, ряд 1"
                            for e in reader.events), "the first cell focused")

    # Right from (0, 0) to (1, 1), two down to (1, 3), Space; then Home to (0, 3), Space, Space:
    # that one is flipped back.
    reader.events.clear()
    reader.type("Right", "Down", "Down", "space")
    form.wait_board({(1, 3)}, background, "the cell set with Space")
    reader.wait(lambda: any(e[0] == "object:state-changed:checked" and e[3] ==
                            "живая, столбец 2, ряд 4" for e in reader.events),
                "state change told for cell (1, 3)")
    # And said, as a reader keeps quiet on a cell's state. A reader reads the word when the
    # event comes, so the next flip waits for it: said at once, it would be read already
    # changed on a busy machine.
    reader.wait(lambda: any(e[4] == "живая, столбец 2, ряд 4" for e in reader.events),
                "word of the flipped cell for the reader")
    reader.type("Home", "space", "space")
    # Each Space is one press and one release, never a repeat: two presses, two flips, and the
    # cell is as it was.
    reader.wait(lambda: any(e[4] == "мертвая, столбец 1, ряд 4" for e in reader.events),
                "word of the cell flipped back")
    form.wait_board({(1, 3)}, background, "the cell set with Space alone")
    cell = grid.getAccessibleAt(3, 1)
    if cell.name != "живая, столбец 2, ряд 4" or not cell.getState().contains(at.STATE_CHECKED):
        fail(f"cell (1, 3) reads {cell.name!r}")
    if grid.getAccessibleAt(3, 0).getState().contains(at.STATE_CHECKED):
        fail("cell (0, 3) is still checked")
    log("arrows and Space set the right cell")

    # Alt+С with the keystroke listener attached: the run starts and goes on.
    start_button = reader.find(frame, at.ROLE_PUSH_BUTTON, "Старт")
    generation = reader.find(frame, at.ROLE_LABEL, "Поколение: ")
    if generation is None:
        fail("no generation label")
    keys_before = reader.keys
    reader.events.clear()
    reader.type("alt+Cyrillic_es")
    reader.wait(lambda: reader.keys > keys_before, "the keystroke listener hearing Alt+С")
    reader.wait(lambda: start_button.name == "Стоп", "a run started by Alt+С")

    def count():
        text = generation.name.split(":")[-1].strip()
        return int(text) if text else 0

    reader.wait(lambda: count() >= 10, "ten generations")
    if start_button.name != "Стоп":
        fail("the run stopped by itself after Alt+С")
    checked = [e for e in reader.events if e[0] == "object:state-changed:checked"]
    if checked:
        fail(f"{len(checked)} cell state changes told during the run")
    reader.type("alt+Cyrillic_es")
    reader.wait(lambda: start_button.name == "Старт", "the run stopped by Alt+С")
    stopped = reader.wait(lambda: [e for e in reader.events if "остановлено" in e[4] and
                                   (e[0] == "object:announcement" or e[1] == 1)],
                          "word of the stop for the reader")
    shown = count()
    if f"Поколение: {shown}, остановлено" not in stopped[-1][4]:
        fail(f"the stop was told as {stopped[-1][4]!r} at generation {shown}")
    log(f"Alt+С started and stopped a run; the stop was told as {stopped[-1][4]!r}")

    # The help window: a dialog, Escape and Enter close it.
    for key in ("Escape", "Return"):
        form.activate()
        reader.type("F1")
        help_window = wait_window("^Помощь$")
        pointer_over(help_window)
        wait_focus(help_window, "the help window")
        dialog = reader.wait(lambda: reader.find(app, at.ROLE_DIALOG, "Помощь"),
                             "the help window as a dialog")
        reader.type(key)
        wait_gone(help_window)
        reader.wait(lambda: not dialog.getState().contains(at.STATE_VISIBLE) or
                    not dialog.getState().contains(at.STATE_SHOWING), "the help dialog gone")
    log("the help window is a dialog that Escape and Enter close")

    # F10 opens the menu bar's first menu; Right twice goes past "Правка" to "Справка", its
    # letter О to the about window; each key once the menu it goes to is on the screen.
    form.activate()
    before = set(visible_windows(".*"))

    def new_menu():
        return next(iter(set(visible_windows(".*")) - before), None)
    reader.type("F10")
    shown = reader.wait(new_menu, "the first menu after F10")
    for title in ("Правка", "Справка"):
        reader.type("Right")
        shown = reader.wait(lambda: shown not in visible_windows(".*") and new_menu(),
                            f"the menu {title} after Right")
    reader.type("Cyrillic_o")
    about = wait_window("^О программе$")
    pointer_over(about)
    wait_focus(about, "the about window")
    reader.wait(lambda: reader.find(app, at.ROLE_DIALOG, "О программе"),
                "the about window as a dialog")
    reader.type("Escape")
    wait_gone(about)
    if visible_windows("^Помощь$"):
        fail("the help window came back")
    log("F10 reaches the about window, a dialog that Escape closes")


if __name__ == "__main__":
    run_test(main, "BINARY")

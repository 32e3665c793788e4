#!/usr/bin/env python3
"""The real program on GNOME Shell, with real input through the compositor.

Runs on the Shell that scripts/gnome starts (headless, one 1280x1024 monitor, a session bus of
its own). GNOME differs from sway where it matters here: it offers no server-side decorations
(Qt draws its own title bar, with a maximise button), it has no virtual-pointer protocol, and it
places windows itself. So input comes through mutter's remote-desktop API (a session tied to a
screen-cast stream of the monitor, evdev key codes through the Shell's own keymap, us and ru),
screenshots from the Shell's screenshot service, and where each window is, its size, whether
mutter holds it maximised and which window it belongs to from the Shell itself (Eval, which the
small extension scripts/gnome installs lets answer).

Covered: the scenario every compositor's test plays (e2elib.run_scenario: cells by click, left
drag and right drag; clicks that close a menu or a selector's list edit nothing; Ctrl+S with a
typed name, Alt+ч in the Russian layout, Ctrl+O and the same bytes saved again; Alt+С starts and
stops a run, and the board it stopped on is the one saved). Then, with the Shell held to 30 % of
one CPU (a cgroup of this test's own, removed afterwards): Qt's maximise button pressed again
and again, each time the window back at its own size and place, its picture whole there and the
board unchanged.
Last, the window is moved by its title bar, and the save and open dialogs, the warning of a step
that changed nothing, the error box of a bad file, the help and the about window each open as a
child of the main window, over it.

Needs python3-gi (Gio) for the D-Bus session the remote-desktop input is tied to, and
ImageMagick for reading the screenshots. Every process started here is ended by its id.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

import e2elib as e2e
from e2elib import FIELD_LEFT, FIELD_TOP, TIMEOUT, Board, fail, log, selector_arrow

LAYOUT = (1280, 1024)  # the Shell's virtual monitor, as scripts/gnome sets it
# The main window's own size, client area and menu bar: Qt draws its title bar and borders
# around it.
CLIENT = (e2e.CLIENT_WIDTH, e2e.CLIENT_HEIGHT + e2e.MENU_HEIGHT)
MAIN_TITLE = e2e.MAIN_TITLE.lstrip("^")  # the Shell's titles are matched by their start
LAYOUTS = ("us", "ru")  # the input sources scripts/gnome sets, in their order (the xkb group)
HELD_QUOTA = 30  # per cent of one CPU for the Shell while the maximise button is pressed
MAXIMISE_PRESSES = 6

# evdev key codes (linux/input-event-codes.h) and what they type in the us layout.
KEY_ESC, KEY_ENTER, KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_LEFTALT = 1, 28, 29, 42, 56
KEY_SPACE, KEY_LEFTMETA, KEY_UP, KEY_DOWN, KEY_RIGHT = 57, 125, 103, 108, 106
US_KEYS = {}
for _row, _first in (("1234567890-", 2), ("qwertyuiop", 16), ("asdfghjkl", 30),
                     ("zxcvbnm", 44)):
    for _k, _char in enumerate(_row):
        US_KEYS[_char] = (_first + _k, False)
US_KEYS.update({".": (52, False), "/": (53, False), "_": (12, True), " ": (KEY_SPACE, False)})
US_KEYS.update({c.upper(): (code, True) for c, (code, _) in list(US_KEYS.items()) if c.isalpha()})
BUTTONS = {1: 272, 2: 274, 3: 273}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
WINDOW_TYPES = ("NORMAL", "DESKTOP", "DOCK", "DIALOG", "MODAL_DIALOG", "TOOLBAR", "MENU",
                "UTILITY", "SPLASHSCREEN", "DROPDOWN_MENU", "POPUP_MENU", "TOOLTIP",
                "NOTIFICATION", "COMBO", "DND", "OVERRIDE_OTHER")  # MetaWindowType's order


shell = None


def report_failure(shot):
    """What e2elib's fail shows of the Shell: the windows it has and, when shot names a file, a
    screenshot of the monitor there (taken into the Shell's own folder, which is the one its
    user may write)."""
    if shell is None:
        return
    for window in shell.windows():
        print(f"{e2e.NAME}: window {window}", file=sys.stderr)
    if shot:
        taken = os.path.join(shell.folder, "runtime", "hexlife-failure.png")
        shell.screenshot_png(0, 0, *LAYOUT, taken)
        shutil.copy(taken, shot)


class Shell:
    """The Shell's services on its session bus, through one connection: the remote-desktop
    session belongs to the connection that made it, and every call is answered once the Shell
    has taken it."""

    MUTTER_RD = "org.gnome.Mutter.RemoteDesktop"
    MUTTER_SC = "org.gnome.Mutter.ScreenCast"

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.folder = os.environ["GNOME_SHELL_FOLDER"]
        # The screenshot service answers the desktop's own screenshot tool, which this is.
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)))
        self.session = self.call(self.MUTTER_RD, "/org/gnome/Mutter/RemoteDesktop",
                                 self.MUTTER_RD, "CreateSession")[0]
        session_id = self.call(self.MUTTER_RD, self.session, "org.freedesktop.DBus.Properties",
                               "Get", GLib.Variant("(ss)", (self.MUTTER_RD + ".Session",
                                                            "SessionId")))[0]
        cast = self.call(self.MUTTER_SC, "/org/gnome/Mutter/ScreenCast", self.MUTTER_SC,
                         "CreateSession",
                         GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                                   GLib.Variant("s", session_id)},)))[0]
        # The pointer's positions are given in this stream's coordinates: the whole monitor.
        self.stream = self.call(self.MUTTER_SC, cast, self.MUTTER_SC + ".Session",
                                "RecordMonitor", GLib.Variant("(sa{sv})", ("", {})))[0]
        # The layout group mutter's main thread last heard of, as its Wayland keyboard does.
        self.eval("""globalThis.hexlifeLayoutGroup = -1;
            global.backend.connect('keymap-layout-group-changed',
                                   (backend, group) => { globalThis.hexlifeLayoutGroup = group; });
            true""")
        self.input("Start")
        # The first key of a new input device is lost to whichever client has the keyboard
        # (seen: the first Ctrl+S of a run, in two runs of three): it is spent here, before the
        # program starts.
        self.input("NotifyKeyboardKeycode", "(ub)", KEY_LEFTSHIFT, True)
        self.input("NotifyKeyboardKeycode", "(ub)", KEY_LEFTSHIFT, False)

    def call(self, destination, path, interface, method, args=None):
        try:
            return self.bus.call_sync(destination, path, interface, method, args, None,
                                      Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None).unpack()
        except GLib.Error as error:
            fail(f"{interface}.{method}: {error.message}")

    def input(self, method, signature="()", *args):
        self.call(self.MUTTER_RD, self.session, self.MUTTER_RD + ".Session", method,
                  GLib.Variant(signature, args) if args else None)

    def eval(self, code):
        ok, answer = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                               GLib.Variant("(s)", (code,)))
        if not ok:
            fail(f"the Shell could not evaluate {code!r}: {answer}")
        return json.loads(answer) if answer else None

    def windows(self):
        """Every window the Shell has (Eval answers in JSON): title, frame (its place and size as
        mutter holds it), buffer (the surface's), whether it is maximised, has the keyboard, is
        on the stage (mapped: mutter places a window before it shows it), its type (mutter's
        MetaWindowType, by name) and the title of the window it is a child of."""
        windows = self.eval("""global.get_window_actors()
            .map(a => {
                const w = a.meta_window;
                const r = x => ({x: x.x, y: x.y, width: x.width, height: x.height});
                const parent = w.get_transient_for();
                return {title: w.get_title(), frame: r(w.get_frame_rect()),
                        buffer: r(w.get_buffer_rect()), maximized: w.get_maximized() !== 0,
                        focused: w.has_focus(), shown: w.showing_on_its_workspace(),
                        mapped: a.mapped, type: w.get_window_type(),
                        parent: parent ? parent.get_title() : null};
            })""")
        for window in windows:
            window["type"] = WINDOW_TYPES[window["type"]]
        return windows

    def layout(self):
        # The top bar's layout indicator holds the Shell's input source manager (GNOME 43 and
        # 48 alike; the latter's Eval has no legacy imports).
        return self.eval("Main.panel.statusArea.keyboard._inputSourceManager.currentSource.id")

    def screenshot_png(self, x, y, width, height, path):
        ok, _ = self.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                          "org.gnome.Shell.Screenshot", "ScreenshotArea",
                          GLib.Variant("(iiiibs)", (x, y, width, height, False, path)))
        if not ok:
            fail("the Shell took no screenshot")

    def screenshot(self, rect):
        """The pixels of a part of the monitor as (width, height, rgb bytes)."""
        path = os.path.join(self.folder, "runtime", "hexlife-shot.png")
        self.screenshot_png(rect["x"], rect["y"], rect["width"], rect["height"], path)
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                              timeout=TIMEOUT).stdout
        header = data.split(b"\n", 3)
        if len(header) < 4 or header[0] != b"P6":
            fail("unexpected screenshot format")
        width, height = map(int, header[1].split())
        pixels = header[3]
        if len(pixels) < width * height * 3:
            fail("short screenshot")
        return width, height, pixels


class Pointer:
    """The pointer of the remote-desktop session, in the monitor's pixels."""

    def move(self, x, y):
        shell.input("NotifyPointerMotionAbsolute", "(sdd)", shell.stream, float(x), float(y))

    def button(self, button, down):
        shell.input("NotifyPointerButton", "(ib)", BUTTONS[button], down)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.button(button, True)
        self.button(button, False)

    def drag(self, start_point, end_point, button):
        """Presses at one point, moves in small steps to the other and releases there."""
        (x0, y0), (x1, y1) = start_point, end_point
        steps = max(abs(x1 - x0), abs(y1 - y0)) // 7 + 1
        self.move(x0, y0)
        self.button(button, True)
        for k in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * k // steps, y0 + (y1 - y0) * k // steps)
        self.button(button, False)


def key(code, down):
    shell.input("NotifyKeyboardKeycode", "(ub)", code, down)


def press(*codes):
    """Holds the keys down in order and lets them go in the reverse order."""
    for code in codes:
        key(code, True)
    for code in reversed(codes):
        key(code, False)


def type_text(text):
    """Types in the us layout, key by key."""
    for char in text:
        if char not in US_KEYS:
            fail(f"no key for {char!r} in the us layout")
        code, shifted = US_KEYS[char]
        press(*((KEY_LEFTSHIFT, code) if shifted else (code,)))


def use_layout(layout):
    """Switches the keyboard layout with Super+Space, once, and waits until the Shell says it is
    that one and mutter's keyboard state has it too. The Shell takes the new layout at once and
    mutter's input thread applies it later; the Wayland keyboard tells the program the new
    layout group only once the main thread hears of it (the backend's
    keymap-layout-group-changed), and a key sent before that can be read in the old layout
    (seen on a busy machine: the Ctrl+O after a switch back to us, an Alt+ч after a switch to
    ru, each lost). The client with the keyboard gets the layout anew, and a key that follows at
    once may be lost, as after a new keyboard (seen on a busy machine: the Ctrl+S after a
    switch): a Shift, which does nothing, goes first."""
    if shell.layout() != layout:
        press(KEY_LEFTMETA, KEY_SPACE)
        group = LAYOUTS.index(layout)
        e2e.wait_for(lambda: shell.layout() == layout and
                     shell.eval("globalThis.hexlifeLayoutGroup") == group,
                     f"the layout {layout} after Super+Space, in the keyboard's state too")
    press(KEY_LEFTSHIFT)


# ---- windows ----

def find_window(title):
    for window in shell.windows():
        if (window["title"] or "").startswith(title) and window["shown"]:
            return window
    return None


def wait_window(title, focused=True, timeout=TIMEOUT):
    """The window of that title once it is on the stage with its size, in the same place three
    reads running (mutter reports a new window's frame before it has placed it: seen at the
    top-left first, then beside the main window, for three reads too on a machine three times
    oversubscribed), and, unless told otherwise, has the keyboard."""
    deadline = time.monotonic() + timeout
    frames = []
    while time.monotonic() < deadline:
        window = find_window(title)
        if (window and window["mapped"] and window["frame"]["width"] > 0 and
                (window["focused"] or not focused)):
            frames = (frames + [window["frame"]])[-3:]
            if len(frames) == 3 and frames.count(frames[0]) == 3:
                return window
        else:
            frames = []
        time.sleep(0.05)
    fail(f"no window {title!r}{' with the keyboard' if focused else ''} within {timeout} s")


def wait_gone(title, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if find_window(title) is None:
            return
        time.sleep(0.05)
    fail(f"window {title!r} did not close")


POPUP_TYPES = ("DROPDOWN_MENU", "POPUP_MENU", "COMBO")  # a menu, a selector's list


def popups():
    return [w["frame"] for w in shell.windows() if w["type"] in POPUP_TYPES]


def wait_popup(other):
    """The frame of the open menu or list, once one other than that one is up and has held still
    for three reads: a key sent to a menu before it is up is lost."""
    deadline = time.monotonic() + TIMEOUT
    frames = []
    while time.monotonic() < deadline:
        menus = [frame for frame in popups() if frame != other]
        frames = (frames + menus[:1])[-3:] if menus else []
        if len(frames) == 3 and frames.count(frames[0]) == 3:
            return frames[0]
        time.sleep(0.05)
    fail("no menu came up")


def close_by_key(title, *codes):
    """Closes the window of that title, which has the keyboard, with a key."""
    wait_window(title)
    press(*codes)
    wait_gone(title)


class GnomeMainWindow(Board):
    """The main window on GNOME: the frame mutter holds is Qt's title bar and borders around the
    window's own size; where it is comes from the Shell."""

    def __init__(self, pointer):
        self.pointer = pointer
        self.window = wait_window(MAIN_TITLE)
        self.frame = self.window["frame"]
        self.menu_height = CLIENT[1] - e2e.CLIENT_HEIGHT
        self.margins()

    def margins(self):
        """The sides and the title bar, from the frame around the window's own size."""
        frame = self.frame
        side = (frame["width"] - CLIENT[0]) // 2
        top = frame["height"] - CLIENT[1] - side
        if side < 0 or top <= 0:
            fail(f"the main window's frame is {frame['width']}x{frame['height']}, not around "
                 f"{CLIENT[0]}x{CLIENT[1]}")
        return side, top

    def current(self):
        return wait_window(MAIN_TITLE, focused=False)

    def rect(self):
        frame = self.current()["frame"]
        side, top = self.margins()
        return {"x": frame["x"] + side, "y": frame["y"] + top, "width": CLIENT[0],
                "height": CLIENT[1]}

    def origin(self):
        rect = self.rect()
        return rect["x"], rect["y"] + self.menu_height

    def title_point(self, from_right):
        """A point in the middle row of Qt's title bar, from_right pixels left of its end."""
        frame = self.current()["frame"]
        _, top = self.margins()
        return frame["x"] + frame["width"] - from_right, frame["y"] + top // 2

    def shot(self):
        self.pointer.move(LAYOUT[0] - 1, LAYOUT[1] - 1)
        width, _, pixels = shell.screenshot(self.rect())
        return width, pixels

    def error_shown(self):
        return find_window("Error") is not None

    def key(self, modifier, letter):
        """Modifier and letter once the Shell says the main window has the keyboard."""
        wait_window(MAIN_TITLE)
        modifiers = {"ctrl": KEY_LEFTCTRL, "alt": KEY_LEFTALT}
        press(modifiers[modifier], letter)

    def open_selector(self, neighbours):
        """Clicks the arrow of a rule selector; its list, once the Shell shows it."""
        self.pointer.click(*self.client_point(*selector_arrow(neighbours)))
        return wait_popup(None)

    def open_menu(self):
        """Clicks the menu bar's first title: its menu opens."""
        self.pointer.click(*self.client_point(e2e.FILE_MENU, -self.menu_height // 2))

    def open_file_menu(self):
        self.open_menu()
        return wait_popup(None)

    def popup_gone(self, _popup):
        e2e.wait_for(lambda: not popups(), "the popup closed by the click on the field")

    # Ctrl and the letter of s and o in the us layout; Alt+ч and Alt+С on the keys of x and c in
    # the Russian one.
    LETTERS = {"save": "s", "open": "o", "clear": "x", "start": "c"}

    def shortcut(self, command):
        use_layout("ru")
        self.key("alt", US_KEYS[self.LETTERS[command]][0])

    def file_dialog(self, command, path, done):
        use_layout("us")
        title = e2e.SAVE_TITLE if command == "save" else e2e.OPEN_TITLE
        file_dialog(self, US_KEYS[self.LETTERS[command]][0], title, path, done)


def file_dialog(form, letter, title, path, done):
    """Opens a file dialog with Ctrl and its letter, types the file's name once the dialog has
    the keyboard, presses Enter, and waits until done() says the command did its work. Every
    dialog shows the test's folder: the program's own at first, then the one the last dialog
    ended in.

    Only the name is typed, and the names are chosen so that no name typed so far is the start
    of another's: the dialog's completion list pops up and goes as the typed text matches
    entries or stops matching them, and a key that comes meanwhile is lost on GNOME (seen with
    whole paths typed: "agin" for "again", "sopped" for "stopped", the same key every try). A
    name the dialog does not take as typed fails the test, saying what came instead."""
    folder = os.path.dirname(path)
    before = set(os.listdir(folder))
    form.key("ctrl", letter)
    wait_window(title)
    press(KEY_LEFTCTRL, US_KEYS["a"][0])
    type_text(os.path.basename(path))
    press(KEY_ENTER)
    deadline = time.monotonic() + TIMEOUT
    while not done():
        if time.monotonic() > deadline or find_window("Error"):
            stray = sorted(set(os.listdir(folder)) - before)
            fail(f"the {title!r} dialog did not take {path!r} as typed ("
                 f"{'an error box' if find_window('Error') else 'no error box'}, the dialog "
                 f"{'still open' if find_window(title) else 'closed'}, new files: {stray})")
        time.sleep(0.05)
    wait_gone(title)


# ---- the Shell held to a part of one CPU ----

class HeldCpu:
    """A cpu cgroup of this test's own that holds a process to a part of one CPU (cgroup v2's
    cpu.max, or v1's quota where the cpu controller is mounted on its own); the process goes
    back where it was and the group is removed on the way out."""

    def __init__(self, pid, percent):
        self.pid, self.percent = pid, percent
        self.group = self.parent = None

    def __enter__(self):
        period = 100000
        v2 = "/sys/fs/cgroup"
        if os.path.exists(os.path.join(v2, "cgroup.controllers")):
            with open(os.path.join(v2, "cgroup.controllers"), encoding="ascii") as handle:
                if "cpu" not in handle.read().split():
                    fail("cgroup v2 without the cpu controller: the Shell cannot be held")
            with open(f"/proc/{self.pid}/cgroup", encoding="ascii") as handle:
                self.parent = v2 + handle.read().strip().split("::", 1)[1]
            limit = ("cpu.max", f"{period * self.percent // 100} {period}")
        elif os.path.isdir("/sys/fs/cgroup/cpu"):
            self.parent = "/sys/fs/cgroup/cpu"
            limit = ("cpu.cfs_quota_us", str(period * self.percent // 100))
        else:
            fail("no cpu cgroup to hold the Shell in")
        self.group = os.path.join(self.parent if os.path.isdir(self.parent) else "/sys/fs/cgroup",
                                  f"hexlife-gnome-{os.getpid()}")
        try:
            os.mkdir(self.group)
            if limit[0] == "cpu.cfs_quota_us":
                self.write("cpu.cfs_period_us", str(period))
            self.write(*limit)
            self.write("cgroup.procs", str(self.pid))
        except OSError as error:
            self.__exit__()
            fail(f"the Shell cannot be held in a cgroup of its own: {error} (the test needs root)")
        log(f"the Shell is held to {self.percent} % of one CPU in {self.group}")
        return self

    def write(self, name, value, folder=None):
        with open(os.path.join(folder or self.group, name), "w", encoding="ascii") as handle:
            handle.write(value)

    def __exit__(self, *_):
        if self.group is None or not os.path.isdir(self.group):
            return
        try:
            self.write("cgroup.procs", str(self.pid), self.parent)
        except OSError:
            pass  # the Shell has ended
        os.rmdir(self.group)


# ---- the test ----

def start_program(binary, work, pointer):
    pointer.move(LAYOUT[0] - 1, LAYOUT[1] - 1)
    return e2e.start([binary], env=e2e.program_env(work, "wayland"), cwd=work)


def overlaps_over(child, main):
    """Whether the child window is over the main one: its middle within the main window's
    frame."""
    c, m = child["frame"], main["frame"]
    middle = (c["x"] + c["width"] // 2, c["y"] + c["height"] // 2)
    return (m["x"] <= middle[0] < m["x"] + m["width"] and
            m["y"] <= middle[1] < m["y"] + m["height"])


def check_over(window, form, what):
    """The window is a child of the main window and, where the Shell knows it for a dialog, over
    it. Qt 6.4 has no way to tell mutter 43 that a window is a dialog (that came with the
    xdg-dialog protocol, in Qt 6.8 and mutter 47): there mutter places the child as any new
    window, first beside or below the others."""
    main = form.current()
    if window["parent"] is None or not window["parent"].startswith(MAIN_TITLE):
        fail(f"{what} is no child of the main window (its parent: {window['parent']!r})")
    if window["type"] in ("DIALOG", "MODAL_DIALOG"):
        # mutter shows a new window where it first puts it and moves it to the place it chose
        # only once the program has answered its configure (seen a second and more on a busy
        # machine): the place is waited for.
        deadline = time.monotonic() + TIMEOUT
        while not overlaps_over(window, main):
            if time.monotonic() > deadline:
                fail(f"{what} at {window['frame']} is not over the main window at "
                     f"{main['frame']}")
            time.sleep(0.05)
            window = find_window(window["title"]) or window
            main = form.current()
        log(f"{what} opens over the main window: {window['frame']} over {main['frame']}")
    else:
        log(f"{what} is a child of the main window; the Shell takes it for a "
            f"{window['type'].lower()} window and places it at {window['frame']}")


def wait_own_size(form, place, what):
    """Waits until mutter holds the main window at its own size and place, not maximised, and
    its picture is whole there: the window's own frame, the field's frame corner and a cell's
    outline black where the window says they are."""
    deadline = time.monotonic() + TIMEOUT
    window = None
    while time.monotonic() < deadline:
        window = form.current()
        if not window["maximized"] and window["frame"] == place:
            shot = form.shot()
            if (form.colour_at(shot, FIELD_LEFT, FIELD_TOP) == (0, 0, 0) and
                    form.colour_at(shot, FIELD_LEFT + 2, FIELD_TOP + 12) == (0, 0, 0)):
                return
        time.sleep(0.1)
    fail(f"after {what} the main window is {window['frame']} "
         f"{'maximised' if window['maximized'] else 'normal'}, not at its own {place}")


def maximise_presses(form, pointer, board, dead):
    """Qt's maximise button, the third from the right of its title bar, pressed again and again
    with the Shell slowed down: mutter's answers come late, in any order with Qt's commits."""
    place = form.current()["frame"]
    # The Shell counts each time it maximises the window, however briefly that lasts.
    shell.eval(f"""const w = global.get_window_actors().map(a => a.meta_window)
        .find(w => (w.get_title() || '').startsWith({json.dumps(MAIN_TITLE)}));
        globalThis.hexlifeMaximised = 0;
        w.connect('notify::maximized-vertically', () => {{
            if (w.get_maximized() !== 0) globalThis.hexlifeMaximised++;
        }});
        true""")
    with HeldCpu(int(os.environ["GNOME_SHELL_PID"]), HELD_QUOTA):
        for press_number in range(1, MAXIMISE_PRESSES + 1):
            pointer.click(*form.title_point(40))
            deadline = time.monotonic() + TIMEOUT
            while shell.eval("globalThis.hexlifeMaximised") < press_number:
                if time.monotonic() > deadline:
                    fail(f"maximise press {press_number} did not maximise the window")
                time.sleep(0.05)
            what = f"maximise press {press_number}"
            wait_own_size(form, place, what)
            form.wait_board(board, dead, f"the board after {what}")
            log(f"{what}: the window is back at {place} with its board")


def placement(form, pointer, work, dead):
    """Moves the main window by its title bar, then opens every dialog, box and window the
    program has: each is a child of the main window, over it."""
    before = form.current()["frame"]
    x0, y0 = form.title_point(before["width"] // 2)
    # Qt's title bar hands a press to mutter, which moves the window from then on: the pointer
    # goes on only once the window has begun to follow it (on a busy machine mutter starts the
    # move late, and a drag that is over by then moves nothing).
    pointer.move(x0, y0)
    pointer.button(1, True)
    deadline = time.monotonic() + TIMEOUT
    step_number = 0
    while form.current()["frame"] == before:
        if time.monotonic() > deadline:
            pointer.button(1, False)
            fail("the main window did not move with its title bar")
        step_number = step_number % 10 + 1
        pointer.move(x0 - 2 * step_number, y0 + 2 * step_number)
        time.sleep(0.05)
    for k in range(1, 21):
        pointer.move(x0 - 10 * k, y0 + 150 * k // 20)
    pointer.button(1, False)
    frames = []
    while len(frames) < 3 or frames.count(frames[-1]) < 3:
        if time.monotonic() > deadline + TIMEOUT:
            fail("the main window did not come to rest after the move")
        frames = (frames + [form.current()["frame"]])[-3:]
        time.sleep(0.05)
    log(f"the main window moved from {before} to {form.current()['frame']}")

    # The dialogs: cancelled with Escape.
    for letter, title in ((US_KEYS["s"][0], "Сохранить как"), (US_KEYS["o"][0], "Открыть")):
        form.key("ctrl", letter)
        check_over(wait_window(title), form, f"the {title!r} dialog")
        close_by_key(title, KEY_ESC)

    # The error box of a file that is not a position, before the layout changes for the
    # warning: Ctrl+O right after a switch back to us was seen lost once on a busy machine.
    bad = os.path.join(work, "wrong.lif")
    with open(bad, "wb") as handle:
        handle.write(b"not a position\n")
    form.key("ctrl", US_KEYS["o"][0])
    wait_window("Открыть")
    press(KEY_LEFTCTRL, US_KEYS["a"][0])
    type_text(os.path.basename(bad))
    press(KEY_ENTER)
    check_over(wait_window("Error"), form, "the error box")
    close_by_key("Error", KEY_ENTER)

    # The warning of a step that changes nothing: on the empty board, "По&шагово".
    use_layout("ru")
    form.key("alt", US_KEYS["x"][0])
    form.wait_board(set(), dead, "the cleared board")
    x, y, width, height = e2e.STEP_BUTTON
    pointer.click(*form.client_point(x + width // 2, y + height // 2))
    check_over(wait_window("Warning"), form, "the warning box")
    close_by_key("Warning", KEY_ENTER)
    use_layout("us")

    # Help and about from the "&Справка" menu: the first menu opened by a click, Right twice
    # moves past "&Правка" to the third with its first item, Down from there to the next past
    # the separator; each key once the menu it goes to is up. Each is closed with Enter once the
    # Shell says it has the keyboard, not by a click on its "&OK" button: where mutter says a new
    # window is can still change (it shows the window at a first place, at the top-left, and moves it to the
    # place it chose only once the program has answered; on a busy machine the first place held
    # for three reads and more, and the click missed the button: 6 of 20 runs, and 3 of 4 again).
    for keys_after, title in (((KEY_ENTER,), "Помощь"), ((KEY_DOWN, KEY_ENTER), "О программе")):
        form.open_menu()
        shown = wait_popup(None)
        for _ in ("&Правка", "&Справка"):
            press(KEY_RIGHT)
            shown = wait_popup(shown)
        for code in keys_after:
            press(code)
        check_over(wait_window(title), form, f"the {title!r} window")
        close_by_key(title, KEY_ENTER)


def main(binary):
    global shell
    if not os.environ.get("GNOME_SHELL_FOLDER"):
        fail("no GNOME Shell: run it on a Shell of its own, as scripts/gnome gnome_e2e.py ...")
    os.environ.pop("DISPLAY", None)
    e2e.report_failures_with(report_failure)
    shell = Shell()
    work = tempfile.mkdtemp(prefix="hexlife-gnome-")
    e2e.work_folders.append(work)
    log(f"GNOME Shell on {os.environ['WAYLAND_DISPLAY']}")
    use_layout("us")
    pointer = Pointer()
    app = start_program(binary, work, pointer)
    form = GnomeMainWindow(pointer)
    dead = form.dead_colour()

    board = e2e.run_scenario(form, work, dead)
    maximise_presses(form, pointer, board, dead)
    placement(form, pointer, work, dead)

    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

#!/usr/bin/env python3
"""What the end-to-end tests share: the main window's layout (the scripts that click the window
read it from here too, through scripts/lib/layout.sh), the board's numbers, the program's own
step and file bytes computed plainly, starting and ending processes, input (X through xdotool,
Wayland through the compositor's virtual pointer and keyboard), waiting for windows, the focus,
pixels and files, screenshots, the program started at a device pixel ratio, the main window's
cells and controls on the screen, on X and on sway alike, and the scenario every compositor's
test plays (run_scenario).

No test runs from here; each test imports it. Only the standard library is used.
"""

import ctypes
import ctypes.util
import json
import math
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

EVEN_COLUMNS = 20
COLUMNS = 2 * EVEN_COLUMNS - 1
ROWS = 27
GREEN = (0, 128, 0)
DEFAULT_RULES = [1, 1, 0, 2, 2, 1, 1]
DEFAULT_DELAY = 200
KEEP, DEATH, BIRTH = 0, 1, 2

# ---- the main window's layout, in its logical pixels ----
# The one place the tests, the benchmarks and the scripts take it from; rectangles are left,
# top, width, height in the client area.
MAIN_TITLE = "^Гексагональная игра"
SAVE_TITLE, OPEN_TITLE = "Сохранить как", "Открыть"  # the file dialogs
CLIENT_WIDTH, CLIENT_HEIGHT = 792, 554  # the client area, below the menu bar
MENU_HEIGHT = 20  # the menu bar at ratio 1 (where a test cannot measure it from the window)
FIELD_LEFT, FIELD_TOP = 8, 0  # the field's place in the client area
FIELD_WIDTH, FIELD_HEIGHT = 594, 545  # and its size
RULES_LEFT = 624  # the group box "Правила"
BOX_LEFT, BOX_TOP, BOX_STEP, BOX_WIDTH, BOX_HEIGHT = 56, 24, 24, 73, 21  # the selectors in it
START_BUTTON = (624, 208, 153, 25)  # "&Старт"
STEP_BUTTON = (624, 248, 153, 25)  # "По&шагово", the focus at start
CLEAR_BUTTON = (624, 288, 153, 25)  # "О&чистить"
RANDOM_BUTTON = (624, 328, 153, 25)  # "С&лучайно"
DELAY_BOX = (624, 392, 153, 21)  # the delay's edit box
SCROLL_BAR = (624, 424, 153, 17)  # the delay's scroll bar
SCROLL_LEFT_ARROW = (SCROLL_BAR[0] + 8, SCROLL_BAR[1] + 8)  # its arrows
SCROLL_RIGHT_ARROW = (SCROLL_BAR[0] + SCROLL_BAR[2] - 8, SCROLL_BAR[1] + 8)
EMPTY_SPOT = (700, 480)  # between the scroll bar and the generation label: no control
FILE_MENU = 12  # the menu bar's first title, from its left end
HELP_TITLE = "^Помощь$"
HELP_WIDTH, HELP_HEIGHT = 380, 502  # the help window's client area
HELP_TEXT_RIGHT = 8 + 349  # its widest label, "Возможность сохранения…", ends here
HELP_SAMPLES = (40, 288)  # the top left of its sample cells
HELP_OK = (152 + 37, 464 + 12)  # the middle of its "&OK" button
ABOUT_WIDTH, ABOUT_HEIGHT = 371, 249  # the about window's client area
ABOUT_OK = (152 + 36, 216 + 12)  # the middle of its "&OK" button
SWAY_OUTPUT = (1280, 1024)  # the output scripts/sway makes


def middle(rect):
    return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2


def shell_layout():
    """The layout for the shell scripts, as NAME=VALUE lines (scripts/lib/layout.sh)."""
    points = {"start_button": middle(START_BUTTON), "step_button": middle(STEP_BUTTON),
              "random_button": middle(RANDOM_BUTTON), "scroll_left_arrow": SCROLL_LEFT_ARROW,
              "empty_spot": EMPTY_SPOT}
    return "\n".join([f"client_height={CLIENT_HEIGHT}"] +
                     [f"{name}='{x} {y}'" for name, (x, y) in points.items()])


def cell_centre(c, r):
    """The middle of a cell in the client area: 10 px higher in odd columns."""
    return FIELD_LEFT + 15 * c + 12, FIELD_TOP + 20 * r + (12 if c % 2 == 0 else 2)


def selector_arrow(neighbours):
    """The arrow of the rule selector for that count of neighbours, in the client area."""
    return (RULES_LEFT + BOX_LEFT + BOX_WIDTH - 8, BOX_TOP + BOX_STEP * neighbours + 10)


# The test that runs, in its messages: this one or another that uses its helpers.
NAME = os.path.splitext(os.path.basename(sys.argv[0]))[0]
# Every wait for a state: generous, as a sanitizer build on a machine three times oversubscribed
# can take seconds for a frame or a dialog; a wait ends as soon as the state is there.
TIMEOUT = 30.0

started = []  # processes to end, newest last
work_folders = []


def on_sway():
    return bool(os.environ.get("SWAYSOCK"))


failure_reports = []  # see report_failures_with
_failing = False


def report_failures_with(report):
    """Has fail() call report(shot) for a screen neither X nor sway shows (a compositor seen
    through its own services): it prints the windows there and, when shot names a file, saves
    a screenshot of the whole screen into it."""
    failure_reports.append(report)


def fail(message):
    """Ends the run; first lists the windows on the screen (sway's tree on sway, what the
    reports of report_failures_with give, else the X server's) and, when HEXLIFE_E2E_SHOT names
    a file, saves a screenshot of the whole screen there. A failure while reporting one ends the
    run at once with its own message."""
    global _failing
    if _failing:
        print(f"{NAME}: FAIL: {message}", file=sys.stderr, flush=True)
        sys.exit(1)
    _failing = True
    shot = os.environ.get("HEXLIFE_E2E_SHOT")
    try:
        if failure_reports:
            for report in failure_reports:
                report(shot)
        elif on_sway():
            for window in sway_windows():
                print(f"{NAME}: window {window['name']!r} {window['rect']} "
                      f"focused={window['focused']}", file=sys.stderr)
            if shot:
                subprocess.run(["grim", shot], timeout=TIMEOUT)
        elif os.environ.get("DISPLAY"):
            for window in visible_windows(".*"):
                _, name = xdo("getwindowname", window)
                print(f"{NAME}: window {window} {name.strip()!r} {geometry(window)}",
                      file=sys.stderr)
            if shot:
                subprocess.run(["import", "-window", "root", shot], timeout=TIMEOUT)
    except (Exception, SystemExit):  # the report of a failure must not hide it
        pass
    print(f"{NAME}: FAIL: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def log(message):
    print(f"{NAME}: {message}", flush=True)


def wait_for(state, what, timeout=TIMEOUT, every=0.05):
    """Polls state() until it gives something other than None or False, and returns that; fails
    naming what was waited for when the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = state()
        if value is not None and value is not False:
            return value
        if time.monotonic() > deadline:
            fail(f"{what}: not within {timeout:.0f} s")
        time.sleep(every)


# ---- processes ----

def end_with_parent():
    # PR_SET_PDEATHSIG: the child gets SIGKILL when this driver dies, even by SIGKILL.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


def start(args, **kw):
    kw.setdefault("stdin", subprocess.DEVNULL)
    process = subprocess.Popen(args, preexec_fn=end_with_parent, **kw)
    started.append(process)
    return process


def program_env(work, platform, **extra):
    """The program's environment: the platform, Russian texts whatever the locale, its settings
    in the test's own folder."""
    env = dict(os.environ, QT_QPA_PLATFORM=platform, LC_ALL="C.UTF-8", HOME=work,
               ASAN_OPTIONS="detect_leaks=0", **extra)
    env.setdefault("XDG_RUNTIME_DIR", work)
    if platform == "wayland":
        env.pop("DISPLAY", None)
    return env


def clean_up():
    for process in reversed(started):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def on_signal(number, _frame):
    clean_up()
    sys.exit(128 + number)


# ---- X ----

# The program's accelerator letters: "&Старт"/"&Стоп", "По&шагово", "О&чистить", "С&лучайно"
# and the help menu's "&О программе" (Cyrillic_es, _sha, _che, _el, _o), lower and upper case.
ACCELERATOR_KEYSYMS = [(0x6D3, 0x6F3), (0x6DB, 0x6FB), (0x6DE, 0x6FE), (0x6CC, 0x6EC),
                       (0x6CF, 0x6EF)]
bound_keysyms = None  # every keysym of the server's keymap, once bind_keys has run


def _x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def bind_keys():
    """Gives the accelerator letters keys of their own in the server's keymap, and notes every
    keysym the keymap then holds: keys() and type_text() send no other.

    xdotool can press a letter the keymap lacks (Xvfb's has no Cyrillic) by binding it to a
    spare key for that one press and unbinding it right after; a program that reads the press
    only after the unbinding sees a key without a letter, or another one (under load, about one
    press in ten). Bound once, before the program starts, the letters are plain keys for both.
    The server runs with -noreset, or it would drop the binding when this connection closes."""
    global bound_keysyms
    display = os.environ.get("DISPLAY", "")
    x11 = _x11()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        fail("cannot connect to the X server " + (display or "(no DISPLAY)"))
    low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(connection, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1

    def keymap():
        syms = x11.XGetKeyboardMapping(connection, low.value, count, ctypes.byref(per))
        table = [[syms[k * per.value + j] for j in range(per.value)] for k in range(count)]
        x11.XFree(syms)
        return table

    table = keymap()
    present = {sym for row in table for sym in row}
    missing = [pair for pair in ACCELERATOR_KEYSYMS if pair[0] not in present]
    # Keys without any symbol, from the top: the lowest key codes are not real keys to XKB.
    free = [low.value + k for k in reversed(range(count))
            if low.value + k > 100 and not any(table[k])]
    if len(free) < len(missing):
        fail("no spare keys in the keymap")
    for code, pair in zip(free, missing):
        x11.XChangeKeyboardMapping(connection, code, 2, (ctypes.c_ulong * 2)(*pair), 1)
    x11.XSync(connection, 0)
    bound_keysyms = {sym for row in keymap() for sym in row} - {0}
    x11.XCloseDisplay(connection)


def _keysym(name):
    """The keysym of a key name as xdotool reads it ("Return", "Cyrillic_che", "a")."""
    return _x11().XStringToKeysym(name.encode())


def _check_bound(keysym, what):
    if bound_keysyms is None:
        fail("keys are sent before bind_keys() bound them")
    if keysym not in bound_keysyms:
        fail(f"{what} is not bound in the X server's keymap")


def check_keys(*names):
    """Fails unless every key of an xdotool key list is bound in the keymap that bind_keys saw
    before the program started (so xdotool never rebinds a key for one press)."""
    for name in names:
        key = str(name).split("+")[-1]
        _check_bound(_keysym(key), f"the key {key!r}")


def keys(*names):
    check_keys(*names)
    xdo_ok("key", *names)


def type_text(text):
    for character in text:
        code = ord(character)
        _check_bound(code if code < 0x100 else 0x1000000 | code, f"the character {character!r}")
    xdo_ok("type", "--delay", "5", text)


def xdo(*args, timeout=TIMEOUT):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                            timeout=timeout)
    return result.returncode, result.stdout


def xdo_ok(*args):
    code, out = xdo(*args)
    if code != 0:
        fail("xdotool " + " ".join(map(str, args)) + " failed")
    return out


def visible_windows(name):
    """The visible windows whose title matches. xdotool's search ends with an X error when a
    window it looks at goes away meanwhile (a menu closing): that search saw nothing, and is
    made again."""
    while True:
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                capture_output=True, text=True, timeout=TIMEOUT)
        if "X Error" not in result.stderr:
            return [int(w) for w in result.stdout.split()] if result.returncode == 0 else []


def wait_window(name, timeout=TIMEOUT):
    """The first visible window whose title matches."""
    return wait_for(lambda: next(iter(visible_windows(name)), None),
                    f"a window named {name!r}", timeout)


def wait_new_window(before, timeout=TIMEOUT):
    """A window that was not on the screen before (a popup has no title to look for)."""
    def new():
        return next((w for w in visible_windows(".*") if w not in before), None)
    return wait_for(new, "a new window", timeout)


def wait_gone(window, timeout=TIMEOUT):
    wait_for(lambda: window not in visible_windows(".*"), f"window {window} to close", timeout)


def geometry(window):
    code, out = xdo("getwindowgeometry", "--shell", window)
    if code != 0:
        raise RuntimeError(f"no geometry for window {window}")
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def wait_focus(window, what, timeout=TIMEOUT, required=True):
    """Waits until the window holds the X input focus. A window shown is not yet focused: keys
    sent before Qt has moved the focus to a dialog go to the window that held it (the blocked
    main window) and are lost. True once it has the focus; without it, a failure, or False when
    not required."""
    deadline = time.monotonic() + timeout
    while xdo("getwindowfocus")[1].strip() != str(window):
        if time.monotonic() > deadline:
            if required:
                fail(f"{what} does not take the input focus")
            return False
        time.sleep(0.02)
    return True


def pointer_over(window):
    x, y, w, h = geometry(window)
    xdo_ok("mousemove", x + w // 2, y + h // 2)


def _ppm(data):
    """(width, height, rgb bytes) of a binary PPM."""
    header = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", data)
    if header is None:
        fail("unexpected screenshot format")
    width, height = int(header[1]), int(header[2])
    pixels = data[header.end():]
    if len(pixels) < width * height * 3:
        fail("short screenshot")
    return width, height, pixels


def screenshot(window):
    """The window's pixels as (width, height, rgb bytes), from ImageMagick's import as PPM."""
    return _ppm(subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                               capture_output=True, timeout=TIMEOUT).stdout)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY_MASK = 1 << 17


class XConnection:
    """A connection of our own to the X server, for what xdotool does not do: pings, which the
    program answers from its event loop, and closing a window as a window manager does."""

    def __init__(self):
        self.lib = lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        lib.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                        ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                        ctypes.POINTER(ctypes.c_int)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = lib.XOpenDisplay(None)
        if not self.display:
            fail("cannot open the X display " + os.environ.get("DISPLAY", "(none)"))
        self.root = lib.XDefaultRootWindow(self.display)
        self.protocols = lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping_atom = lib.XInternAtom(self.display, b"_NET_WM_PING", 0)
        self.delete_atom = lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        # A client answers a ping by sending it on to the root window with this mask.
        lib.XSelectInput(self.display, self.root, _STRUCTURE_NOTIFY_MASK)
        self.pings = 0

    def window_protocols(self, window):
        atoms = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_int()
        if not self.lib.XGetWMProtocols(self.display, window, ctypes.byref(atoms),
                                        ctypes.byref(count)):
            return set()
        found = {atoms[k] for k in range(count.value)}
        self.lib.XFree(atoms)
        return found

    def send_protocol(self, window, atom, stamp):
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.protocols
        event.xclient.format = 32
        event.xclient.data[0] = atom
        event.xclient.data[1] = stamp
        event.xclient.data[2] = window
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)

    def answers(self, window, within):
        """Pings the window; True once its answer comes back, False when none came in time."""
        self.pings += 1
        stamp = self.pings
        self.send_protocol(window, self.ping_atom, stamp)
        deadline = time.monotonic() + within
        event = _XEvent()
        while True:
            while self.lib.XPending(self.display):
                self.lib.XNextEvent(self.display, ctypes.byref(event))
                message = event.xclient
                if (event.type == _CLIENT_MESSAGE and message.message_type == self.protocols
                        and message.data[0] == self.ping_atom and message.data[1] == stamp):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([self.lib.XConnectionNumber(self.display)], [], [], min(left, 0.1))

    def settle(self, window):
        """Returns once the program has handled every input event sent before: Qt answers a ping
        when it reads it, after the events queued before it, and may deliver those to its
        widgets only after answering; a second ping is read in a later turn of its event loop.
        Needed where the program reads the pointer's place from the server when it handles an
        event (picking a cell does), so that the pointer moves on only after."""
        for _ in range(2):
            if not self.answers(window, TIMEOUT):
                fail(f"the window did not answer a ping within {TIMEOUT:.0f} s")

    def close(self, window):
        """What a window manager sends when the user closes a window."""
        self.send_protocol(window, self.delete_atom, 0)


class XPointer:
    """The X pointer, through xdotool; settle() (when given) after each press, move with a
    button held and release, so that the program has read the pointer's place before it
    moves on."""

    def __init__(self, settle=lambda: None):
        self.settle = settle

    def move(self, x, y):
        xdo_ok("mousemove", x, y)

    def click(self, x, y, button=1):
        xdo_ok("mousemove", x, y, "mousedown", button)
        self.settle()
        xdo_ok("mouseup", button)
        self.settle()

    def tap(self, x, y, button=1):
        """A click on a control, press and release at once: a selector's list opened by a press
        closes again on a release that comes later than a double click would."""
        xdo_ok("mousemove", x, y, "click", button)

    def drag(self, start_point, end_point, button):
        """Presses at one point, moves in small steps to the other and releases there."""
        (x0, y0), (x1, y1) = start_point, end_point
        steps = max(abs(x1 - x0), abs(y1 - y0)) // 7 + 1
        xdo_ok("mousemove", x0, y0, "mousedown", button)
        self.settle()
        for k in range(1, steps + 1):
            xdo_ok("mousemove", x0 + (x1 - x0) * k // steps, y0 + (y1 - y0) * k // steps)
            self.settle()
        xdo_ok("mouseup", button)
        self.settle()


# ---- sway ----

def sway_windows():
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


def sway_window(title, focused=True, timeout=TIMEOUT):
    """The window whose title starts with that once it is mapped and, unless told otherwise,
    has the keyboard."""
    def shown():
        for window in sway_windows():
            if (window.get("name") or "").startswith(title) and window["rect"]["width"] > 0:
                if window["focused"] or not focused:
                    return window
        return None
    return wait_for(shown, f"a window {title!r}{' with the keyboard' if focused else ''}",
                    timeout)


def sway_gone(title, timeout=TIMEOUT):
    wait_for(lambda: not any((w.get("name") or "").startswith(title) for w in sway_windows()),
             f"the window {title!r} to close", timeout)


def grim(rect):
    """The pixels of a part of sway's output as (width, height, rgb bytes), from grim as PPM."""
    geometry_text = f"{rect['x']},{rect['y']} {rect['width']}x{rect['height']}"
    return _ppm(subprocess.run(["grim", "-t", "ppm", "-g", geometry_text, "-"],
                               capture_output=True, timeout=TIMEOUT).stdout)


class _LineClient:
    """A small input client of tests/wayland: one command a line, each answered once the
    compositor has handled it."""

    def __init__(self, args, first_answer=None):
        self.process = start(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if first_answer and self.process.stdout.readline().strip() != first_answer:
            fail(f"{os.path.basename(args[0])} did not start")

    def send(self, *commands):
        for command in commands:
            self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        for _ in commands:
            if self.process.stdout.readline().strip() != "ok":
                fail(f"{os.path.basename(self.process.args[0])} failed at {commands}")


class WaylandPointer(_LineClient):
    """The compositor's virtual pointer (tests/wayland/virtual_pointer)."""

    def __init__(self, binary):
        super().__init__([binary, str(SWAY_OUTPUT[0]), str(SWAY_OUTPUT[1])])

    def move(self, x, y):
        self.send(f"move {x} {y}")

    def click(self, x, y, button=1):
        self.send(f"move {x} {y}", f"down {button}", f"up {button}")

    tap = click

    def drag(self, start_point, end_point, button):
        (x0, y0), (x1, y1) = start_point, end_point
        steps = max(abs(x1 - x0), abs(y1 - y0)) // 7 + 1
        self.send(f"move {x0} {y0}", f"down {button}",
                  *[f"move {x0 + (x1 - x0) * k // steps} {y0 + (y1 - y0) * k // steps}"
                    for k in range(1, steps + 1)],
                  f"up {button}")


# Every character a Wayland test types: printable ASCII (the paths it types) and the
# accelerator letters.
TYPED_CHARACTERS = "".join(chr(c) for c in range(0x20, 0x7F)) + "счшл"


class WaylandKeyboard(_LineClient):
    """The compositor's virtual keyboard (tests/wayland/virtual_keyboard), with one keymap that
    holds every character typed, handed over before the program starts and never changed: a
    program that reads its keys late reads them under the keymap they were sent with."""

    def __init__(self, binary):
        super().__init__([binary, TYPED_CHARACTERS], first_answer="ready")

    def key(self, name):
        self.send(f"key {name}")

    def type_text(self, text):
        self.send(f"type {text}")


# ---- the board, as the program computes it ----

def visible(c, r):
    return 0 <= c < COLUMNS and 0 <= r < ROWS and not (c % 2 == 1 and r == 0)


def step(cells, rules):
    """One generation on a board held as a set of live (column, row) cells (no hidden cells)."""
    def live(c, r):
        return (c, r) in cells

    new = set()
    for c in range(COLUMNS):
        for r in range(ROWS):
            if not visible(c, r):
                continue
            if c % 2 == 0:
                around = [(c, r - 1), (c, r + 1), (c - 1, r), (c - 1, r + 1), (c + 1, r),
                          (c + 1, r + 1)]
            else:
                around = [(c, r - 1), (c, r + 1), (c - 1, r - 1), (c - 1, r), (c + 1, r - 1),
                          (c + 1, r)]
            n = sum(1 for (a, b) in around if a >= 0 and b >= 0 and live(a, b))
            state = live(c, r)
            if rules[n] == DEATH:
                state = False
            elif rules[n] == BIRTH:
                state = True
            if state:
                new.add((c, r))
    return new


def position_bytes(delay, rules, cells):
    text = f"{delay}\r\n" + "".join(f"{rule} " for rule in rules)
    text += "".join("1 " if (c, r) in cells else "0 " for c in range(COLUMNS) for r in range(ROWS))
    return text.encode("ascii")


# ---- the main window ----

class Board:
    """The main window's cells on the screen, whatever shows it. A subclass gives origin() (the
    client area's top left on the screen), shot() (the window's pixels, menu bar included, as
    (width, rgb bytes)), self.pointer and self.menu_height; and for run_scenario, with input as
    its compositor takes it:

    - shortcut(command): the key of "clear" (Alt+ч) or "start" (Alt+С, which also stops a run),
      once the window has the keyboard;
    - file_dialog(command, path, done): "save" (Ctrl+S) or "open" (Ctrl+O), path typed into the
      dialog and accepted; returns once done() holds and the dialog has gone;
    - open_selector(neighbours), open_file_menu(): a click that opens the popup, and what stands
      for it once it shows; popup_gone(popup) waits until it has gone, where the compositor can
      tell (the screen is compared afterwards in any case)."""

    def error_shown(self):
        return False

    def popup_gone(self, popup):
        pass

    def client_rows(self):
        """The client area's rows of pixels, with the selectors and the step button blanked out:
        one of the selectors may keep the focus after its list closed, and the step button's
        focus ring goes with it; the rows between the selectors, which an open list covers, are
        kept."""
        width, data = self.shot()
        height = len(data) // (width * 3)
        rows = [data[y * width * 3:(y + 1) * width * 3] for y in range(self.menu_height, height)]

        def blank(left, top, w, h):
            for y in range(top, top + h):
                rows[y] = rows[y][:left * 3] + bytes(3 * w) + rows[y][(left + w) * 3:]
        for neighbours in range(7):
            blank(RULES_LEFT + BOX_LEFT, BOX_TOP + BOX_STEP * neighbours, BOX_WIDTH, BOX_HEIGHT)
        blank(*STEP_BUTTON)
        return rows

    def client_point(self, x, y):
        ox, oy = self.origin()
        return ox + x, oy + y

    def cell_point(self, c, r):
        return self.client_point(*cell_centre(c, r))

    def click_cell(self, c, r, button=1):
        self.pointer.click(*self.cell_point(c, r), button)

    def drag_cells(self, start, end, button):
        """Presses on one cell, moves in small steps to the other and releases there."""
        self.pointer.drag(self.cell_point(*start), self.cell_point(*end), button)

    def colour_at(self, shot, x, y):
        """The colour of a point of the client area in a shot."""
        width, pixels = shot
        i = ((self.menu_height + y) * width + x) * 3
        return tuple(pixels[i:i + 3])

    def cell_colours(self, shot=None):
        shot = shot or self.shot()
        return {(c, r): self.colour_at(shot, *cell_centre(c, r))
                for c in range(COLUMNS) for r in range(ROWS) if visible(c, r)}

    def shown_board(self, dead, shot=None):
        """The live cells on the screen; None while a cell centre is neither colour."""
        live = set()
        for cell, colour in self.cell_colours(shot).items():
            if colour == GREEN:
                live.add(cell)
            elif colour != dead:
                return None
        return live

    def wait_board(self, expected, dead, what, timeout=TIMEOUT):
        """Waits until the screen shows a board that is expected (a set, or a test of one)."""
        test = expected if callable(expected) else (lambda shown: shown == expected)
        deadline = time.monotonic() + timeout
        while True:
            shown = self.shown_board(dead)
            if shown is not None and test(shown):
                return shown
            if self.error_shown():
                fail(f"an error box came while waiting for {what}")
            if time.monotonic() > deadline:
                break
            time.sleep(0.1)
        if callable(expected):
            fail(f"the screen does not show {what}: it shows {sorted(shown or set())}")
        fail(f"the screen does not show {what}: missing {sorted(expected - (shown or set()))}, "
             f"extra {sorted((shown or set()) - expected)}")

    def dead_colour(self):
        """The colour of every cell on the empty board at start, once the field is painted: its
        frame's corner and a cell's outline black, every cell centre of one colour that is
        neither black nor green. (Before the window's first picture a compositor shows its own
        background there, all of one colour too.)"""
        def painted():
            shot = self.shot()
            frame = (self.colour_at(shot, FIELD_LEFT, FIELD_TOP),
                     self.colour_at(shot, FIELD_LEFT + 2, FIELD_TOP + 12))  # cell (0, 0)
            colours = set(self.cell_colours(shot).values())
            if frame == ((0, 0, 0), (0, 0, 0)) and len(colours) == 1 and colours.isdisjoint(
                    {(0, 0, 0), GREEN}):
                return colours.pop()
            return None
        return wait_for(painted, "the field showing the empty board at start", every=0.1)


class MainWindow(Board):
    """The main window on X."""

    def __init__(self, window, x=None):
        self.window = window
        self.x = x or XConnection()
        self.pointer = XPointer(lambda: self.x.settle(window))
        _, _, w, h = geometry(window)
        self.menu_height = h - CLIENT_HEIGHT
        if w != CLIENT_WIDTH or not 8 <= self.menu_height <= 80:
            fail(f"unexpected main window size {w}x{h}")

    def origin(self):
        wx, wy, _, _ = geometry(self.window)
        return wx, wy + self.menu_height

    def shot(self):
        width, _, pixels = screenshot(self.window)
        return width, pixels

    def error_shown(self):
        return bool(visible_windows("^Error$"))

    def activate(self):
        """A click on an empty spot of the client area: the window becomes active and the
        pointer rests over it.

        Qt gives the window the input focus when it handles the click; the focus is waited for,
        so that no key comes before the window is active."""
        self.pointer.tap(*self.client_point(*EMPTY_SPOT))
        wait_focus(self.window, "the main window")

    def key(self, *names):
        self.activate()
        keys(*names)

    def open_selector(self, neighbours):
        """Clicks the arrow of a rule selector; its list, a window of its own, is waited for."""
        before = set(visible_windows(".*"))
        self.pointer.tap(*self.client_point(*selector_arrow(neighbours)))
        return wait_new_window(before)

    def open_file_menu(self):
        before = set(visible_windows(".*"))
        self.pointer.tap(*self.client_point(FILE_MENU, -self.menu_height // 2))
        return wait_new_window(before)

    def choose_rule(self, neighbours, index):
        """Opens the selector for that count and clicks the item in its list, whose three items
        share its height."""
        popup = self.open_selector(neighbours)
        x, y, w, h = geometry(popup)
        self.pointer.tap(x + w // 2, y + h * (2 * index + 1) // 6)
        wait_gone(popup)

    def click_scroll_right(self):
        self.pointer.tap(*self.client_point(*SCROLL_RIGHT_ARROW))

    SHORTCUTS = {"clear": "alt+Cyrillic_che", "start": "alt+Cyrillic_es", "save": "ctrl+s",
                 "open": "ctrl+o", "step": "alt+Cyrillic_sha", "random": "alt+Cyrillic_el",
                 "undo": "ctrl+z", "redo": "ctrl+shift+z", "redo again": "ctrl+y"}

    def shortcut(self, command):
        self.key(self.SHORTCUTS[command])

    def file_dialog(self, command, path, done):
        title = SAVE_TITLE if command == "save" else OPEN_TITLE
        file_dialog(self, self.SHORTCUTS[command], f"^{title}$", path)
        wait_for(done, f"what the {title!r} dialog does with {path}")

    def popup_gone(self, popup):
        wait_gone(popup)


class SwayMainWindow(Board):
    """The main window on sway: where it is and whether it has the keyboard come from sway's
    tree."""

    def __init__(self, pointer, keyboard):
        self.pointer = pointer
        self.keyboard = keyboard
        rect = sway_window(MAIN_TITLE[1:])["rect"]
        self.menu_height = rect["height"] - CLIENT_HEIGHT
        if rect["width"] != CLIENT_WIDTH or not 8 <= self.menu_height <= 80:
            fail(f"unexpected main window size {rect['width']}x{rect['height']}")

    def rect(self):
        return sway_window(MAIN_TITLE[1:], focused=False)["rect"]

    def origin(self):
        rect = self.rect()
        return rect["x"], rect["y"] + self.menu_height

    def pointer_away(self):
        self.pointer.move(SWAY_OUTPUT[0] - 1, SWAY_OUTPUT[1] - 1)

    def shot(self):
        # sway draws the pointer into the output's pixels: it rests off the window meanwhile.
        self.pointer_away()
        width, _, pixels = grim(self.rect())
        return width, pixels

    def key(self, name):
        """A key once sway says the main window has the keyboard."""
        sway_window(MAIN_TITLE[1:])
        self.keyboard.key(name)

    SHORTCUTS = {"clear": "alt+ч", "start": "alt+с", "save": "ctrl+s", "open": "ctrl+o",
                 "step": "alt+ш", "random": "alt+л", "undo": "ctrl+z", "redo": "ctrl+shift+z",
                 "redo again": "ctrl+y"}

    def shortcut(self, command):
        self.key(self.SHORTCUTS[command])

    def open_popup(self, point):
        """A click that opens a popup, which is not in sway's tree: it is waited for on the
        screen."""
        before = self.client_rows()
        self.pointer.click(*self.client_point(*point))
        wait_for(lambda: self.client_rows() != before, "the popup on the screen")

    def open_selector(self, neighbours):
        self.open_popup(selector_arrow(neighbours))

    def open_file_menu(self):
        self.open_popup((FILE_MENU, -self.menu_height // 2))

    def file_dialog(self, command, path, done):
        """Opens a file dialog with its shortcut, types the full path once the dialog has the
        keyboard, and accepts it (see e2elib.file_dialog). The completer's list, which is not in
        sway's tree, shows on the screen over the row of the file type, below the name; a click
        on the name field closes it. Typing the path over itself once left Qt's Open dialog with
        the shown folder chosen and "Открыть" greyed out (Qt 6.8); platform/filedialog.cpp keeps
        the list's choice to the typed name, and the widget test
        FileCommands.APathTypedKeyByKeyIsTheFileTheDialogTakes types the same way."""
        title = SAVE_TITLE if command == "save" else OPEN_TITLE
        self.key(self.SHORTCUTS[command])
        rect = sway_window(title)["rect"]
        file_type_row = {"x": rect["x"] + rect["width"] // 5,
                         "y": rect["y"] + rect["height"] - 30,
                         "width": rect["width"] * 2 // 5, "height": 10}

        def shot():
            return dialog_shot(sway_region, rect["x"], rect["y"], rect["width"], rect["height"],
                               SWAY_OUTPUT[1])
        held_still(shot, f"the {title} dialog drawn")
        before = grim(file_type_row)
        for _ in range(2):
            self.keyboard.key("ctrl+a")
            self.keyboard.type_text(path)
            held_still(shot, f"the {title} dialog holding still")
        self.pointer.tap(*dialog_name_field(rect["x"], rect["y"], rect["width"],
                                            rect["height"]))
        self.pointer_away()  # sway draws the pointer into the screenshots
        wait_for(lambda: grim(file_type_row) == before, "the completer's list closing")
        self.keyboard.key("Return")
        sway_gone(title)
        wait_for(done, f"what the {title!r} dialog does with {path}")


# A name typed into a file dialog: its name field's completer reads each folder of the path in
# the background and, when a folder's reading ends while the typed name matches nothing, opens
# its list (seen under load: the list of "/" over a whole typed path); and a name that matches a
# file opens the list at once. While the list is open, Enter does not reach the name field (Qt
# 6.4 closes the list with it, Qt 6.8 on Wayland not even that), and Tab may take the focus away
# (Qt 6.8); only Enter in the name field accepts the name, as the dialog's default button can be
# disabled for a typed path that exists (Qt 6.8). So the name is typed once for the folders to
# be read, until the screen holds still, and then typed again over it, when every folder is
# known; then a click on the name field closes the list if it is open and leaves the focus in
# the field either way, and Enter follows.
HOLD_STILL = 0.5  # seconds the screen must not change for the folders to count as read


def held_still(shot, what):
    """Waits until two shots HOLD_STILL apart are the same."""
    last = [shot()]

    def same():
        time.sleep(HOLD_STILL)
        now = shot()
        agreed = now == last[0]
        last[0] = now
        return agreed
    wait_for(same, what, every=0)


def dialog_name_field(x, y, width, height):
    """A point of a file dialog's name field, from the dialog's place and size (Qt's own layout:
    the field is 53 px above the dialog's bottom)."""
    return x + width // 2, y + height - 53


def dialog_shot(grab, x, y, width, height, screen_height):
    """A file dialog and what lies below it, where the completer's list may reach, from
    grab(x, y, width, height) giving (width, height, rgb bytes); without the rows of the name
    field, where the text cursor blinks."""
    below = min(height + 200, screen_height - y)
    shot_width, _, pixels = grab(x, y, width, below)
    row = shot_width * 3
    top, bottom = height - 66, height - 42  # the name field's rows
    return pixels[:top * row] + pixels[bottom * row:below * row]


def x_region(x, y, width, height):
    return _ppm(subprocess.run(["import", "-window", "root", "-crop",
                                f"{width}x{height}+{x}+{y}", "-depth", "8", "ppm:-"],
                               capture_output=True, timeout=TIMEOUT).stdout)


def sway_region(x, y, width, height):
    return grim({"x": x, "y": y, "width": width, "height": height})


def file_dialog(form, shortcut, title, path):
    """Opens a file dialog with its shortcut, types the full path and accepts it."""
    form.key(shortcut)
    dialog = wait_window(title)
    pointer_over(dialog)
    wait_focus(dialog, f"the {title} dialog")
    before = set(visible_windows(".*"))
    x, y, width, height = geometry(dialog)
    screen_height = int(xdo_ok("getdisplaygeometry").split()[1])
    for _ in range(2):
        keys("ctrl+a")
        type_text(path)
        held_still(lambda: dialog_shot(x_region, x, y, width, height, screen_height),
                   f"the {title} dialog holding still")
    xdo_ok("mousemove", *dialog_name_field(x, y, width, height), "click", 1)
    for completer_list in set(visible_windows(".*")) - before:
        wait_gone(completer_list)
    keys("Return")
    wait_gone(dialog)


def written(path, size):
    """Whether the file is there with that size."""
    return lambda: os.path.exists(path) and os.path.getsize(path) == size


def wait_file(path, size):
    wait_for(written(path, size), f"{path} written with {size} bytes")


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


# ---- the scenario every compositor's test plays ----

def popup_closed_by(form, open_popup, close):
    """Opens a popup, closes it with a click or a drag on the field and waits until the window
    shows what it showed before: the popup gone, the board as it was (see Board.client_rows)."""
    before = form.client_rows()
    popup = open_popup()
    close()
    form.popup_gone(popup)
    deadline = time.monotonic() + TIMEOUT
    while (after := form.client_rows()) != before:
        if time.monotonic() > deadline:
            rows = [y for y, (a, b) in enumerate(zip(after, before)) if a != b]
            columns = [x for y in rows for x in range(len(after[y]) // 3)
                       if after[y][x * 3:x * 3 + 3] != before[y][x * 3:x * 3 + 3]]
            fail(f"the popup gone and the board unchanged: not within {TIMEOUT:.0f} s (client "
                 f"rows {rows[0]}..{rows[-1]}, columns {min(columns)}..{max(columns)} differ)")
        time.sleep(0.05)


def run_scenario(form, work, dead):
    """What the main window does on every compositor, with the input and screenshots of form's
    (see Board): cells set by clicks across the board, its corners too, a left drag and a right
    drag; a click, a right click and a drag that close a menu or a selector's list edit nothing,
    and the next click edits; Ctrl+S with a path typed without its extension, the board cleared
    with Alt+ч, Ctrl+O, and the same bytes saved again; Alt+С starts a run, whose generations
    show on the screen, and stops it again, and the board it stopped on is the one saved.

    The names saved are chosen so that none typed is the start of another: the dialog's
    completion list comes and goes as the typed text matches names, and on GNOME a key that comes
    meanwhile is lost. Returns the board the run stopped on."""
    # Lone cells, a left drag down one column, a right click that kills one of its cells, a
    # right drag that kills two more, a right click on a dead cell that changes nothing; and
    # four cells that keep changing in a run.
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
    popup_closed_by(form, lambda: form.open_selector(1), lambda: form.click_cell(30, 20))
    popup_closed_by(form, form.open_file_menu, lambda: form.click_cell(20, 10, 3))
    popup_closed_by(form, lambda: form.open_selector(2),
                    lambda: form.drag_cells((32, 3), (32, 6), 1))
    popup_closed_by(form, form.open_file_menu, lambda: form.drag_cells((10, 3), (10, 4), 3))
    form.wait_board(board, dead, "the board untouched by the clicks that closed popups")
    form.click_cell(30, 20)
    board.add((30, 20))
    form.wait_board(board, dead, "the cell of the click after the popups")

    # Ctrl+S with the path typed without its extension: the program adds ".lif".
    saved = os.path.join(work, "board.lif")
    expected = position_bytes(DEFAULT_DELAY, DEFAULT_RULES, board)
    form.file_dialog("save", os.path.join(work, "board"), written(saved, len(expected)))
    if read(saved) != expected:
        fail(f"saved bytes differ from the position expected:\n{read(saved)[:200]!r}")
    log(f"saved {len(expected)} bytes as expected")

    # Alt+ч clears the board; Ctrl+O brings it back; saved again, it gives the same bytes.
    form.shortcut("clear")
    form.wait_board(set(), dead, "the cleared board")
    form.file_dialog("open", saved, lambda: form.shown_board(dead) == board)
    log("opened the saved position")
    copy = os.path.join(work, "copy.lif")
    form.file_dialog("save", copy, written(copy, len(expected)))
    if read(copy) != read(saved):
        fail("the opened position saves differently")
    log("saved it again with the same bytes")

    # Alt+С starts a run: the screen shows later generations. Alt+С again stops it; the save,
    # which a run keeps disabled, opens only then, so the dialog's opening is the stop, and
    # what it saves is the board the run stopped on: a generation of the run, the one the
    # screen shows.
    generations = [board]
    for _ in range(200):
        generations.append(step(generations[-1], DEFAULT_RULES))
    later = [frozenset(g) for g in generations[2:]]
    form.shortcut("start")
    form.wait_board(lambda shown: frozenset(shown) in later, dead, "a generation of the run")
    form.shortcut("start")
    last = os.path.join(work, "last.lif")
    form.file_dialog("save", last, written(last, len(expected)))
    stopped = next((g for g in later
                    if position_bytes(DEFAULT_DELAY, DEFAULT_RULES, g) == read(last)), None)
    if stopped is None:
        fail("the run did not stop on a generation of its own")
    form.wait_board(set(stopped), dead, "the board the run stopped on, as it was saved")
    log("the run stopped on a generation of its own, the one saved")
    return set(stopped)


# ---- the program at a device pixel ratio, on X ----

def device(value):
    """A logical length or place at a ratio in device pixels, rounded as Qt rounds it: Qt scales
    a window's size to the screen with QSize * qreal, which is qRound, halves away from zero (up,
    for sizes); Python's round() would take a half to the even neighbour."""
    return math.floor(value + 0.5)


def start_at_ratio(binary, env, ratio, work, what):
    """Starts the program with env (which sets the ratio) and measures its main window: returns
    (process, window, the menu bar's height in logical pixels) once the window is on the screen
    with the client area's width at that ratio."""
    app = start([binary], env=env, cwd=work)
    window = wait_window(MAIN_TITLE)
    _, _, width, height = geometry(window)
    r = float(ratio)
    if width != device(CLIENT_WIDTH * r):
        fail(f"{what}: the main window is {width} px wide, not {CLIENT_WIDTH} x {ratio}")
    menu = device(height / r) - CLIENT_HEIGHT
    if not 8 <= menu <= 80:
        fail(f"{what}: the main window is {width} x {height}")
    return app, window, menu


def ratio_point(window, ratio, menu, x, y):
    """A logical point of the main window's client area at that ratio, on the screen."""
    wx, wy, _, _ = geometry(window)
    return wx + device(x * ratio), wy + device((menu + y) * ratio)


def open_help_at_ratio(window, ratio, menu):
    """"&Справка" / "&Помощь" with the mouse: the first menu, then Right past "&Правка" to the
    third, and Return."""
    before = set(visible_windows(".*"))
    xdo_ok("mousemove", *ratio_point(window, ratio, menu, FILE_MENU, -menu / 2), "click", 1)
    shown = wait_new_window(before)
    for _ in ("&Правка", "&Справка"):
        keys("Right")
        wait_gone(shown)
        shown = wait_new_window(before)
    keys("Return")
    return wait_window(HELP_TITLE)


def run_test(test, usage):
    """Runs test with the command line's arguments, which usage names, and then ends every
    process it started and removes its folders, also when it fails or is told to stop. On an X
    server the keys are bound first, before any program starts."""
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    if len(sys.argv) != len(usage.split()) + 1:
        fail(f"usage: {os.path.basename(sys.argv[0])} {usage}")
    try:
        if os.environ.get("DISPLAY") and not on_sway():
            bind_keys()
        test(*sys.argv[1:])
    finally:
        clean_up()
        for folder in work_folders:
            shutil.rmtree(folder, ignore_errors=True)

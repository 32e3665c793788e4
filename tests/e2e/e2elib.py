#!/usr/bin/env python3
"""What the end-to-end tests share: the board's numbers and layout, the program's own step and
file bytes computed plainly, starting and ending processes, X input through xdotool, waiting for
windows and the focus, screenshots, and the main window's cells and controls on the screen.

No test runs from here; each test imports it. Only the standard library is used.
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

EVEN_COLUMNS = 20
COLUMNS = 2 * EVEN_COLUMNS - 1
ROWS = 27
CLIENT_HEIGHT = 554  # the main window's client area, below the menu bar
FIELD_LEFT = 8  # the field's place in the client area
GREEN = (0, 128, 0)
DEFAULT_RULES = [1, 1, 0, 2, 2, 1, 1]
KEEP, DEATH, BIRTH = 0, 1, 2

MAIN_TITLE = "^Гексагональная игра"
# The test that runs, in its messages: this one or another that uses its helpers.
NAME = os.path.splitext(os.path.basename(sys.argv[0]))[0]
TIMEOUT = 10.0

started = []  # processes to end, newest last
work_folders = []


def fail(message):
    """Ends the run; first lists the windows on the screen and, when HEXLIFE_E2E_SHOT names a
    file, saves a screenshot of the whole screen there."""
    if os.environ.get("DISPLAY"):
        try:
            for window in visible_windows(".*"):
                _, name = xdo("getwindowname", window)
                print(f"{NAME}: window {window} {name.strip()!r} {geometry(window)}",
                      file=sys.stderr)
            if os.environ.get("HEXLIFE_E2E_SHOT"):
                subprocess.run(["import", "-window", "root", os.environ["HEXLIFE_E2E_SHOT"]],
                               timeout=TIMEOUT)
        except Exception:  # the report of a failure must not hide it
            pass
    print(f"{NAME}: FAIL: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def log(message):
    print(f"{NAME}: {message}", flush=True)


# ---- processes ----

def end_with_parent():
    # PR_SET_PDEATHSIG: the child gets SIGKILL when this driver dies, even by SIGKILL.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


def start(args, **kw):
    process = subprocess.Popen(args, stdin=subprocess.DEVNULL, preexec_fn=end_with_parent, **kw)
    started.append(process)
    return process


def clean_up():
    for process in reversed(started):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def on_signal(number, _frame):
    clean_up()
    sys.exit(128 + number)


# ---- X ----

# The two accelerator letters: "По&шагово" and "О&чистить".
CYRILLIC_KEYS = [(0x6DB, 0x6FB), (0x6DE, 0x6FE)]  # Cyrillic_sha, Cyrillic_che (lower, upper)


def bind_cyrillic_keys(display):
    """Gives the accelerator letters keys of their own in the server's keymap.

    xdotool can press a letter the keymap lacks (Xvfb's has no Cyrillic) by binding it to a
    spare key for that one press and unbinding it right after; Qt may read the keymap again only
    after the unbinding and then sees a key without a letter (about one press in ten here).
    Bound once, before the program starts, the letters are plain keys for both. The server runs
    with -noreset, or it would drop the binding when this connection closes."""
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
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        fail("cannot connect to " + display)
    low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(connection, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1
    syms = x11.XGetKeyboardMapping(connection, low.value, count, ctypes.byref(per))
    # Keys without any symbol, from the top: the lowest key codes are not real keys to XKB.
    free = [low.value + k for k in reversed(range(count))
            if low.value + k > 100 and all(syms[k * per.value + j] == 0 for j in range(per.value))]
    x11.XFree(syms)
    if len(free) < len(CYRILLIC_KEYS):
        fail("no spare keys in the keymap")
    for code, pair in zip(free, CYRILLIC_KEYS):
        x11.XChangeKeyboardMapping(connection, code, 2, (ctypes.c_ulong * 2)(*pair), 1)
    x11.XSync(connection, 0)
    x11.XCloseDisplay(connection)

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
    code, out = xdo("search", "--onlyvisible", "--name", name)
    return [int(w) for w in out.split()] if code == 0 else []


def wait_window(name, timeout=TIMEOUT):
    """The first visible window whose title matches, waited for with xdotool's own polling."""
    try:
        code, out = xdo("search", "--sync", "--onlyvisible", "--name", name, timeout=timeout)
    except subprocess.TimeoutExpired:
        code, out = 1, ""
    if code != 0 or not out.split():
        fail(f"no window named {name!r} within {timeout} s")
    return int(out.split()[0])


def wait_new_window(before, timeout=TIMEOUT):
    """A window that was not on the screen before (a popup has no title to look for)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        new = [w for w in visible_windows(".*") if w not in before]
        if new:
            return new[0]
        time.sleep(0.05)
    fail("no new window came")


def wait_gone(window, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if window not in visible_windows(".*"):
            return
        time.sleep(0.05)
    fail(f"window {window} did not close")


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


def screenshot(window):
    """The window's pixels as (width, height, rgb bytes), from ImageMagick's import as PPM."""
    data = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], capture_output=True,
                          timeout=TIMEOUT).stdout
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        fail("unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    if len(pixels) < width * height * 3:
        fail("short screenshot")
    return width, height, pixels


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

class MainWindow:
    def __init__(self, window):
        self.window = window
        x, y, w, h = geometry(window)
        self.menu_height = h - CLIENT_HEIGHT
        if w != 792 or not 8 <= self.menu_height <= 80:
            fail(f"unexpected main window size {w}x{h}")
        self.field = (x + FIELD_LEFT, y + self.menu_height)

    def client_point(self, x, y):
        wx, wy, _, _ = geometry(self.window)
        return wx + x, wy + self.menu_height + y

    @staticmethod
    def centre(c, r):
        # In the field's own pixels: the middle of an even cell, and 10 px higher in odd columns.
        return 15 * c + 12, 20 * r + (12 if c % 2 == 0 else 2)

    def cell_point(self, c, r):
        fx, fy = self.centre(c, r)
        return self.field[0] + fx, self.field[1] + fy

    def click_cell(self, c, r, button):
        xdo_ok("mousemove", *self.cell_point(c, r))
        xdo_ok("click", button)

    def drag_cells(self, start, end, button):
        """Presses on one cell, moves in small steps to the other and releases there."""
        x0, y0 = self.cell_point(*start)
        x1, y1 = self.cell_point(*end)
        xdo_ok("mousemove", x0, y0)
        xdo_ok("mousedown", button)
        steps = max(abs(x1 - x0), abs(y1 - y0)) // 7 + 1
        for k in range(1, steps + 1):
            xdo_ok("mousemove", x0 + (x1 - x0) * k // steps, y0 + (y1 - y0) * k // steps)
        xdo_ok("mouseup", button)

    def activate(self):
        """A click on an empty spot of the client area (between the scroll bar and the
        generation label): the window becomes active and the pointer rests over it.

        Qt gives the window the input focus when it handles the click; the focus is waited for,
        so that no key comes before the window is active."""
        xdo_ok("mousemove", *self.client_point(700, 480))
        xdo_ok("click", 1)
        wait_focus(self.window, "the main window")

    def key(self, keys):
        self.activate()
        xdo_ok("key", keys)

    def choose_rule(self, neighbours, index):
        """Opens the selector for that count by its arrow and clicks the item in the popup,
        whose three items share its height."""
        before = set(visible_windows(".*"))
        xdo_ok("mousemove", *self.client_point(624 + 56 + 73 - 8, 24 + 24 * neighbours + 10))
        xdo_ok("click", 1)
        popup = wait_new_window(before)
        x, y, w, h = geometry(popup)
        xdo_ok("mousemove", x + w // 2, y + h * (2 * index + 1) // 6)
        xdo_ok("click", 1)
        wait_gone(popup)

    def shown_board(self, dead_colour):
        """The live cells on the screen; fails on a cell centre that is neither colour."""
        width, _, pixels = screenshot(self.window)
        live = set()
        for c in range(COLUMNS):
            for r in range(ROWS):
                if not visible(c, r):
                    continue
                fx, fy = self.centre(c, r)
                x, y = FIELD_LEFT + fx, self.menu_height + fy
                i = (y * width + x) * 3
                colour = tuple(pixels[i:i + 3])
                if colour == GREEN:
                    live.add((c, r))
                elif colour != dead_colour:
                    return None
        return live

    def wait_board(self, expected, dead_colour, what):
        deadline = time.monotonic() + TIMEOUT
        shown = None
        while time.monotonic() < deadline:
            shown = self.shown_board(dead_colour)
            if shown == expected:
                return
            if visible_windows("^Error$"):
                fail(f"an error box came while waiting for {what}")
            time.sleep(0.1)
        fail(f"the screen does not show {what}: missing {sorted(expected - (shown or set()))}, "
             f"extra {sorted((shown or set()) - expected)}")

    def dead_colour(self):
        """The colour of every cell on the empty board at start, once the field is painted."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            width, _, pixels = screenshot(self.window)
            colours = set()
            for c in range(COLUMNS):
                for r in range(ROWS):
                    if visible(c, r):
                        fx, fy = self.centre(c, r)
                        i = ((self.menu_height + fy) * width + FIELD_LEFT + fx) * 3
                        colours.add(tuple(pixels[i:i + 3]))
            if len(colours) == 1 and colours != {(0, 0, 0)} and colours != {GREEN}:
                return colours.pop()
            time.sleep(0.1)
        fail("the field does not show the empty board at start")


def file_dialog(form, shortcut, title, path):
    """Opens a file dialog with its shortcut, types the full path and presses Enter."""
    form.key(shortcut)
    dialog = wait_window(title)
    pointer_over(dialog)
    wait_focus(dialog, f"the {title} dialog")
    xdo_ok("type", "--delay", "5", path)
    xdo_ok("key", "Return")
    wait_gone(dialog)


def wait_file(path, size):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if os.path.exists(path) and os.path.getsize(path) == size:
            return
        time.sleep(0.05)
    fail(f"{path} was not written")


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


def run_test(test, usage):
    """Runs test with the command line's arguments, which usage names, and then ends every
    process it started and removes its folders, also when it fails or is told to stop."""
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    if len(sys.argv) != len(usage.split()) + 1:
        fail(f"usage: scripts/xvfb {os.path.basename(sys.argv[0])} {usage}")
    try:
        test(*sys.argv[1:])
    finally:
        clean_up()
        for folder in work_folders:
            shutil.rmtree(folder, ignore_errors=True)

#!/usr/bin/env python3
"""A bounded monkey test: random real input to the real program on an X server.

Starts the hexlife binary given as the only argument on the X server in DISPLAY (ctest runs this
under scripts/xvfb, a server of its own) and for about 60 s (HEXLIFE_MONKEY_SECONDS) sends it random X input through
xdotool: clicks and drags with every button anywhere in the main window's client area, keys, the
buttons' accelerators, runs started and stopped, the file dialogs opened and cancelled. The
input comes from a seed that is printed first; HEXLIFE_MONKEY_SEED repeats a run.

It fails on any sanitizer report, when the program ends before it is told to, and when the main
window stops answering: every two seconds the window gets an X ping (_NET_WM_PING), which Qt
answers from its event loop, so a program that hangs or spins stops answering. At the end the
window is closed as a user would close it, and the program must end cleanly.

The menu bar is left alone ("&Выход" would end the program), and inside the file dialogs only
Escape is pressed: the program's home and working folder is a temporary one, and nothing is
written anywhere else.
"""

import ctypes
import ctypes.util
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import e2elib as e2e
from e2elib import MainWindow, geometry, visible_windows, xdo

SECONDS = float(os.environ.get("HEXLIFE_MONKEY_SECONDS", "60"))
PING_EVERY = 2.0
ANSWER_WITHIN = 15.0  # generous: a sanitizer build on a busy 2-core machine

# The accelerators of "&Старт"/"&Стоп", "По&шагово", "О&чистить" and "С&лучайно".
ACCELERATOR_KEYS = [(0x6D3, 0x6F3), (0x6DB, 0x6FB), (0x6DE, 0x6FE), (0x6CC, 0x6EC)]
ACCELERATORS = ["alt+Cyrillic_es", "alt+Cyrillic_sha", "alt+Cyrillic_che", "alt+Cyrillic_el"]
KEYS = ["Tab", "shift+Tab", "space", "Return", "Escape", "Up", "Down", "Left", "Right", "Home",
        "End", "Prior", "Next", "BackSpace", "Delete", "a", "z", "1", "7", "0", "minus", "plus",
        "ctrl+a", "ctrl+z", "shift+Up", "ctrl+Right"]
SANITIZER_MARKS = [b"AddressSanitizer", b"UndefinedBehaviorSanitizer", b"LeakSanitizer",
                   b"runtime error:"]

CLIENT_WIDTH = 792 - 8  # the client area, less a margin at the right edge

started = []


def log(message):
    print("monkey: " + message, flush=True)


def fail(message):
    print("monkey: FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


# ---- X: pings and closing windows ----

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17


class X:
    """A connection of our own to the server, for what xdotool does not do."""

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
                                   ctypes.POINTER(XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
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
        lib.XSelectInput(self.display, self.root, STRUCTURE_NOTIFY_MASK)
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
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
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
        event = XEvent()
        while True:
            while self.lib.XPending(self.display):
                self.lib.XNextEvent(self.display, ctypes.byref(event))
                message = event.xclient
                if (event.type == CLIENT_MESSAGE and message.message_type == self.protocols
                        and message.data[0] == self.ping_atom and message.data[1] == stamp):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([self.lib.XConnectionNumber(self.display)], [], [], min(left, 0.1))

    def close(self, window):
        """What a window manager sends when the user closes a window."""
        self.send_protocol(window, self.delete_atom, 0)


# ---- the program ----

class Program:
    def __init__(self, binary, work):
        self.log_path = os.path.join(work, "stderr.txt")
        self.log_file = open(self.log_path, "wb")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", HOME=work,
                   XDG_RUNTIME_DIR=work, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1")
        self.process = subprocess.Popen([binary], env=env, cwd=work, stdin=subprocess.DEVNULL,
                                        stdout=self.log_file, stderr=subprocess.STDOUT,
                                        preexec_fn=e2e.end_with_parent)
        started.append(self.process)

    def output(self):
        self.log_file.flush()
        with open(self.log_path, "rb") as handle:
            return handle.read()

    def check(self, x, window):
        """Fails on a sanitizer report, an ended process or a window that does not answer."""
        out = self.output()
        if any(mark in out for mark in SANITIZER_MARKS):
            fail("sanitizer report:\n" + out.decode(errors="replace")[-6000:])
        if self.process.poll() is not None:
            fail(f"hexlife ended with {self.process.returncode}:\n"
                 + out.decode(errors="replace")[-3000:])
        if not x.answers(window, ANSWER_WITHIN):
            fail(f"the main window did not answer a ping within {ANSWER_WITHIN:.0f} s")


class Monkey:
    def __init__(self, rng, form, x):
        self.rng = rng
        self.form = form
        self.x = x
        self.counts = {}

    def count(self, what):
        self.counts[what] = self.counts.get(what, 0) + 1

    def client_point(self):
        return self.form.client_point(self.rng.randrange(CLIENT_WIDTH),
                                      self.rng.randrange(e2e.CLIENT_HEIGHT))

    def click(self):
        button = self.rng.choice([1, 1, 1, 3, 3, 2])
        xdo("mousemove", *self.client_point(),
            "click", "--repeat", self.rng.choice([1, 1, 1, 2]), button)
        self.count("clicks")

    def drag(self):
        """Press, a walk of small moves, release; all in one xdotool run."""
        button = self.rng.choice([1, 1, 3, 2])
        x0, y0 = self.client_point()
        chain = ["mousemove", x0, y0, "mousedown", button]
        for _ in range(self.rng.randrange(2, 12)):
            x0 = max(0, x0 + self.rng.randint(-40, 40))
            y0 = max(0, y0 + self.rng.randint(-40, 40))
            chain += ["mousemove", x0, y0]
        # Sometimes a second button joins in before the first is let go.
        if self.rng.random() < 0.2:
            chain += ["click", self.rng.choice([1, 2, 3])]
        xdo(*chain, "mouseup", button)
        self.count("drags")

    def keys(self):
        keys = [self.rng.choice(KEYS) for _ in range(self.rng.randrange(1, 6))]
        xdo("mousemove", *self.form.client_point(700, 480), "key", "--delay", "10", *keys)
        self.count("keys")

    def activate(self):
        """A click on an empty spot of the main window, which makes it active unless a modal
        window is open; the focus is waited for only for a moment."""
        xdo("mousemove", *self.form.client_point(700, 480), "click", 1)
        deadline = time.monotonic() + 1
        while (xdo("getwindowfocus")[1].strip() != str(self.form.window)
               and time.monotonic() < deadline):
            time.sleep(0.02)

    def accelerator(self):
        self.activate()
        xdo("key", self.rng.choice(ACCELERATORS))
        self.count("accelerators")

    def run_for_a_while(self):
        """Start, a moment of running, stop (Alt+С both times)."""
        self.activate()
        xdo("key", "alt+Cyrillic_es")
        time.sleep(self.rng.uniform(0.05, 1.0))
        self.activate()
        xdo("key", "alt+Cyrillic_es")
        self.count("runs started and stopped")

    def dialog(self):
        """Ctrl+S or Ctrl+O; the dialog that comes (none comes during a run) is cancelled."""
        shortcut, title = self.rng.choice([("ctrl+s", "^Сохранить как$"),
                                           ("ctrl+o", "^Открыть$")])
        self.tidy()
        self.activate()
        xdo("key", shortcut)
        # A file dialog's first opening reads folders and icons; on a busy machine, with the
        # sanitizers, it can take seconds.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            shown = visible_windows(title)
            if shown:
                time.sleep(self.rng.uniform(0, 0.5))
                self.cancel_file_dialogs()
                self.count("dialogs opened and cancelled")
                return
            time.sleep(0.05)
        self.count("dialog shortcuts during a run")

    def cancel_file_dialogs(self):
        """A file dialog is never left open: the random clicks, which land where the dialog
        covers the main window, could make a folder wherever it shows."""
        for window in visible_windows("^(Сохранить как|Открыть)$"):
            try:
                e2e.pointer_over(window)
            except RuntimeError:
                continue  # gone meanwhile
            if not e2e.wait_focus(window, "a file dialog", ANSWER_WITHIN, required=False):
                if window not in visible_windows(".*"):
                    continue  # gone meanwhile
                fail("a file dialog does not take the input focus")
            xdo("key", "Escape")
            deadline = time.monotonic() + ANSWER_WITHIN
            while window in visible_windows(".*"):
                if time.monotonic() > deadline:
                    fail("a file dialog does not close on Escape")
                time.sleep(0.05)

    def tidy(self):
        """Closes every window other than the main one: message boxes, dialogs, popups."""
        for window in visible_windows(".*"):
            if window == self.form.window:
                continue
            try:
                e2e.pointer_over(window)
            except RuntimeError:
                continue  # gone meanwhile
            # A popup takes no focus (it grabs the keyboard); a dialog or a box does, and is
            # waited for, so that Escape reaches it.
            e2e.wait_focus(window, "a window", 1, required=False)
            xdo("key", "Escape")
            deadline = time.monotonic() + 2
            while window in visible_windows(".*") and time.monotonic() < deadline:
                time.sleep(0.05)
            if window in visible_windows(".*"):
                self.x.close(window)
            self.count("windows closed")

    def act(self):
        actions = [(self.click, 40), (self.drag, 20), (self.keys, 15), (self.accelerator, 10),
                   (self.run_for_a_while, 5), (self.dialog, 5), (self.tidy, 5)]
        functions, weights = zip(*actions)
        self.cancel_file_dialogs()
        self.rng.choices(functions, weights)[0]()


def main(binary):
    signal.signal(signal.SIGTERM, lambda number, _frame: sys.exit(128 + number))
    seed = int(os.environ.get("HEXLIFE_MONKEY_SEED") or random.SystemRandom().randrange(2**32))
    log(f"seed {seed} (HEXLIFE_MONKEY_SEED={seed} repeats this run), {SECONDS:.0f} s")
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="hexlife-monkey-")
    try:
        e2e.CYRILLIC_KEYS = ACCELERATOR_KEYS
        e2e.bind_cyrillic_keys(os.environ.get("DISPLAY", ""))
        x = X()
        program = Program(binary, work)
        form = MainWindow(e2e.wait_window(e2e.MAIN_TITLE))
        if x.ping_atom not in x.window_protocols(form.window):
            fail("the main window does not take part in _NET_WM_PING")
        program.check(x, form.window)

        monkey = Monkey(rng, form, x)
        deadline = time.monotonic() + SECONDS
        next_check = time.monotonic() + PING_EVERY
        while time.monotonic() < deadline:
            monkey.act()
            if time.monotonic() >= next_check:
                program.check(x, form.window)
                next_check = time.monotonic() + PING_EVERY
        # The dialog shortcuts are few and random, and none opens a dialog during a run: on a
        # busy machine every one of them can come during one (seen). Until a dialog has been
        # opened, the run is switched over (Alt+С) between tries, so that one try finds it idle.
        for _ in range(4):
            if monkey.counts.get("dialogs opened and cancelled"):
                break
            monkey.dialog()
            if not monkey.counts.get("dialogs opened and cancelled"):
                monkey.tidy()
                monkey.activate()
                xdo("key", "alt+Cyrillic_es")
                monkey.count("runs switched over for a dialog")
        monkey.tidy()
        program.check(x, form.window)
        log(", ".join(f"{n} {what}" for what, n in sorted(monkey.counts.items())))
        if not monkey.counts.get("dialogs opened and cancelled"):
            fail("no file dialog was ever opened")

        # Closed as a user closes it: the program must end by itself, cleanly.
        x.close(form.window)
        try:
            status = program.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("hexlife did not end after its main window was closed")
        out = program.output()
        if any(mark in out for mark in SANITIZER_MARKS):
            fail("sanitizer report:\n" + out.decode(errors="replace")[-6000:])
        if status != 0:
            fail(f"hexlife ended with {status}:\n" + out.decode(errors="replace")[-3000:])
        log("passed")
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        fail("usage: monkey.py PATH_TO_HEXLIFE")
    main(os.path.abspath(sys.argv[1]))

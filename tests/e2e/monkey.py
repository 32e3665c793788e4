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

import os
import random
import subprocess
import tempfile
import time

import e2elib as e2e
from e2elib import (CLIENT_HEIGHT, CLIENT_WIDTH, EMPTY_SPOT, MainWindow, fail, log,
                    visible_windows, xdo)

SECONDS = float(os.environ.get("HEXLIFE_MONKEY_SECONDS", "60"))
PING_EVERY = 2.0
ANSWER_WITHIN = e2e.TIMEOUT
LONGEST_DELAY = 2.0  # the scroll bar's largest delay, in seconds

# The accelerators of "&Старт"/"&Стоп", "По&шагово", "О&чистить" and "С&лучайно".
START = "alt+Cyrillic_es"
ACCELERATORS = [START, "alt+Cyrillic_sha", "alt+Cyrillic_che", "alt+Cyrillic_el"]
KEYS = ["Tab", "shift+Tab", "space", "Return", "Escape", "Up", "Down", "Left", "Right", "Home",
        "End", "Prior", "Next", "BackSpace", "Delete", "a", "z", "1", "7", "0", "minus", "plus",
        "ctrl+a", "ctrl+z", "shift+Up", "ctrl+Right"]
DIALOGS = [("ctrl+s", "^Сохранить как$"), ("ctrl+o", "^Открыть$")]
SANITIZER_MARKS = [b"AddressSanitizer", b"UndefinedBehaviorSanitizer", b"LeakSanitizer",
                   b"runtime error:"]

MARGIN = 8  # random points keep off the client area's right edge


# ---- the program ----

class Program:
    def __init__(self, binary, work):
        self.log_path = os.path.join(work, "stderr.txt")
        self.log_file = open(self.log_path, "wb")
        env = e2e.program_env(work, "xcb", UBSAN_OPTIONS="print_stacktrace=1")
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
        self.process = e2e.start([binary], env=env, cwd=work, stdout=self.log_file,
                                 stderr=subprocess.STDOUT)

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
        return self.form.client_point(self.rng.randrange(CLIENT_WIDTH - MARGIN),
                                      self.rng.randrange(CLIENT_HEIGHT))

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
        xdo("mousemove", *self.form.client_point(*EMPTY_SPOT), "key", "--delay", "10", *keys)
        self.count("keys")

    def activate(self):
        """A click on an empty spot of the main window, which makes it active unless a modal
        window is open; the focus is waited for only for a moment."""
        xdo("mousemove", *self.form.client_point(*EMPTY_SPOT), "click", 1)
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
        xdo("key", START)
        time.sleep(self.rng.uniform(0.05, 1.0))  # how long it runs: part of the random input
        self.activate()
        xdo("key", START)
        self.count("runs started and stopped")

    def dialog(self):
        """Ctrl+S or Ctrl+O; the dialog that comes (none comes during a run) is cancelled."""
        shortcut, title = self.rng.choice(DIALOGS)
        self.tidy()
        self.activate()
        xdo("key", shortcut)
        # A file dialog's first opening reads folders and icons; on a busy machine, with the
        # sanitizers, it can take seconds.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            shown = visible_windows(title)
            if shown:
                time.sleep(self.rng.uniform(0, 0.5))  # how long it stays open: random too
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

    def running(self, dead):
        """Whether a run goes on, as the screen shows it, with every other window closed first:
        a run changes the board once per delay (LONGEST_DELAY at most), or ends on its own in
        the warning box (which is closed, and the program is idle). Watched for the longest
        delay and a generous allowance for a late tick on a busy machine."""
        self.tidy()
        first = e2e.wait_for(lambda: self.form.shown_board(dead), "the board on the screen")
        windows = set(visible_windows(".*"))
        deadline = time.monotonic() + LONGEST_DELAY + e2e.TIMEOUT / 3
        while time.monotonic() < deadline:
            if set(visible_windows(".*")) != windows:
                self.tidy()
                return False
            if self.form.shown_board(dead) not in (first, None):
                return True
            time.sleep(0.1)
        return False

    def act(self):
        actions = [(self.click, 40), (self.drag, 20), (self.keys, 15), (self.accelerator, 10),
                   (self.run_for_a_while, 5), (self.dialog, 5), (self.tidy, 5)]
        functions, weights = zip(*actions)
        self.cancel_file_dialogs()
        self.rng.choices(functions, weights)[0]()


def main(binary):
    seed = int(os.environ.get("HEXLIFE_MONKEY_SEED") or random.SystemRandom().randrange(2**32))
    log(f"seed {seed} (HEXLIFE_MONKEY_SEED={seed} repeats this run), {SECONDS:.0f} s")
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="hexlife-monkey-")
    e2e.work_folders.append(work)
    e2e.check_keys(*KEYS, *ACCELERATORS, *(shortcut for shortcut, _ in DIALOGS))
    x = e2e.XConnection()
    program = Program(binary, work)
    form = MainWindow(e2e.wait_window(e2e.MAIN_TITLE), x)
    if x.ping_atom not in x.window_protocols(form.window):
        fail("the main window does not take part in _NET_WM_PING")
    dead = form.dead_colour()
    program.check(x, form.window)

    monkey = Monkey(rng, form, x)
    deadline = time.monotonic() + SECONDS
    next_check = time.monotonic() + PING_EVERY
    while time.monotonic() < deadline:
        monkey.act()
        if time.monotonic() >= next_check:
            program.check(x, form.window)
            next_check = time.monotonic() + PING_EVERY
    # A file dialog must open at least once; a shortcut during a run opens none, and on a busy
    # machine every random one can come during one (seen). So the run is stopped first, as
    # seen on the screen, and then one shortcut must open its dialog.
    if not monkey.counts.get("dialogs opened and cancelled"):
        if monkey.running(dead):
            monkey.activate()
            xdo("key", START)
            monkey.count("runs stopped for a dialog")
            if monkey.running(dead):
                fail("the run does not stop on Alt+С")
        shortcut, title = DIALOGS[0]
        monkey.activate()
        e2e.keys(shortcut)
        e2e.wait_window(title)
        monkey.cancel_file_dialogs()
        monkey.count("dialogs opened and cancelled")
    monkey.tidy()
    program.check(x, form.window)
    log(", ".join(f"{n} {what}" for what, n in sorted(monkey.counts.items())))

    # Closed as a user closes it: the program must end by itself, cleanly.
    x.close(form.window)
    try:
        status = program.process.wait(timeout=e2e.TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("hexlife did not end after its main window was closed")
    out = program.output()
    if any(mark in out for mark in SANITIZER_MARKS):
        fail("sanitizer report:\n" + out.decode(errors="replace")[-6000:])
    if status != 0:
        fail(f"hexlife ended with {status}:\n" + out.decode(errors="replace")[-3000:])
    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

#!/usr/bin/env python3
"""Positions opened from outside the program, on the X server that DISPLAY names.

Installs the build (its CMake command and build folder are the arguments) into a scratch folder
with a MIME database and a desktop database of its own, as the triggers of an installed package
make them, and starts the installed program the ways a user does:

- with no argument: the empty board, as always;
- as `hexlife glider.lif`, a name relative to the working folder;
- as `hexlife -- -reverse`: the file named -reverse, and the window left to right as always (Qt
  takes no option from the command line);
- as `hexlife missing.lif`: the program's own error box, and the program goes on;
- as a file manager does on a double-click: `gio open` and `xdg-open` on a saved position, which
  find the file type and its handler, the installed desktop entry, and start `hexlife %f`.

Each opened position must show on the screen cell by cell, and saving it again with Ctrl+S must
give the bytes of the file opened, so the delay and the rules came in too.

The helpers of e2elib drive the windows. Every process started here, and every program
window that gio or xdg-open started, is ended by its id.
"""

import os
import subprocess
import tempfile

import e2elib as e2e
from e2elib import fail, log, xdo

APP_ID = "org.example.hexlife"
MIME_TYPE = "application/x-hexlife-position"


def run_quietly(args, **kw):
    result = subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)
    if result.returncode != 0:
        fail(f"{' '.join(args)} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def stage(cmake, build, root):
    """The build installed under root/usr, with the databases a package's triggers update."""
    run_quietly([cmake, "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=root))
    share = os.path.join(root, "usr", "share")
    run_quietly(["update-mime-database", os.path.join(share, "mime")])
    run_quietly(["update-desktop-database", os.path.join(share, "applications")])
    return share


def program_window_pid(window):
    code, out = xdo("getwindowpid", window)
    if code != 0 or not out.strip().isdigit():
        fail(f"no process id for window {window}")
    return int(out)


def end_program(pid, window):
    """Ends a program started here or by gio or xdg-open, by its id, and waits for its window."""
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass
    e2e.wait_gone(window)


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def save_and_compare(form, work, name, expected):
    """Ctrl+S under a new name: the bytes must be those of the position opened."""
    path = os.path.join(work, name)
    e2e.file_dialog(form, "ctrl+s", "^Сохранить как$", path)
    e2e.wait_file(path, len(expected))
    if e2e.read(path) != expected:
        fail(f"{name}: the opened position saves differently:\n{e2e.read(path)[:60]!r}\n"
             f"{expected[:60]!r}")


def menu_titles_at_left(form):
    """The menu bar's titles are drawn in its left half, as a left-to-right layout puts them;
    right to left they would be at its right end."""
    width, _, pixels = e2e.screenshot(form.window)
    drawn = []
    for y in range(2, form.menu_height - 2):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        blank = row[(width - 3) * 3:(width - 2) * 3]
        drawn += [x for x in range(width) if row[x * 3:x * 3 + 3] != blank]
    if not drawn or min(drawn) > 40 or max(drawn) > width // 2:
        fail(f"the menu titles are not at the left of the menu bar: drawn from "
             f"{min(drawn, default=None)} to {max(drawn, default=None)} of {width}")


def signal_ignored(pid, number):
    """Whether the process ignores that signal, from the kernel's record of it."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigIgn:"):
                return bool(int(line.split()[1], 16) >> (number - 1) & 1)
    fail(f"no signal record for process {pid}")


def main(cmake, build):
    work = tempfile.mkdtemp(prefix="hexlife-open-e2e-")
    e2e.work_folders.append(work)
    if not os.environ.get("DISPLAY"):
        fail("no DISPLAY: run it on a private X server, as scripts/xvfb open_file_e2e.py ...")
    log(f"X server on {os.environ['DISPLAY']}")

    root = os.path.join(work, "stage")
    share = stage(cmake, build, root)
    games = os.path.join(root, "usr", "games")
    if not os.access(os.path.join(games, "hexlife"), os.X_OK):
        fail("the install has no usr/games/hexlife")
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    # Only the staged tree and the system's own data, and no user's settings: the file type and
    # its handler can only come from what the build installs.
    env = dict(os.environ, PATH=games + os.pathsep + os.environ.get("PATH", ""),
               XDG_DATA_DIRS=share + os.pathsep + "/usr/share",
               XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CONFIG_DIRS=os.path.join(home, "config-dirs"),
               XDG_RUNTIME_DIR=runtime, HOME=home, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8",
               ASAN_OPTIONS="detect_leaks=0")
    env.pop("XDG_CURRENT_DESKTOP", None)
    env.pop("WAYLAND_DISPLAY", None)

    # No argument: the empty board, whose colour the later checks need.
    plain = e2e.start(["hexlife"], env=env, cwd=work)
    window = e2e.wait_window(e2e.MAIN_TITLE)
    form = e2e.MainWindow(window)
    background = form.dead_colour()
    end_program(plain.pid, window)

    # Three positions, each unlike the start one in its delay, its rules and its board.
    positions = {
        "glider.lif": (321, [2, 0, 1, 1, 0, 2, 2], {(3, 4), (3, 5), (10, 10), (38, 26)}),
        "gio.lif": (1500, [0, 2, 2, 1, 0, 1, 2], {(20, 13), (21, 13), (21, 14), (1, 1)}),
        "xdg.lif": (7, [1, 1, 1, 2, 2, 2, 0], {(0, 0), (36, 1), (17, 20), (18, 20)}),
    }
    expected = {}
    for name, (delay, rules, cells) in positions.items():
        expected[name] = e2e.position_bytes(delay, rules, cells)
        with open(os.path.join(work, name), "wb") as handle:
            handle.write(expected[name])

    # hexlife glider.lif, from the folder that holds it.
    app = e2e.start(["hexlife", "glider.lif"], env=env, cwd=work)
    window = e2e.wait_window(e2e.MAIN_TITLE)
    form = e2e.MainWindow(window)
    form.wait_board(positions["glider.lif"][2], background, "the position named on the command line")
    save_and_compare(form, work, "glider-again.lif", expected["glider.lif"])
    end_program(app.pid, window)
    log("hexlife glider.lif opened the position")

    # hexlife -- -reverse: a position named like one of Qt's own options is only a file, and Qt
    # lays nothing out right to left. The program also ignores SIGXFSZ, so that a file size
    # limit gives an error box instead of ending it.
    with open(os.path.join(work, "-reverse"), "wb") as handle:
        handle.write(expected["gio.lif"])
    app = e2e.start(["hexlife", "--", "-reverse"], env=env, cwd=work)
    window = e2e.wait_window(e2e.MAIN_TITLE)
    form = e2e.MainWindow(window)
    form.wait_board(positions["gio.lif"][2], background, "the position named -reverse")
    menu_titles_at_left(form)
    if not signal_ignored(app.pid, 25):
        fail("hexlife does not ignore SIGXFSZ")
    end_program(app.pid, window)
    log("hexlife -- -reverse opened the file -reverse, laid out left to right")

    # A name that cannot be read: the program's own error box, then the empty board goes on.
    app = e2e.start(["hexlife", "missing.lif"], env=env, cwd=work)
    window = e2e.wait_window(e2e.MAIN_TITLE)
    box = e2e.wait_window("^Error$")
    e2e.pointer_over(box)
    e2e.wait_focus(box, "the error box")
    e2e.keys("Return")
    e2e.wait_gone(box)
    form = e2e.MainWindow(window)
    form.wait_board(set(), background, "the empty board after the error")
    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode} after the error box")
    end_program(app.pid, window)
    log("hexlife missing.lif showed the error box and went on")

    # What the desktop makes of a saved position: its type and the handler of that type.
    query = run_quietly(["xdg-mime", "query", "filetype", os.path.join(work, "gio.lif")], env=env)
    if query.strip() != MIME_TYPE:
        fail(f"xdg-mime sees a saved position as {query.strip()!r}")
    query = run_quietly(["xdg-mime", "query", "default", MIME_TYPE], env=env)
    if query.strip() != APP_ID + ".desktop":
        fail(f"the handler of {MIME_TYPE} is {query.strip()!r}")

    # A double-click, as GIO-based file managers and xdg-open do it. gio returns once the
    # program is started; xdg-open, on a desktop it does not know, waits for the program.
    for name, opener in [("gio.lif", ["gio", "open"]), ("xdg.lif", ["xdg-open"])]:
        e2e.start(opener + [os.path.join(work, name)], env=env, cwd=home,
                  stdout=subprocess.DEVNULL)
        window = e2e.wait_window(e2e.MAIN_TITLE)
        pid = program_window_pid(window)
        form = e2e.MainWindow(window)
        try:
            form.wait_board(positions[name][2], background, f"the position opened by {opener[0]}")
            again = name.replace(".lif", "-again.lif")
            save_and_compare(form, work, again, expected[name])
        finally:
            if alive(pid):
                end_program(pid, window)
        log(f"{' '.join(opener)} {name} opened the position in hexlife")

    log("passed")


if __name__ == "__main__":
    e2e.run_test(lambda cmake, build: main(cmake, os.path.abspath(build)), "CMAKE BUILD_FOLDER")

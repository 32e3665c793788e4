#!/usr/bin/env python3
"""scripts/run from another folder, on the X server that DISPLAY names.

A newcomer stands in the folder of a position and calls the clone's scripts/run with it:

- `scripts/run --version` builds the Release build (build/release of the clone) and prints
  the program's version;
- `scripts/run` with no argument shows the empty board, whose colour the next checks need;
- `scripts/run glider.lif` opens the glider.lif of the folder the user stands in, not one of
  the clone (which has none);
- `scripts/run -- -reverse`: the arguments reach the program unchanged, so a file named like an
  option comes after `--`, as with the program itself.

Each position must show on the screen cell by cell, with no error box. The program is the process
scripts/run started (it replaces itself with it), ended by its id.
"""

import os
import subprocess
import tempfile

import e2elib as e2e
from e2elib import fail, log

BUILD_TIMEOUT = 1200  # a Release build from scratch on a busy machine


def end_program(process, window):
    process.terminate()
    process.wait(timeout=e2e.TIMEOUT)
    e2e.wait_gone(window)


def start_and_show(run, args, env, work, cells, background, what):
    app = e2e.start([run, *args], env=env, cwd=work)
    # scripts/run first checks its packages and the build, which are there by now.
    window = e2e.wait_window(e2e.MAIN_TITLE, timeout=120)
    form = e2e.MainWindow(window)
    if cells is not None:
        form.wait_board(cells, background, what)
        if e2e.visible_windows("^Error$"):
            fail(f"an error box came for {what}")
    return app, window, form


def main(run, version):
    if not os.environ.get("DISPLAY"):
        fail("no DISPLAY: run it on a private X server, as scripts/xvfb run_script_e2e.py ...")
    work = tempfile.mkdtemp(prefix="hexlife-run-e2e-")
    e2e.work_folders.append(work)
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    clone = os.path.dirname(os.path.dirname(os.path.abspath(run)))
    if os.path.exists(os.path.join(clone, "glider.lif")):
        fail(f"{clone} has a glider.lif of its own, which would hide the fault this test finds")

    result = subprocess.run([run, "--version"], cwd=work, env=env, capture_output=True, text=True,
                            timeout=BUILD_TIMEOUT)
    last = result.stdout.strip().splitlines()[-1:] or [""]
    if result.returncode != 0 or version not in last[0]:
        fail(f"scripts/run --version from {work} said {last[0]!r} (status {result.returncode}):\n"
             f"{result.stderr[-2000:]}")
    log(f"scripts/run --version: {last[0]}")

    app, window, form = start_and_show(run, [], env, work, None, None, "the empty board")
    background = form.dead_colour()
    end_program(app, window)

    glider = {(3, 4), (3, 5), (10, 10), (38, 26)}
    with open(os.path.join(work, "glider.lif"), "wb") as handle:
        handle.write(e2e.position_bytes(321, [2, 0, 1, 1, 0, 2, 2], glider))
    app, window, _ = start_and_show(run, ["glider.lif"], env, work, glider, background,
                                    "glider.lif of the user's folder")
    end_program(app, window)
    log("scripts/run glider.lif opened the user's glider.lif")

    reverse = {(20, 13), (21, 13), (21, 14), (1, 1)}
    with open(os.path.join(work, "-reverse"), "wb") as handle:
        handle.write(e2e.position_bytes(1500, [0, 2, 2, 1, 0, 1, 2], reverse))
    app, window, _ = start_and_show(run, ["--", "-reverse"], env, work, reverse, background,
                                    "the file named -reverse")
    end_program(app, window)
    log("scripts/run -- -reverse opened the file named -reverse")


if __name__ == "__main__":
    e2e.run_test(main, "SCRIPTS_RUN VERSION")

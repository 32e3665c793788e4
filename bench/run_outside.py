#!/usr/bin/env python3
"""The real program at 1 ms, measured from outside, beside the floor on the same X server.

Usage: run_outside.py HEXLIFE RUN_FLOOR [--seconds S] [--turns N] [--ratios 1,2] [--perf FOLDER]

Runs on the X server that DISPLAY names; its process id comes from --xserver-pid or
XVFB_PID. For each ratio (QT_SCALE_FACTOR) and turn, the floor program runs for S seconds,
then the hexlife binary: it opens a position file with the delay 1 and a random board under the
default rules (from its command line), a real Alt+С (xdotool) starts the run, and after a
lead-in of a second the program's and the X server's CPU time (/proc/PID/stat) and the
program's voluntary context switches (its wake-ups, /proc/PID/status) are read over S seconds.
Nothing of the program's own is asked: no counter it keeps, no code in its process. The pace
is run_rate's to measure. One JSON line per run. With --perf, each program run is also recorded
by `perf record -g` into FOLDER/perf-RATIO-TURN.data over its measuring window.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import positions_e2e as e2e  # noqa: E402  (the X helpers of the end-to-end tests)

START_KEY = "alt+Cyrillic_es"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wakeups(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def position_file(folder, seed):
    rng = random.Random(seed)
    cells = {(c, r) for c in range(e2e.COLUMNS) for r in range(e2e.ROWS) if rng.random() < 0.5}
    path = os.path.join(folder, "chaotic.lif")
    with open(path, "wb") as out:
        out.write(e2e.position_bytes(1, e2e.DEFAULT_RULES, cells))
    return path


def measure(pid, xserver, seconds, perf):
    before = cpu_seconds(pid), cpu_seconds(xserver), wakeups(pid), time.monotonic()
    if perf:
        subprocess.run(["perf", "record", "-q", "-g", "-p", str(pid), "-o", perf, "--",
                        "sleep", str(seconds)], check=True, capture_output=True)
    else:
        time.sleep(seconds)
    after = cpu_seconds(pid), cpu_seconds(xserver), wakeups(pid), time.monotonic()
    elapsed = after[3] - before[3]
    return {"seconds": round(elapsed, 3),
            "cpu_share": round((after[0] - before[0]) / elapsed, 4),
            "xserver_cpu_share": round((after[1] - before[1]) / elapsed, 4),
            "wakeups_per_s": round((after[2] - before[2]) / elapsed, 1)}


def run_program(binary, ratio, xserver, seconds, work, perf):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=str(ratio), LC_ALL="C.UTF-8",
               HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    app = e2e.start([binary, position_file(work, 1)], env=env, cwd=work)
    try:
        window = e2e.wait_window(e2e.MAIN_TITLE)
        e2e.pointer_over(window)
        e2e.xdo_ok("click", 1)
        e2e.wait_focus(window, "the main window")
        e2e.xdo_ok("key", START_KEY)
        time.sleep(1.0)
        result = measure(app.pid, xserver, seconds, perf)
        e2e.xdo_ok("key", START_KEY)
        return result
    finally:
        app.kill()
        app.wait()


def run_floor(binary, ratio, xserver, seconds):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=str(ratio))
    out = subprocess.run([binary, "--seconds", str(seconds), "--xserver-pid", str(xserver)],
                         env=env, capture_output=True, text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    binary, floor = args[0], args[1]
    options = dict(zip(args[2::2], args[3::2]))
    seconds = float(options.get("--seconds", "3"))
    turns = int(options.get("--turns", "3"))
    ratios = options.get("--ratios", "1,2").split(",")
    xserver = int(options.get("--xserver-pid", os.environ.get("XVFB_PID", "0")))
    perf = options.get("--perf")
    if xserver <= 0:
        sys.exit("run_outside: the X server's process id is needed (--xserver-pid)")
    e2e.bind_cyrillic_keys(os.environ["DISPLAY"])
    work = tempfile.mkdtemp(prefix="hexlife-outside-")
    e2e.work_folders.append(work)
    try:
        for ratio in ratios:
            for turn in range(turns):
                record = os.path.join(perf, f"perf-{ratio}-{turn}.data") if perf else None
                load = os.getloadavg()[0]
                print(json.dumps(dict(run_floor(floor, ratio, xserver, seconds), load=load)),
                      flush=True)
                print(json.dumps(dict(program="hexlife", ratio=float(ratio), load=load,
                                      **run_program(binary, ratio, xserver, seconds, work, record))),
                      flush=True)
    finally:
        e2e.clean_up()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The real program at 1 ms, measured from outside, beside the floor on the same X server.

Usage: run_outside.py HEXLIFE RUN_FLOOR RUN_RATE [--seconds S] [--turns N] [--ratios 1,2]
                      [--load N] [--perf FOLDER]

Runs on the X server that DISPLAY names; its process id comes from --xserver-pid or
XVFB_PID. For each ratio (QT_SCALE_FACTOR) and turn, the floor program runs for S seconds,
then the hexlife binary: it opens a position file with the delay 1 and run_rate's chaotic board
(one that keeps changing under the default rules for longer than the run lasts), from its
command line, a real Alt+С (xdotool) starts the run, and after a
lead-in of a second the program's and the X server's CPU time (/proc/PID/stat) and the
program's voluntary context switches (its wake-ups, /proc/PID/status) are read over S seconds,
and the CPU time of each of its threads (/proc/PID/task), by thread name.
Nothing of the program's own is asked: no counter it keeps, no code in its process. The pace
is run_rate's to measure. One JSON line per run. With --perf, each program run is also recorded
by `perf record -g` into FOLDER/perf-RATIO-TURN.data over its measuring window. --load N keeps
N processes busy (a core each) for the whole measurement. A run that stopped on its own (its
stop warning open at the end) is reported with "stopped": true.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import e2elib as e2e  # noqa: E402  (the X helpers of the end-to-end tests)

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


def position_file(run_rate, folder, seconds):
    path = os.path.join(folder, "chaotic.lif")
    if not os.path.exists(path):
        generations = int((seconds + 2) * 1000 * 1.5)
        subprocess.run([run_rate, "--write-board", path, "--generations", str(generations)],
                       check=True)
    return path


def thread_seconds(pid):
    """CPU seconds per thread name (several threads of one name added up)."""
    seconds = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as stat:
                text = stat.read()
        except FileNotFoundError:  # ended meanwhile
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        used = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        seconds[name] = seconds.get(name, 0.0) + used
    return seconds


def measure(pid, xserver, seconds, perf):
    before = cpu_seconds(pid), cpu_seconds(xserver), wakeups(pid), time.monotonic()
    threads_before = thread_seconds(pid)
    if perf:
        subprocess.run(["perf", "record", "-q", *os.environ.get("HEXLIFE_PERF_ARGS", "-g").split(), "-p", str(pid), "-o", perf, "--",
                        "sleep", str(seconds)], check=True, capture_output=True)
    else:
        time.sleep(seconds)
    after = cpu_seconds(pid), cpu_seconds(xserver), wakeups(pid), time.monotonic()
    threads_after = thread_seconds(pid)
    elapsed = after[3] - before[3]
    return {"seconds": round(elapsed, 3),
            "cpu_share": round((after[0] - before[0]) / elapsed, 4),
            "xserver_cpu_share": round((after[1] - before[1]) / elapsed, 4),
            "wakeups_per_s": round((after[2] - before[2]) / elapsed, 1),
            # Which threads the CPU went to: the main one, Qt's X event reader, and Qt's
            # worker threads ("Thread (pooled)") if its painting handed them work.
            "thread_cpu_shares": {name: round((used - threads_before.get(name, 0.0)) / elapsed, 4)
                                  for name, used in sorted(threads_after.items())}}


def run_program(binary, run_rate, ratio, xserver, seconds, work, perf):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=str(ratio), LC_ALL="C.UTF-8",
               HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    app = e2e.start([binary, position_file(run_rate, work, seconds)], env=env, cwd=work)
    try:
        window = e2e.wait_window(e2e.MAIN_TITLE)
        before = e2e.visible_windows(".*")
        # A click on an empty spot of the client area, between the scroll bar and the
        # generation label, makes the window active without editing the board.
        x, y, _, height = e2e.geometry(window)
        scale = float(ratio)
        spot_x, spot_y = e2e.EMPTY_SPOT
        e2e.xdo_ok("mousemove", x + round(spot_x * scale),
                   y + height - round((e2e.CLIENT_HEIGHT - spot_y) * scale), "click", 1)
        e2e.wait_focus(window, "the main window")
        e2e.keys(START_KEY)
        time.sleep(1.0)
        result = measure(app.pid, xserver, seconds, perf)
        # The stop warning is a second window of the program's.
        result["stopped"] = len(e2e.visible_windows(".*")) > len(before)
        e2e.keys(START_KEY)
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
    if len(args) < 3:
        sys.exit(__doc__)
    binary, floor, run_rate = args[0], args[1], args[2]
    options = dict(zip(args[3::2], args[4::2]))
    seconds = float(options.get("--seconds", "3"))
    turns = int(options.get("--turns", "3"))
    ratios = options.get("--ratios", "1,2").split(",")
    xserver = int(options.get("--xserver-pid", os.environ.get("XVFB_PID", "0")))
    perf = options.get("--perf")
    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
            for _ in range(int(options.get("--load", "0")))]
    if xserver <= 0:
        sys.exit("run_outside: the X server's process id is needed (--xserver-pid)")
    e2e.bind_keys()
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
                                      busy=len(busy),
                                      **run_program(binary, run_rate, ratio, xserver, seconds, work,
                                                   record))),
                      flush=True)
    finally:
        for process in busy:
            process.kill()
            process.wait()
        e2e.clean_up()


if __name__ == "__main__":
    main()

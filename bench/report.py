#!/usr/bin/env python3
"""Writes bench/RESULTS.md and the table in docs/performance.md from the files scripts/bench
collected.

Usage: report.py OUT_DIR RESULTS_MD PERFORMANCE_MD
"""

import json
import os
import platform
import statistics
import sys
from datetime import datetime, timezone

out, results_path, table_path = sys.argv[1:4]


def read(name):
    with open(os.path.join(out, name), encoding="utf-8") as f:
        return f.read()


def benchmark_runs(name):
    """Per benchmark, the real time of every repetition in nanoseconds."""
    runs = {}
    for b in json.loads(read(name))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        runs.setdefault(b["run_name"], []).append(b["real_time"] * scale)
    return runs


def json_lines(name):
    return [json.loads(line) for line in read(name).splitlines() if line.strip()]


rows = []  # figure, goal, median, min-max, met
readme = []  # figure, goal, shown median


def fmt_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.1f} µs"
    return f"{ns:.0f} ns"


def ms(v):
    return f"{v:.2f} ms"


def share(v):
    return f"{v:.0%}"


def add(figure, values, limit, goal_text, show, higher_is_better=False, judge=None,
        in_readme=False):
    """A figure with a goal: its median and range; judged on the median unless judge says."""
    median = statistics.median(values)
    judged = judge(values) if judge else median
    met = judged >= limit if higher_is_better else judged <= limit
    verdict = "yes" if met else f"**no** ({show(judged)} against {goal_text})"
    rows.append((figure, goal_text, show(median), f"{show(min(values))} – {show(max(values))}",
                 verdict))
    if in_readme:
        readme.append((figure, goal_text, show(median) + ("" if met else " (**missed**)")))


core = benchmark_runs("core.json")
paint1 = benchmark_runs("paint1.json")
paint2 = benchmark_runs("paint2.json")
paint_xcb = benchmark_runs("paint_xcb.json")
rate = json_lines("rate.jsonl")
runs = [r for r in rate if "delay_ms" in r]
idle = [r for r in rate if "idle_update" in r]

add("`DrawAllCells` after one generation of a random board, real field, ratio 1",
    paint1["BM_DrawAllCells"], 100e3, "≤ 100 µs", fmt_time, in_readme=True)
add("`DrawAllCells` with every cell changed, real field, ratio 1",
    paint1["BM_DrawAllCellsEveryCell"], 100e3, "≤ 100 µs", fmt_time, in_readme=True)
add("`DrawAllCells` with five cells changed, real field, ratio 1",
    paint1["BM_DrawAllCellsFewCells"], 5e3, "≤ 5 µs", fmt_time, in_readme=True)
speedups = [b / f for f, b in zip(paint1["BM_DrawAllCellsEveryCell"],
                                  paint1["BM_DrawAllCellsPolygonBaseline"])]
add("`DrawAllCells` (every cell changed) speed-up over one canvas polygon per cell, ratio 1",
    speedups, 8, "≥ 8×", lambda v: f"{v:.1f}×", higher_is_better=True)
add("`DrawAllCells` after one generation, ratio 2", paint2["BM_DrawAllCells"], 300e3, "≤ 300 µs",
    fmt_time, in_readme=True)
add("`DrawAllCells` with every cell changed, ratio 2", paint2["BM_DrawAllCellsEveryCell"], 300e3,
    "≤ 300 µs", fmt_time)
add("`PaintField` (frame, lattice, cells), ratio 1", paint1["BM_PaintField"], 300e3, "≤ 300 µs",
    fmt_time, in_readme=True)
add("`NextGeneration`, random board, default rules", core["BM_NextGeneration"], 2e3, "≤ 2 µs",
    fmt_time, in_readme=True)
add("`CellAtPoint`", core["BM_CellAtPoint"], 100, "≤ 100 ns", fmt_time)
add("`LocateCell` (offscreen platform)", paint1["BM_LocateCell"], 2e3, "≤ 2 µs", fmt_time)
add("`LocateCell` (X11 on Xvfb: one round trip for the pointer)", paint_xcb["BM_LocateCell"],
    100e3, "≤ 100 µs", fmt_time, in_readme=True)
add("`WritePosition` + `ReadPosition`, full position", core["BM_WriteAndReadPosition"], 100e3,
    "≤ 100 µs", fmt_time, in_readme=True)
add("a step of the undo history recorded (the board read, compared, kept; the history full)",
    core["BM_HistoryRecord"], 20e3, "≤ 20 µs", fmt_time)

# The undo history full of random boards: what operator new hands out for it and what the heap
# holds, per step kept; with 5000 steps asked it still keeps 1000.
history = json_lines("history.jsonl")
full = [h for h in history if h["steps"] == 1000]
add("the undo history full (1000 steps of random boards), bytes per step (operator new)",
    [h["new_bytes_per_step"] for h in full], 256, "≤ 256 B", lambda v: f"{v:.0f} B")
add("the undo history full, the heap in use for all 1000 steps (mallinfo2)",
    [h["heap_bytes"] for h in full], 256 * 1024, "≤ 256 KiB", lambda v: f"{v / 1024:.0f} KiB")
add("the undo history after 5000 steps: the heap in use (it keeps the last 1000)",
    [h["heap_bytes"] for h in history if h["steps"] == 5000], 256 * 1024, "≤ 256 KiB",
    lambda v: f"{v / 1024:.0f} KiB")


def name(r):
    if r["platform"] == "offscreen":
        return "offscreen" + (f", ratio {r['ratio']}" if r["ratio"] != 1 else "")
    return f"X11 on Xvfb, ratio {r['ratio']}"


def select(platform_name, ratio, load=0, board="chaotic", delay=None):
    return [r for r in runs if r["platform"] == platform_name and r["ratio"] == ratio
            and r["load"] == load and r["board"] == board
            and (delay is None or r["delay_ms"] == delay)]


configs = []
for r in runs:
    key = (r["platform"], r["ratio"])
    if key not in configs:
        configs.append(key)

for p, ratio in configs:
    delays = sorted({r["delay_ms"] for r in select(p, ratio)})
    for delay in delays:
        windows = select(p, ratio, delay=delay)
        add(f"generations/s ÷ (1000 / delay), delay {delay} ms, {name(windows[0])}",
            [r["rate"] for r in windows], 0.98, "≥ 0.98", lambda v: f"{v:.3f}",
            higher_is_better=True)
rate_medians = [statistics.median(float(v) for v in r[2].split()) for r in rows
                if r[0].startswith("generations/s")]
if rate_medians:
    readme.append(("generations/s ÷ (1000 / delay), delays 1, 2, 5, 10, 100 ms, offscreen and "
                   "X11 at ratios 1 and 2: the lowest median", "≥ 0.98",
                   f"{min(rate_medians):.3f}"))
for p, ratio in configs:
    windows = select(p, ratio, load=2, delay=1)
    if windows:
        add(f"generations/s ÷ 1000 at 1 ms with two busy processes competing, "
            f"{name(windows[0])}",
            [r["rate"] for r in windows], 0.95, "≥ 0.95", lambda v: f"{v:.3f}",
            higher_is_better=True, in_readme=True)

def against_floor(pairs):
    """Program + X server over the floor + X server, for (floor run, program run) pairs."""
    return [(b["cpu_share"] + b["xserver_cpu_share"]) / (f["cpu_share"] + f["xserver_cpu_share"])
            for f, b in pairs]


def times(v):
    return f"{v:.2f} ×"


def add_against_floor(figure, pairs):
    add(figure, against_floor(pairs), 1.5, "≤ 1.5 ×", times, in_readme=True)


# The program against the floor, measured by turns on the same X server: the hexlife binary
# itself counted from outside (bench/run_outside.py), each run against the floor run just before
# it.
outside = json_lines("outside.jsonl") if os.path.exists(os.path.join(out, "outside.jsonl")) else []
for ratio in sorted({o["ratio"] for o in outside if o.get("program") == "floor"}):
    turns = [o for o in outside if float(o["ratio"]) == ratio]
    pairs = [(turns[k], turns[k + 1]) for k in range(0, len(turns) - 1, 2)
             if turns[k].get("program") == "floor" and turns[k + 1].get("program") == "hexlife"
             and not turns[k + 1].get("stopped")]
    if not pairs:
        continue
    add_against_floor(f"CPU at 1 ms counted from outside: the hexlife binary + X server against "
                      f"the floor just before it, X11 on Xvfb, ratio {ratio:g}", pairs)

cpu_goals = {1: 0.20, 2: 0.35}
for p, ratio in configs:
    windows = select(p, ratio, delay=1)
    if p != "xcb" or not windows:
        continue
    limit = cpu_goals.get(ratio, 0.35)
    add(f"CPU at 1 ms, program + X server, share of one core, {name(windows[0])}",
        [r["cpu_share"] + r["xserver_cpu_share"] for r in windows], limit, f"≤ {limit:.0%}",
        share, in_readme=True)

for p, ratio in configs:
    windows = select(p, ratio, delay=1)
    if p != "xcb" or not windows:
        continue
    frame = windows[0]["frame_ms"]
    goal = frame + 2
    add(f"a generation to its pixels on the screen, 99th percentile per window, running at "
        f"1 ms, {name(windows[0])} (frame {frame:.1f} ms)",
        [r["screen_p99_ms"] for r in windows], goal, f"≤ {goal:.1f} ms", ms, in_readme=True)
for p, ratio in configs:
    updates = [r for r in idle if r["platform"] == p and r["ratio"] == ratio]
    if p != "xcb" or not updates:
        continue
    frame = updates[0]["frame_ms"]
    goal = frame + 2
    kinds = ", ".join(u["idle_update"] for u in updates)
    add(f"a single update on the idle window ({kinds}) to the screen, slowest of "
        f"{updates[0]['updates']} each, X11 on Xvfb, ratio {ratio}",
        [u["latency_max_ms"] for u in updates], goal, f"≤ {goal:.1f} ms", ms, judge=max,
        in_readme=True)

for p, ratio in configs:
    windows = select(p, ratio, delay=1)
    add(f"posted-event latency, 99th percentile, running at 1 ms, {name(windows[0])}",
        [r["latency_p99_ms"] for r in windows], 5, "≤ 5 ms", ms, in_readme=ratio == 1)

startup = [float(line) for line in read("startup.txt").split()]
add("start to the first painted frame of the main window (Xvfb)", startup, 250, "≤ 250 ms",
    lambda v: f"{v:.0f} ms", in_readme=True)
memory = json_lines("memory.jsonl")
add("peak resident memory, running at 1 ms (`/usr/bin/time -v`)",
    [m["peak_rss_mb"] for m in memory], 60, "≤ 60 MB", lambda v: f"{v:.1f} MB", in_readme=True)

# The generation count of every run: the program's counter, its ticks, and the board at the end
# reached by stepping the start position (exact, or within the oscillator it settled into).
per_run = {}
for r in runs:
    per_run[(r["platform"], r["ratio"], r["load"], r["board"], r["delay_ms"])] = r
exact = sum(1 for r in per_run.values() if r["outside_first"] == r["counter"])
agree = sum(1 for r in per_run.values()
            if r["counter"] == r["ticks"] and r["outside_first"] >= 0
            and (r["outside_first"] == r["counter"]
                 or (r["outside_period"] > 0
                     and (r["counter"] - r["outside_first"]) % r["outside_period"] == 0)))

# Figures without a goal that explain the ones above.
info = []


def note(figure, values, show):
    info.append((figure, show(statistics.median(values)),
                 f"{show(min(values))} – {show(max(values))}"))


note("one canvas polygon per cell (the baseline), ratio 1", paint1["BM_DrawAllCellsPolygonBaseline"],
     fmt_time)
note("one canvas polygon per cell (the baseline), ratio 2", paint2["BM_DrawAllCellsPolygonBaseline"],
     fmt_time)
note("one `QPainter::drawPolygon` per cell, ratio 1 (other pixels; reference only)",
     paint1["BM_DrawAllCellsQPainterReference"], fmt_time)
note("`DrawAllCells` after one generation and the window's repaint at once, offscreen, ratio 1",
     paint1["BM_DrawAllCellsAndShow"], fmt_time)
note("the same at ratio 2", paint2["BM_DrawAllCellsAndShow"], fmt_time)
note("`DrawAllCells` after one generation, X11 on Xvfb, ratio 1", paint_xcb["BM_DrawAllCells"],
     fmt_time)
note("`PaintField`, ratio 2", paint2["BM_PaintField"], fmt_time)
note("`WritePosition` alone", core["BM_WritePosition"], fmt_time)
note("`ReadPosition` alone", core["BM_ReadPosition"], fmt_time)
note("an undo and its redo, each board put back, in a full history", core["BM_HistoryUndoRedo"],
     fmt_time)
history_rss = json_lines("history_rss.jsonl")
rss_pairs = zip([h for h in history_rss if h["steps"] == 0],
                [h for h in history_rss if h["steps"] == 1000])
note("peak resident memory of `history_memory` with 1000 steps over the same with none "
     "(`/usr/bin/time -v`, from outside)",
     [(full_run["peak_rss_kb"] - empty["peak_rss_kb"]) for empty, full_run in rss_pairs],
     lambda v: f"{v:.0f} KiB")
one = [h for h in history if h["steps"] == 1]
note("the undo history with one step: bytes (operator new)", [h["new_bytes"] for h in one],
     lambda v: f"{v:.0f} B")
# The same pairs with run_rate in place of the binary: its figure counts its own probes too (a
# thread posting an event every 3 ms, a round trip to the X server after every paint), which the
# floor does not run, so it only explains the one above.
floors = json_lines("floor.jsonl")
beside = json_lines("beside.jsonl")
for ratio in sorted({f["ratio"] for f in floors}):
    pairs = list(zip([f for f in floors if f["ratio"] == ratio],
                     [b for b in beside if b["ratio"] == ratio]))
    if pairs:
        note(f"CPU at 1 ms, `run_rate` (the program with its probes) + X server, against the floor "
             f"just before it, X11 on Xvfb, ratio {ratio}", against_floor(pairs), times)
for ratio in sorted({float(o["ratio"]) for o in outside if o.get("program") == "hexlife"}):
    runs_here = [o for o in outside if o.get("program") == "hexlife" and float(o["ratio"]) == ratio]
    note(f"the hexlife binary's wake-ups per second at 1 ms, counted from outside, ratio {ratio:g}",
         [o["wakeups_per_s"] for o in runs_here], lambda v: f"{v:.0f}")
    pooled = [o.get("thread_cpu_shares", {}).get("Thread (pooled)", 0.0) for o in runs_here]
    note(f"CPU share of Qt's worker threads in the hexlife binary at 1 ms, counted from outside, "
         f"ratio {ratio:g}", pooled, lambda v: f"{100 * v:.2f} %")
for p, ratio in configs:
    for load in (0, 2):
        windows = select(p, ratio, load=load, delay=1)
        if not windows:
            continue
        what = name(windows[0]) + (", two busy processes" if load else "")
        note(f"CPU share of the program at 1 ms, {what}", [r["cpu_share"] for r in windows], share)
        if p == "xcb":
            note(f"CPU share of the X server at 1 ms, {what}",
                 [r["xserver_cpu_share"] for r in windows], share)
            note(f"screen updates per second at 1 ms, {what}",
                 [r["frames"] / r["run_seconds"] for r in windows],
                 lambda v: f"{v:.0f}")
            note(f"a generation to the screen at 1 ms, median, {what}",
                 [r["screen_p50_ms"] for r in windows], ms)
            note(f"a generation to the screen at 1 ms, maximum per window, {what}",
                 [r["screen_max_ms"] for r in windows], ms)
            if load:
                note(f"a generation to the screen at 1 ms, 99th percentile per window, {what}",
                     [r["screen_p99_ms"] for r in windows], ms)
        note(f"posted-event latency at 1 ms, median, {what}",
             [r["latency_p50_ms"] for r in windows], ms)
        note(f"posted-event latency at 1 ms, maximum per window, {what}",
             [r["latency_max_ms"] for r in windows], ms)
for p, ratio in configs:
    windows = select(p, ratio, board="blinking", delay=1)
    if not windows:
        continue
    note(f"every cell changing in every generation, 1 ms, {name(windows[0])}: generations/s ÷ "
         "1000", [r["rate"] for r in windows], lambda v: f"{v:.3f}")
    note(f"the same: CPU share, program + X server",
         [r["cpu_share"] + r["xserver_cpu_share"] for r in windows], share)
for p, ratio in configs:
    updates = [r for r in idle if r["platform"] == p and r["ratio"] == ratio]
    for u in updates:
        info.append((f"a single {u['idle_update']} on the idle window to the screen, "
                     f"{name(u)} ({u['shown']} of {u['updates']} shown): median; slowest",
                     ms(u["latency_p50_ms"]), ms(u["latency_max_ms"])))
note("CPU share while the memory was measured (1 ms delay, X11)",
     [m["cpu_share"] for m in memory], share)

cpu = "unknown"
with open("/proc/cpuinfo", encoding="utf-8") as f:
    for line in f:
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break

load_start = read("load-start.txt").split()[0]
load_end = read("load-end.txt").split()[0]
lines = []
lines.append("# Benchmark results")
lines.append("")
lines.append(
    "Written by `scripts/bench` on "
    f"{datetime.now(timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}. Medians of 10 repetitions "
    "(Google Benchmark, real time), of 3 windows of 3 s per delay (run rate and latency), of "
    "10 starts and of 3 memory runs; min – max over the same. The CPU shares are over each "
    "whole run of 9.8 s: the program's (all its threads but the one that posts the "
    "latency probes; their handling on the main thread is counted) and the X server's user "
    "and system time from `/proc/PID/stat`.")
lines.append("")
lines.append(
    f"Machine: {os.cpu_count()} CPUs ({cpu}), {platform.system()} {platform.release()}, "
    f"Qt {read('qt.txt').strip()}. Load average (1 min) at the start {load_start}, at the end "
    f"{load_end}: anything above 0 is other work competing for the {os.cpu_count()} CPUs, which "
    "stretches the real-time figures.")
lines.append("")
lines.append("| figure | goal | median | min – max | met |")
lines.append("|---|---|---|---|---|")
for r in rows:
    lines.append("| " + " | ".join(r) + " |")
lines.append("")
lines.append(
    f"Generation counts: in {agree} of {len(per_run)} runs the program's counter, the ticks "
    "seen and the count from outside (the board at the end reached by stepping the start "
    f"position) agree; in {exact} of them exactly, in the others within the oscillator the "
    "board had settled into.")
lines.append("")
lines.append("Without a goal, for comparison:")
lines.append("")
lines.append("| figure | median | min – max |")
lines.append("|---|---|---|")
for r in info:
    lines.append("| " + " | ".join(r) + " |")
missed = [r for r in rows if r[4] != "yes"]
lines.append("")
if missed:
    lines.append("Goals missed in this run: " + "; ".join(r[0] for r in missed) + ". See "
                 "docs/performance.md for what holds them back.")
else:
    lines.append("Every goal was met in this run.")
# What is written by hand below the marker (a profile, say) is kept.
kept_mark = "<!-- below: written by hand, kept by scripts/bench -->"
kept = ""
if os.path.exists(results_path):
    with open(results_path, encoding="utf-8") as f:
        previous = f.read()
    if kept_mark in previous:
        kept = previous[previous.index(kept_mark):]
with open(results_path, "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n" + ("\n" + kept if kept else ""))

# The table of docs/performance.md, between its two marker lines.
start_mark = "<!-- performance table: written by scripts/bench -->"
end_mark = "<!-- end of the performance table -->"
with open(table_path, encoding="utf-8") as f:
    text = f.read()
if start_mark in text and end_mark in text:
    table = [start_mark,
             f"Measured {datetime.now(timezone.utc).strftime('%Y-%m-%d')}, load average "
             f"{load_start} at the start and {load_end} at the end:",
             "",
             "| figure | goal | median |", "|---|---|---|"]
    table += ["| " + " | ".join(r) + " |" for r in readme]
    table.append(end_mark)
    before = text[:text.index(start_mark)]
    after = text[text.index(end_mark) + len(end_mark):]
    with open(table_path, "w", encoding="utf-8") as f:
        f.write(before + "\n".join(table) + after)

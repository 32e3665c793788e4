#!/usr/bin/env python3
"""Writes bench/RESULTS.md (to standard output) from the files scripts/bench collected."""

import json
import os
import platform
import statistics
import sys
from datetime import datetime, timezone

out = sys.argv[1]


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


def fmt_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.1f} µs"
    return f"{ns:.0f} ns"


def add(figure, values, limit, goal_text, show, higher_is_better=False):
    median = statistics.median(values)
    met = median >= limit if higher_is_better else median <= limit
    rows.append((figure, goal_text, show(median), f"{show(min(values))} – {show(max(values))}",
                 "yes" if met else f"**no** ({show(median)} against {goal_text})"))


core = benchmark_runs("core.json")
paint1 = benchmark_runs("paint1.json")
paint2 = benchmark_runs("paint2.json")
paint_xcb = benchmark_runs("paint_xcb.json")

add("`DrawAllCells`, real field, ratio 1", paint1["BM_DrawAllCells"], 100e3, "≤ 100 µs", fmt_time)
speedups = [b / f for f, b in zip(paint1["BM_DrawAllCells"],
                                  paint1["BM_DrawAllCellsPolygonBaseline"])]
add("`DrawAllCells` speed-up over one canvas polygon per cell (same run, ratio 1)", speedups, 8,
    "≥ 8×", lambda v: f"{v:.1f}×", higher_is_better=True)
add("`DrawAllCells`, real field, ratio 2", paint2["BM_DrawAllCells"], 300e3, "≤ 300 µs", fmt_time)
add("`PaintField` (frame, lattice, cells), ratio 1", paint1["BM_PaintField"], 300e3, "≤ 300 µs",
    fmt_time)
add("`NextGeneration`, random board, default rules", core["BM_NextGeneration"], 2e3, "≤ 2 µs",
    fmt_time)
add("`CellAtPoint`", core["BM_CellAtPoint"], 100, "≤ 100 ns", fmt_time)
add("`LocateCell` (offscreen platform)", paint1["BM_LocateCell"], 2e3, "≤ 2 µs", fmt_time)
add("`LocateCell` (X11 on Xvfb)", paint_xcb["BM_LocateCell"], 2e3, "≤ 2 µs", fmt_time)
add("`WritePosition` + `ReadPosition`, full position", core["BM_WriteAndReadPosition"], 100e3,
    "≤ 100 µs", fmt_time)

rate = json_lines("rate.jsonl")
platforms = []
for r in rate:
    if r["platform"] not in platforms:
        platforms.append(r["platform"])
names = {"offscreen": "offscreen", "xcb": "X11 on Xvfb"}
for p in platforms:
    for delay in sorted({r["delay_ms"] for r in rate if r["platform"] == p}):
        windows = [r for r in rate if r["platform"] == p and r["delay_ms"] == delay]
        add(f"generations/s ÷ (1000 / delay), delay {delay} ms, {names.get(p, p)}",
            [r["ratio"] for r in windows], 0.98, "≥ 0.98", lambda v: f"{v:.3f}",
            higher_is_better=True)
for p in platforms:
    windows = [r for r in rate if r["platform"] == p and r["delay_ms"] == 1]
    add(f"posted-event latency, 99th percentile, running at 1 ms, {names.get(p, p)}",
        [r["latency_p99_ms"] for r in windows], 5, "≤ 5 ms", lambda v: f"{v:.2f} ms")

startup = [float(line) for line in read("startup.txt").split()]
add("start to the first painted frame of the main window (Xvfb)", startup, 250, "≤ 250 ms",
    lambda v: f"{v:.0f} ms")
memory = json_lines("memory.jsonl")
add("peak resident memory, running at 1 ms (`/usr/bin/time -v`)",
    [m["peak_rss_mb"] for m in memory], 60, "≤ 60 MB", lambda v: f"{v:.1f} MB")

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
note("`DrawAllCells` and the screen update that shows it, offscreen, ratio 1",
     paint1["BM_DrawAllCellsAndShow"], fmt_time)
note("`DrawAllCells`, X11 on Xvfb, ratio 1", paint_xcb["BM_DrawAllCells"], fmt_time)
note("`PaintField`, ratio 2", paint2["BM_PaintField"], fmt_time)
note("`WritePosition` alone", core["BM_WritePosition"], fmt_time)
note("`ReadPosition` alone", core["BM_ReadPosition"], fmt_time)
for p in platforms:
    windows = [r for r in rate if r["platform"] == p and r["delay_ms"] == 1]
    note(f"posted-event latency, median, running at 1 ms, {names.get(p, p)}",
         [r["latency_p50_ms"] for r in windows], lambda v: f"{v:.2f} ms")
    note(f"posted-event latency, maximum per window, running at 1 ms, {names.get(p, p)}",
         [r["latency_max_ms"] for r in windows], lambda v: f"{v:.2f} ms")
    note(f"CPU share of the program running at 1 ms, {names.get(p, p)}",
         [r["cpu_share"] for r in windows], lambda v: f"{v:.0%}")
note("CPU share while the memory was measured (1 ms delay, X11)",
     [m["cpu_share"] for m in memory], lambda v: f"{v:.0%}")

cpu = "unknown"
with open("/proc/cpuinfo", encoding="utf-8") as f:
    for line in f:
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break

print("# Benchmark results")
print()
print("Written by `scripts/bench` on "
      f"{datetime.now(timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}. Medians of 10 repetitions "
      "(Google Benchmark, real time), of 3 windows of 3 s per delay (run rate and latency), of "
      "10 starts and of 3 memory runs; min – max over the same.")
print()
print(f"Machine: {os.cpu_count()} CPUs ({cpu}), {platform.system()} {platform.release()}, "
      f"Qt {read('qt.txt').strip()}. Load average at the start "
      f"{read('load-start.txt').split()[0]}, at the end {read('load-end.txt').split()[0]} "
      "(anything above 0 is other work competing for the two cores, which stretches the "
      "real-time figures).")
print()
print("| figure | goal | median | min – max | met |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
print()
print("Without a goal, for comparison:")
print()
print("| figure | median | min – max |")
print("|---|---|---|")
for r in info:
    print("| " + " | ".join(r) + " |")
missed = [r for r in rows if r[4] != "yes"]
print()
if missed:
    print("Goals missed in this run: " + "; ".join(r[0] for r in missed) + ". See the "
          "README's Performance section for what holds them back.")
else:
    print("Every goal was met in this run.")

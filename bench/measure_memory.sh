#!/usr/bin/env bash
# Peak resident memory of the real program while it runs at a 1 ms delay, measured from outside
# with /usr/bin/time -v and driven with real X input through xdotool: "Случайно", the delay
# scroll bar to its minimum (Home), "Старт", a few seconds of running, then the program is ended.
#
# Usage: DISPLAY=:N bench/measure_memory.sh PROGRAM [SECONDS]
# Prints one JSON line: peak RSS in MB, the CPU the program used while running, and whether the
# stop warning came up (a random board that settled).
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/layout.sh"

program=$1
seconds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/time -v -o "$work/time.txt" "$program" 2>/dev/null &
timer=$!
pid=""
for _ in $(seq 100); do
  pid=$(pgrep -P "$timer" || true)
  [ -n "$pid" ] && break
  sleep 0.05
done
[ -n "$pid" ] || { echo "measure_memory: the program did not start" >&2; exit 1; }

# The main window is the program's visible window at least as high as its client area.
window=""
for _ in $(seq 100); do
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
    h=$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^HEIGHT=//p')
    if [ "${h:-0}" -ge "$client_height" ]; then window=$w; height=$h; fi
  done
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "measure_memory: no main window" >&2; kill "$pid"; exit 1; }
sleep 0.3
menu=$((height - client_height))  # the client area starts below the menu bar

click() { xdotool mousemove --window "$window" "$1" $(($2 + menu)) click 1; sleep 0.1; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

click $random_button          # Случайно
click $scroll_left_arrow      # the delay scroll bar, for the keyboard focus
xdotool key --window "$window" Home
sleep 0.1
click $start_button           # Старт
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")

kill -TERM "$pid"
wait "$timer" || true
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
hz=$(getconf CLK_TCK)
awk -v rss="$rss" -v hwm="$hwm" -v ticks=$((after - before)) -v hz="$hz" -v s="$seconds" \
    -v warned="$([ "$windows" -gt 1 ] && echo true || echo false)" 'BEGIN {
  printf "{\"peak_rss_mb\": %.1f, \"vmhwm_mb\": %.1f, \"cpu_share\": %.3f, \"warning\": %s}\n",
         rss / 1024, hwm / 1024, ticks / hz / s, warned }'

#!/usr/bin/env bash
# Without a display the program says so in one line and exits with status 1 (no abort, no core).
set -u
program=$1
status=0
for display in "" ":987"; do
    if [ -z "$display" ]; then
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
    else
        out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>&1)
    fi
    rc=$?
    lines=$(printf '%s\n' "$out" | grep -c .)
    echo "DISPLAY='$display': status $rc, $lines line(s): $out"
    if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "^hexlife: cannot open a display" <<<"$out"; then
        echo "expected one line 'hexlife: cannot open a display ...' and status 1"
        status=1
    fi
done
exit $status

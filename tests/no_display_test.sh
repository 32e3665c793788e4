#!/usr/bin/env bash
# Without a display the program says so in one line and exits with status 1 (no abort, no core).
# On a Wayland session without X and without Qt's Wayland plugin, the line says that Wayland
# support is missing and which package brings it: a copy of the program with a qt.conf beside it
# sees plugins that lack the Wayland one (QT_PLUGINS names Qt's own plugin folder).
set -u
program=$1
qt_plugins=$2
status=0

check() {  # what, expected start of the line, output, status
    local lines
    lines=$(printf '%s\n' "$3" | grep -c .)
    echo "$1: status $4, $lines line(s): $3"
    if [ "$4" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "^$2" <<<"$3"; then
        echo "expected one line '$2 ...' and status 1"
        status=1
    fi
}

for display in "" ":987"; do
    if [ -z "$display" ]; then
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
    else
        out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>&1)
    fi
    check "DISPLAY='$display'" "hexlife: cannot open a display" "$out" $?
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/plugins/platforms"
ln -s "$qt_plugins/platforms/libqxcb.so" "$scratch/plugins/platforms/"
cp "$program" "$scratch/hexlife"
printf '[Paths]\nPlugins=%s\n' "$scratch/plugins" >"$scratch/qt.conf"
wayland=(env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch" WAYLAND_DISPLAY=hexlife-no-such-socket)
out=$("${wayland[@]}" "$scratch/hexlife" 2>&1)
check "Wayland without its plugin" \
    "hexlife: cannot open a display (WAYLAND_DISPLAY=hexlife-no-such-socket, DISPLAY=not set): Wayland support is missing; the package qt6-wayland brings it" \
    "$out" $?
# With the plugin (as installed for the tests) the line is the plain one.
if [ -n "$(ls "$qt_plugins"/platforms/libqwayland* 2>/dev/null)" ]; then
    out=$("${wayland[@]}" "$program" 2>&1)
    check "Wayland with its plugin" "hexlife: cannot open a display (DISPLAY=not set)" "$out" $?
fi
exit $status

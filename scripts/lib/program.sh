# What scripts/check-install and scripts/screenshot share: a scratch folder, and the real
# program started on a private Xvfb until its main window shows; the program, the X server and
# the folder are ended on the way out, however the script ends. A script adds its own last
# steps to the way out with on_exit.

. "$(dirname "${BASH_SOURCE[0]}")/../xvfb"

caption='Гексагональная игра "Жизнь"'
scratch=$(mktemp -d)
app_pid=
exit_steps=()

on_exit() {  # a command, run on the way out after the program and the X server have ended
    exit_steps+=("$1")
}

fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

end_program() {  # the program started by show_program, and its X server
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    app_pid=
    xvfb_stop
}

cleanup() {
    end_program
    local step
    for step in "${exit_steps[@]}"; do
        eval "$step" || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# show_program BINARY: starts it on a private Xvfb (no Wayland, no platform chosen, a runtime
# folder of its own) and sets window to its main window once that shows.
show_program() {
    xvfb_start
    local runtime=$scratch/runtime
    mkdir -p -m 700 "$runtime"
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" \
        "$1" >"$scratch/hexlife.log" 2>&1 &
    app_pid=$!
    # Generous: a machine three times oversubscribed.
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$caption\$" | head -n 1) || true
    if [ -z "$window" ]; then
        cat "$scratch/hexlife.log" >&2
        fail "$1 showed no window captioned $caption within 60 s"
    fi
}

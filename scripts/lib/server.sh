# The skeleton of a private display server (sourced by scripts/xvfb, scripts/sway, ...): a
# folder of its own, the server started in the background so that it dies with the shell that
# started it (even one killed outright), one line read from a pipe once it accepts clients, so
# nothing is guessed or polled, and the server stopped by its process id.
#
# A server script NAME defines two functions and then calls server_script:
#   NAME_launch FOLDER   starts the server with server_spawn; the server (or a command it runs
#                        once it is ready) writes one line into the pipe FOLDER/ready, which it
#                        also finds open as its file descriptor 3
#   NAME_ready LINE      exports what clients need from that line; fails if the line is wrong
#   NAME_cleanup         (optional) ends what the server's first process leaves behind, after
#                        that process has been stopped and before the folder goes
#   NAME_START_SECONDS   (optional) how long the line may take, in seconds (60 unless set)
#   NAME_ALIVE           (optional) a file descriptor of this shell's whose closing ends the
#                        server: the command runs without it, so that the server ends with this
#                        shell even while the command goes on
#   server_script NAME "$@"
# which defines NAME_start (sets NAME_PID, in capitals, and what NAME_ready exports) and NAME_stop,
# and, when the script is run rather than sourced, runs its arguments as a command with the
# server, ending it on the way out:
#   scripts/NAME COMMAND [ARG...]
#   . scripts/NAME             defines NAME_start and NAME_stop

# server_spawn NAME [SETPRIV_OPTION...] -- COMMAND...: the server's process, its output in the
# folder's log.
server_spawn() {
    local name=$1 options=()
    shift
    while [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    local folder_var=${name^^}_FOLDER
    setpriv --pdeathsig KILL "${options[@]}" "$@" 3>"${!folder_var}/ready" </dev/null \
        >"${!folder_var}/log" 2>&1 &
    export "${name^^}_PID=$!"
}

server_start() {
    local name=$1 folder line=
    folder=$(mktemp -d "${TMPDIR:-/tmp}/hexlife-$name.XXXXXX")
    mkfifo -m 600 "$folder/ready"
    printf -v "${name^^}_FOLDER" %s "$folder"
    "${name}_launch" "$folder"
    # Generous: a server starts in well under a second on an idle machine. The read ends early
    # should the server die first, as it holds the pipe's writing end.
    local seconds_var=${name^^}_START_SECONDS
    read -r -t "${!seconds_var:-60}" line <"$folder/ready" || true
    if [ -z "$line" ] || ! "${name}_ready" "$line"; then
        cat "$folder/log" >&2
        server_stop "$name"
        echo "$name: the server did not start" >&2
        return 1
    fi
}

server_stop() {
    local name=$1 pid_var=${1^^}_PID folder_var=${1^^}_FOLDER
    if [ -n "${!pid_var:-}" ]; then
        kill "${!pid_var}" 2>/dev/null || true
        wait "${!pid_var}" 2>/dev/null || true
    fi
    if declare -F "${name}_cleanup" >/dev/null; then
        "${name}_cleanup"
    fi
    if [ -n "${!folder_var:-}" ]; then
        rm -rf "${!folder_var}"
    fi
    printf -v "$pid_var" %s ""
    printf -v "$folder_var" %s ""
}

server_script() {
    local name=$1
    shift
    eval "${name}_start() { server_start $name; }; ${name}_stop() { server_stop $name; }"
    # Sourced: only the functions.
    [ "${BASH_SOURCE[1]}" = "$0" ] || return 0
    set -euo pipefail
    if [ $# -eq 0 ]; then
        echo "usage: scripts/$name COMMAND [ARG...]" >&2
        exit 2
    fi
    trap "${name}_stop" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    "${name}_start"
    local status=0 alive_var=${name^^}_ALIVE
    if [ -n "${!alive_var:-}" ]; then
        eval '"$@" {'"$alive_var"'}>&-' || status=$?
    else
        "$@" || status=$?
    fi
    exit "$status"
}

#!/usr/bin/env bash
# The command line of the real program, answered before any display is needed: --help and
# --version print and exit 0; an unknown option (named as typed), a second file, an empty name or
# a Qt option without its value print one error line and the usage to standard error and exit 2;
# Qt's own options go to Qt; after "--" a name that looks like an option is a file, which then
# wants a display like any start.
set -u
program=$1
version=$2
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# expect WHAT STATUS STDOUT-LINE-1 STDERR-LINE-1 ARG...: the lines are bash patterns ("" an
# empty stream, * any text).
expect() {
    local what=$1 want_status=$2 want_out=$3 want_err=$4
    shift 4
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" \
        >"$scratch/out" 2>"$scratch/err"
    local got_status=$? out err
    out=$(head -n 1 "$scratch/out")
    err=$(head -n 1 "$scratch/err")
    local ok=1
    [ "$got_status" -eq "$want_status" ] || ok=
    # shellcheck disable=SC2053
    [[ $out == $want_out ]] || ok=
    # shellcheck disable=SC2053
    [[ $err == $want_err ]] || ok=
    if [ -z "$ok" ]; then
        echo "FAIL $what: status $got_status (want $want_status)"
        echo "  stdout: $(cat "$scratch/out")"
        echo "  stderr: $(cat "$scratch/err")"
        status=1
    else
        echo "ok   $what"
    fi
}

usage='Usage: * \[options\] \[file\]'
expect "--help" 0 "$usage" "" --help
expect "-h" 0 "$usage" "" -h
expect "--help with a file" 0 "$usage" "" glider.lif --help
expect "--version" 0 "hexlife $version" "" --version
expect "-v" 0 "hexlife $version" "" -v
expect "unknown long option" 2 "" "hexlife: Unknown option '--nonsense'." --nonsense
expect "unknown short option" 2 "" "hexlife: Unknown option '-x'." -x glider.lif
expect "a mistyped Qt option, named whole" 2 "" "hexlife: Unknown option '-platfrom'." \
    -platfrom wayland
expect "unknown letters after one dash" 2 "" "hexlife: Unknown option '-hx'." -hx
expect "two files" 2 "" "hexlife: Only one file can be opened." a.lif b.lif
expect "an empty name" 2 "" "hexlife: The file name is empty." ""
expect "a file after --" 1 "" "hexlife: cannot open a display*" -- -x.lif
# Qt's own options, with one dash or two, and their values are Qt's, not files: the command line
# stays the program's and reaches Qt, which then wants a display.
expect "Qt's options with --help" 0 "$usage" "" -platform wayland -style Fusion --help
expect "Qt's options with --version" 0 "hexlife $version" "" -reverse --style=Fusion \
    -qwindowgeometry 800x600+10+10 --version
expect "Qt's options and a file" 1 "" "hexlife: cannot open a display*" -platform xcb \
    -style Fusion -reverse glider.lif
expect "a value that looks like a file" 1 "" "hexlife: cannot open a display*" glider.lif \
    -qwindowtitle other.lif
expect "a Qt option without its value" 2 "" "hexlife: Missing value after '-platform'." \
    glider.lif -platform
# After "--" a name like Qt's options is a file again, one of at most one.
expect "Qt option names after --" 2 "" "hexlife: Only one file can be opened." -- -platform \
    wayland
expect "a file named like a Qt option" 1 "" "hexlife: cannot open a display*" -- -reverse

# The usage follows the error line, on standard error, and names both options.
"$program" --nonsense >/dev/null 2>"$scratch/err"
if [ "$(sed -n 2p "$scratch/err")" != "$(env -u DISPLAY "$program" --help | head -n 1)" ] ||
    ! grep -q -- '--version' "$scratch/err"; then
    echo "FAIL the usage after the error line:"
    cat "$scratch/err"
    status=1
fi
exit $status

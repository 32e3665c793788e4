# The rule for what needs root (installing and removing packages): root runs it itself, anyone
# else through sudo; a user with neither is shown the line to run as root, and the script fails.
#
#   need_root WHAT LINE [AFTER]   fails, unless this user is root or has sudo, saying that WHAT
#                                 needs root and showing LINE to run as root (and AFTER below it)
#   as_root COMMAND...            runs the command as root: itself, or through sudo

need_root() {
    [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null || return 0
    {
        echo "${0##*/}: $1 needs root, and this user is not root and has no sudo. As root, run:"
        echo
        echo "  $2"
        echo
        [ -z "${3:-}" ] || echo "${0##*/}: $3"
    } >&2
    exit 1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

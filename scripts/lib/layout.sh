# The main window's layout in its logical pixels, for the scripts that click it, from the one
# place that keeps it for the tests (tests/e2e/e2elib.py): client_height, and as "x y" in the
# client area start_button, step_button and random_button (their middles), scroll_left_arrow
# and empty_spot (a point on no control).
layout=$(PYTHONPATH="$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e" \
    python3 -c 'import e2elib; print(e2elib.shell_layout())') ||
    { echo "${0##*/}: cannot read the window's layout from tests/e2e/e2elib.py" >&2; exit 1; }
eval "$layout"
unset layout

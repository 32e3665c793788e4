#!/usr/bin/env python3
"""Texts whole on the screen of the real program on a real X server.

Runs on the X server that DISPLAY names, one of its own (scripts/xvfb starts it, and ctest runs
the test that way), starts the hexlife binary given as the only argument (the X helpers are
those of positions_e2e.py) and checks two places where a too wide font cuts a text off:

- each rule selector that shows "Рождение" shows it to its last letter: the pixel columns of
  its edit field hold the same word as the one drawn whole, by the same program in the same
  font, in the selector's open list;
- the help window, opened from the menu with real input, has nothing drawn in the columns of
  its client area right of its widest laid-out label.
"""

import os
import tempfile

import positions_e2e as x
from positions_e2e import fail, log

RULES_LEFT = 624  # the group box "Правила" in the main window's client area
BOX_LEFT, BOX_TOP, BOX_STEP, BOX_WIDTH = 56, 24, 24, 73  # the selectors inside it
# The edit field of a 73 x 21 selector in Qt's Fusion style: inside the 2-px frame, left of the
# arrow button.
FIELD_LEFT, FIELD_TOP, FIELD_WIDTH, FIELD_HEIGHT = 2, 2, 50, 17
BIRTH_BOXES = [3, 4]  # neighbour counts whose selector starts on "Рождение"
LIST_BOX = 0  # a selector on "Смерть": its list shows "Рождение" (the third item) plain
HELP_TITLE = "^Помощь$"
HELP_WIDTH, HELP_HEIGHT = 380, 502
HELP_TEXT_RIGHT = 8 + 349  # the widest label, "Возможность сохранения…", ends here


def darkness_columns(width, pixels, left, top, right, bottom):
    """How far each pixel column of the rectangle departs from the colour of its top right
    corner, without the unmarked columns on either side."""
    def grey(px, py):
        i = (py * width + px) * 3
        return (pixels[i] * 11 + pixels[i + 1] * 16 + pixels[i + 2] * 5) // 32

    background = grey(right, top)
    columns = [sum(abs(grey(px, py) - background) for py in range(top, bottom + 1))
               for px in range(left, right + 1)]
    while columns and columns[-1] == 0:
        columns.pop()
    while columns and columns[0] == 0:
        columns.pop(0)
    return columns


def word_in_list(form):
    """The columns of "Рождение" as the open list of one selector draws it."""
    before = set(x.visible_windows(".*"))
    box_top = BOX_TOP + BOX_STEP * LIST_BOX
    x.xdo_ok("mousemove", *form.client_point(RULES_LEFT + BOX_LEFT + BOX_WIDTH - 8, box_top + 10))
    x.xdo_ok("click", 1)
    popup = x.wait_new_window(before)
    width, height, pixels = x.screenshot(popup)
    # Three rows of equal height inside a one-pixel frame; the third is "Рождение".
    row = (height - 2) // 3
    columns = darkness_columns(width, pixels, 1, 1 + 2 * row, width - 2, 1 + 3 * row - 1)
    x.xdo_ok("key", "Escape")
    x.wait_gone(popup)
    return columns


def open_help(form):
    """"&Справка" / "&Помощь" with the mouse: the first menu, then Right and Return."""
    wx, wy, _, _ = x.geometry(form.window)
    before = set(x.visible_windows(".*"))
    x.xdo_ok("mousemove", wx + 12, wy + form.menu_height // 2)
    x.xdo_ok("click", 1)
    file_menu = x.wait_new_window(before)
    x.xdo_ok("key", "Right")
    x.wait_gone(file_menu)
    x.wait_new_window(before)  # the help menu
    x.xdo_ok("key", "Return")
    return x.wait_window(HELP_TITLE)


def main(binary):
    work = tempfile.mkdtemp(prefix="hexlife-texts-")
    x.work_folders.append(work)
    display = os.environ.get("DISPLAY", "")
    if not display:
        fail("no DISPLAY: run it on a private X server, as scripts/xvfb texts_e2e.py ...")
    log(f"X server on {display}")
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", HOME=work,
               XDG_RUNTIME_DIR=work, ASAN_OPTIONS="detect_leaks=0")
    env.pop("QT_SCALE_FACTOR", None)
    app = x.start([binary], env=env, cwd=work)
    form = x.MainWindow(x.wait_window(x.MAIN_TITLE))
    form.dead_colour()  # the window is painted

    whole = word_in_list(form)
    if not whole:
        fail("the selector's list shows no third item")
    width, _, pixels = x.screenshot(form.window)
    for count in BIRTH_BOXES:
        left = RULES_LEFT + BOX_LEFT + FIELD_LEFT
        top = form.menu_height + BOX_TOP + BOX_STEP * count + FIELD_TOP
        shown = darkness_columns(width, pixels, left, top, left + FIELD_WIDTH - 1,
                                 top + FIELD_HEIGHT - 1)
        if shown != whole:
            fail(f"the selector for {count} neighbours shows {len(shown)} columns of "
                   f"\"Рождение\", the word drawn whole takes {len(whole)}: {shown} != {whole}")
    log(f"\"Рождение\" whole in both selectors ({len(whole)} columns)")

    help_window = open_help(form)
    x.pointer_over(form.window)  # no pointer over the help window's button
    width, height, pixels = x.screenshot(help_window)
    if (width, height) != (HELP_WIDTH, HELP_HEIGHT):
        fail(f"the help window's client area is {width} x {height}")
    background = tuple(pixels[(width - 1) * 3:width * 3])
    marked = sorted({px for py in range(height) for px in range(HELP_TEXT_RIGHT, width)
                     if tuple(pixels[(py * width + px) * 3:(py * width + px) * 3 + 3])
                     != background})
    if marked:
        fail(f"the help window has text in columns {marked[0]}..{marked[-1]} "
               f"of its client area, right of {HELP_TEXT_RIGHT}")
    log(f"nothing in the help window's columns {HELP_TEXT_RIGHT}..{width - 1}")

    if app.poll() is not None:
        fail(f"hexlife ended with {app.returncode}")
    log("passed")


if __name__ == "__main__":
    x.run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

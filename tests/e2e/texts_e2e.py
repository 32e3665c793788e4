#!/usr/bin/env python3
"""Texts whole on the screen of the real program on a real X server, at every device pixel ratio.

Runs on the X server that DISPLAY names, one of its own (scripts/xvfb starts it, and ctest runs
the test that way, on a screen large enough for the windows at ratio 2), and starts the hexlife
binary given as the only argument once for each ratio of RATIOS and each way of setting it
(under the style and platform theme of the environment, QT_STYLE_OVERRIDE among them)
(QT_SCALE_FACTOR, or the X server's Xft.dpi resource; the X helpers are those of
e2elib.py). At each ratio it checks, on the X server's own rendering:

- each rule selector that shows "Рождение" shows it to its last pixel column: the columns of its
  edit field hold the same word as the one drawn whole, by the same program in the same font, in
  the selector's open list, and a column of background is left before the edit field ends;
- the help window, opened from the menu with real input, has nothing drawn in the columns of its
  client area right of its widest laid-out label.

Every other text against its control is checked on the X server too, in process: text_fit_tests
runs there at the same ratios (tests/CMakeLists.txt).
"""

import math
import os
import subprocess
import tempfile
import time

import e2elib as x
from e2elib import (BOX_HEIGHT, BOX_LEFT, BOX_STEP, BOX_TOP, BOX_WIDTH, HELP_HEIGHT,
                    HELP_TEXT_RIGHT, HELP_WIDTH, RULES_LEFT, device, fail, log, ratio_point,
                    selector_arrow)

# HEXLIFE_RATIOS (comma-separated) narrows them, for the runs under other styles.
RATIOS = [r for r in os.environ.get("HEXLIFE_RATIOS", "").split(",") if r] or [
    "1", "1.25", "1.5", "1.75", "2"]
# How the ratio is set: by Qt's own variable, or by the X server's Xft.dpi (96 per ratio 1), as
# desktops on X11 set their scale and Qt 6 takes it as it is.
WAYS = ["QT_SCALE_FACTOR", "Xft.dpi"]
ARROW_WIDTH = 17  # the selectors' arrow button in our style (RuleSelector::ArrowButtonWidth)
BIRTH_BOXES = [3, 4]  # neighbour counts whose selector starts on "Рождение"
LIST_BOX = 0  # a selector on "Смерть": its list shows "Рождение" (the third item) plain
LIST_FRAME, ITEM_HEIGHT = 1, 13  # the open list: its frame and the height of an item


class Shot:
    """A screenshot of a window's client area, read in the window's logical pixels."""

    def __init__(self, window, ratio, top=0):
        self.width, self.height, self.pixels = x.screenshot(window)
        self.ratio = ratio
        self.top = top  # logical rows above the client area (the menu bar)

    def grey(self, px, py):
        i = (py * self.width + px) * 3
        return (self.pixels[i] * 11 + self.pixels[i + 1] * 16 + self.pixels[i + 2] * 5) // 32

    def inside(self, left, top, width, height):
        """The device pixels wholly inside a logical rectangle of the client area: left, top,
        right, bottom, all inclusive."""
        r = self.ratio
        return (math.ceil(left * r), math.ceil((self.top + top) * r),
                math.floor((left + width) * r) - 1, math.floor((self.top + top + height) * r) - 1)

    def columns(self, left, top, right, bottom):
        """How far each pixel column of the device rectangle departs from the colour of its top
        right corner, without the unmarked columns on either side, and how many columns were
        unmarked on the right."""
        background = self.grey(right, top)
        columns = [sum(abs(self.grey(px, py) - background) for py in range(top, bottom + 1))
                   for px in range(left, right + 1)]
        gap = 0
        while columns and columns[-1] == 0:
            columns.pop()
            gap += 1
        while columns and columns[0] == 0:
            columns.pop(0)
        return columns, gap


def set_xft_dpi(dpi):
    """The X server's Xft.dpi resource, as a desktop sets it for its scale; None: no resources."""
    if dpi is None:
        subprocess.run(["xprop", "-root", "-remove", "RESOURCE_MANAGER"], check=True)
    else:
        subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                          "RESOURCE_MANAGER", f"Xft.dpi:\t{dpi}\n"], check=True)


def start(binary, ratio, way, work):
    env = x.program_env(work, "xcb")
    env.pop("QT_SCALE_FACTOR", None)
    if way == "QT_SCALE_FACTOR":
        env["QT_SCALE_FACTOR"] = ratio
        set_xft_dpi(None)
    else:
        set_xft_dpi(round(96 * float(ratio)))
    return x.start_at_ratio(binary, env, ratio, work, f"at ratio {ratio}")


def word_in_list(window, ratio, menu):
    """The columns of "Рождение" as the open list of one selector draws it."""
    before = set(x.visible_windows(".*"))
    x.xdo_ok("mousemove", *ratio_point(window, ratio, menu, *selector_arrow(LIST_BOX)), "click", 1)
    popup = x.wait_new_window(before)
    shot = Shot(popup, ratio)
    # The third item, inside the list's frame, away from the frame's own columns.
    left, top, right, bottom = shot.inside(LIST_FRAME, LIST_FRAME + 2 * ITEM_HEIGHT,
                                           shot.width / ratio - 2 * LIST_FRAME, ITEM_HEIGHT)
    columns, _ = shot.columns(left, top, min(right, shot.width - 2), bottom)
    x.keys("Escape")
    x.wait_gone(popup)
    return columns


def same_word(shown, whole):
    """Whether the columns show the same word: column for column, up to one factor for all of
    them, as a platform theme may give the edit field and the list slightly different text and
    background colours (Qt's GTK theme under Qt 6.8 does; about 2 % less ink). A letter cut
    short leaves its columns far from that factor."""
    if len(shown) != len(whole) or not whole:
        return False
    if shown == whole:
        return True
    factor = sum(shown) / sum(whole)
    return 0.9 <= factor <= 1.1 and all(abs(s - factor * w) <= max(3, 0.03 * w)
                                        for s, w in zip(shown, whole))


def check_selectors(window, ratio, menu):
    whole = word_in_list(window, ratio, menu)
    if not whole:
        fail(f"at ratio {ratio} the selector's list shows no third item")
    # The list drew its word in the active window's colours: so must the window itself, whose
    # inactive text may be dimmer (Adwaita-Dark's is). It has the focus first and repaints in
    # those colours after: its selectors are read until they show the word so, or the time is
    # up (seen under load: a shot between the two, with half the ink).
    x.wait_focus(window, "the main window after the list closed")
    # The edit field of a selector: inside its 2-px frame, left of the arrow button.
    field_left, field_right = 2, BOX_WIDTH - ARROW_WIDTH - 2

    def selectors():
        shot = Shot(window, ratio, menu)
        found = []
        for count in BIRTH_BOXES:
            left, top, right, bottom = shot.inside(
                RULES_LEFT + BOX_LEFT + field_left, BOX_TOP + BOX_STEP * count + 2,
                field_right - field_left, BOX_HEIGHT - 4)
            found.append((count, *shot.columns(left, top, right, bottom)))
        return found

    deadline = time.monotonic() + x.TIMEOUT
    found = selectors()
    while (not all(same_word(shown, whole) for _, shown, _ in found)
           and time.monotonic() < deadline):
        time.sleep(0.1)
        found = selectors()
    for count, shown, gap in found:
        what = f"at ratio {ratio} the selector for {count} neighbours"
        if not same_word(shown, whole):
            fail(f"{what} shows {len(shown)} columns of \"Рождение\", the word drawn whole takes "
                 f"{len(whole)}: {shown} != {whole}")
        if gap < 1:
            fail(f"{what} shows \"Рождение\" up to the last column of its edit field: its last "
                 f"letter may go on under the arrow")
    log(f"ratio {ratio}: \"Рождение\" whole in both selectors ({len(whole)} columns)")


def check_help(window, ratio, menu):
    help_window = x.open_help_at_ratio(window, ratio, menu)
    x.pointer_over(window)  # no pointer over the help window's button
    text_right = math.ceil(HELP_TEXT_RIGHT * ratio)
    # Until the window shows its final picture: a fresh window may still be drawing.
    deadline = time.monotonic() + x.TIMEOUT
    while True:
        shot = Shot(help_window, ratio)
        if (shot.width, shot.height) != (device(HELP_WIDTH * ratio),
                                         device(HELP_HEIGHT * ratio)):
            fail(f"at ratio {ratio} the help window's client area is {shot.width} x "
                 f"{shot.height}")
        background = tuple(shot.pixels[(shot.width - 1) * 3:shot.width * 3])
        marked = sorted({px for py in range(shot.height) for px in range(text_right, shot.width)
                         if tuple(shot.pixels[(py * shot.width + px) * 3:
                                              (py * shot.width + px) * 3 + 3]) != background})
        if not marked:
            break
        if time.monotonic() > deadline:
            fail(f"at ratio {ratio} the help window has ink in device columns {marked[0]}.."
                 f"{marked[-1]}, right of its widest label (from column {text_right})")
        time.sleep(0.1)
    log(f"ratio {ratio}: nothing in the help window right of its widest label")


def wait_painted(window, ratio, menu):
    """Until the first selector's text shows: the window is painted."""
    deadline = time.monotonic() + x.TIMEOUT
    while time.monotonic() < deadline:
        shot = Shot(window, ratio, menu)
        left, top, right, bottom = shot.inside(RULES_LEFT + BOX_LEFT + 2, BOX_TOP + 2, 40, 17)
        if shot.columns(left, top, right, bottom)[0]:
            return
        time.sleep(0.1)
    fail(f"at ratio {ratio} the main window shows no selector text")


def check_ratio(binary, ratio, way, work):
    log(f"ratio {ratio} by {way}")
    app, window, menu = start(binary, ratio, way, work)
    r = float(ratio)
    wait_painted(window, r, menu)
    check_selectors(window, r, menu)
    check_help(window, r, menu)
    if app.poll() is not None:
        fail(f"at ratio {ratio} hexlife ended with {app.returncode}")
    x.clean_up()


def main(binary):
    work = tempfile.mkdtemp(prefix="hexlife-texts-")
    x.work_folders.append(work)
    display = os.environ.get("DISPLAY", "")
    if not display:
        fail("no DISPLAY: run it on a private X server, as scripts/xvfb texts_e2e.py ...")
    log(f"X server on {display}")
    for ratio in RATIOS:
        for way in WAYS if ratio != "1" else WAYS[:1]:
            check_ratio(binary, ratio, way, work)
    set_xft_dpi(None)
    log("passed")


if __name__ == "__main__":
    x.run_test(lambda binary: main(os.path.abspath(binary)), "PATH_TO_HEXLIFE")

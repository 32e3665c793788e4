#!/usr/bin/env python3
"""The board readable and the controls framed under the colours and styles desktops hand over.

Runs on the X server that DISPLAY names and starts the hexlife binary given as the only argument
once per setup of SETUPS (or of the setups named, comma-separated, in HEXLIFE_DESKTOPS) and per
ratio of RATIOS, as a user of that desktop would get it: Qt's GTK theme with Adwaita dark, qt6ct
colour schemes, adwaita-qt6's styles by QT_STYLE_OVERRIDE, and KDE's own platform theme with a
BreezeDark kdeglobals where that theme is installed (Debian 13). In each it makes one cell live
with a real click and reads the X server's pixels:

- in the main window, the lattice, a dead cell and the live cell, and the window's background
  (which is the dead cells' colour, the button face); in the help window, opened from the menu,
  the two sample cells and the dead one's outline. The WCAG 2.x contrast of lattice and outline
  against dead cells, and of live cells against both, is at least 3:1;
- with no theme, the classic picture exactly: black lines, #008000, the button face;
- the edge of a rule selector and of the delay box against the window: they are framed at
  least as clearly as under Fusion's own light palette (2:1);
- the save dialog is Qt's Russian one ("Сохранить как").

With HEXLIFE_E2E_SHOTS naming a folder, both windows of every setup and ratio are saved there.
"""

import os
import shutil
import tempfile

import e2elib as x
from e2elib import (BOX_LEFT, BOX_TOP, DELAY_BOX, EMPTY_SPOT, FIELD_LEFT, HELP_SAMPLES,
                    RULES_LEFT, cell_centre, device, fail, log, ratio_point)

RATIOS = ["1", "2"]
SAVE_TITLE = "^Сохранить как$"
SAMPLES_LEFT, SAMPLES_TOP = HELP_SAMPLES
LEAST = 3.0
# A control's outline against the window: at least what Fusion's own light palette gives (2:1).
LEAST_OUTLINE = 1.9

# A high-contrast scheme as a user makes one in qt6ct: black faces, white text. The roles in
# qt6ct's order: WindowText, Button, Light, Midlight, Dark, Mid, Text, BrightText, ButtonText,
# Base, Window, Shadow, Highlight, HighlightedText, Link, LinkVisited, AlternateBase, NoRole,
# ToolTipBase, ToolTipText, PlaceholderText.
HIGH_CONTRAST = ", ".join(["#ffffffff", "#ff000000", "#ffffffff", "#ff808080", "#ffffffff",
                           "#ffc0c0c0", "#ffffffff", "#ffffffff", "#ffffffff", "#ff000000",
                           "#ff000000", "#ffffffff", "#ff00ffff", "#ff000000", "#ffffff00",
                           "#ff00ff00", "#ff202020", "#ff000000", "#ff000000", "#ffffffff",
                           "#ffc0c0c0"])

# BreezeDark's colours, the part of a kdeglobals that KDE's platform theme makes a palette of.
BREEZE_DARK = """[General]
ColorScheme=BreezeDark

[Colors:Button]
BackgroundAlternate=30,87,116
BackgroundNormal=41,44,48
ForegroundActive=61,174,233
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundNegative=218,68,83
ForegroundNeutral=246,116,0
ForegroundNormal=252,252,252
ForegroundPositive=39,174,96
ForegroundVisited=155,89,182

[Colors:View]
BackgroundAlternate=29,31,34
BackgroundNormal=20,22,24
ForegroundNormal=252,252,252
ForegroundInactive=161,169,177

[Colors:Window]
BackgroundAlternate=41,44,48
BackgroundNormal=32,35,38
ForegroundNormal=252,252,252
ForegroundInactive=161,169,177

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:Tooltip]
BackgroundNormal=41,44,48
ForegroundNormal=252,252,252

[KDE]
widgetStyle=Breeze
"""


def qt6ct(config, scheme_path):
    folder = os.path.join(config, "qt6ct")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "qt6ct.conf"), "w") as out:
        out.write("[Appearance]\ncustom_palette=true\nstandard_dialogs=default\n"
                  f"color_scheme_path={scheme_path}\nstyle=Fusion\n")


def high_contrast_scheme(config):
    path = os.path.join(config, "high-contrast.conf")
    with open(path, "w") as out:
        out.write(f"[ColorScheme]\nactive_colors={HIGH_CONTRAST}\n"
                  f"disabled_colors={HIGH_CONTRAST}\ninactive_colors={HIGH_CONTRAST}\n")
    return path


def kde(config):
    with open(os.path.join(config, "kdeglobals"), "w") as out:
        out.write(BREEZE_DARK)


def plugin(folder, name):
    for root in ["/usr/lib/x86_64-linux-gnu/qt6/plugins", "/usr/lib/qt6/plugins"]:
        if os.path.exists(os.path.join(root, folder, name)):
            return True
    return False


# name: (environment, how the config folder is filled, whether it can run here)
SETUPS = {
    "plain": ({}, None, lambda: True),
    "gtk3-adwaita-dark": ({"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}, None,
                          lambda: plugin("platformthemes", "libqgtk3.so")),
    "qt6ct-darker": ({"QT_QPA_PLATFORMTHEME": "qt6ct"},
                     lambda config: qt6ct(config, "/usr/share/qt6ct/colors/darker.conf"),
                     lambda: plugin("platformthemes", "libqt6ct.so")),
    "qt6ct-high-contrast": ({"QT_QPA_PLATFORMTHEME": "qt6ct"},
                            lambda config: qt6ct(config, high_contrast_scheme(config)),
                            lambda: plugin("platformthemes", "libqt6ct.so")),
    "style-adwaita": ({"QT_STYLE_OVERRIDE": "Adwaita"}, None,
                      lambda: plugin("styles", "adwaita.so")),
    "style-adwaita-dark": ({"QT_STYLE_OVERRIDE": "Adwaita-Dark"}, None,
                           lambda: plugin("styles", "adwaita.so")),
    "style-windows": ({"QT_STYLE_OVERRIDE": "Windows"}, None, lambda: True),
    "kde-breeze-dark": ({"QT_QPA_PLATFORMTHEME": "kde", "KDE_FULL_SESSION": "true",
                         "XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "6"}, kde,
                        lambda: plugin("platformthemes", "KDEPlasmaPlatformTheme6.so")),
}


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted([luminance(a), luminance(b)])
    return (lb + 0.05) / (la + 0.05)


class Shot:
    """A window's pixels, read at logical points of its client area (top: rows above it)."""

    def __init__(self, window, ratio, top=0):
        self.window = window
        self.width, self.height, self.pixels = x.screenshot(window)
        self.ratio = ratio
        self.top = top

    def at(self, lx, ly, dx=0, dy=0):
        """The device pixel of a logical point's top-left, moved by dx, dy device pixels."""
        px = device(lx * self.ratio) + dx
        py = device((self.top + ly) * self.ratio) + dy
        i = (py * self.width + px) * 3
        return tuple(self.pixels[i:i + 3])


def start(binary, setup, ratio, work):
    environment, fill, _ = SETUPS[setup]
    config = os.path.join(work, "config")
    shutil.rmtree(config, ignore_errors=True)
    os.makedirs(config)
    if fill is not None:
        fill(config)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", HOME=work,
               XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=config, ASAN_OPTIONS="detect_leaks=0",
               QT_SCALE_FACTOR=ratio)
    for name in ["QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME", "KDE_FULL_SESSION",
                 "XDG_CURRENT_DESKTOP", "KDE_SESSION_VERSION"]:
        env.pop(name, None)
    env.update(environment)
    return x.start_at_ratio(binary, env, ratio, work, f"{setup} at ratio {ratio}")


def wait_live_cell(window, ratio, menu, live_at):
    """Until the field is painted and the clicked cell shows in a colour of its own."""
    deadline = x.time.monotonic() + x.TIMEOUT
    while x.time.monotonic() < deadline:
        shot = Shot(window, ratio, menu)
        dead = shot.at(*cell_centre(4, 4))
        if shot.at(*live_at) != dead and dead == shot.at(*cell_centre(6, 8)):
            return shot
        x.time.sleep(0.1)
    fail("the clicked cell does not show live")


def check_main(setup, window, ratio, menu):
    what = f"{setup} at ratio {ratio}"
    live_at = cell_centre(2, 2)
    x.xdo_ok("mousemove", *ratio_point(window, ratio, menu, *live_at))
    x.xdo_ok("click", 1)
    shot = wait_live_cell(window, ratio, menu, live_at)
    dead = shot.at(*cell_centre(4, 4))
    live = shot.at(*live_at)
    # The middle of a connecting line of the lattice: from (30k + 22, 20r + 12) to (30k + 32, ...).
    line = shot.at(FIELD_LEFT + 30 * 3 + 27, 20 * 5 + 12)
    background = shot.at(*EMPTY_SPOT)  # between the scroll bar and the generation label
    ratios = {"lattice/dead": contrast(line, dead), "live/dead": contrast(live, dead),
              "live/lattice": contrast(live, line)}
    log(f"{what}: dead {dead}, live {live}, lattice {line}, window {background}: " +
        ", ".join(f"{k} {v:.2f}" for k, v in ratios.items()))
    for name, value in ratios.items():
        if value < LEAST:
            fail(f"{what}: {name} contrast {value:.2f} is below {LEAST}")
    if background != dead:
        fail(f"{what}: the window {background} is not in the dead cells' button face {dead}")
    if setup == "plain" and (line, live) != ((0, 0, 0), (0, 128, 0)):
        fail(f"{what}: the classic picture has black lines and #008000 cells, not {line}, {live}")
    # The frames: the left edge of the first rule selector and of the delay box, a device pixel
    # inside, against the window.
    edges = {"selector": shot.at(RULES_LEFT + BOX_LEFT, BOX_TOP + 10),
             "delay box": shot.at(DELAY_BOX[0], DELAY_BOX[1] + 10)}
    for name, edge in edges.items():
        log(f"{what}: {name} edge {edge}, {contrast(edge, background):.2f} against the window")
        if contrast(edge, background) < LEAST_OUTLINE:
            fail(f"{what}: the {name}'s frame hardly shows against the window")
    return shot


def check_help(setup, window, ratio, menu):
    what = f"{setup} at ratio {ratio}, help window"
    help_window = x.open_help_at_ratio(window, ratio, menu)
    x.pointer_over(window)
    deadline = x.time.monotonic() + x.TIMEOUT
    while True:
        shot = Shot(help_window, ratio)
        # The samples' middles: the live one where cell (0, 2) is, the dead one where (0, 0) is;
        # the dead one's top edge from (7, 2) to (17, 2).
        live = shot.at(SAMPLES_LEFT + 12, SAMPLES_TOP + 52)
        dead = shot.at(SAMPLES_LEFT + 12, SAMPLES_TOP + 12)
        outline = shot.at(SAMPLES_LEFT + 12, SAMPLES_TOP + 2)
        background = shot.at(20, 300)
        if live != dead and outline != dead:
            break
        if x.time.monotonic() > deadline:
            fail(f"{what}: the samples do not show ({live}, {dead}, {outline})")
        x.time.sleep(0.1)
    ratios = {"outline/dead": contrast(outline, dead), "live/dead": contrast(live, dead),
              "live/outline": contrast(live, outline)}
    log(f"{what}: dead {dead}, live {live}, outline {outline}, window {background}: " +
        ", ".join(f"{k} {v:.2f}" for k, v in ratios.items()))
    for name, value in ratios.items():
        if value < LEAST:
            fail(f"{what}: {name} contrast {value:.2f} is below {LEAST}")
    if dead != background:
        fail(f"{what}: the dead sample {dead} is not in the window's button face {background}")
    if setup == "plain" and (outline, live) != ((0, 0, 0), (0, 128, 0)):
        fail(f"{what}: the classic samples are #008000 outlined in black, not {live}, {outline}")
    return help_window


def check_save_dialog(window, ratio, menu):
    x.xdo_ok("mousemove", *ratio_point(window, ratio, menu, *EMPTY_SPOT))
    x.xdo_ok("click", 1)
    x.wait_focus(window, "the main window")
    x.keys("ctrl+s")
    dialog = x.wait_window(SAVE_TITLE)
    return dialog


def save_shot(folder, name, window):
    if folder:
        x.subprocess.run(["import", "-window", str(window), os.path.join(folder, name + ".png")],
                         check=True, timeout=x.TIMEOUT)


def test(binary):
    chosen = [s for s in os.environ.get("HEXLIFE_DESKTOPS", "").split(",") if s]
    for name in chosen:
        if name not in SETUPS:
            fail(f"no setup {name!r}; there are {', '.join(SETUPS)}")
    shots = os.environ.get("HEXLIFE_E2E_SHOTS", "")
    if shots:
        os.makedirs(shots, exist_ok=True)
    ran = []
    for setup in chosen or SETUPS:
        if not SETUPS[setup][2]():
            if chosen:
                fail(f"{setup} cannot run here: its Qt plugin is not installed")
            log(f"{setup}: its Qt plugin is not installed here, left out")
            continue
        for ratio in RATIOS:
            work = tempfile.mkdtemp(prefix="hexlife-colours-")
            x.work_folders.append(work)
            app, window, menu = start(binary, setup, ratio, work)
            r = float(ratio)
            check_main(setup, window, r, menu)
            save_shot(shots, f"{setup}-{ratio}-main", window)
            help_window = check_help(setup, window, r, menu)
            save_shot(shots, f"{setup}-{ratio}-help", help_window)
            if setup == "plain" or ratio == "1":
                dialog = check_save_dialog(window, r, menu)
                save_shot(shots, f"{setup}-{ratio}-save", dialog)
            app.terminate()
            app.wait(timeout=x.TIMEOUT)
        ran.append(setup)
    log("passed: " + ", ".join(ran))


if __name__ == "__main__":
    x.run_test(test, "BINARY")

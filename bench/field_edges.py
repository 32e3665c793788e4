#!/usr/bin/env python3
"""Measures the field's lines in a screenshot of the main window taken at a device pixel ratio.

    bench/field_edges.py RATIO SHOT.png [...]

Over the even cells of rows 1..25: the thickness of every flat edge (down through its middle)
and the width of every slanted edge cut across, row by row, away from its ends. The field is
found by its frame (the first long black run); corners are placed by rounding corner x ratio
to the nearest pixel, as the program does. Prints one line per screenshot: the share of each
thickness. ImageMagick's convert reads the file.
"""
import math
import subprocess
import sys
from collections import Counter


def read(path):
    data = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4]
    return width, height, pixels


def main():
    ratio = float(sys.argv[1])
    for path in sys.argv[2:]:
        width, height, pixels = read(path)

        def black(x, y):
            k = 3 * (y * width + x)
            return pixels[k] < 64 and pixels[k + 1] < 64 and pixels[k + 2] < 64

        # The frame's top-left pixel: the first row with a black run as wide as the field.
        origin = None
        for y in range(height):
            run = 0
            for x in range(width):
                run = run + 1 if black(x, y) else 0
                if run >= 500 * ratio:
                    origin = (x - run + 1, y)
                    break
            if origin:
                break
        if origin is None:
            print(f"{path}: no field frame found")
            continue

        def b(v):
            return math.floor(v * ratio + 0.5)

        def run_through(x, y, across):
            if not black(x, y):
                return 0
            low = high = x if across else y
            if across:
                while black(low - 1, y):
                    low -= 1
                while black(high + 1, y):
                    high += 1
            else:
                while black(x, low - 1):
                    low -= 1
                while black(x, high + 1):
                    high += 1
            return high - low + 1

        ox, oy = origin
        pen = max(1, math.ceil(ratio - 0.5))
        flat, slanted = Counter(), Counter()
        for row in range(1, 26):
            for column in range(0, 39, 2):
                x, y = 15 * column, 20 * row
                v = [(x + 2, y + 12), (x + 7, y + 2), (x + 17, y + 2), (x + 22, y + 12),
                     (x + 17, y + 22), (x + 7, y + 22)]
                middle = ox + (b(v[1][0]) + b(v[2][0])) // 2
                for edge_y in (b(v[1][1]), b(v[4][1])):
                    flat[run_through(middle, oy + edge_y, False)] += 1
                for upper, lower in ((v[1], v[0]), (v[2], v[3]), (v[0], v[5]), (v[3], v[4])):
                    for yy in range(b(upper[1]) + pen + 1, b(lower[1]) - pen):
                        along = (yy - b(upper[1])) / (b(lower[1]) - b(upper[1]))
                        xx = round(b(upper[0]) + along * (b(lower[0]) - b(upper[0])))
                        run = 0
                        for dx in (0, -1, 1, -2, 2):
                            run = run_through(ox + xx + dx, oy + yy, True)
                            if run:
                                break
                        slanted[run] += 1

        def shares(counter):
            total = sum(counter.values())
            return ", ".join(f"{k} px {100 * n / total:.0f} %" for k, n in sorted(counter.items()))

        print(f"ratio {ratio}: flat edges {shares(flat)}; slanted edges {shares(slanted)}")


if __name__ == "__main__":
    main()

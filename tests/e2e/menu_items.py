#!/usr/bin/env python3
"""Finds the two items of the menu bar in a screenshot of the program's window.

menu_items.py SHOT.ppm LEFT TOP WIDTH HEIGHT
    The menu bar's labels lie in the band of SHOT from (LEFT, TOP), WIDTH by
    HEIGHT pixels; they are dark text on a light bar. Prints two lines
    "X Y", left to right: the middle of each item's label in SHOT.
"""
import sys

sys.dont_write_bytecode = True  # no cache of pixels.py in the source tree
from pixels import read_ppm  # noqa: E402


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    shot = sys.argv[1]
    left, top, band_width, band_height = (int(a) for a in sys.argv[2:])
    width, height, at = read_ppm(shot)
    top = max(0, top)
    bottom = min(height, top + band_height)
    dark_columns = [x for x in range(max(0, left), min(width, left + band_width))
                    if any(sum(at(x, y)) < 300 for y in range(top, bottom))]
    if len(dark_columns) < 2:
        sys.exit("no menu labels in the band")
    # The bar holds exactly two labels, "Edit setup file" and "Help". The
    # gap between two items (the padding of both) is wider than any gap
    # inside a label, whatever the font makes of the blanks between words
    # and the room between letters, so the widest gap splits the two.
    gap, split = max((b - a, i) for i, (a, b) in enumerate(zip(dark_columns, dark_columns[1:])))
    if gap <= 1:
        sys.exit("the menu bar shows one unbroken label")
    first = (dark_columns[0], dark_columns[split])
    second = (dark_columns[split + 1], dark_columns[-1])
    if first[1] - first[0] <= second[1] - second[0]:
        sys.exit(f"the first label ({first[0]}..{first[1]}) is not the longer one ({second[0]}..{second[1]})")
    for start, end in (first, second):
        print((start + end) // 2, (top + bottom) // 2)


main()

#!/usr/bin/env python3
"""Finds the items of the menu bar in a screenshot of kestrel.exe's window.

menu_items.py SHOT.ppm CLIENT_X CLIENT_Y
    SHOT is the whole outer window; (CLIENT_X, CLIENT_Y) is where the client
    area starts inside it. The menu bar is the band of rows just above the
    client area; its two item labels are dark text on a light bar. Prints two
    lines "X Y", left to right: the middle of each item's label.
"""
import sys

sys.dont_write_bytecode = True  # no cache of pixels.py in the source tree
from pixels import read_ppm  # noqa: E402

BAND = 19  # height of a one-line menu bar under Wine's default font


def main():
    shot, client_x, client_y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height, at = read_ppm(shot)
    top = max(0, client_y - BAND)
    dark_columns = [x for x in range(client_x, min(width, client_x + 640))
                    if any(sum(at(x, y)) < 300 for y in range(top, client_y))]
    if len(dark_columns) < 2:
        sys.exit("no menu labels above the client area")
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
        print((start + end) // 2, top + BAND // 2)


main()

#!/usr/bin/env python3
"""Finds the items of kestrel's menu bar in a screenshot of its window.

qt_menu_items.py SHOT.ppm BAR_HEIGHT
    SHOT is the whole window, the menu bar its top BAR_HEIGHT rows; the
    item labels are dark text on the light bar. Prints one line "X Y" per
    item, left to right: the middle of the item's label.
"""
import sys

sys.dont_write_bytecode = True  # no cache of pixels.py in the source tree
from pixels import read_ppm  # noqa: E402


def main():
    shot, bar = sys.argv[1], int(sys.argv[2])
    width, height, at = read_ppm(shot)
    dark = [x for x in range(width) if any(sum(at(x, y)) < 300 for y in range(min(bar, height)))]
    # Letters of one label lie a few pixels apart; labels lie further apart.
    items = []
    for x in dark:
        if items and x - items[-1][1] <= 6:
            items[-1][1] = x
        else:
            items.append([x, x])
    if not items:
        sys.exit("no labels in the menu bar")
    for first, last in items:
        print((first + last) // 2, bar // 2)


main()

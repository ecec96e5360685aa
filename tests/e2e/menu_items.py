#!/usr/bin/env python3
"""Finds the items of the menu bar in a screenshot of kestrel.exe's window.

menu_items.py SHOT.ppm CLIENT_X CLIENT_Y
    SHOT is the whole outer window; (CLIENT_X, CLIENT_Y) is where the client
    area starts inside it. The menu bar is the band of rows just above the
    client area; its item labels are dark text on a light bar. Prints one
    line "X Y" per item, left to right: the middle of the item's label.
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
    # Letters of one label lie a few pixels apart; labels lie further apart.
    items = []
    for x in dark_columns:
        if items and x - items[-1][1] <= 6:
            items[-1][1] = x
        else:
            items.append([x, x])
    if not items:
        sys.exit("no menu labels above the client area")
    for first, last in items:
        print((first + last) // 2, top + BAND // 2)


main()

#!/usr/bin/env python3
"""Finds one image of an icon file in a screenshot.

    icon_match.py SHOT.ppm ICON.ico SIZE

SHOT is an 8-bit binary PPM; ICON an .ico file holding a SIZE x SIZE image
stored as a 32-bit bitmap (as tools/icon/make_icon.py writes them). Prints
"X Y", the place of the image's top-left corner in SHOT, and succeeds when
every opaque pixel of the image appears there unchanged; the transparent
ones show whatever lies behind and are not compared.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture_match import read_ppm  # noqa: E402


def icon_pixels(path, size):
    """(x, y, (r, g, b)) of the opaque pixels of the SIZE image, rows from the top."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        sys.exit(f"{path}: not an icon file")
    for i in range(count):
        width, height, _, _, _, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if (width or 256) != size or (height or 256) != size:
            continue
        header_size, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", data, offset)
        if dib_bits != 32 or dib_width != size or dib_height != 2 * size:
            sys.exit(f"{path}: the {size}-pixel image is not a 32-bit bitmap")
        start = offset + header_size
        opaque = []
        for row in range(size):
            y = size - 1 - row  # bottom row first
            for x in range(size):
                b, g, r, a = data[start + (row * size + x) * 4:start + (row * size + x) * 4 + 4]
                if a == 255:
                    opaque.append((x, y, bytes((r, g, b))))
        return opaque
    sys.exit(f"{path}: no {size}-pixel image")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("\n\n")[1])
    width, height, shot = read_ppm(sys.argv[1])
    size = int(sys.argv[3])
    opaque = icon_pixels(sys.argv[2], size)
    if not opaque:
        sys.exit("the icon image has no opaque pixel")
    for top in range(height - size + 1):
        for left in range(width - size + 1):
            for x, y, rgb in opaque:
                i = ((top + y) * width + left + x) * 3
                if shot[i:i + 3] != rgb:
                    break
            else:
                print(left, top)
                return
    sys.exit(f"the {size}-pixel icon is not in the {width}x{height} screenshot")


if __name__ == "__main__":
    main()

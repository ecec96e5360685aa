#!/usr/bin/env python3
"""Draws Kestrel's icon: a kestrel perched on a branch, facing left.

Writes kestrel.ico (16, 32 and 48 pixels, for kestrel.exe's resource),
kestrel.png (48 pixels, beside the programs in the portable Linux folder)
and icons/kestrel-N.png (N = 16, 32, 48, 64, 128 and 256 pixels, installed
as the desktop's icon theme wants them: share/icons/hicolor/NxN/apps/) into
OUTDIR, by default the repository's dist/ folder, where all are committed:

    python3 tools/icon/make_icon.py [OUTDIR]

The bird is a list of shapes in a unit square (x to the right, y down),
painted in order, each over the ones before. Every size is drawn from the
same shapes: a pixel takes the average colour of the 8x8 points inside it
(4x4 from 128 pixels up, where a pixel is tiny beside every shape) that a
shape covers, and is opaque when at least half of them are covered, else
fully transparent. The hard edge keeps the small sizes crisp on any
background. Only the standard library is used, and the output depends on
nothing but this file, so running it again gives the same bytes.
"""

import math
import os
import struct
import sys
import zlib

ICO_SIZES = (16, 32, 48)
PNG_SIZE = 48
THEME_SIZES = (16, 32, 48, 64, 128, 256)


def samples(size):
    """Points per pixel side."""
    return 8 if size < 128 else 4

# Colours of the plumage.
GREY_BLUE = (122, 138, 166)
RUFOUS = (192, 100, 44)
DARK_RUFOUS = (150, 74, 32)
BUFF = (236, 200, 148)
CHEEK = (246, 236, 216)
BLACK = (36, 28, 22)
YELLOW = (242, 190, 40)
BRANCH = (96, 66, 40)


# A shape is (test, bounding box): test(x, y) says whether the point is
# inside; the box (left, top, right, bottom), a little wider than the shape,
# only spares the test for points far from it.
MARGIN = 1e-6


def ellipse(cx, cy, rx, ry, angle=0.0):
    cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u = dx * cos + dy * sin
        v = -dx * sin + dy * cos
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0

    half_x = math.hypot(rx * cos, ry * sin) + MARGIN
    half_y = math.hypot(rx * sin, ry * cos) + MARGIN
    return inside, (cx - half_x, cy - half_y, cx + half_x, cy + half_y)


def polygon(*points):
    def inside(x, y):
        # Even-odd rule.
        result = False
        n = len(points)
        for i in range(n):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % n]
            if (y1 > y) != (y2 > y):
                cross = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
                if x < cross:
                    result = not result
        return result

    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return inside, (min(xs) - MARGIN, min(ys) - MARGIN, max(xs) + MARGIN, max(ys) + MARGIN)


# Back to front.
SHAPES = [
    (BRANCH, polygon((0.06, 0.84), (0.96, 0.80), (0.96, 0.88), (0.06, 0.92))),
    # Tail: grey-blue with a black band and a pale tip.
    (GREY_BLUE, polygon((0.52, 0.58), (0.66, 0.52), (0.92, 0.92), (0.80, 0.98))),
    (BLACK, polygon((0.775, 0.865), (0.87, 0.82), (0.905, 0.88), (0.80, 0.925))),
    (CHEEK, polygon((0.80, 0.925), (0.905, 0.88), (0.92, 0.92), (0.80, 0.98))),
    # Feet on the branch.
    (YELLOW, polygon((0.36, 0.70), (0.42, 0.70), (0.42, 0.85), (0.34, 0.85))),
    # Body, breast and the folded wing over the back.
    (RUFOUS, ellipse(0.47, 0.52, 0.19, 0.27, -25)),
    (BUFF, ellipse(0.38, 0.56, 0.11, 0.19, -15)),
    (DARK_RUFOUS, polygon((0.40, 0.34), (0.60, 0.33), (0.78, 0.62), (0.84, 0.80), (0.66, 0.70), (0.46, 0.54))),
    (BLACK, polygon((0.70, 0.60), (0.78, 0.62), (0.84, 0.80), (0.71, 0.72))),
    (BLACK, ellipse(0.55, 0.44, 0.025, 0.02)),
    (BLACK, ellipse(0.62, 0.52, 0.025, 0.02)),
    (BLACK, ellipse(0.35, 0.50, 0.02, 0.02)),
    # Head: grey-blue crown, pale cheek, the dark moustache under the eye.
    (GREY_BLUE, ellipse(0.34, 0.24, 0.15, 0.14)),
    (CHEEK, ellipse(0.31, 0.32, 0.09, 0.07)),
    (BLACK, polygon((0.27, 0.25), (0.33, 0.25), (0.31, 0.40), (0.25, 0.38))),
    (YELLOW, ellipse(0.29, 0.21, 0.047, 0.047)),
    (BLACK, ellipse(0.29, 0.21, 0.035, 0.035)),
    # Hooked beak with its yellow cere.
    (YELLOW, ellipse(0.215, 0.235, 0.03, 0.03)),
    (BLACK, polygon((0.20, 0.21), (0.12, 0.25), (0.14, 0.30), (0.20, 0.27))),
]


def colour_at(x, y):
    """The colour of the front-most shape that covers the point, or None."""
    for shape_colour, (inside, (left, top, right, bottom)) in reversed(SHAPES):
        if left <= x <= right and top <= y <= bottom and inside(x, y):
            return shape_colour
    return None


def draw(size):
    """Returns size*size pixels of (r, g, b, a), rows from the top."""
    n = samples(size)
    pixels = []
    for py in range(size):
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    colour = colour_at(x, y)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered * 2 >= n * n:
                pixels.append(tuple((t + covered // 2) // covered for t in total) + (255,))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def png_bytes(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def dib_bytes(size, pixels):
    """One icon image as Windows stores it: a 32-bit BGRA bitmap, bottom row
    first, followed by the 1-bit transparency mask that older readers use."""
    mask_stride = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4 + size * mask_stride, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        row = pixels[y * size:(y + 1) * size]
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def ico_bytes(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "dist")
    drawn = {size: draw(size) for size in sorted(set(ICO_SIZES + THEME_SIZES + (PNG_SIZE,)))}
    with open(os.path.join(out_dir, "kestrel.ico"), "wb") as f:
        f.write(ico_bytes([(size, dib_bytes(size, drawn[size])) for size in ICO_SIZES]))
    with open(os.path.join(out_dir, "kestrel.png"), "wb") as f:
        f.write(png_bytes(PNG_SIZE, drawn[PNG_SIZE]))
    os.makedirs(os.path.join(out_dir, "icons"), exist_ok=True)
    for size in THEME_SIZES:
        with open(os.path.join(out_dir, "icons", f"kestrel-{size}.png"), "wb") as f:
            f.write(png_bytes(size, drawn[size]))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The sharp scaling of a picture, written out plainly, and a check of a
window's picture against it.

Sharp scaling to W x H: every pixel is first repeated into a k x k block,
k the next whole number at or above the scale, and the whole is then
reduced to W x H by area averaging (each target pixel the mean of the
repeated picture over its footprint). At a whole scale the reduction does
nothing and every pixel is a k x k block of its colour; at scale 1 the
picture is unchanged.

    sharp_scale.py WINDOW.png PICTURE.png [TOLERANCE [WxH+X+Y]]

compares WINDOW with the sharp scaling of PICTURE to WINDOW's size: a
window pixel that lies inside one picture pixel must equal it exactly; one
that blends two or more may be off by TOLERANCE steps a channel. With the
rectangle (in PICTURE's pixels), only the window pixels whose middle lies
inside it are compared. TOLERANCE is 2 unless given. Succeeds quietly; fails naming the first differing
x,y and how many differ. Pictures are read through ImageMagick's convert.
"""

import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture_match import parse_ppm  # noqa: E402


class Picture:
    """width x height pixels, rows of (r, g, b) tuples."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows


def read_picture(path):
    """Any picture ImageMagick reads, as a Picture."""
    width, height, pixels = read_rgb(path)
    return Picture(width, height, rows_of(width, height, pixels))


def read_rgb(path):
    """width, height and the RGB bytes of any picture ImageMagick reads."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    return parse_ppm(ppm, path)


def rows_of(width, height, pixels):
    return [[tuple(pixels[i:i + 3]) for i in range(y * width * 3, (y + 1) * width * 3, 3)]
            for y in range(height)]


def repeated(width, height, pixels, block):
    """The RGB bytes of the picture with each pixel a block x block square."""
    out = bytearray()
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        wide = b"".join(row[i:i + 3] * block for i in range(0, len(row), 3))
        out += wide * block
    return bytes(out)


def weights(source, target, block):
    """For each target pixel along one axis: [(source pixel, weight), ...],
    the share of its footprint in the repeated line (source * block pixels)
    that each source pixel covers; the weights of one target add up to 1."""
    repeated = source * block
    footprint = repeated / target
    table = []
    for j in range(target):
        start, end = j * footprint, (j + 1) * footprint
        parts = []
        first = int(start // block)
        last = min(source - 1, int(math.ceil(end / block)) - 1)
        for i in range(first, last + 1):
            overlap = min(end, (i + 1) * block) - max(start, i * block)
            if overlap > 1e-9:
                parts.append((i, overlap / footprint))
        table.append(parts)
    return table


def sharp_scale(picture, width, height):
    """The sharp scaling of picture (a Picture) to width x height, as
    (Picture of (r, g, b) rounded to whole steps, and a set of the (x, y)
    that lie inside one picture pixel)."""
    scale = max(width / picture.width, height / picture.height)
    block = max(1, math.ceil(scale - 1e-9))
    across = weights(picture.width, width, block)
    down = weights(picture.height, height, block)
    # Across first, each picture row once; then down.
    half = [[tuple(sum(row[i][c] * w for i, w in parts) for c in range(3)) for parts in across]
            for row in picture.rows]
    rows = []
    for parts in down:
        rows.append([tuple(int(math.floor(sum(half[i][x][c] * w for i, w in parts) + 0.5)) for c in range(3))
                     for x in range(width)])
    single_x = {x for x, parts in enumerate(across) if len(parts) == 1}
    single_y = {y for y, parts in enumerate(down) if len(parts) == 1}
    inside = {(x, y) for y in single_y for x in single_x}
    return Picture(width, height, rows), inside


def check_sharp(window_png, render_png, tolerance, region=None):
    """None when the window's picture is the sharp scaling of the rendered
    one (see the module's text), otherwise what differs."""
    ww, wh, window = read_rgb(window_png)
    pw, ph, picture = read_rgb(render_png)
    block = ww // pw
    if ww == pw * block and wh == ph * block and block >= 1:
        # A whole scale: every window pixel lies inside one picture pixel.
        expected = repeated(pw, ph, picture, block) if block > 1 else picture
        if region is None and window == expected:
            return None
        expected_rows, inside = rows_of(ww, wh, expected), None
    else:
        scaled, inside = sharp_scale(Picture(pw, ph, rows_of(pw, ph, picture)), ww, wh)
        expected_rows = scaled.rows
    window_rows = rows_of(ww, wh, window)
    differing = []
    for y in range(wh):
        py = (y + 0.5) * ph / wh
        if region and not region[3] <= py < region[3] + region[1]:
            continue
        for x in range(ww):
            if region:
                px = (x + 0.5) * pw / ww
                if not region[2] <= px < region[2] + region[0]:
                    continue
            got, want = window_rows[y][x], expected_rows[y][x]
            if got == want:
                continue
            exact = inside is None or (x, y) in inside
            if exact or max(abs(a - b) for a, b in zip(got, want)) > tolerance:
                differing.append((x, y, got, want, exact))
    if not differing:
        return None
    x, y, got, want, exact = differing[0]
    how = "exactly" if exact else f"within {tolerance}"
    return (f"{len(differing)} pixels of the {ww}x{wh} window differ from the sharp "
            f"scaling of the {pw}x{ph} picture; the first at {x},{y}: "
            f"{got}, expected {want} {how}")


def parse_region(text):
    size, _, rest = text.partition("+")
    w, h = size.split("x")
    x, y = rest.split("+")
    return int(w), int(h), int(x), int(y)


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 3, 4):
        sys.exit(__doc__)
    tolerance = int(args[2]) if len(args) >= 3 else 2
    region = parse_region(args[3]) if len(args) == 4 else None
    problem = check_sharp(args[0], args[1], tolerance, region)
    if problem:
        sys.exit(problem)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The "sharp" scaling of a picture, written out plainly, and a check of a
window's picture against it.

    sharp_scale.py WINDOW.png PICTURE.png [TOLERANCE]

At a screen scale s the window shows the picture at round(w*s) x round(h*s):
each picture pixel repeated to a block of ceil(s) x ceil(s), the whole then
reduced to the window's size by an area average. At a whole s that is every
pixel an exact s x s block. The check succeeds when every window pixel that
lies inside one picture pixel has exactly its colour, and every pixel that
blends neighbours is within TOLERANCE (default 2) per channel of the area
average. It fails naming the first pixel that is not, and how many are off.

Pictures are read as picture_match.py reads them: 8-bit binary PPM, made
from PNG by ImageMagick's convert.
"""

import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture_match import read_ppm  # noqa: E402


def read_picture(path):
    """(width, height, RGB bytes) of a PNG or PPM file."""
    if path.endswith(".ppm"):
        return read_ppm(path)
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    tmp = path + ".sharp.ppm"
    with open(tmp, "wb") as f:
        f.write(ppm)
    try:
        return read_ppm(tmp)
    finally:
        os.remove(tmp)


def _weights(size, scaled, block):
    """For each of `scaled` window pixels along one axis: the picture pixels
    it covers with their shares of its area, after repeating each of `size`
    pixels `block` times."""
    step = size * block / scaled
    out = []
    for i in range(scaled):
        left, right = i * step, (i + 1) * step
        shares = {}
        sub = int(left)
        while sub < right:
            cover = min(right, sub + 1) - max(left, sub)
            if cover > 1e-12:
                pixel = sub // block
                shares[pixel] = shares.get(pixel, 0.0) + cover / step
            sub += 1
        out.append(sorted(shares.items()))
    return out


def sharp_scale(picture, width, height):
    """picture: (w, h, RGB bytes). Returns a list of `height` rows, each a
    list of `width` entries (r, g, b, inside): the area average as floats,
    and whether that window pixel lies inside one picture pixel."""
    w, h, pixels = picture
    block = math.ceil(width / w - 1e-9)
    across = _weights(w, width, block)
    down = _weights(h, height, block)
    # Across first, one picture row at a time: each window column's colour.
    rows = []
    for y in range(h):
        base = y * w * 3
        row = []
        for shares in across:
            r = g = b = 0.0
            for x, share in shares:
                p = base + x * 3
                r += pixels[p] * share
                g += pixels[p + 1] * share
                b += pixels[p + 2] * share
            row.append((r, g, b))
        rows.append(row)
    out = []
    for shares in down:
        inside_row = len(shares) == 1
        line = []
        for i in range(width):
            r = g = b = 0.0
            for y, share in shares:
                c = rows[y][i]
                r += c[0] * share
                g += c[1] * share
                b += c[2] * share
            line.append((r, g, b, inside_row and len(across[i]) == 1))
        out.append(line)
    return out


def check_sharp(window_png, render_png, tolerance=2):
    """None when the window's picture is the sharp scaling of the rendered
    one; otherwise what is wrong, naming the first pixel that is off."""
    ww, wh, shot = read_picture(window_png)
    w, h, picture = read_picture(render_png)
    scale = ww / w
    if round(h * scale) != wh:
        return f"the window's picture is {ww}x{wh}; at scale {scale:g} the {w}x{h} picture is {w*scale:g}x{round(h*scale)}"
    expected = sharp_scale((w, h, picture), ww, wh)
    first = None
    off = 0
    for y in range(wh):
        line = expected[y]
        base = y * ww * 3
        for x in range(ww):
            r, g, b, inside = line[x]
            got = shot[base + x * 3:base + x * 3 + 3]
            if inside:
                bad = tuple(got) != (round(r), round(g), round(b))
            else:
                bad = max(abs(got[0] - r), abs(got[1] - g), abs(got[2] - b)) > tolerance
            if bad:
                off += 1
                if first is None:
                    kind = "inside one picture pixel" if inside else "blended"
                    first = (f"({x}, {y}) is {tuple(got)}, expected ({r:.1f}, {g:.1f}, {b:.1f}) ({kind})")
    if first is None:
        return None
    return f"{off} of {ww}x{wh} pixels differ from the sharp scaling at {scale:g}; first {first}"


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.split("\n\n")[1])
    tolerance = float(sys.argv[3]) if len(sys.argv) == 4 else 2
    problem = check_sharp(sys.argv[1], sys.argv[2], tolerance)
    if problem:
        sys.exit(problem)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Finds a picture, pixel for pixel, inside a screenshot.

    picture_match.py SHOT.ppm PICTURE.ppm

Both are 8-bit binary PPM files (ImageMagick: convert X.png ppm:X.ppm).
Prints "X Y", the place of PICTURE's top-left pixel in SHOT, and succeeds
when every pixel of PICTURE appears there unchanged. Otherwise fails, saying
how many pixels differ at the best place where the picture's top row
matched, or that no place matched it.
"""

import sys


def read_ppm(path):
    """width, height and the RGB bytes of an 8-bit binary PPM file."""
    with open(path, "rb") as f:
        return parse_ppm(f.read(), path)


def parse_ppm(data, path):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height * 3]
    if len(pixels) != width * height * 3:
        sys.exit(f"{path}: cut short")
    return width, height, pixels


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    shot_width, shot_height, shot = read_ppm(sys.argv[1])
    width, height, picture = read_ppm(sys.argv[2])
    stride = shot_width * 3
    row_bytes = width * 3

    def shot_row(x, y):
        start = y * stride + x * 3
        return shot[start:start + row_bytes]

    def rows_differing(x, y):
        return [row for row in range(height)
                if shot_row(x, y + row) != picture[row * row_bytes:(row + 1) * row_bytes]]

    best = None  # (differing rows, x, y)
    for y in range(shot_height - height + 1):
        for x in range(shot_width - width + 1):
            if shot_row(x, y) != picture[:row_bytes]:
                continue
            rows = rows_differing(x, y)
            if not rows:
                print(x, y)
                return
            if best is None or len(rows) < len(best[0]):
                best = (rows, x, y)
    if best is None:
        sys.exit(f"the {width}x{height} picture is not in the {shot_width}x{shot_height} screenshot: "
                 "no place matches even its top row")
    rows, x, y = best
    differing = 0
    for row in rows:
        line = shot_row(x, y + row)
        expected = picture[row * row_bytes:(row + 1) * row_bytes]
        differing += sum(1 for i in range(0, row_bytes, 3) if line[i:i + 3] != expected[i:i + 3])
    sys.exit(f"{differing} pixels in {len(rows)} rows differ at the best place, ({x}, {y})")

if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Pixel checks on screenshots of kestrel.exe for the end-to-end tests.

cream-client SHOT.ppm
    SHOT is the whole outer window. The client area lies inside the frame,
    whose side and bottom borders are equally wide, so a 640x480 client
    starts at (border, height - border - 480). Succeeds, printing that
    offset, when the pixels of cream (255, 251, 207) span exactly that
    rectangle.
row30 CLIENT.ppm MASK.txt
    CLIENT is the 640x480 client area; MASK the glyph pixels of row 30
    (16 lines of 640 '0'/'1'). Succeeds when row 30 shows those glyph pixels
    on the cream background: glyph pixels not cream, the others cream.
"""
import sys

CREAM = (255, 251, 207)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height * 3]

    def at(x, y):
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    return width, height, at


def cream_client(shot):
    width, height, at = read_ppm(shot)
    border = (width - 640) // 2
    top = height - border - 480
    if border < 0 or top < 0:
        sys.exit(f"window {width}x{height} too small for a 640x480 client area")
    xs = []
    ys = []
    for y in range(height):
        for x in range(width):
            if at(x, y) == CREAM:
                xs.append(x)
                ys.append(y)
    if not xs:
        sys.exit("no cream pixel in the window")
    box = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    if box != (border, top, 640, 480):
        sys.exit(f"cream spans {box[2]}x{box[3]} at ({box[0]}, {box[1]}); "
                 f"the client area is 640x480 at ({border}, {top})")
    print(border, top)


def row30(client, mask_path):
    width, height, at = read_ppm(client)
    if (width, height) != (640, 480):
        sys.exit(f"client picture is {width}x{height}, not 640x480")
    with open(mask_path) as f:
        mask = [line.rstrip("\n") for line in f]
    wrong = []
    for row, line in enumerate(mask):
        y = 464 + row
        for x, bit in enumerate(line):
            cream = at(x, y) == CREAM
            if (bit == "1") == cream:
                wrong.append((x, y))
    if wrong:
        sys.exit(f"row 30 differs from the prompt at {len(wrong)} pixels, first at {wrong[:5]}")
    glyphs = sum(line.count("1") for line in mask)
    print(f"row 30 matches the prompt ({glyphs} glyph pixels)")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "cream-client":
        cream_client(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "row30":
        row30(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

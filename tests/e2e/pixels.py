#!/usr/bin/env python3
"""Pixel checks on screenshots of the program's window for the end-to-end tests.

cream-client SHOT.ppm [WIDTH HEIGHT]
    SHOT is the whole outer window. The client area (640x480 unless given)
    lies inside the frame, whose side and bottom borders are equally wide
    (none without a frame), so it starts at (border, height - border -
    HEIGHT). Succeeds, printing that offset, when the pixels of cream
    (255, 251, 207) span exactly that rectangle.
row30 CLIENT.ppm MASK.txt
    CLIENT is the 640x480 client area; MASK the glyph pixels of row 30
    (16 lines of 640 '0'/'1'). Succeeds when row 30 shows those glyph pixels
    on the cream background: glyph pixels not cream, the others cream.
title-shown REFERENCE.ppm SHOT.ppm
    Both are title bars of a window manager's frames, as tall as each
    other: REFERENCE of a wide window, SHOT of the window under test, with
    the same title, both active. The title's text in REFERENCE is the run
    of columns around the middle that differ from the bar's plain column
    (the commonest one); succeeds when SHOT holds that text pixel for pixel,
    which a title cut short ("Unha...r #53") does not.
"""
import os
import sys

sys.dont_write_bytecode = True  # no cache in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import picture_match  # noqa: E402

CREAM = (255, 251, 207)


def read_ppm(path):
    """The picture's width, height and a function (x, y) -> (r, g, b)."""
    width, height, pixels = picture_match.read_ppm(path)

    def at(x, y):
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    return width, height, at


def cream_client(shot, client_width=640, client_height=480):
    width, height, at = read_ppm(shot)
    border = (width - client_width) // 2
    top = height - border - client_height
    if border < 0 or top < 0:
        sys.exit(f"window {width}x{height} too small for a {client_width}x{client_height} client area")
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
    if box != (border, top, client_width, client_height):
        sys.exit(f"cream spans {box[2]}x{box[3]} at ({box[0]}, {box[1]}); "
                 f"the client area is {client_width}x{client_height} at ({border}, {top})")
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


def title_shown(reference, shot):
    rw, rh, rat = read_ppm(reference)
    sw, sh, sat = read_ppm(shot)
    if rh != sh:
        sys.exit(f"title bars {rh} and {sh} pixels tall")
    ref_columns = [tuple(rat(x, y) for y in range(rh)) for x in range(rw)]
    plain = max(set(ref_columns), key=ref_columns.count)
    marked = [x for x in range(rw) if ref_columns[x] != plain]
    # The text is the cluster of marked columns nearest the middle; its
    # letters and words are a few plain columns apart, the frame's icon and
    # buttons much further.
    middle = rw // 2
    if not marked:
        sys.exit("the reference title bar shows no text")
    seed = min(marked, key=lambda x: abs(x - middle))
    left = right = seed
    gap = 12
    marked_set = set(marked)
    while any(x in marked_set for x in range(left - gap, left)):
        left = max(x for x in range(left - gap, left) if x in marked_set)
    while any(x in marked_set for x in range(right + 1, right + gap + 1)):
        right = max(x for x in range(right + 1, right + gap + 1) if x in marked_set)
    text = ref_columns[left:right + 1]
    shot_columns = [tuple(sat(x, y) for y in range(sh)) for x in range(sw)]
    for start in range(0, sw - len(text) + 1):
        if shot_columns[start:start + len(text)] == text:
            print(f"the whole title ({len(text)} columns) shows at x={start}")
            return
    sys.exit(f"the title's text ({len(text)} columns, {left} to {right} of the reference) "
             f"is not in the {sw}-pixel title bar")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "cream-client":
        cream_client(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "cream-client":
        cream_client(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif len(sys.argv) == 4 and sys.argv[1] == "row30":
        row30(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "title-shown":
        title_shown(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

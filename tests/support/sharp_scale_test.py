#!/usr/bin/env python3
"""Checks the sharp-scaling reference that the end-to-end tests compare
the program's window with: a fault here would pass a blurred or uneven
window, or fail a right one."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sharp_scale import Picture, check_sharp, sharp_scale  # noqa: E402

BLACK, WHITE, RED = (0, 0, 0), (255, 255, 255), (255, 0, 0)


def column_line(width, height, x_line):
    """White, with a one-pixel black column at x_line."""
    return Picture(width, height, [[BLACK if x == x_line else WHITE for x in range(width)] for _ in range(height)])


def write_png(picture, path):
    data = b"".join(bytes(c for p in row for c in p) for row in picture.rows)
    header = f"P6\n{picture.width} {picture.height}\n255\n".encode()
    subprocess.run(["convert", "ppm:-", path], input=header + data, check=True)


class SharpScaleTest(unittest.TestCase):
    def test_whole_scales_repeat_each_pixel_into_a_block(self):
        picture = Picture(3, 2, [[RED, WHITE, BLACK], [BLACK, RED, WHITE]])
        for scale in (1, 2, 3):  # reason: 1 is unchanged, 2 and 3 pure blocks
            with self.subTest(scale=scale):
                scaled, inside = sharp_scale(picture, 3 * scale, 2 * scale)
                for y in range(2 * scale):
                    for x in range(3 * scale):
                        self.assertEqual(scaled.rows[y][x], picture.rows[y // scale][x // scale], (x, y))
                self.assertEqual(len(inside), 6 * scale * scale)

    def test_a_thin_line_stays_solid_with_at_most_one_blended_column(self):
        # reason: the line's place in the block grid decides which side blends
        for x_line in (3, 4, 5, 6):
            with self.subTest(x_line=x_line):
                scaled, _ = sharp_scale(column_line(10, 2, x_line), 15, 3)
                row = scaled.rows[0]
                solid = [x for x, p in enumerate(row) if p == BLACK]
                blended = [x for x, p in enumerate(row) if p not in (BLACK, WHITE)]
                self.assertGreaterEqual(len(solid), 1, row)
                self.assertLessEqual(len(blended), 1, row)
                self.assertEqual(solid, list(range(solid[0], solid[-1] + 1)))

    def test_the_blend_is_the_area_mean(self):
        # 2 pixels at 1.5: blocks of 2 -> 4 columns, reduced to 3; the middle
        # one covers the two colours half and half.
        scaled, inside = sharp_scale(Picture(2, 1, [[BLACK, WHITE]]), 3, 1)
        self.assertEqual(scaled.rows[0][0], BLACK)
        self.assertEqual(scaled.rows[0][2], WHITE)
        self.assertTrue(all(abs(c - 127.5) <= 0.5 for c in scaled.rows[0][1]))
        self.assertEqual(inside, {(0, 0), (2, 0)})


class CheckSharpTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.picture = column_line(4, 2, 1)
        self.render = os.path.join(self.folder.name, "render.png")
        write_png(self.picture, self.render)

    def tearDown(self):
        self.folder.cleanup()

    def window(self, change=None, nearest=False):
        scaled, _ = sharp_scale(self.picture, 6, 3)
        rows = [list(r) for r in scaled.rows]
        if nearest:
            rows = [[self.picture.rows[int(y / 1.5)][int(x / 1.5)] for x in range(6)] for y in range(3)]
        if change:
            (x, y), colour = change
            rows[y][x] = colour
        path = os.path.join(self.folder.name, "window.png")
        write_png(Picture(6, 3, rows), path)
        return path

    def test_cases(self):
        # (change to the window, tolerance, fault expected, reason)
        cases = [
            (None, 0, None, "the reference itself passes"),
            (((0, 0), (1, 255, 255)), 2, "at 0,0", "a pixel inside one picture pixel is exact"),
            (((1, 0), (126, 126, 126)), 2, None, "a blended pixel may be a step off"),
            (((1, 0), (120, 127, 127)), 2, "at 1,0", "but not more than the tolerance"),
        ]
        for change, tolerance, fault, reason in cases:
            with self.subTest(reason):
                problem = check_sharp(self.window(change), self.render, tolerance)
                if fault is None:
                    self.assertIsNone(problem)
                else:
                    self.assertIn(fault, problem)

    def test_repeating_pixels_alone_is_not_sharp_scaling(self):
        # Nearest-neighbour at 1.5 gives the line uneven widths, no blend.
        problem = check_sharp(self.window(nearest=True), self.render, 2)
        self.assertIn("at 1,0", problem)


if __name__ == "__main__":
    unittest.main()
